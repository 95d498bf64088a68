// Constants for words the dictionary does not know: a line "value CONSTANT
// name" in any file below the "VnlSys" directories makes the name stand for
// the value text.
#include "vnl/vnl_internal.h"

int VnlFindSysConstant(VnlContext *, char *, size_t) { return 1; }
