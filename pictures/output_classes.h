// Registration of the picture-output classes: RenOut, the post-processors
// and the file writers, each called once by the start-up registration in
// the fixed class order.
#ifndef VORN_PICTURES_OUTPUT_CLASSES_H
#define VORN_PICTURES_OUTPUT_CLASSES_H

int RegisterRenOutClass();
int RegisterPostProcessorClass();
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

#endif
