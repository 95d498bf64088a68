// Registration of the picture-output classes: the post-processors and the
// file writers (RenOut and PostProcessor have their own headers), each
// called once by the start-up registration in the fixed class order.
#ifndef VORN_PICTURES_OUTPUT_CLASSES_H
#define VORN_PICTURES_OUTPUT_CLASSES_H

#include "pictures/post_processor.h"
#include "pictures/ren_out.h"

int RegisterScalerClass();
int RegisterDepthOfFieldClass();
int RegisterIffClass();
int RegisterTgaClass();
int RegisterRawClass();
int RegisterBmpClass();
int RegisterPpmClass();
int RegisterJpegClass();
int RegisterForegroundBlendClass();
int RegisterPcx8Class();
int RegisterBmp8Class();

// The blur radius in pixels of a "Depth of Field" for the frame width and
// blur (1/640 of the width per unit of blur, at most 5 units), and the
// weight out of 256 of its outermost square; -1 when it cannot be formed.
int DepthOfFieldRadius(int frameWidth, double blur, int32_t *edgeWeight);
// The weight out of 255 with which a pixel at `depth` takes the mean of its
// neighbourhood: 0 in the focal plane, and 0 where no ratio can be formed.
uint8_t DepthOfFieldWeight(double depth, double focusDistance, double falloff);

struct ForegroundBuffer;
struct RenOutPixel;
// Blends row y of a foreground layer into a row of the layer's width;
// rows outside the layer, and an empty layer, leave the row alone.
void ForegroundBlendRow(const ForegroundBuffer &layer, int32_t y, RenOutPixel *row);

#endif
