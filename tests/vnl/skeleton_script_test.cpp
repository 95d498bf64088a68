// A skeleton as a user scripts it: C_SKELETON under a level, O_PROP before
// and after a line is made below it, then a quarter turn about joint 1 and
// a doubling in size. The program prints the properties; python3 predicts
// them from the joints and compares.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joints (1, 2, 3) with axis (0, 1, 1), (3, 2, 3), (3, 5, 3); a line
// (3, 5, 3), (3, 6, 3), (3, 7, 3) below the skeleton. Each block prints
// the skeleton's centre, axes and size (O_PROP 7, popped last value first)
// and then the line's centre.
const char *kScript = R"(0 "root" 0 "C" C_LEVEL DROP
"j0" 1.0 2.0 3.0 0.0 1.0 1.0 2.0 0.0 0.0 6.283185308 0.0 6.283185308 0.0 6.283185308
"j1" 3.0 2.0 3.0 0.0 0.0 1.0 3.0 0.0 0.0 6.283185308 0.0 6.283185308 0.0 6.283185308
"j2" 3.0 5.0 3.0 0.0 0.0 1.0 0.0 0.0 0.0 6.283185308 0.0 6.283185308 0.0 6.283185308
3 0 0 0 0 0 0 "sk" 0 "C" C_SKELETON DROP
: PROPS "/root/sk" O_FIND 7 O_PROP 13 0 DO F. LOOP ;
: LINEC "/root/sk/arm" O_FIND 1 O_PROP 3 0 DO F. LOOP ;
PROPS
"/root/sk" O_FIND O_CURRENT DROP
3.0 5.0 3.0 3.0 6.0 3.0 3.0 7.0 3.0 3 1 0 0 0 0 0 "arm" 0 "C" C_LINE DROP
PROPS LINEC
0 "/root/sk" O_FIND 3.0 2.0 3.0 0.0 1.0 0.0 -1.0 0.0 0.0 0.0 0.0 1.0 0 M_ROTATE
PROPS LINEC
0 "/root/sk" O_FIND 3.0 2.0 3.0 2.0 0 M_SIZE3D
PROPS LINEC
)";

const char *kCheck = R"(import math, sys
vals = [float(w) for w in open(sys.argv[1]).read().split()]
def sub(a, b): return [x - y for x, y in zip(a, b)]
def add(a, b): return [x + y for x, y in zip(a, b)]
def mul(k, a): return [k * x for x in a]
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
def unit(a): return mul(1 / math.sqrt(dot(a, a)), a)
def dist(a, b): return math.sqrt(dot(sub(a, b), sub(a, b)))
joints = [[1, 2, 3], [3, 2, 3], [3, 5, 3]]
axis0 = [0, 1, 1]
line = [[3, 5, 3], [3, 6, 3], [3, 7, 3]]
def props(withLine):
    c = joints[0]
    if withLine:
        lc = mul(1 / 3, [sum(p[i] for p in line) for i in range(3)])
        c = mul(0.5, add(joints[0], lc))
    x = unit(sub(joints[1], joints[0]))
    z = unit(cross(x, axis0))
    y = unit(cross(z, x))
    far = joints[1:] + (line[1:] if withLine else [])
    size = max(dist(c, p) for p in far)
    return c + x + y + z + [size]
def linec(): return mul(1 / 3, [sum(p[i] for p in line) for i in range(3)])
def apply(f):
    global joints, axis0, line
    joints = [f(p) for p in joints]
    line = [f(p) for p in line]
    zero = f([0, 0, 0])
    axis0 = sub(f(axis0), zero)
pivot = [3, 2, 3]
def turn(p):
    d = sub(p, pivot)
    return add(pivot, [-d[1], d[0], d[2]])
def grow(p): return add(pivot, mul(2, sub(p, pivot)))
want = props(False)[::-1]
want += props(True)[::-1] + linec()[::-1]
apply(turn)
want += props(True)[::-1] + linec()[::-1]
apply(grow)
want += props(True)[::-1] + linec()[::-1]
if len(vals) != len(want):
    sys.exit("got %d values, want %d" % (len(vals), len(want)))
bad = [(i, g, w) for i, (g, w) in enumerate(zip(vals, want)) if abs(g - w) > 1e-5]
if bad:
    sys.exit("differ at %s" % bad)
)";

TEST(SkeletonScript, PropertiesTurnsAndSizesMatchTheirPrediction)
{
    TempDir dir;
    ProgramRun run = RunProgram({"-c", kScript});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The banner line comes first; the values follow it.
    const size_t start = run.out.find('\n');
    ASSERT_NE(start, std::string::npos) << run.out;
    dir.write("values.txt", run.out.substr(start + 1));
    dir.write("check.py", kCheck);
    ProgramRun check = RunProgramAt("/usr/bin/python3", {dir.file("check.py"), dir.file("values.txt")});
    EXPECT_EQ(check.status, 0) << check.out << check.err << "\n" << run.out;
}

}  // namespace
