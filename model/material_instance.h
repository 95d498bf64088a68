// MaterialInstance: the per-render copy of one material, allocated cleared
// by the material's class (an ExtMat instance with room for its channels),
// set up at render set-up and evaluated by the tracer at every hit.
#ifndef VORN_MODEL_MATERIAL_INSTANCE_H
#define VORN_MODEL_MATERIAL_INSTANCE_H

#include "model/material.h"

#include <cstdint>

// The shading values of a material as the layer blending sums them.
struct SurfaceProperties {
    int32_t bright, notBright, clear, notClear;
    int32_t brightClear, brightSolid, litClear, litSolid;
    double turbulence, tbsaFactor, specular, specularBrightness, refraction;
    uint16_t materialFlags;
    uint16_t evalFlags;
    int32_t roughness;
    int32_t dither;
};

// Diffuse, specular and transmission colours, four bytes each.
struct SurfaceColours {
    uint8_t colour[3][4];
};

enum : uint16_t {
    EVAL_RUN_CHANNELS = 0x100,  // the ExtMat channels run at each evaluation
};

struct MaterialInstance {
    VnNode node;              // class id of the material; name points at `name`
    char name[16];
    SurfaceProperties props;
    int16_t coverage;         // 0 to 256
    void *picture;            // the mapped picture, or null
    int16_t width, height;
    int16_t lastColumn, lastRow;
    double offsetU, offsetV;
    double scaleU, scaleV;
    int32_t wrapWidth, wrapHeight;
    int16_t repeatU, repeatV;
    uint8_t keyColour[4];
    uint16_t mapFlags;
    double bumpScale;
    RenderContext *context;   // the render that owns the instance
    SurfaceColours *colours;  // where an evaluation delivers its colours
    uint8_t *objectColour;    // the colour of the object that was hit
};

// An ExtMat instance: the instance followed by its four render channels.
struct ExtMatInstance {
    MaterialInstance base;
    MaterialChannel channel[4];
};

#endif
