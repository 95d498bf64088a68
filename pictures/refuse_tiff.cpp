// TIFF pictures are recognised (little-endian ones) and refused as an
// unsupported format; big-endian TIFF files end as an unknown format.
#include "pictures/picture_bytes.h"
#include "pictures/picture_readers.h"

#include "core/error.h"

int ProbeTiff(FILE *file)
{
    uint8_t head[4];
    return PeekStart(file, head, sizeof head) && head[0] == 'I' && head[1] == 'I' && head[2] == '*' && head[3] == 0
               ? 1
               : 0;
}

int RefuseTiff(FILE *, Picture *)
{
    SetErrorPos("pictures\\tiff", __LINE__);
    return ShowError(2026);
}
