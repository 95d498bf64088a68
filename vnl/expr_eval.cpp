// ExprEvaluate: a recursive-descent evaluator over doubles. Scanning reads
// one token at a time into the state; an error stores its code and unwinds
// to ExprEvaluate, which reports it once. Names are case-sensitive; VNL
// variables and constants are found in the state's interpreter.
#include "vnl/expr_eval.h"
#include "vnl/expr_fields.h"

#include "core/engine_rand.h"
#include "core/error.h"
#include "core/saturate.h"
#include "stand/status_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The evaluator's own floats, shared by every evaluation of the run.
double g_pi = 3.141592654;
// Held separately from g_pi: assigning to PI in an expression does not change PI2.
double g_pi2 = 6.283185308;

enum Kind {
    kEnd = 0,
    kOperator,
    kNumber,
    kGet,
    kFunction1,
    kRnd,
    kIf,
    kListFunction,
    kUnknown,
    kEvalFloat,
    kString,
    kIntVariable,
    kFloatVariable,
    kIntConstant,
    kFloatConstant,
    kFieldRef,
};

// Error codes and their catalogue messages.
enum Code { kBadToken = 1, kBadOperator = 3, kNoClose = 4, kEmpty = 5, kNoOpen = 6, kUnknownName = 7,
            kNoComma = 8, kNotAssignable = 10, kBadNumber = 12, kBadField = 15, kDivideByZero = 16 };

// Turns a failure code into the number of its catalogue text; a code without a case gets the
// bad-token message.
int MessageOf(int code)
{
    switch (code) {
    case kBadToken: return 2010;
    case kBadOperator: return 2236;
    case kNoClose: return 2238;
    case kEmpty: return 2240;
    case kNoOpen: return 2242;
    case kUnknownName: return 2244;
    case kNoComma: return 2246;
    case kNotAssignable: return 2254;
    case kBadNumber: return 2258;
    case kBadField: return 2260;
    case kDivideByZero: return 2096;
    default: return 2010;
    }
}

struct ExprFailure {
    int code;
};

[[noreturn]] void Fail(int code) { throw ExprFailure{code}; }

// Brackets, calls, powers and assignments nest by recursion: deeper than
// this, a text fails at the token where it goes too deep instead of
// running out of stack.
constexpr int kMaxNesting = 200;

// Counts one recursion level for as long as the object lives. A bracket costs three, one each in
// Assignment, Power and Primary, so a number inside 65 brackets reaches 198 and passes, while 66
// brackets go over 200.
struct Nesting {
    explicit Nesting(ExprState *state) : s(state)
    {
        // When this throws, the destructor does not run and the count stays one too high;
        // ExprEvaluate sets it to 0 before the next text.
        if (++s->depth > kMaxNesting)
            Fail(kBadToken);
    }
    ~Nesting() { --s->depth; }
    ExprState *s;
};

// The position in this table is the code that Call switches on, so the order here and the cases
// there must change together.
const char *const kFunctions1[] = {"sqrt", "abs", "sin", "cos", "tan", "asin", "acos",
                                   "atan", "ceil", "floor", "exp", "ln", "lg", "sgn"};
// Call takes position 0 as the minimum, 1 as the maximum and anything else as the sum.
const char *const kListFunctions[] = {"min", "max", "sum"};

void SetToken(ExprState *s, const char *text, size_t length, int kind)
{
    if (length > kExprTokenLength)
        length = kExprTokenLength;
    std::memcpy(s->token, text, length);
    s->token[length] = '\0';
    s->kind = kind;
}

bool IsNameStart(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }
bool IsNameChar(char ch) { return IsNameStart(ch) || (ch >= '0' && ch <= '9'); }

