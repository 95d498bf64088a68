// The command line: the argv words, read in two passes. The first checks
// every word and takes the options that shape start-up; the second runs
// texts at once and queues files.
#ifndef VORN_STAND_COMMAND_LINE_H
#define VORN_STAND_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

using CommandWords = std::vector<std::string>;

// "-" + second character + "--" packed with the first character lowest;
// 0 for a word that does not begin with "-". Only two characters count.
uint32_t OptionCode(const std::string &word);
constexpr uint32_t OptionOf(char letter)
{
    return static_cast<uint32_t>('-') | static_cast<uint32_t>(static_cast<unsigned char>(letter)) << 8 |
           static_cast<uint32_t>('-') << 16 | static_cast<uint32_t>('-') << 24;
}

// Interpreter sizes of -R must be at least these.
struct InterpreterSizes {
    uint32_t dataStack, returnStack, controlFlow, dictionary, strings;
};

// First pass: reads -R and -m, reports every unknown option (2106) and
// every option whose value is missing; returns the number of errors.
int CommandLineFirstPass(const CommandWords &words);
// Second pass: runs and queues, word by word. Returns the number of -i
// runs that ended on a failing line (the program's status is 2 then).
int CommandLineSecondPass(const CommandWords &words);

#endif
