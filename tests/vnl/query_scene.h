// Scenes of their own for the query-word tests: levels and shapes built
// with the object-tree functions, freed with the test, and a script that
// queries them through RAY_INTERS with the vectors o, d, h, n and p.
#ifndef VORN_TESTS_VNL_QUERY_SCENE_H
#define VORN_TESTS_VNL_QUERY_SCENE_H

#include "tests/support/scene_fixture.h"

#include "../model/scene_builder.h"
#include "core/vector.h"
#include "model/description.h"

#include <cmath>
#include <string>
#include <vector>

inline std::string Vec(const V3 &v)
{
    return " " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

inline V3 Unit(V3 v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return V3{v.x / n, v.y / n, v.z / n};
}

class QueryScene : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        ASSERT_EQ(Run("VVARIABLE o VVARIABLE d VVARIABLE h VVARIABLE n VVARIABLE p"), 1) << out;
        hit_ = reinterpret_cast<V3 *>(Int("h"));
        normal_ = reinterpret_cast<V3 *>(Int("n"));
    }
    void TearDown() override
    {
        for (ObjectNode *n : scenes_)
            ObjFree(n);
        SceneScript::TearDown();
    }

    // A scene of its own (not linked into the engine's scene).
    ObjectNode *Level(int type, ObjectNode *parent = nullptr, uint32_t flags = 0)
    {
        ObjectNode *n = AddNode(parent, static_cast<uint16_t>(type), "level");
        n->flag |= flags;
        if (!parent)
            scenes_.push_back(n);
        return n;
    }
    ObjectNode *Shape(ObjectNode *parent, ObjectType type, const void *dsc, uint32_t flags = 0)
    {
        ObjectNode *n = AddNode(parent, TypeId(type), "shape");
        if (!parent)
            scenes_.push_back(n);
        GivePrim(n);
        EXPECT_EQ(CreateDescription(n, dsc), 1);
        n->flag |= flags;
        return n;
    }
    ObjectNode *Ball(ObjectNode *parent, V3 c, double r, uint32_t flags = 0)
    {
        EllipsoidDsc d = BallDsc(c, r);
        return Shape(parent, ObjectType::Ellipsoid, &d, flags);
    }
    static std::string Address(const ObjectNode *n) { return " " + std::to_string(reinterpret_cast<intptr_t>(n)) + " "; }

    // RAY_INTERS on the context left on the stack; the count it pushed.
    int64_t Query(V3 from, V3 dir)
    {
        *hit_ = V3{99, 99, 99};
        *normal_ = V3{99, 99, 99};
        return Int("DUP" + Vec(from) + " o VSTORE" + Vec(dir) + " d VSTORE o d h n RAY_INTERS");
    }
    V3 *hit_ = nullptr, *normal_ = nullptr;
    std::vector<ObjectNode *> scenes_;
};

#endif
