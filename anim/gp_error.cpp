// The animation error report: the object's path into the shared buffer,
// the help query, and the stop flag that fails the running evaluation.
#include "anim/gp_error.h"

#include "anim/gp_context.h"
#include "model/object_tree.h"

namespace {

char s_path[kGpErrorPathSize];
int s_number;

// The numbers the animation reports as they are; any other is 2168.
bool OwnNumber(int number)
{
    switch (number) {
    case 2154: case 2156: case 2158: case 2162: case 2164: case 2166:
        return true;
    default:
        return false;
    }
}

}  // namespace

int GpErrorQuery(int catalogue, int number, const char *path)
{
    (void)catalogue;
    (void)path;
    s_number = number;
    return 1;
}

int GpError(int number, ObjectNode *object, ObjectNode *node, const char *file, int line)
{
    (void)file;
    (void)line;
    s_path[0] = '\0';
    ObjectNode *concerned = node;
    if (!OwnNumber(number)) {
        if (!concerned)
            concerned = object;
        number = 2168;
    }
    // A path deeper than the buffer is cut, never written past it.
    if (concerned)
        ObjPathName(s_path, sizeof s_path, concerned);
    GpErrorQuery(2000, number, s_path);
    if (GpContext *gp = GpCurrent())
        gp->flags |= GP_STOP;
    return 0;
}

const char *GpErrorPath() { return s_path; }
int GpErrorNumber() { return s_number; }
