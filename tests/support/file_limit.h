// A limit on the size of the files a test writes, for the cases where a
// write past the limit must fail instead of ending the test.
#ifndef VORN_TESTS_SUPPORT_FILE_LIMIT_H
#define VORN_TESTS_SUPPORT_FILE_LIMIT_H

#include <functional>
#include <sys/resource.h>

// Runs `work` with files limited to `bytes` (the limit's signal ignored, so
// a write past it fails with an error), then puts the old limit back.
void WithFileLimit(rlim_t bytes, const std::function<void()> &work);

#endif
