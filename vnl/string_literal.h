// VNL string literals built from outside text (file paths): the text
// between double quotes with every character that could end the literal or
// escape the next one taken literally, so the literal always reads back as
// exactly that text.
#ifndef VORN_VNL_STRING_LITERAL_H
#define VORN_VNL_STRING_LITERAL_H

#include <string>

// "\"" + text with '"' and '\'' each preceded by an apostrophe + "\"".
std::string VnlQuoteString(const std::string &text);

#endif
