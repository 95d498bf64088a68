// Image-mapped materials at render time: the texels of a material's picture
// read at the hit's mapping coordinates (shader variables x and y, in texel
// units), with repeat and mirrored tiles, interpolation between neighbouring
// texels in 1/4096 steps, a key colour that lets texels fall through to the
// object's own colour, a blend toward the picture's average colour where
// one pixel covers many texels, and a bump gradient. The texels set or
// filter the colour, set the reflecting and transparent shares, punch holes
// or perturb the normal, as the material's mapping flags ask.
#ifndef VORN_REN_TRACE_IMAGE_MAP_H
#define VORN_REN_TRACE_IMAGE_MAP_H

#include <cstdint>

struct MaterialInstance;
struct Picture;

// The averaged stand-in for a picture: the picture, the larger of its
// repeated width and height in texels, and its average colour.
struct ImagePyramid {
    Picture *source;
    double extent;
    uint8_t average[3];
};

// The column of the picture at x, or -1 (outside) / -2 (right of the picture
// without horizontal repeat); TexelRow likewise for y. Any coordinate gives
// a column inside the picture with the right tile parity when it repeats
// without limit; a coordinate that is not a number, or too large to wrap,
// is outside.
int TexelColumn(const MaterialInstance *instance, double x);
int TexelRow(const MaterialInstance *instance, double y);
// The texel at a valid column and row into out (R, G, B, A); 1, or 0 for a
// key-coloured texel (out then holds the object colour).
int FetchTexel(const MaterialInstance *instance, int column, int row, uint8_t out[4]);
// dst := (b x src + a x dst) in 1/4096 weights, for R, G and B.
void BlendTexel(uint8_t dst[4], const uint8_t src[4], double a, double b);
// The texel at (x, y), interpolated as the material's flags ask; 1 when the
// centre texel was read.
int FetchFilteredTexel(const MaterialInstance *instance, double x, double y, uint8_t out[4]);
// The bump gradient at (x, y) from the red bytes of the 3 x 3 texels
// around it, scaled by the bump scale; the centre fetch's result.
int BumpGradient(const MaterialInstance *instance, double x, double y, double *bx, double *by);

// Evaluates an instance with a picture at the hit (message 502): the
// instance's coverage, 0 where it covers nothing, -1 for a hole.
int32_t ShadeImageMap(MaterialInstance *instance);
// Puts an averaged stand-in in front of the instance's picture; 1 when
// built (never for a 1 x 1 picture).
int BuildImagePyramid(MaterialInstance *instance);
// Frees the stand-in the set-up made, leaving the picture alone.
void FreeImagePyramid(MaterialInstance *instance);

#endif
