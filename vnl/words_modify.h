// The common step of the modification words: pops objects down to the 0
// that ends the list and applies the handler to each with the request.
#ifndef VORN_VNL_WORDS_MODIFY_H
#define VORN_VNL_WORDS_MODIFY_H

#include "model/mod_record.h"

struct VnlContext;

// A null handler (already reported) still takes the list off the stack and
// changes nothing; a handler that fails raises VNL error 2102.
void VnlModifyStackObjects(VnlContext *ctx, ModRecord *request, ModHandler handler);

#endif
