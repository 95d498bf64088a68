// The shared project file values (see project_values.h).
#include "model/project_values.h"

#include <cstring>

// Keeps the shared machine id and version and answers layout questions from them; while machine
// holds its initial zero bytes, both id tests are false.
ProjectFileValues g_projectValues = {{0, 0, 0, 0}, 0, 0, 1};

bool ProjectIsWind()
{
    return std::memcmp(g_projectValues.machine, "WIND", 4) == 0;
}

bool ProjectIsAmig()
{
    return std::memcmp(g_projectValues.machine, "AMIG", 4) == 0;
}

bool ProjectVersionAtLeast32()
{
    return g_projectValues.version > 3 || (g_projectValues.version == 3 && g_projectValues.revision >= 2);
}
