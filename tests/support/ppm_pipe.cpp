// Pictures read back through independent tools (see ppm_pipe.h).
#include "tests/support/ppm_pipe.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

bool ReadPpmFromCommand(const std::string &command, RgbPicture *picture)
{
    FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::string data;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        data.append(buffer, n);
    // The status is known only after pclose, so a command that printed a whole picture and then
    // failed is still rejected.
    if (pclose(pipe) != 0 || data.compare(0, 2, "P6") != 0)
        return false;
    std::istringstream header(data);
    std::string magic;
    int maxValue = 0;
    header >> magic >> picture->width >> picture->height >> maxValue;
    if (!header || maxValue != 255 || picture->width <= 0 || picture->height <= 0)
        return false;
    // tellg stands just behind the maximum value, and one more byte skips the whitespace before
    // the pixels. For the header "P6\n2 1\n255\n" it gives 10, so the pixels start at 11.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    const size_t bytes = 3 * static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
    // That 2 x 1 picture needs 11 + 6 = 17 bytes; fewer fail, and anything after them is ignored.
    if (data.size() < start + bytes)
        return false;
    picture->rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                        data.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    return true;
}

bool ReadTargaWithNetpbm(const std::string &path, RgbPicture *picture)
{
    return ReadPpmFromCommand("tgatoppm '" + path + "'", picture);
}

bool HaveCommand(const std::string &name)
{
    // The shell's exit status gives the answer; both its outputs are discarded.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}
