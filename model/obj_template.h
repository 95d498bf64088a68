// ObjTemplate: the creation record of one object, filled by the creation
// words and read when the node is made. Its tag list moves to the new
// object, which then owns it.
#ifndef VORN_MODEL_OBJ_TEMPLATE_H
#define VORN_MODEL_OBJ_TEMPLATE_H

#include <cstdint>

struct TagItem;

struct ObjTemplate {
    uint32_t word;      // read by the attribute modification only
    char name[16];
    uint32_t flags;
    uint8_t r, g, b, a;
    uint16_t tool;      // method id
    TagItem *tags;
};

#endif
