// Project file values shared by every reader for the rest of the run: the
// machine id, version and revision of the last "QVRS" chunk read and the
// byte order it showed. The object, view-window and animation readers gate
// their layouts on them.
#ifndef VORN_MODEL_PROJECT_VALUES_H
#define VORN_MODEL_PROJECT_VALUES_H

#include <cstdint>

struct ProjectFileValues {
    char machine[4];   // "WIND" or "AMIG"
    int32_t version;
    int32_t revision;
    int native;        // 1: numbers are in host order
};

extern ProjectFileValues g_projectValues;

// The machine id is "WIND" / "AMIG".
bool ProjectIsWind();
bool ProjectIsAmig();
// Version 3.2 or later: version above 3, or 3 with revision 2 or more.
bool ProjectVersionAtLeast32();

#endif
