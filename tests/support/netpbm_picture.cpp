// ReadTargaWithNetpbm (see netpbm_picture.h).
#include "tests/support/netpbm_picture.h"

#include "tests/support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The path as one single-quoted shell word.
std::string Quoted(const std::string &path)
{
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote added and the word reopened: a'b becomes 'a'\''b'.
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

bool ReadTargaWithNetpbm(const std::string &path, RgbPicture *picture)
{
    const std::string ppm = path + ".ppm";
    const std::string command = "tgatoppm " + Quoted(path) + " > " + Quoted(ppm) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    const std::string bytes = ReadFileText(ppm);
    std::remove(ppm.c_str());
    std::istringstream in(bytes);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    // A maximum of 255 means one byte per sample, which the size computed below relies on;
    // *picture is left untouched on each failure.
    if (!(in >> magic >> w >> h >> maxValue) || magic != "P6" || maxValue != 255 || w <= 0 || h <= 0)
        return false;
    in.get();  // the one white-space byte before the samples
    const size_t start = static_cast<size_t>(in.tellg());
    const size_t size = static_cast<size_t>(w) * h * 3;
    // A 16 x 12 picture needs 16 * 12 * 3 = 576 bytes after the header; a shorter file is refused
    // before the copy.
    if (bytes.size() < start + size)
        return false;
    picture->width = w, picture->height = h;
    picture->rgb.assign(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + size));
    return true;
}
