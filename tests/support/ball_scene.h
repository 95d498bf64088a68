// The smallest scene of the picture-file tests: a red ball under a lamp,
// 16 x 12 pixels, as a VNL script.
#ifndef VORN_TESTS_SUPPORT_BALL_SCENE_H
#define VORN_TESTS_SUPPORT_BALL_SCENE_H

#include <string>

// The script of the ball written as `name` in the output format; `extra`
// goes after the objects, before `action`.
std::string BallSceneScript(const std::string &name, int format, const std::string &action = "RENDER",
                            const std::string &extra = "");

#endif