// Decides what a name is, and for functions leaves the table position in `code`. The evaluator's
// own names are tested first, so a VNL variable called sum cannot be reached from an expression.
int ClassifyName(ExprState *s, const char *name)
{
    if (!std::strcmp(name, "PI") || !std::strcmp(name, "PI2"))
        return kEvalFloat;
    if (!std::strcmp(name, "get"))
        return kGet;
    for (size_t i = 0; i < std::size(kFunctions1); ++i)
        if (!std::strcmp(name, kFunctions1[i])) {
            s->code = static_cast<int>(i);
            return kFunction1;
        }
    if (!std::strcmp(name, "rnd"))
        return kRnd;
    if (!std::strcmp(name, "if"))
        return kIf;
    for (size_t i = 0; i < std::size(kListFunctions); ++i)
        if (!std::strcmp(name, kListFunctions[i])) {
            s->code = static_cast<int>(i);
            return kListFunction;
        }
    if (!std::strcmp(name, "data") || !std::strcmp(name, "attr"))
        return kFieldRef;
    if (VnlExprFindInt(s, name, 0))
        return kIntVariable;
    if (VnlExprFindFloat(s, name, 0))
        return kFloatVariable;
    if (VnlExprFindInt(s, name, 1))
        return kIntConstant;
    if (VnlExprFindFloat(s, name, 1))
        return kFloatConstant;
    return kUnknown;
}

// Reads the next token into the state and moves the cursor past it. The token is generally stored
// before a failure is raised, because Report puts it into the message.
void Scan(ExprState *s)
{
    const char *p = s->cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    s->code = 0;
    // The cursor stays on the terminator, so scanning again gives kEnd again.
    if (!*p) {
        SetToken(s, "", 0, kEnd);
        s->cursor = p;
        return;
    }
    char ch = *p;
    if (std::strchr(",&|!=<>+*-/%^()", ch)) {
        size_t length = 1;
        // The test of p[1] is needed because strchr also finds the terminating zero. In a=-1 the
        // minus is not a second character, so = stands alone; a pair such as <& is taken whole and
        // then refused by the list below.
        if ((std::strchr("&|!=<>", ch) && p[1] && std::strchr("&|=", p[1])) ||
            (std::strchr("+-*/", ch) && p[1] == '='))
            length = 2;
        std::string op(p, length);
        static const char *const kValid[] = {",", "=", "(", ")", "*", "/", "-", "+", "%", "^", "<", ">", "<=",
                                             ">=", "==", "!=", "&&", "||", "+=", "-=", "*=", "/="};
        bool valid = false;
        for (const char *v : kValid)
            valid = valid || op == v;
        SetToken(s, p, length, kOperator);
        s->cursor = p + length;
        if (!valid)
            Fail(kBadOperator);
        return;
    }
    if (IsNameStart(ch)) {
        const char *q = p;
        while (IsNameChar(*q))
            ++q;
        std::string name(p, static_cast<size_t>(q - p));
        SetToken(s, p, name.size(), kUnknown);
        s->cursor = q;
        int kind = ClassifyName(s, name.c_str());
        s->kind = kind;
        if (kind == kFieldRef) {
            while (*q == ' ' || *q == '\t')
                ++q;
            if (*q != '(') {
                s->cursor = q;
                Fail(kNoOpen);
            }
            // Everything up to the first closing bracket becomes the token, unparsed, so the text
            // inside cannot hold brackets of its own. For data(x) the token is x.
            const char *close = std::strchr(q + 1, ')');
            if (!close) {
                s->cursor = q + std::strlen(q);
                Fail(kNoClose);
            }
            SetToken(s, q + 1, static_cast<size_t>(close - q - 1), kFieldRef);
            // The accessors tell "attr" (code 1) from "data" (code 0).
            s->code = name == "attr" ? 1 : 0;
            s->cursor = close + 1;
        }
        return;
    }
    if (ch == '"') {
        std::string text;
        const char *q = p + 1;
        // A backslash makes the next character literal, so \" puts a quote into the text. Unlike
        // in a character constant, \n gives a plain n. A missing closing quote is accepted and the
        // string runs to the end.
        while (*q && *q != '"') {
            if (*q == '\\' && q[1])
                ++q;
            text.push_back(*q++);
        }
        if (*q == '"')
            ++q;
        SetToken(s, text.c_str(), text.size(), kString);
        s->cursor = q;
        return;
    }
    if (ch == '\'') {
        const char *q = p + 1;
        int code;
        // A character constant becomes a number token holding its code: 'A' gives 65 and '\n'
        // gives 10. Going through unsigned char keeps codes above 127 positive.
        if (*q == '\\' && q[1]) {
            code = q[1] == 'n' ? '\n' : static_cast<unsigned char>(q[1]);
            q += 2;
        } else if (*q) {
            code = static_cast<unsigned char>(*q++);
        } else {
            s->cursor = q;
            Fail(kBadNumber);
        }
        if (*q != '\'') {
            s->cursor = q;
            Fail(kBadNumber);
        }
        char text[8];
        std::snprintf(text, sizeof text, "%d", code);
        SetToken(s, text, std::strlen(text), kNumber);
        s->cursor = q + 1;
        return;
    }
    if ((ch >= '0' && ch <= '9') || ch == '.') {
        const char *q = p;
        while (*q && std::strchr("+-eE.0123456789", *q)) {
            // A sign belongs to the number only right after e or E: 1e-3 is one token, while 2-1
            // stops before the minus.
            if ((*q == '+' || *q == '-') && !(q > p && (q[-1] == 'e' || q[-1] == 'E')))
                break;
            ++q;
        }
        SetToken(s, p, static_cast<size_t>(q - p), kNumber);
        s->cursor = q;
        // A number must be followed by the end, a space or an operator from this list, so 2x fails
        // here and is not split into 2 and x.
        if (*q && !std::strchr(" ,&|!=<>+-*/%^)", *q))
            Fail(kBadNumber);
        return;
    }
    SetToken(s, p, 1, kOperator);
    s->cursor = p + 1;
    Fail(kBadOperator);
}

