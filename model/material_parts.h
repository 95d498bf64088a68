// The parts the two material dispatchers share: control-value pages and
// the stream form.
#ifndef VORN_MODEL_MATERIAL_PARTS_H
#define VORN_MODEL_MATERIAL_PARTS_H

#include "model/control_value.h"
#include "model/material.h"

#include <cstdio>

// Pages 0 to 6 of a Material, 7 to 10 of an ExtMat; false for another page.
bool MaterialGetPage(const Material *m, int page, V3 *value);
bool MaterialSetPage(Material *m, int page, const V3 &value);
bool ExtMatGetPage(const ExtMat *m, int page, V3 *value);
bool ExtMatSetPage(ExtMat *m, int page, const V3 &value);

// The material's own stream form after the class-object header; 1/0.
int MaterialWriteStream(const Material *m, FILE *stream);
int MaterialReadStream(Material *m, FILE *stream);
int ExtMatWriteStream(const ExtMat *m, FILE *stream);
int ExtMatReadStream(ExtMat *m, FILE *stream);

#endif
