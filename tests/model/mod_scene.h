// Scene pieces for the modification tests: objects of every primitive type
// with descriptions made through CreateDescription from filled templates,
// vector tags, and modification requests.
#ifndef VORN_TESTS_MODEL_MOD_SCENE_H
#define VORN_TESTS_MODEL_MOD_SCENE_H

#include "core/tag_list.h"
#include "model/description.h"
#include "model/mod_record.h"
#include "scene_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

inline void ExpectNearV3(const V3 &actual, const V3 &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Distinct, unremarkable values for the k-th vector of a description.
inline V3 SampleV3(int k) { return {k + 0.5, 2.0 * k - 1.0, 0.25 * k + 3.0}; }

inline ModRecord MakeRequest(int method)
{
    ModRecord r;
    std::memset(&r, 0, sizeof r);
    r.method = method;
    return r;
}

// An object of the type below the parent, with a PrimRecord whose
// description is made from `templ` (none when templ is null).
inline ObjectNode *AddPrimitive(ObjectNode *parent, uint16_t type, const char *name, const void *templ)
{
    ObjectNode *node = AddNode(parent, type, name);
    GivePrim(node);
    if (templ) {
        EXPECT_EQ(CreateDescription(node, templ), 1);
    }
    return node;
}

// A fixed-size description of the type with every V3 filled by SampleV3
// and the bytes after the vectors set to a pattern.
inline ObjectNode *AddFixed(ObjectNode *parent, uint16_t type, const char *name, int vectors)
{
    alignas(8) unsigned char block[256];
    std::memset(block, 0x5a, sizeof block);
    V3 *pt = reinterpret_cast<V3 *>(block);
    for (int k = 0; k < vectors; ++k)
        pt[k] = SampleV3(k);
    return AddPrimitive(parent, type, name, block);
}

inline void SetVectorTag(ObjectNode *node, const char (&id)[5], V3 value)
{
    TagSet(&node->tags, TagId(id), &value);
}

inline V3 VectorTag(const ObjectNode *node, const char (&id)[5])
{
    const TagItem *item = TagFind(node->tags, TagId(id));
    return item ? *reinterpret_cast<const V3 *>(item->value) : V3{-999, -999, -999};
}

#endif
