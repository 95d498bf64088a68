// The engine's use of the class registry: start-up registration of every
// built-in class in its fixed order, and the scene classes Root, Object,
// Primitive, Group, Line and Link.
#ifndef VORN_MODEL_CLASS_SYSTEM_H
#define VORN_MODEL_CLASS_SYSTEM_H

#include "core/vector.h"
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

#include <cstdint>

// Built-in class ids.
enum : uint16_t {
    CLASS_ROOT = 0,
    CLASS_GROUP = 27,
    CLASS_LINK = 28,
    CLASS_SKELETON = 32,
    CLASS_LINE = 34,
    CLASS_OBJECT = 103,
    CLASS_PRIMITIVE = 104,
    CLASS_MATERIAL = 120,
    CLASS_EXTMAT = 121,
    CLASS_RENDER = 150,
    CLASS_RENOUT = 152,
    CLASS_POSTPROCESSOR = 153,
    CLASS_SCALER = 154,
    CLASS_DEPTH_OF_FIELD = 158,
    CLASS_IFF_FILE = 160,
    CLASS_TGA_FILE = 161,
    CLASS_RAW_FILE = 162,
    CLASS_BMP_FILE = 164,
    CLASS_BMP8_FILE = 165,
    CLASS_PCX8_FILE = 166,
    CLASS_PPM_FILE = 167,
    CLASS_JPEG_FILE = 169,
    CLASS_FOREGROUND_BLEND = 171,
};

// VnInit and the registration of every built-in class; on a failure the
// classes registered so far are freed again. 1/0.
int InitClassSystem();
// Registers the built-in classes in their fixed order, stopping at the
// first failure. 1/0.
int RegisterBuiltinClasses();

// Bytes of one instance of a class: its registered size, and never less
// than the node header that carries the class id.
uint32_t ClassInstanceSize(const ClassRecord *cls);

int RegisterRootClass(GlobalContext *context);
ClassRecord *RootClass();
int RegisterObjectClass();
int RegisterPrimitiveClass();
int RegisterLinkClass();
int RegisterLineClass();
int RegisterGroupClass();

intptr_t RootDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
intptr_t ObjectDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
intptr_t PrimitiveDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
intptr_t LinkDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);

// Argument of Primitive's message 106.
struct PointListRecord {
    V3 *points;
    uint32_t pointCount;
    int16_t *indices;
    uint32_t indexCount;
};

#endif
