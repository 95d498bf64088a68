// The render set-up of an ExtMat's programmable channels: the coverage,
// coordinate, bump and colour channels copied into the material's render
// instance, the evaluation flags they call for, and the material's VNL file
// loaded into the render's shading interpreter.
#ifndef VORN_MODEL_MATERIAL_CHANNELS_H
#define VORN_MODEL_MATERIAL_CHANNELS_H

struct ExtMat;
struct ExtMatInstance;

// ExtMat's message 501 after the Material set-up: the instance.
ExtMatInstance *SetupMaterialChannels(const ExtMat *material, ExtMatInstance *instance);

#endif
