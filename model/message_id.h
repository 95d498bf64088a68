// The class messages: the numbered operations every class dispatcher
// answers or passes on to its superclass.
#ifndef VORN_MODEL_MESSAGE_ID_H
#define VORN_MODEL_MESSAGE_ID_H

#include <cstdint>

// Each value is spelled out, so inserting a message does not renumber the others.
enum MessageId : uint32_t {
    MSG_NEW = 1,
    MSG_DELETE = 2,
    MSG_SET = 4,
    MSG_GET = 5,
    MSG_WRITE = 8,
    MSG_READ = 9,
    MSG_SET_ATTRS = 10,
    MSG_CAPABILITIES = 11,
    MSG_FROM_STACK = 13,
    MSG_GET_CONTROL = 14,
    MSG_COUNT_CONTROLS = 15,
    MSG_SET_CONTROL = 16,
    MSG_INSERT = 18,
    // DeleteMaterials sends this before MSG_DELETE, so a material leaves its list while its node
    // still exists.
    MSG_UNLINK = 19,
    MSG_CREATE_DSC = 102,
    MSG_FREE_DSC = 103,
    MSG_DUP_DSC = 104,
    MSG_FREE_POINTS = 106,
    MSG_TANGENT = 120,
    MSG_POINT_AT = 121,
    MSG_NEAREST = 122,
    // AffineDescription passes a ModRecord on its own stack with this message, so a receiver must
    // not keep the pointer.
    MSG_MIRROR = 130,
    MSG_MOVE = 132,
    MSG_MOVE_FALLOFF = 133,
    MSG_ROTATE = 134,
    MSG_EXTEND = 135,
    MSG_SIZE2D = 136,
    MSG_SIZE3D = 137,
    MSG_STRETCH = 138,
    MSG_SHEAR = 139,
    MSG_BUILD_CHAIN = 140,
    MSG_TAKE_JOINTS = 141,
    MSG_VISIT_JOINTS = 142,
    MSG_COPY_JOINTS = 143,
    MSG_DEFAULTS = 500,
    // CreateMaterialInstances sends MSG_ALLOC_INSTANCE first, then this, both to the material;
    // MSG_FREE_INSTANCE later goes to the instance itself.
    MSG_SETUP_INSTANCE = 501,
    MSG_EVAL_INSTANCE = 502,
    MSG_FREE_INSTANCE = 504,
    MSG_ALLOC_INSTANCE = 505,
    MSG_RENDER = 700,
    MSG_CENTRE = 1053,
    MSG_AXES = 1054,
    MSG_LENGTH = 1055,
    MSG_SIZE = 1056,
};

// Argument tags of Object's messages 4 and 5.
enum : uint32_t {
    OBJTAG_NAME = 1051,
    OBJTAG_METHOD = 1052,
};

#endif
