// The smallest scene of the picture-file tests.
#include "tests/support/ball_scene.h"

// `extra` is joined straight to `action` with nothing between them, so a non-empty `extra` must
// end in white space or its last word runs into the first word of the action.
std::string BallSceneScript(const std::string &name, int format, const std::string &action, const std::string &extra)
{
    return "\"\" \"\" \"" + name + "\"\n2 " + std::to_string(format) +
           " 0 0 0 0 1.0\n16 12 0 0 16 12 1 1 1 1 0 3 50\n"
           "40 40 40 0   20 20 20 0   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n"
           "0.0 0.0 0.0  1.0 0 0  0 1.0 0  0 0 1.0  255 0 0 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n"
           "0.0 5.0 5.0  255 255 255 255 \"lamp\" 8 \"C\" 100 \"ILBR\" C_OFFSET DROP\n" +
           extra + action + "\n";
}
