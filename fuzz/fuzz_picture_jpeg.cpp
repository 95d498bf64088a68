// Fuzz target of the JPEG reader: every input is loaded as a picture file
// through LoadPicture and read texel by texel.
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    picture_fuzz::LoadOne(data, size);
    return 0;
}
