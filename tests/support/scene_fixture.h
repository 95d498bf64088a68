// The engine as the scene words meet it, in-process: a GlobalContext with
// the class system, render settings, the animation context and the main
// interpreter; requests captured instead of shown; a check that every block
// made in a test went back with its size.
#ifndef VORN_TESTS_SUPPORT_SCENE_FIXTURE_H
#define VORN_TESTS_SUPPORT_SCENE_FIXTURE_H

#include "core/vector.h"
#include "model/object_node.h"
#include "vnl/vnl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RenderSettings;
struct GpContext;

class SceneScript : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the text; its result, with what it printed in `out`.
    int Run(const std::string &text);
    // Runs the text and pops the integer it leaves.
    int64_t Int(const std::string &text);
    ObjectNode *Obj(const std::string &text) { return reinterpret_cast<ObjectNode *>(Int(text)); }
    // True when a shown report or the printed text holds the message's text
    // before its first conversion.
    bool Reported(int number) const;
    RenderSettings *rs() const;
    GpContext *gp() const;
    ObjectNode *root() const;
    VnlContext *ctx = nullptr;
    std::string out;

private:
    size_t blocksBefore_ = 0;
    size_t mismatchesBefore_ = 0;
};

// The requests shown since the test began, one a line.
std::vector<std::string> &Shown();
std::string ShownText();

// Each coordinate within the tolerance; `what` names the point.
void ExpectPointNear(const V3 &got, const V3 &want, double tolerance, const std::string &what);

// The common head with no tags: colour, name, flags and the end name.
std::string HeadText(const std::string &name, unsigned flags = 0, const std::string &colour = "10 20 30 40");

#endif