// The kind is tested too, so a string whose text is a bracket or comma is not taken for the
// operator.
bool IsOp(const ExprState *s, const char *op) { return s->kind == kOperator && !std::strcmp(s->token, op); }

bool IsAssignOp(const ExprState *s)
{
    return IsOp(s, "=") || IsOp(s, "+=") || IsOp(s, "-=") || IsOp(s, "*=") || IsOp(s, "/=");
}

// The token after the current one, without taking it.
ExprState Peek(ExprState *s)
{
    // Scan changes nothing but the state, so restoring the copy undoes it completely. If Scan
    // fails, the restore is skipped and the message names the token that was looked at.
    ExprState saved = *s;
    Scan(s);
    ExprState next = *s;
    *s = saved;
    return next;
}

double Assignment(ExprState *s);

// Evaluates comma-separated expressions in order and gives the last value: with a variable a, the
// text a=2, a+1 gives 3. Like the other grammar functions it expects its first token already
// scanned and leaves the first one it does not use.
double Sequence(ExprState *s)
{
    double value = Assignment(s);
    while (IsOp(s, ",")) {
        Scan(s);
        value = Assignment(s);
    }
    return value;
}

void Expect(ExprState *s, const char *op, int code)
{
    if (!IsOp(s, op))
        Fail(code);
    Scan(s);
}

// Waits for a line on standard input. End of input, or a line that does not start with a number,
// gives 0.
double ReadLine(const char *prompt)
{
    if (prompt)
        std::printf("%s :", prompt);
    else
        std::printf(" :");
    std::fflush(stdout);
    char line[40] = "";
    if (!std::fgets(line, sizeof line, stdin))
        return 0.0;
    return std::strtod(line, nullptr);
}

