// Float and maths words on doubles; angles in radians. Integer items are
// widened, and F>I truncates towards zero.
#include "vnl/vnl_internal.h"

#include <cmath>

namespace {

// Each word pops its operands as doubles and pushes one result; comparisons push an integer 1 or
// 0. The macros below generate nearly all words from an expression over the popped pair or a maths
// function. No word here raises a VNL error for a bad operand.
constexpr double kHalfTurn = 3.141592654;

struct Pair {
    double p, q;
};

Pair PopPair(VnlContext *c)
{
    // The second operand is on top, so 7 2 with the subtraction word gives 5.
    double q = VnlPopFloat(c);
    double p = VnlPopFloat(c);
    return {p, q};
}

}  // namespace

#define VNL_FCOMPARE(word, expr)      \
    void word(VnlContext *c)          \
    {                                 \
        Pair a = PopPair(c);          \
        VnlPushInt(c, (expr) ? 1 : 0); \
    }
#define VNL_FBINARY(word, expr)  \
    void word(VnlContext *c)     \
    {                            \
        Pair a = PopPair(c);     \
        VnlPushFloat(c, (expr)); \
    }
#define VNL_FUNARY(word, fn)                   \
    void word(VnlContext *c)                   \
    {                                          \
        VnlPushFloat(c, fn(VnlPopFloat(c)));   \
    }

// A NaN operand makes every comparison 0 except the "not equal" one, which gives 1.
VNL_FCOMPARE(VnlFLessWord, a.p < a.q)
VNL_FCOMPARE(VnlFLessEqWord, a.p <= a.q)
VNL_FCOMPARE(VnlFGreaterWord, a.p > a.q)
VNL_FCOMPARE(VnlFGreaterEqWord, a.p >= a.q)
VNL_FCOMPARE(VnlFEqualWord, a.p == a.q)
VNL_FCOMPARE(VnlFNotEqualWord, a.p != a.q)
VNL_FBINARY(VnlFAddWord, a.p + a.q)
VNL_FBINARY(VnlFSubWord, a.p - a.q)
VNL_FBINARY(VnlFMulWord, a.p * a.q)
VNL_FBINARY(VnlFDivWord, a.p / a.q)
VNL_FBINARY(VnlFModWord, std::fmod(a.p, a.q))
VNL_FBINARY(VnlPowWord, std::pow(a.p, a.q))
VNL_FUNARY(VnlSqrtWord, std::sqrt)
VNL_FUNARY(VnlExpWord, std::exp)
VNL_FUNARY(VnlLogWord, std::log)
VNL_FUNARY(VnlLog10Word, std::log10)
VNL_FUNARY(VnlSinWord, std::sin)
VNL_FUNARY(VnlCosWord, std::cos)
VNL_FUNARY(VnlTanWord, std::tan)
VNL_FUNARY(VnlAsinWord, std::asin)
VNL_FUNARY(VnlAcosWord, std::acos)
VNL_FUNARY(VnlAtanWord, std::atan)

void VnlToRadWord(VnlContext *c) { VnlPushFloat(c, VnlPopFloat(c) / 180.0 * kHalfTurn); }
// The pop does the widening. Integers beyond 2^53 can lose their last digits.
void VnlIToFWord(VnlContext *c) { VnlPushFloat(c, VnlPopFloat(c)); }
// 2.9 becomes 2 and -2.9 becomes -2.
void VnlFToIWord(VnlContext *c) { VnlPushInt(c, VnlPopInt(c)); }
