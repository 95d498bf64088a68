// The picture output protocol and the "RenOut" base class: every output and
// post-processor is a RenOut; rows travel down a chain of them from the head
// kept in the RenOutGeometry to exactly one file writer.
#ifndef VORN_PICTURES_REN_OUT_H
#define VORN_PICTURES_REN_OUT_H

#include "platform/vorn/vorn.h"

#include <cstdint>

// Messages of the protocol.
enum : uint32_t {
    RO_QUERY = 11,
    RO_ATTACH = 1300,
    RO_OPEN = 1301,
    RO_CLOSE = 1302,
    RO_LINE = 1303,
};

// Tags of the protocol.
enum : uint32_t {
    RO_GEOMETRY = 1351,
    RO_SETTINGS = 1352,
    RO_CONTEXT = 1353,
    RO_ROW = 1354,
    RO_PIXELS = 1355,
    RO_BACKGROUND = 1356,
    RO_CAPS = 1357,
    RO_SUCCESS = 1358,
    RO_IDCALLBACK = 1360,
};

// Bits of RenOutGeometry::content: what the rows carry.
enum : uint32_t {
    RO_CONTENT_DEPTH = 0x2,
    RO_CONTENT_ALPHA = 0x4,
    RO_CONTENT_PREVIEW = 0x40,  // rows of 32-bit grey values, else RenOutPixel rows
    RO_CONTENT_EXTRA = 0x100,
    RO_CONTENT_SHADED = 0x306,  // what the shaded render modes deliver
};

// Bits of RenOutGeometry::requests: what the chain asks of the render.
enum : uint32_t {
    RO_REQUEST_DEPTH = 0x2,
    RO_REQUEST_ALPHA = 0x4,
    RO_REQUEST_PREVIEW = 0x40,
    RO_REQUEST_WRITER = 0x80,
    RO_REQUEST_EXTRA = 0x100,
    RO_REQUEST_FOREGROUND = 0x200,
};

// A RenOut instance: the registry's object header, then the name.
struct RenOut {
    VnNode node;
    char name[16];
};

// The picture description handed to every output with RO_ATTACH.
struct RenOutGeometry {
    int16_t frameWidth, frameHeight;
    int16_t originX, originY;
    int16_t width, height;
    int16_t borderX, borderY;
    uint32_t content;
    uint32_t requests;
    double aspect;
    void *chainHead;
};

struct RenOutPixel {
    uint8_t red, green, blue, alpha;
    double depth;
    int16_t extra1, extra2;
};

// The depth value of a pixel where nothing was hit.
constexpr double kRenOutNoDepth = 100000.0;

// A preview grey value as a byte: any of bits 8 to 15 set gives full white,
// else the low 8 bits (so values past 65535 wrap as they always have).
inline uint8_t PreviewGreyByte(int32_t value)
{
    return (static_cast<uint32_t>(value) & 0xff00u) ? 255 : static_cast<uint8_t>(value & 0xff);
}

intptr_t RenOutDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
// Registers "RenOut" (152, superclass Root); 1 or 0.
int RegisterRenOutClass();

#endif
