// String words. Texts are NUL-terminated; a text written into memory the
// interpreter owns (a dictionary object, the locals area, a string-literal
// copy) is cut at the end of that object. SPRINTF and PUTS accept only
// conversions whose argument width they know, and pass every argument at
// the width its conversion reads.
#include "vnl/vnl_internal.h"

#include "core/saturate.h"
#include "stand/status_line.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMaxConversions = 29;
// Counted after the bar escapes are replaced. A conversion split by this cut fails to parse.
constexpr size_t kWorkLength = 511;
// Limits the output of one segment, its leading literal text included.
constexpr size_t kSegmentLength = 255;

// h and hh share Short, l and ll share Long: char and short arguments are promoted to int anyway.
enum class Length { None, Short, Long };

struct Conversion {
    size_t start, end;  // the segment's first character, one past its conversion character
    char kind;          // the conversion character
    Length length;
};

// c, s and p belong here because their item is taken as an integer; for s it is then used as an
// address.
bool IsIntegerConversion(char ch) { return std::strchr("cdiouxXps", ch) != nullptr; }
bool IsFloatConversion(char ch) { return std::strchr("eEfgG", ch) != nullptr; }

// The bar escapes of the format: |0 ends it, |n |r |t, any other character
// stands for itself.
std::string WorkText(const char *format)
{
    std::string work;
    for (const char *p = format; *p && work.size() < kWorkLength; ++p) {
        if (*p != '|') {
            work.push_back(*p);
            continue;
        }
        char next = *++p;
        if (next == '\0' || next == '0')
            break;
        work.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    }
    return work;
}

// Parses one conversion from the '%' at `i`; false when it is not one of
// the safe forms (flags, width and precision digits, h, hh, l or ll).
bool ParseConversion(const std::string &w, size_t i, Conversion *out)
{
    // For "%-8.3lf" at i = 0 the scan passes the flag, width, precision and l, finds kind f and
    // sets end to 7. The caller fills in start.
    size_t j = i + 1;
    while (j < w.size() && std::strchr("-+ #0", w[j]))
        ++j;
    while (j < w.size() && w[j] >= '0' && w[j] <= '9')
        ++j;
    if (j < w.size() && w[j] == '.') {
        ++j;
        while (j < w.size() && w[j] >= '0' && w[j] <= '9')
            ++j;
    }
    out->length = Length::None;
    int lengthChars = 0;
    while (j < w.size() && (w[j] == 'l' || w[j] == 'h') && lengthChars < 2) {
        Length l = w[j] == 'l' ? Length::Long : Length::Short;
        // Mixed lengths such as "lh" are refused; a third l or h is left to be read as the kind,
        // and fails there.
        if (lengthChars == 1 && l != out->length)
            return false;
        out->length = l;
        ++lengthChars;
        ++j;
    }
    // The text ended inside the conversion, as in "50%".
    if (j >= w.size())
        return false;
    // A '*' also arrives here and is refused, since it would read an extra argument that no item
    // is popped for.
    char kind = w[j];
    if (IsFloatConversion(kind)) {
        if (out->length == Length::Short || lengthChars > 1)
            return false;
    } else if (!IsIntegerConversion(kind)) {
        return false;
    } else if ((kind == 'c' || kind == 's' || kind == 'p') && out->length != Length::None) {
        return false;
    }
    out->kind = kind;
    out->end = j + 1;
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatSegment(VnlContext *c, const std::string &segment, const Conversion &conv, const VnlItem &item)
{
    char out[kSegmentLength + 1];
    // Both forms are prepared so that the conversion, not the item's type, decides which is
    // passed: an integer 2 under %f prints 2.000000.
    int64_t asInt = item.type == 1 ? Trunc64(item.f) : item.i;
    double asFloat = item.type == 1 ? item.f : static_cast<double>(item.i);
    const char *f = segment.c_str();
    if (IsFloatConversion(conv.kind)) {
        std::snprintf(out, sizeof out, f, asFloat);
    } else if (conv.kind == 's') {
        const char *text = VnlTextAt(c, static_cast<VnlCell>(asInt));
        std::snprintf(out, sizeof out, f, text ? text : "");
    } else if (conv.kind == 'p') {
        std::snprintf(out, sizeof out, f, reinterpret_cast<void *>(asInt));
    } else if (conv.length == Length::Long) {
        std::snprintf(out, sizeof out, f, static_cast<long>(asInt));
    } else {
        // Only the low 32 bits are kept, so 4294967297 under %d prints 1.
        std::snprintf(out, sizeof out, f, static_cast<int>(asInt));
    }
    return out;
}
#pragma GCC diagnostic pop

std::string Format(VnlContext *c, const char *format)
{
    std::string work = WorkText(format);
    Conversion convs[kMaxConversions];
    int count = 0;
    // Each segment runs from the end of the previous conversion through its own: "x=%d y=%f!"
    // splits into "x=%d" and " y=%f", with "!" left as the tail.
    size_t segmentStart = 0;
    for (size_t i = 0; i < work.size(); ++i) {
        if (work[i] != '%')
            continue;
        if (i + 1 < work.size() && work[i + 1] == '%') {
            ++i;
            continue;
        }
        // The arrays hold 29 entries, so a 30th conversion is an error. Both errors in this loop
        // come before any argument is popped.
        if (count == kMaxConversions) {
            VnlError(c, 2262);
            return "";
        }
        Conversion conv;
        if (!ParseConversion(work, i, &conv)) {
            VnlError(c, 2104);
            return "";
        }
        conv.start = segmentStart;
        convs[count++] = conv;
        segmentStart = conv.end;
        // The loop's own increment then moves to the first character after the conversion.
        i = conv.end - 1;
    }
    VnlItem items[kMaxConversions];
    // The last argument is on top of the stack, so filling from the end matches items to
    // conversions from left to right.
    for (int k = count - 1; k >= 0; --k)
        VnlPopItems(c, &items[k], 1);
    std::string result;
    for (int k = 0; k < count; ++k)
        result += FormatSegment(c, work.substr(convs[k].start, convs[k].end - convs[k].start), convs[k], items[k]);
    result += work.substr(segmentStart);
    return result;
}

}  // namespace

