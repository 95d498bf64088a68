// The format readers of LoadPicture. Each probe looks at the first bytes
// of the file and sets it back to its start; each reader fills the Picture
// (size, depth, storage, fetch) and answers 1, or 0 after releasing what it
// allocated for the picture, its failure reported where the format says so.
#ifndef VORN_PICTURES_PICTURE_READERS_H
#define VORN_PICTURES_PICTURE_READERS_H

#include <cstdio>

struct Picture;

int ProbeIlbm(FILE *file);
// `mode` is LoadPicture's load mode.
int ReadIlbm(FILE *file, Picture *picture, int mode);

int ProbeBmp(FILE *file);
int LoadBmp(FILE *file, Picture *picture);

int ProbePcx(FILE *file);
int LoadPcx(FILE *file, Picture *picture);

int ProbeTiff(FILE *file);
int RefuseTiff(FILE *file, Picture *picture);

int ProbeTarga(FILE *file);
int ReadTarga(FILE *file, Picture *picture);

int ProbePpm(FILE *file);
int ReadPpm(FILE *file, Picture *picture);

int ProbeJpeg(FILE *file);
// Decodes the JPEG file into a temporary PPM file and reads that.
int ConvertJpeg(FILE *file, Picture *picture);

#endif
