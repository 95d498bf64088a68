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
    MATF_KEY_COLOUR = 0x0001,     // texels of the key colour count as missing
    MATF_REPEAT_U = 0x0004,       // the picture repeats horizontally
    MATF_REPEAT_V = 0x0008,       // and vertically
    MATF_MIRROR_U = 0x0010,       // every odd horizontal tile mirrored
    MATF_MIRROR_V = 0x0020,       // every odd vertical tile mirrored
    MATF_INTERPOLATE_U = 0x0040,  // interpolate between columns
    MATF_INTERPOLATE_V = 0x0080,  // and between rows
    MATF_PATCH_PARAMETERS = 0x0100,
    MATF_NEEDS_MAPPING = 0x0200,
    MATF_PYRAMID = 0x0400,
    MATF_STRICT_COLUMNS = 0x1000, // a missing column neighbour ends the interpolation
    MATF_LAST_LAYER = 0x2000,     // no layer after this one is evaluated
    MATF_STRICT_ROWS = 0x8000,    // a missing row neighbour fails the fetch
};

// Bits of a material's mapping flags (Material::picFlags): the texel at the
// hit ...
enum : uint16_t {
    MAPF_COLOUR = 0x02,  // sets the colour
    MAPF_BUMP = 0x04,    // perturbs the normal
    MAPF_BRIGHT = 0x08,  // sets the reflecting share from its blue byte
    MAPF_CLEAR = 0x10,   // sets the transparent share from its green byte
    MAPF_HOLE = 0x20,    // punches a hole where it is missing
    MAPF_FILTER = 0x40,  // filters the colour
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

// A channel as the render runs it: the kind (0 none, 1 formula, 2 VNL
// text, 3 native function; other values do nothing), its text, the
// prepared parameters and the native function (coverage functions answer
// a factor, the others 0).
using ChannelFn = double (*)(RenderContext *context, double a, double b);
struct InstanceChannel {
    int16_t kind;
    char text[256];
    double a, b;
    ChannelFn function;
};

// The instance's channels in their order.
enum { IN_COVERAGE, IN_COORDINATES, IN_BUMP, IN_COLOUR, IN_CHANNELS };

// An ExtMat instance: the instance followed by its four render channels.
struct ExtMatInstance {
    MaterialInstance base;
    InstanceChannel channel[IN_CHANNELS];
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
