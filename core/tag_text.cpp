// Tag items as text: "XXXX=value" with the four id characters, used in
// reports and by the scripts that set attributes by text. Every text is
// bounded by its buffer.
#include "core/tag_list.h"

#include "core/error.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kModule = "core\\tags";

// Character 0 sits in the lowest byte: k = 2 shifts by 16 and keeps the third character.
char IdChar(uint32_t id, int k)
{
    return static_cast<char>((id >> (8 * k)) & 0xFF);
}

int Refuse(int line, const char *text)
{
    SetErrorPos(kModule, line);
    return ShowError(2136, text);
}

}  // namespace

// The buffer must hold TAG_TEXT_SIZE bytes; longer text is cut there. The reserved ids are matched
// whole before the first character is taken as a type letter.
int TagFormat(char *buffer, uint32_t id, uintptr_t value)
{
    const size_t size = TAG_TEXT_SIZE;
    switch (id) {
    case TAG_END:
        std::snprintf(buffer, size, "TAG_END");
        return 1;
    case TAG_MORE:
        std::snprintf(buffer, size, "TAG_MORE");
        return 1;
    case TAG_UNUSED:
        std::snprintf(buffer, size, "TAG_UNUSED");
        return 1;
    default:
        break;
    }
    const char a = IdChar(id, 0), b = IdChar(id, 1), c = IdChar(id, 2), d = IdChar(id, 3);
    const void *pointer = reinterpret_cast<const void *>(value);
    switch (a) {
    case 'V':
    case 'D':
    case 'M':
        if (pointer) {
            const V3 *v = static_cast<const V3 *>(pointer);
            std::snprintf(buffer, size, "%c%c%c%c=%g %g %g", a, b, c, d, v->x, v->y, v->z);
            return 1;
        }
        break;
    case 'F':
        if (pointer) {
            std::snprintf(buffer, size, "%c%c%c%c=%g", a, b, c, d, *static_cast<const double *>(pointer));
            return 1;
        }
        break;
    case 'I':
        // Only the low 32 bits count and they are read as signed, so 0xFFFFFFFF prints as -1.
        std::snprintf(buffer, size, "%c%c%c%c=%ld", a, b, c, d,
                      static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(value))));
        return 1;
    case 'S':
        if (pointer) {
            std::snprintf(buffer, size, "%c%c%c%c=%s", a, b, c, d, static_cast<const char *>(pointer));
            return 1;
        }
        break;
    default:
        break;
    }
    std::snprintf(buffer, size, "%c%c%c%c=????", a, b, c, d);
    return 1;
}

int TagParse(TagItem *item, const char *text, TagParseBuffer *buffer)
{
    // The id's four characters and the equals sign come first; a shorter
    // text has no value to read.
    if (!text || strnlen(text, 5) < 5)
        return Refuse(__LINE__, text ? text : "");
    // Going through unsigned char keeps a character of 0x80 or above from sign-extending over the
    // other id bytes.
    const uint32_t id = static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
                        static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
                        static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
                        static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
    const char *rest = text + 5;
    switch (text[0]) {
    case 'V':
    case 'D':
    case 'M': {
        double parts[3];
        const char *p = rest;
        for (int k = 0; k < 3; ++k) {
            // The end of the number is not taken from strtod; the separator search below moves p.
            // For "1 2 3", p starts at "1 2 3", then "2 3", then "3".
            parts[k] = std::strtod(p, nullptr);
            // Nothing has to follow the third number, so the loop ends before looking for another
            // separator.
            if (k == 2)
                break;
            const char *end = std::strchr(p, ' ');
            if (!end)
                end = std::strchr(p, '=');
            if (!end)
                return Refuse(__LINE__, text);
            p = end + 1;
        }
        // The vector is stored only after all three numbers were reached, so a refusal leaves the
        // buffer as it was.
        buffer->vector = V3{parts[0], parts[1], parts[2]};
        *item = TagItem{id, reinterpret_cast<uintptr_t>(&buffer->vector)};
        return 1;
    }
    case 'F':
        buffer->number = std::strtod(rest, nullptr);
        *item = TagItem{id, reinterpret_cast<uintptr_t>(&buffer->number)};
        return 1;
    case 'I':
        *item = TagItem{id, MakeTagValue(static_cast<int32_t>(std::strtol(rest, nullptr, 10)))};
        return 1;
    case 'S':
        // A value longer than the buffer's 255 characters is refused rather
        // than cut, so that no attribute silently changes.
        if (strnlen(rest, sizeof buffer->text) >= sizeof buffer->text)
            return Refuse(__LINE__, text);
        // The length test above guarantees that the text and its ending zero fit.
        std::memcpy(buffer->text, rest, std::strlen(rest) + 1);
        *item = TagItem{id, reinterpret_cast<uintptr_t>(buffer->text)};
        return 1;
    default:
        return Refuse(__LINE__, text);
    }
}

// Reserved ids can be reported too, since TagFormat gives them names of their own.
int TagReportItem(int number, const TagItem *item)
{
    char text[TAG_TEXT_SIZE];
    TagFormat(text, item->id, item->value);
    SetErrorPos(kModule, __LINE__);
    return ShowError(2014, number, text);
}
