// The program's entry: the argv words go to EngineMain as they are (the
// system has split them already; they are not split again at blanks).
#include "stand/engine_main.h"

#include <string>

int main(int argc, char **argv)
{
    CommandWords words;
    words.reserve(static_cast<size_t>(argc > 0 ? argc : 1));
    std::string first = argc > 0 && argv[0] ? argv[0] : "vorn";
    size_t slash = first.rfind('/');
    words.push_back(slash == std::string::npos ? first : first.substr(slash + 1));
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return EngineMain(words);
}
