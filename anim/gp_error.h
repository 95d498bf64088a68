// Animation errors raised while the scene is evaluated: the report keeps the
// path of the object concerned and marks the evaluation as failed, without
// showing anything, so that one fault met on every object and frame does not
// flood the user. The kernel turns the mark into a failed evaluation.
#ifndef VORN_ANIM_GP_ERROR_H
#define VORN_ANIM_GP_ERROR_H

#include <cstddef>

struct ObjectNode;

// Size of the shared path buffer of the reports.
constexpr size_t kGpErrorPathSize = 640;

// Records the path of `node` (of `object` when node is null and the number is
// not one of the animation's own, which are then all reported as 2168),
// offers the fault to the help query and sets the stop flag. Returns 0 so
// that appliers can return it as their failure.
int GpError(int number, ObjectNode *object, ObjectNode *node, const char *file, int line);
// The help query of a report; answers 1.
int GpErrorQuery(int catalogue, int number, const char *path);

// The path and the message number of the last report.
const char *GpErrorPath();
int GpErrorNumber();

#endif
