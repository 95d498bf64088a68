// Quoting outside text as a VNL string literal. Inside a string token an
// apostrophe takes the next character literally and an unescaped double
// quote ends the token; white space, line ends included, is kept as it is.
#include "vnl/string_literal.h"

std::string VnlQuoteString(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\'')
            out += '\'';
        out += c;
    }
    out += '"';
    return out;
}
