// The one checked formatter for name formats that come from project files
// and scripts (numbered picture names, background, environment and
// material picture names). Only the conversions the caller supplies, in
// their order, and "%%" are formatted; anything else is literal text.
#ifndef VORN_CORE_NAME_FORMAT_H
#define VORN_CORE_NAME_FORMAT_H

#include <cstddef>

// `kinds` lists the arguments that follow: 's' a const char *, 'd' an int.
// A conversion is taken when its letter suits the next argument (s for
// 's'; d, i, u, x, X, o for 'd'), with flags, width and precision of at
// most three digits each. The result is cut to `size` bytes and always
// terminated; 1 when it fitted, 0 when it was cut.
int VnFormatName(char *out, size_t size, const char *format, const char *kinds, ...);

// 1 when VnFormatName would take exactly the conversions of `kinds` from
// the format, in their order, and every other '%' of it is half of a "%%";
// 0 when a conversion is missing, out of order, doubled or malformed (and
// so would stand in the name as literal text).
int VnNameFormatTakes(const char *format, const char *kinds);

#endif
