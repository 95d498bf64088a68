// Integer, logic and comparison words on 64-bit cells. Sums and products
// wrap; division by zero and the one quotient that does not fit are VNL
// errors (message 2096).
#include "vnl/vnl_internal.h"

namespace {

// Two-operand words take their items through PopPair, and most are generated by one macro from an
// expression over that pair. Division and remainder are written out because they must test the
// pair first and push nothing on an error.
constexpr int kDivideByZero = 2096;

struct Pair {
    int64_t m, n;
};

Pair PopPair(VnlContext *c)
{
    // The top item is the right operand: 7 2 with the subtraction word gives 5.
    int64_t n = VnlPopInt(c);
    int64_t m = VnlPopInt(c);
    return {m, n};
}

// Signed overflow is undefined in C++, unsigned is not, so INT64_MAX + 1 wraps to INT64_MIN.
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

bool Divisible(VnlContext *c, const Pair &p)
{
    // INT64_MIN / -1 would be 2^63, one more than fits. The remainder needs the same test, as % is
    // undefined there too.
    if (p.n == 0 || (p.m == INT64_MIN && p.n == -1)) {
        VnlError(c, kDivideByZero);
        return false;
    }
    return true;
}

}  // namespace

void VnlNotWord(VnlContext *c) { VnlPushInt(c, VnlPopInt(c) == 0 ? 1 : 0); }
void VnlBNotWord(VnlContext *c) { VnlPushInt(c, ~VnlPopInt(c)); }

#define VNL_BINARY(word, expr)             \
    void word(VnlContext *c)               \
    {                                      \
        Pair p = PopPair(c);               \
        VnlPushInt(c, (expr));             \
    }

// The logic words look only at zero or not: 1 and 2 give 1 here, but 0 with the bitwise word.
VNL_BINARY(VnlAndWord, (p.m != 0 && p.n != 0) ? 1 : 0)
VNL_BINARY(VnlOrWord, (p.m != 0 || p.n != 0) ? 1 : 0)
VNL_BINARY(VnlXorWord, ((p.m != 0) != (p.n != 0)) ? 1 : 0)
VNL_BINARY(VnlBAndWord, p.m & p.n)
VNL_BINARY(VnlBOrWord, p.m | p.n)
VNL_BINARY(VnlBXorWord, p.m ^ p.n)
VNL_BINARY(VnlLessWord, p.m < p.n ? 1 : 0)
VNL_BINARY(VnlLessEqWord, p.m <= p.n ? 1 : 0)
VNL_BINARY(VnlGreaterWord, p.m > p.n ? 1 : 0)
VNL_BINARY(VnlGreaterEqWord, p.m >= p.n ? 1 : 0)
VNL_BINARY(VnlEqualWord, p.m == p.n ? 1 : 0)
VNL_BINARY(VnlNotEqualWord, p.m != p.n ? 1 : 0)
VNL_BINARY(VnlAddWord, static_cast<int64_t>(U(p.m) + U(p.n)))
VNL_BINARY(VnlSubWord, static_cast<int64_t>(U(p.m) - U(p.n)))
VNL_BINARY(VnlMulWord, static_cast<int64_t>(U(p.m) * U(p.n)))

void VnlDivWord(VnlContext *c)
{
    Pair p = PopPair(c);
    if (Divisible(c, p))
        VnlPushInt(c, p.m / p.n);
}

void VnlModWord(VnlContext *c)
{
    // The remainder takes the sign of the left operand: -7 and 3 give -1, matching the quotient
    // -2.
    Pair p = PopPair(c);
    if (Divisible(c, p))
        VnlPushInt(c, p.m % p.n);
}