double Call(ExprState *s)
{
    // Saved first, because the Scan on the next line overwrites both.
    int kind = s->kind, code = s->code;
    Scan(s);
    Expect(s, "(", kNoOpen);
    double value = 0.0;
    switch (kind) {
    case kGet: {
        std::string prompt;
        bool hasPrompt = s->kind == kString;
        if (hasPrompt) {
            prompt = s->token;
            Scan(s);
        }
        Expect(s, ")", kNoClose);
        return ReadLine(hasPrompt ? prompt.c_str() : nullptr);
    }
    case kFunction1: {
        // Arguments are parsed with Assignment and not Sequence, which would swallow the commas
        // between them.
        double a = Assignment(s);
        switch (code) {
        case 0: value = std::sqrt(a); break;
        case 1: value = std::fabs(a); break;
        case 2: value = std::sin(a); break;
        case 3: value = std::cos(a); break;
        case 4: value = std::tan(a); break;
        case 5: value = std::asin(a); break;
        case 6: value = std::acos(a); break;
        case 7: value = std::atan(a); break;
        case 8: value = std::ceil(a); break;
        case 9: value = std::floor(a); break;
        case 10: value = std::exp(a); break;
        // The function ln is the natural logarithm and lg the one to base 10. The results are not
        // checked here: sqrt(-1) gives NaN and raises no failure.
        case 11: value = std::log(a); break;
        case 12: value = std::log10(a); break;
        default: value = a > 0 ? 1.0 : a < 0 ? -1.0 : 0.0; break;
        }
        break;
    }
    case kRnd: {
        double a = Assignment(s);
        Expect(s, ",", kNoComma);
        double b = Assignment(s);
        // Equal bounds give that value without drawing a random number. Otherwise the draw is
        // scaled by the distance and added to the smaller bound, so rnd(5,2) and rnd(2,5) cover
        // the same range.
        if (a == b)
            value = a;
        else
            value = std::fabs(a - b) * EngineRand() / kEngineRandMax + (a < b ? a : b);
        break;
    }
    case kIf: {
        double a = Assignment(s);
        Expect(s, ",", kNoComma);
        double b = Assignment(s);
        Expect(s, ",", kNoComma);
        // Both branches are evaluated whatever the condition, including their assignments: if(1,
        // a=2, a=3) gives 2 but leaves a at 3.
        double c = Assignment(s);
        value = a != 0 ? b : c;
        break;
    }
    default: {
        value = Assignment(s);
        while (IsOp(s, ",")) {
            Scan(s);
            double a = Assignment(s);
            // Folds from the left: min(3,1,2) goes 3, 1, 1.
            value = code == 0 ? (a < value ? a : value) : code == 1 ? (a > value ? a : value) : value + a;
        }
        break;
    }
    }
    Expect(s, ")", kNoClose);
    return value;
}

double Primary(ExprState *s)
{
    Nesting nesting(s);
    if (IsOp(s, "(")) {
        Scan(s);
        double value = Sequence(s);
        Expect(s, ")", kNoClose);
        return value;
    }
    double value = 0.0;
    switch (s->kind) {
    case kGet:
    case kFunction1:
    case kRnd:
    case kIf:
    case kListFunction:
        // Returns directly, since Call has already scanned past its closing bracket; the plain
        // operands below share the Scan at the end.
        return Call(s);
    case kFieldRef: {
        ExprFieldValue field;
        // Must come before the next Scan, because the accessor depends on the token and on `code`.
        if (!ExprFieldRef(s, s->token, &field))
            Fail(kBadField);
        value = ExprFieldRead(field);
        break;
    }
    case kNumber:
        value = std::strtod(s->token, nullptr);
        break;
    case kEvalFloat:
        value = !std::strcmp(s->token, "PI") ? g_pi : g_pi2;
        break;
    case kIntVariable:
    case kIntConstant:
        // Integers become doubles on reading, so values beyond 2^53 may lose their low digits.
        value = static_cast<double>(
            *static_cast<int64_t *>(VnlExprFindInt(s, s->token, s->kind == kIntConstant)));
        break;
    case kFloatVariable:
    case kFloatConstant:
        value = *static_cast<double *>(VnlExprFindFloat(s, s->token, s->kind == kFloatConstant));
        break;
    case kUnknown:
        Fail(kUnknownName);
    case kString:
        return 0.0;  // only get takes a string; the caller finds it left over
    default:
        Fail(kBadToken);
    }
    Scan(s);
    return value;
}

// A sign binds tighter than the power operator: -2^2 is (-2)^2, which is 4. One sign is taken, so
// --2 fails in Primary with kBadToken.
double Unary(ExprState *s)
{
    if (IsOp(s, "-")) {
        Scan(s);
        return -Primary(s);
    }
    if (IsOp(s, "+"))
        Scan(s);
    return Primary(s);
}

double Power(ExprState *s)
{
    Nesting nesting(s);
    double value = Unary(s);
    if (IsOp(s, "^")) {
        Scan(s);
        // Recursing on the right side groups powers from the right: 2^3^2 is 2^9, or 512.
        value = std::pow(value, Power(s));
    }
    return value;
}

double Product(ExprState *s)
{
    double value = Power(s);
    for (;;) {
        if (IsOp(s, "*")) {
            Scan(s);
            value *= Power(s);
        } else if (IsOp(s, "/")) {
            Scan(s);
            // Dividing by zero is no failure here; the result is an infinity or NaN. The
            // kDivideByZero failure comes from assignments only.
            value /= Power(s);
        } else if (IsOp(s, "%")) {
            Scan(s);
            // The result takes the sign of the left operand: -7 % 3 gives -1.
            value = std::fmod(value, Power(s));
        } else {
            return value;
        }
    }
}

