// RenderSettings: how the next picture is made. One record for the whole
// run, filled with defaults at start-up and overwritten by project files
// and the RSPEC word; the render set-up works on a copy.
#ifndef VORN_MODEL_RENDER_SETTINGS_H
#define VORN_MODEL_RENDER_SETTINGS_H

#include "core/vector.h"
#include "platform/vorn/vorn.h"

#include <cstdint>
#include <cstdio>

struct ProgressRecord;

// Bits of RenderSettings::flags.
enum : uint32_t {
    RS_BACKGROUND_PRESENT = 0x4,
    RS_SCALE_BY_BRIGHTEST = 0x8,
    RS_SEE_THROUGH_MIX = 0x10,
    RS_PARALLEL = 0x20,
    RS_FIELD_RENDER = 0x40,
    RS_ALPHA = 0x80,
    RS_LOOP_WORK = 0x100,
    RS_ENV_MAP = 0x200,
    RS_BACKGROUND2 = 0x400,
    RS_BACKGROUND_PICTURE = 0x800,
    RS_GRADIENT = 0x1000,
    RS_TESSELLATE = 0x8000,
    RS_DEFAULT_LIGHT = 0x20000,
    RS_INTERLACE = 0x40000,
    RS_SUPERSAMPLE = 0x80000,
};

struct RenderSettings {
    char backgroundName[256];
    char envMapName[256];
    int16_t renderMode;
    int16_t outputFormat;
    uint8_t ditherMode;
    uint8_t ditherAmount;
    int16_t antiAlias;
    V3 cameraPos;
    V3 cameraAxis;
    V3 aimPoint;
    double cameraSpare;
    double focalFactor;
    uint32_t flags;
    double pixelAspect;
    int16_t width, height;
    int16_t windowX, windowY;
    int16_t windowW, windowH;
    int16_t scaleX, scaleY;
    int16_t spare1, spare2;
    int16_t lightSamples;
    int16_t reflectDepth;
    int16_t viewLight;
    uint8_t ambientColour[4];
    uint8_t backColour[4];
    uint8_t gradientColour[4];
    uint8_t skyColour1[4];
    uint8_t skyColour2[4];
    int32_t overflowSpread;
    int16_t patchQuality;
    double dofRange, dofBlur;
    int16_t mediumSteps;
    char outputName[256];
    VnList filters;
    uint8_t spareBlock[188];
    void *outputObject;
    int32_t memoryBudget;
    int32_t frame;
    double time;
    int16_t subSamples;
    char fileName[256];
    ProgressRecord *progress;
    void *hostWindow;
    int (*askCallback)(void *hostWindow, const char *caption, const char *text);
    VnList filterCopies;
    int32_t outputClass;
};

// Writes the defaults from renderMode to outputName (not the five colours)
// and makes `filters` empty; the picture names, spareBlock and the run-time
// part keep what they hold, so a budget given with -m survives.
void DefaultRenderSettings(RenderSettings *settings);

// The name of the first picture-size or render-window field out of its
// range (a picture of 1 to 32767 pixels each way, a window inside it), or
// null when all are in range. RSPEC and the "QREN" reader refuse the same
// values, so a project cannot make a picture of another size.
const char *RenderSizeOutOfRange(int64_t width, int64_t height, int64_t windowX, int64_t windowY, int64_t windowW,
                                 int64_t windowH);

// Brings the values that later code shifts or divides by into their valid
// ranges (anti-alias level, patch quality, picture size, render window, ...).
void ClampRenderSettings(RenderSettings *settings);

// The stored fields in the order and widths of the "QREN" chunk, then the
// filter objects (class-object header and each object's own data). A short
// read or a filter that cannot be made returns 0; the fields read so far stay.
// A picture size or render window out of range returns 0 after its report,
// and the size and window held before stay.
int ReadRenderSettings(FILE *stream, RenderSettings *settings);
// The same form; the filter objects write themselves with message 8.
int WriteRenderSettings(FILE *stream, RenderSettings *settings);

// Bytes of the stored fields of the "QREN" form, without filter objects.
constexpr long kRenderSettingsStoredBytes = 1136;

#endif