void VnlFormat(VnlContext *c, const char *format, char *out, size_t size)
{
    std::string text = Format(c, format);
    // Passed through "%s" so that percent signs in the finished text are not read as conversions;
    // the result is cut to size - 1 characters.
    std::snprintf(out, size, "%s", text.c_str());
}

// Writes text at destination + offset and returns true only when all of it was written.
bool VnlCopyBounded(VnlContext *c, VnlCell destination, const char *text, size_t offset)
{
    VnlCheckAddress(c, destination);
    if (destination < 65536)
        return false;
    size_t room = VnlRoomAt(c, destination);
    size_t length = std::strlen(text);
    bool whole = true;
    if (room != SIZE_MAX) {
        // Not even the terminating NUL would fit; this also keeps the subtraction below from
        // wrapping around.
        if (room <= offset)
            return false;
        // With room 10 and offset 4, five characters and the NUL fit, so an eight-character text
        // is cut to five and the result is false.
        if (length > room - offset - 1) {
            length = room - offset - 1;
            whole = false;
        }
    }
    if (room == SIZE_MAX) {
        // Memory the interpreter does not own: only where it is mapped.
        std::string copy(text, length);
        return VnlWriteAt(c, destination + static_cast<VnlCell>(offset), copy.c_str(), length + 1) && whole;
    }
    char *to = reinterpret_cast<char *>(destination) + offset;
    // memmove, as the text may overlap the place it is written to.
    std::memmove(to, text, length);
    to[length] = '\0';
    return whole;
}

void VnlGetsWord(VnlContext *c)
{
    VnlCell t = VnlPopInt(c);
    char text[kVnlStringLength + 1];
    if (VnlNextName(c, text, sizeof text, 0))
        VnlCopyBounded(c, t, text);
}

void VnlPutsWord(VnlContext *c)
{
    const char *format = VnlTextAt(c, VnlPopInt(c));
    // The arguments are popped only inside Format, so they stay on the stack here.
    if (!format)
        return;
    char text[256];
    VnlFormat(c, format, text, sizeof text);
    StatusPrintf("%s", text);
}

void VnlCpyWord(VnlContext *c)
{
    VnlCell t2 = VnlPopInt(c);
    const char *t1 = VnlTextAt(c, VnlPopInt(c));
    if (t1) {
        // The private copy lets source and destination overlap.
        std::string copy = t1;
        VnlCopyBounded(c, t2, copy.c_str());
    }
}

void VnlCatWord(VnlContext *c)
{
    VnlCell t2 = VnlPopInt(c);
    const char *t1 = VnlTextAt(c, VnlPopInt(c));
    const char *to = VnlTextAt(c, t2);
    if (t1 && to) {
        std::string copy = t1;
        // Starting at the old length overwrites the old NUL. With both addresses the same, "ab"
        // becomes "abab".
        VnlCopyBounded(c, t2, copy.c_str(), std::strlen(to));
    }
}

void VnlSprintfWord(VnlContext *c)
{
    VnlCell destination = VnlPopInt(c);
    const char *format = VnlTextAt(c, VnlPopInt(c));
    if (!format)
        return;
    // Emptied before the arguments are read, so a %s argument at this same address prints as
    // nothing. After a format error the destination stays empty.
    VnlCopyBounded(c, destination, "");
    std::string text = Format(c, format);
    VnlCopyBounded(c, destination, text.c_str());
}