// Groups from the left: 10-3-2 is 7-2, or 5. The loop ends at the first token that is neither plus
// nor minus and leaves it for the caller.
double Sum(ExprState *s)
{
    double value = Product(s);
    for (;;) {
        if (IsOp(s, "+")) {
            Scan(s);
            value += Product(s);
        } else if (IsOp(s, "-")) {
            Scan(s);
            value -= Product(s);
        } else {
            return value;
        }
    }
}

double Relation(ExprState *s)
{
    double value = Sum(s);
    for (;;) {
        const char *ops[] = {"<", ">", "<=", ">="};
        int which = -1;
        for (int i = 0; i < 4; ++i)
            if (IsOp(s, ops[i]))
                which = i;
        if (which < 0)
            return value;
        Scan(s);
        double right = Sum(s);
        bool r = which == 0 ? value < right : which == 1 ? value > right : which == 2 ? value <= right : value >= right;
        // The 0 or 1 becomes the left side of the next comparison, so 3>2>1 compares 1>1 and gives
        // 0.
        value = r ? 1.0 : 0.0;
    }
}

double Equality(ExprState *s)
{
    double value = Relation(s);
    while (IsOp(s, "==") || IsOp(s, "!=")) {
        // Remembered before Scan replaces the operator token.
        bool equal = IsOp(s, "==");
        Scan(s);
        double right = Relation(s);
        value = ((value == right) == equal) ? 1.0 : 0.0;
    }
    return value;
}

double And(ExprState *s)
{
    double value = Equality(s);
    while (IsOp(s, "&&")) {
        Scan(s);
        // There is no short cut: the right side is parsed and evaluated even when the left is 0,
        // so an assignment in it still happens. Or works the same way.
        double right = Equality(s);
        value = (value != 0 && right != 0) ? 1.0 : 0.0;
    }
    return value;
}

double Or(ExprState *s)
{
    double value = And(s);
    while (IsOp(s, "||")) {
        Scan(s);
        double right = And(s);
        value = (value != 0 || right != 0) ? 1.0 : 0.0;
    }
    return value;
}

int64_t CombineInt(char op, int64_t stored, int64_t right)
{
    // Adding, subtracting and multiplying in unsigned makes an overflow wrap around, where signed
    // arithmetic would be undefined.
    auto u = [](int64_t v) { return static_cast<uint64_t>(v); };
    switch (op) {
    case '+': return static_cast<int64_t>(u(stored) + u(right));
    case '-': return static_cast<int64_t>(u(stored) - u(right));
    case '*': return static_cast<int64_t>(u(stored) * u(right));
    case '/':
        // Besides zero, INT64_MIN / -1 is refused, because its result does not fit in 64 bits.
        if (right == 0 || (stored == INT64_MIN && right == -1))
            Fail(kDivideByZero);
        return stored / right;
    default: return right;
    }
}

double CombineFloat(char op, double stored, double right)
{
    switch (op) {
    case '+': return stored + right;
    case '-': return stored - right;
    case '*': return stored * right;
    case '/': return stored / right;
    default: return right;
    }
}

