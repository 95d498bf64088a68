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

struct ForegroundBuffer;
struct RenOutPixel;
// Blends row y of a foreground layer into a row of the layer's width;
// rows outside the layer, and an empty layer, leave the row alone.
void ForegroundBlendRow(const ForegroundBuffer &layer, int32_t y, RenOutPixel *row);

#endif
