/*
 * Moves test pictures between memory, binary PPM files and the engine's own Picture, with three
 * bytes a texel on the memory side. A picture made here can be written out, turned into another
 * format by a shell tool, and read back through ReadPpmFile or through the engine's loader and the
 * fetch of the Picture. Both ways end in an RgbPicture, so FirstDifference can compare the results
 * channel by channel.
 */
#include "tests/support/picture_files.h"

#include "pictures/picture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

void WritePpmFile(const std::string &path, const RgbPicture &p)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char *>(p.rgb.data()), std::streamsize(p.rgb.size()));
}

bool ReadPpmFile(const std::string &path, RgbPicture *p)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> p->width >> p->height >> maximum) || magic != "P6" || maximum != 255)
        return false;
    // One whitespace byte ends the header. Skipping blanks with >> instead could swallow first
    // pixel bytes that happen to look like whitespace.
    in.get();
    p->rgb.assign(size_t(p->width) * p->height * 3, 0);
    in.read(reinterpret_cast<char *>(p->rgb.data()), std::streamsize(p->rgb.size()));
    return bool(in);
}

RgbPicture GradientPicture(int width, int height)
{
    RgbPicture p;
    p.width = width, p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits: at x = 20, y = 15 red comes to 265 and is stored
            // as 9.
            p.rgb.push_back(uint8_t(x * 11 + y * 3));
            p.rgb.push_back(uint8_t(y * 19 + x * 5));
            p.rgb.push_back(uint8_t(x * y * 7 + 40));
        }
    return p;
}

bool RunTool(const std::string &dir, const std::string &command)
{
    // The parentheses make all parts of a compound command depend on the cd and share the
    // redirection.
    const std::string line = "cd '" + dir + "' && (" + command + ") 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

RgbPicture PictureTexels(const Picture *picture)
{
    RgbPicture p;
    p.width = picture->width, p.height = picture->height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t texel[4] = {0, 0, 0, 0};
            picture->fetch(texel, picture, x, y);
            p.rgb.insert(p.rgb.end(), texel, texel + 3);
        }
    return p;
}

std::string FirstDifference(const RgbPicture &got, const RgbPicture &want, int slack)
{
    if (got.width != want.width || got.height != want.height) {
        std::ostringstream s;
        s << "size " << got.width << "x" << got.height << " instead of " << want.width << "x" << want.height;
        return s.str();
    }
    // A difference equal to slack still passes: with slack 2, 102 against 100 is accepted and 103
    // is reported.
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int i = 0; i < 3; ++i)
                if (std::abs(got.At(x, y)[i] - want.At(x, y)[i]) > slack) {
                    std::ostringstream s;
                    s << x << "," << y << " channel " << i << ": " << int(got.At(x, y)[i]) << " instead of "
                      << int(want.At(x, y)[i]);
                    return s.str();
                }
    return "";
}

Picture *PictureFiles::Load(const std::string &name, int *code)
{
    // The loader's code is passed on only when no picture came back; success gives 0.
    int c = LOAD_NORMAL;
    Picture *p = LoadPicture(dir.file(name).c_str(), &c);
    if (code)
        *code = p ? 0 : c;
    return p;
}

bool PictureFiles::Texels(const std::string &name, RgbPicture *texels)
{
    Picture *p = Load(name);
    if (!p)
        return false;
    *texels = PictureTexels(p);
    FreePicture(p);
    return true;
}
