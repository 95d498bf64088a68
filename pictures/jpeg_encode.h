// Encoding a binary PPM picture file as a JPEG file through jpeglib, in
// place of a command-line converter.
#ifndef VORN_PICTURES_JPEG_ENCODE_H
#define VORN_PICTURES_JPEG_ENCODE_H

// Reads the "P6" file (maximum value 255) and writes the JPEG file at the
// quality, jpeglib's defaults otherwise. 1 on success; 0 when the input is
// missing, short or not such a PPM, or the output cannot be written whole,
// in which case no output file is left.
int EncodePpmAsJpeg(const char *ppmPath, const char *jpegPath, int quality);

#endif
