// One line of a text file or stream, of any length.
#ifndef VORN_CORE_READ_LINE_H
#define VORN_CORE_READ_LINE_H

#include <cstdio>
#include <string>

// Reads the next line into `line` without its line end ("\n", "\r\n");
// false at the end of the file when no character was left.
bool ReadTextLine(std::FILE *f, std::string *line);

#endif
