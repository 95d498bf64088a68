// Materials: the records of the classes Material (120) and ExtMat (121), the
// global material list kept in name order, and the per-render instances
// each material makes. Scene objects name their material in "SMAT".
#ifndef VORN_MODEL_MATERIAL_H
#define VORN_MODEL_MATERIAL_H

#include "platform/vorn/vorn.h"

#include <cstdint>

struct TagItem;
struct RenderContext;
struct SurfaceProperties;

struct Material {
    VnNode node;          // class id in node.type; node.name points at name once listed
    char name[16];
    int16_t spec, sbri, bril, tran, turb, refr;
    int16_t picNumber;    // the number put into the picture name
    int16_t effc;
    int16_t reserved1;
    int16_t roug;
    int16_t mapFlags;
    int16_t tbsa;
    int16_t picFlags;
    int16_t reserved2;
    int16_t frex, frey;
    double splu, splv, splw, splh;
    char text[256];
    char imag[256];       // picture name, a format taking picNumber
    uint8_t colour[4];    // "tr.r", "tr.g", "tr.b" and a fourth byte
    int16_t bump;
    int16_t dith;
};

// Channel kinds.
enum : int16_t {
    CHANNEL_NONE = 0,
    CHANNEL_FORMULA = 1,
    CHANNEL_VNL = 2,
    CHANNEL_BUILTIN = 3,
};

struct MaterialChannel {
    int16_t kind;
    char text[256];
    double a, b;
};

// Channel slots in their stored order.
enum { CH_SCO, CH_MAP, CH_BMP, CH_COL, CH_IND, CH_COUNT };

struct ExtMat {
    Material base;
    MaterialChannel channel[CH_COUNT];
    int32_t words[8];
    TagItem *tags;        // owned
};

// Control-value pages.
constexpr int kMaterialPages = 7;
constexpr int kExtMatPages = 11;

intptr_t MaterialDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
intptr_t ExtMatDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
int RegisterMaterialClass();
int RegisterExtMatClass();

// The first material of the global list with that name, or null.
Material *FindMaterial(const char *name);
// 1 when `m` (any address, from a script) is a material of the list.
int MaterialIsListed(const void *m);
// Unlinks (19) and deletes (2) every material of the global list.
void DeleteMaterials();

// Makes the render's instances of every material of `materials` into the
// empty list `instances`, each recording `context`, and fills the render's
// default surface block `defaults`; 0 at the first failure (the instances
// made so far stay in the list).
int CreateMaterialInstances(RenderContext *context, VnList *instances, VnList *materials,
                            SurfaceProperties *defaults);
// Frees every instance of the list through its own class (message 504).
void FreeMaterialInstances(VnList *instances);

#endif
