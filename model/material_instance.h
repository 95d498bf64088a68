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

// Evaluation flags of an instance (evalFlags), set when it is set up.
enum : uint16_t {
    EVAL_COLOURS = 0x004,       // delivers colours for the layer blending
    EVAL_BUMP = 0x008,          // delivers a bump in the shader variables bx, by
    EVAL_COPY_PROPS = 0x010,    // its properties change per evaluation: copied out
    EVAL_TRANSPARENT = 0x020,   // may let light through
    EVAL_REFLECTS = 0x040,      // may reflect
    EVAL_LIT = 0x080,           // takes light as a surface
    EVAL_RUN_CHANNELS = 0x100,  // needs mapping coordinates; the ExtMat channels run
    EVAL_PYRAMID = 0x200,       // an averaged picture stands in for the picture
    EVAL_RELATIVE = 0x400,      // needs the relative coordinates
};

// Bits of a material's flag word (Material::mapFlags) read at render time.
enum : uint16_t {
    MATF_KEY_COLOUR = 0x0001,
    MATF_PATCH_PARAMETERS = 0x0100,
    MATF_NEEDS_MAPPING = 0x0200,
    MATF_PYRAMID = 0x0400,
    MATF_LAST_LAYER = 0x2000,   // no layer after this one is evaluated
};

struct MaterialInstance {
    VnNode node;              // class id of the material; name points at `name`
    char name[16];
    SurfaceProperties props;
    int16_t coverage;         // share of the surface out of 256 (effc * 256 / 100)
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

// Fills the surface properties and the bump scale of the instance from
// the percent values of a material (or of a channel): brilliance,
// transparency, specular, specular brightness, turbulence, tbsa, dither,
// roughness, refraction, bump. Values far outside the percent range
// saturate instead of wrapping.
void SetSurfaceProperties(MaterialInstance *instance, double br, double tr, double sp, double sb, double tu,
                          double ts, double gb, double gs, double ri, double bh);
// Sets up the instance of a material for a render (message 501): its
// properties, coverage, repeat and scale values and evaluation flags.
// Answers the instance.
MaterialInstance *SetupImageMap(Material *material, MaterialInstance *instance);
// The block a surface that no layer covers shades with: notBright,
// notClear and litSolid 255, everything else 0.
void DefaultSurfaceProperties(SurfaceProperties *block);

#endif