double Assignment(ExprState *s)
{
    Nesting nesting(s);
    // Tested before Peek, so the message names the unknown word and not something wrong after it.
    if (s->kind == kUnknown)
        Fail(kUnknownName);
    bool target = s->kind == kIntVariable || s->kind == kFloatVariable || s->kind == kEvalFloat ||
                  s->kind == kFieldRef;
    // One token of lookahead tells an assignment from a value. The target must therefore be the
    // first token: in 2+a=5 the = is left over and Parse fails.
    ExprState next = Peek(s);
    if (!IsAssignOp(&next))
        return Or(s);
    if (!target)
        Fail(kNotAssignable);
    int kind = s->kind;
    // Kept aside because the scans below overwrite the token.
    std::string name = s->token;
    ExprFieldValue field{};
    if (kind == kFieldRef && !ExprFieldRef(s, s->token, &field))
        Fail(kBadField);
    Scan(s);  // the operator
    // The first character is enough: += gives '+', and a plain = falls to the default of the
    // Combine functions, which returns the right side.
    char op = s->token[0];
    Scan(s);
    // Recursing makes assignments group from the right, so a=b=3 sets b first and then a.
    double right = Assignment(s);
    if (kind == kFieldRef) {
        if (field.kind == FIELD_TEXT)
            return ExprFieldRead(field);
        // Combined as doubles and written in the field's own form; the
        // expression gives the computed value, not what the field kept of it.
        if (field.kind != FIELD_DOUBLE && op == '/' && right == 0)
            Fail(kDivideByZero);
        double value = CombineFloat(op, ExprFieldRead(field), right);
        ExprFieldWrite(field, Trunc64(value), value);
        return value;
    }
    if (kind == kIntVariable) {
        // Looked up and read after the right side has been evaluated, so a change made there to
        // the same variable is seen. The right side becomes an integer before it is combined,
        // which keeps the arithmetic whole-number.
        auto *cell = static_cast<int64_t *>(VnlExprFindInt(s, name.c_str(), 0));
        if (!cell)
            Fail(kNotAssignable);
        *cell = CombineInt(op, *cell, Trunc64(right));
        return static_cast<double>(*cell);
    }
    double *place = kind == kEvalFloat ? (name == "PI" ? &g_pi : &g_pi2)
                                       : static_cast<double *>(VnlExprFindFloat(s, name.c_str(), 0));
    if (!place)
        Fail(kNotAssignable);
    *place = CombineFloat(op, *place, right);
    return *place;
}

double Parse(ExprState *s)
{
    Scan(s);
    // The grammar functions need a current token, hence the Scan above. An empty string literal
    // has an empty token too and counts as an empty text.
    if (s->kind == kEnd || s->token[0] == '\0')
        Fail(kEmpty);
    double value = Sequence(s);
    // Anything left over is an error, as the second number in 1 2.
    if (s->kind != kEnd)
        Fail(kBadToken);
    return value;
}

void Report(ExprState *s)
{
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The catalogue text is the format and the token its one argument, so these messages may hold
    // no conversion other than a single %s.
    std::snprintf(text, sizeof text, CatalogueText(MessageOf(s->error)), s->token);
#pragma GCC diagnostic pop
    // Passed as an argument and not as the format, since the token itself may be a percent sign.
    StatusPrintf("%s", text);
    // Bit 0 of `flags` makes an expression error also abort the interpreter the state belongs to.
    if ((s->flags & 1) && s->interpreter)
        VnlAbort(s->interpreter);
}

}  // namespace

// Gives 1 and stores the result, or gives 0 and leaves `value` unwritten. A null text is treated
// as empty and fails with kEmpty. Assignments completed before an error are not undone.
int ExprEvaluate(ExprState *s, const char *text, double *value)
{
    s->token[0] = '\0';
    s->code = 0;
    s->kind = kEnd;
    s->error = 0;
    s->depth = 0;
    s->cursor = text ? text : "";
    try {
        *value = Parse(s);
        return 1;
    } catch (const ExprFailure &f) {
        s->error = f.code;
    }
    Report(s);
    return 0;
}

// Finds the value cell of a VNL integer variable, or of a constant when `constant` is set. Null
// means there is no interpreter, no such word, or a newest word of that name of another sort.
void *VnlExprFindInt(ExprState *s, const char *name, int constant)
{
    VnlCell xt;
    if (!s->interpreter || !VnlFindWord(s->interpreter, name, &xt, nullptr, nullptr))
        return nullptr;
    // The xt is the address of the word's code field. The handler stored there tells what sort of
    // word it is, and the value sits in the cell after it.
    VnlHandler code = *reinterpret_cast<VnlHandler *>(xt);
    if (code != (constant ? &VnlConstantRuntime : &VnlVariableRuntime))
        return nullptr;
    return reinterpret_cast<VnlCell *>(xt) + 1;
}

// The same lookup for floats; callers read the cell as a double, so the handler test is what keeps
// an integer's bits from being taken for one.
void *VnlExprFindFloat(ExprState *s, const char *name, int constant)
{
    VnlCell xt;
    if (!s->interpreter || !VnlFindWord(s->interpreter, name, &xt, nullptr, nullptr))
        return nullptr;
    VnlHandler code = *reinterpret_cast<VnlHandler *>(xt);
    if (code != (constant ? &VnlFConstantRuntime : &VnlFVariableRuntime))
        return nullptr;
    return reinterpret_cast<VnlCell *>(xt) + 1;
}
