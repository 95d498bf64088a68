// A render context for the set-up tests: a perspective camera at the origin
// looking along +z over a 64 x 48 cell grid, a large budget and the outline
// work arrays, with small scenes built from the object tree functions.
#ifndef VORN_TESTS_REN_SETUP_RENDER_SCENE_FIXTURE_H
#define VORN_TESTS_REN_SETUP_RENDER_SCENE_FIXTURE_H

#include "../../model/engine_fixture.h"
#include "../../model/scene_builder.h"
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/render_tree.h"
#include "ren/setup/screen_outline.h"

#include <memory>
#include <vector>

class RenderScene : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        context_ = std::make_unique<RenderContext>();
        RenderContext *c = ctx();
        ResetRenderPools(c);
        c->settings.memoryBudget = 100000000;
        c->settings.renderMode = RENDER_SHADED;
        c->lightScale = 1.0;
        c->gridW = 64;
        c->gridH = 48;
        c->outlineMargin = 2;
        c->workCapacity = 64 + 12;
        c->viewDir = V3{0, 0, 1};
        c->gridAxisX = V3{32, 0, 0};
        c->gridAxisY = V3{0, 32, 0};
        c->gridOffsetX = 32;
        c->gridOffsetY = 24;
        c->frustum[0] = V3{1, 0, 1};
        c->frustum[1] = V3{0, 1, 0.75};
        c->frustum[2] = V3{-1, 0, 1};
        c->frustum[3] = V3{0, -1, 0.75};
        ASSERT_EQ(AllocOutlineWork(c), 1);
        root_ = AddNode(nullptr, 2, "root");
    }
    void TearDown() override
    {
        FreeRenderPools(ctx());
        ObjFree(root_);
        EngineFixture::TearDown();
    }
    RenderContext *ctx() { return context_.get(); }

    ObjectNode *Level(ObjectNode *parent, int type, uint32_t flags = 0)
    {
        ObjectNode *n = AddNode(parent, static_cast<uint16_t>(type), "level");
        n->flag |= flags;
        return n;
    }
    ObjectNode *Prim(ObjectNode *parent, ObjectType type, const void *templ, uint32_t flags = 0)
    {
        ObjectNode *n = AddNode(parent, TypeId(type), "object");
        PrimRecord *p = GivePrim(n);
        p->r = 200, p->g = 100, p->b = 40, p->a = 0;
        EXPECT_EQ(CreateDescription(n, templ), 1);
        n->flag |= flags;
        return n;
    }
    ObjectNode *Sphere(ObjectNode *parent, V3 c, double r, uint32_t flags = 0)
    {
        EllipsoidDsc d = BallDsc(c, r);
        return Prim(parent, ObjectType::Ellipsoid, &d, flags);
    }
    ObjectNode *Cube(ObjectNode *parent, V3 corner, double size, uint32_t flags = 0)
    {
        RectangleDsc d{{corner, {corner.x + size, corner.y, corner.z}, {corner.x, corner.y + size, corner.z},
                        {0, 0, size}}};
        return Prim(parent, ObjectType::Cube, &d, flags);
    }
    // Takes a child of the root out of the scene and frees it.
    void Remove(ObjectNode *node)
    {
        for (ObjectNode **link = &root_->child; *link; link = &(*link)->next)
            if (*link == node) {
                *link = node->next;
                node->next = nullptr;
                ObjFree(node);
                return;
            }
    }
    // The render tree of the scene below the root.
    int Build() { return BuildRenderTree(ctx(), root_->child); }
    // The records of the scene in clip-list order, after building its tree
    // and clip lists.
    std::vector<RenderRecord *> ClipListRecords()
    {
        EXPECT_EQ(Build(), RENDER_DONE);
        RenderRecord *first = nullptr, *last = nullptr;
        EXPECT_EQ(BuildClipLists(ctx(), ctx()->tree, &first, &last, 0), BUILD_DONE);
        std::vector<RenderRecord *> out;
        for (RenderRecord *r = first; r; r = r->next)
            out.push_back(r);
        if (!out.empty()) {
            EXPECT_EQ(out.back(), last);
        }
        return out;
    }

    std::unique_ptr<RenderContext> context_;
    ObjectNode *root_ = nullptr;
};

inline int ListLength(const RenderNode *node)
{
    int n = 0;
    for (; node; node = node->next)
        ++n;
    return n;
}

#endif
