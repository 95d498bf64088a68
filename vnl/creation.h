// Creating scene objects from VNL: binding the method named in a creation
// record and making a primitive node or a level below the current object.
#ifndef VORN_VNL_CREATION_H
#define VORN_VNL_CREATION_H

#include "vnl/vnl.h"

#include <cstdint>

struct ObjTemplate;

// The method id from the template's "SMTH" tag (0 for an unknown name);
// without the tag the id stays.
void VnlBindMethod(ObjTemplate *templ);
// Makes the node (with its description when `dsc` is given), links it as
// the last child of the current object and pushes it; VNL error 2138 when
// it cannot be made.
void VnlCreateObject(VnlContext *ctx, uint16_t type, ObjTemplate *templ, const void *dsc);
// The same for a level of kind 0 to 3, which becomes the current object.
void VnlCreateLevel(VnlContext *ctx, uint16_t kind, ObjTemplate *templ);

#endif
