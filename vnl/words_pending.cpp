// Words whose families (scene, creation, modification, materials, methods,
// rendering, support services and files) are built by other
// modules: until a family lands its words are registered and report
// message 2060, doing nothing.
#include "vnl/vnl_internal.h"

void VnlPendingWord(VnlContext *c) { VnlError(c, 2060); }
