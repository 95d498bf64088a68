/*
 * Builds project file data in memory, appending each value to the end of a Bytes and returning the
 * object, so a record reads as a chain in file order. Multi-byte numbers follow the order chosen
 * at construction, except in be32, which serves the sizes. Fields go into a Chunk, joined chunks
 * into a Group, and StreamOf offers the finished bytes as a FILE, while StreamBytes takes the
 * content of a stream back out.
 */
#include "tests/support/project_bytes.h"

#include <algorithm>
#include <cstring>

// Copies the value as the host stores it and reverses it when the host's order is not the wanted
// one. The number 7 as i32 becomes 07 00 00 00, or 00 00 00 07 in big-endian order. The width must
// not exceed the 8 bytes of the buffer.
void Bytes::number(const void *p, size_t width)
{
    uint8_t b[8];
    std::memcpy(b, p, width);
    const uint16_t probe = 1;
    bool hostLittle = *reinterpret_cast<const uint8_t *>(&probe) == 1;
    if (hostLittle == big_)
        std::reverse(b, b + width);
    data.insert(data.end(), b, b + width);
}

Bytes &Bytes::raw(const std::string &t)
{
    data.insert(data.end(), t.begin(), t.end());
    return *this;
}

Bytes &Bytes::zeros(size_t count)
{
    data.insert(data.end(), count, 0);
    return *this;
}

Bytes &Bytes::text(const std::string &t, size_t field)
{
    for (size_t i = 0; i < field; ++i)
        data.push_back(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
    return *this;
}

Bytes &Bytes::i8(uint8_t v)
{
    data.push_back(v);
    return *this;
}

Bytes &Bytes::i16(int16_t v)
{
    number(&v, 2);
    return *this;
}

Bytes &Bytes::i32(int32_t v)
{
    number(&v, 4);
    return *this;
}

Bytes &Bytes::f64(double v)
{
    number(&v, 8);
    return *this;
}

Bytes &Bytes::v3(double x, double y, double z)
{
    return f64(x).f64(y).f64(z);
}

Bytes &Bytes::be32(uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        data.push_back(static_cast<uint8_t>(v >> s));
    return *this;
}

Bytes &Bytes::add(const Bytes &other)
{
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
}

Bytes Chunk(const std::string &id, const Bytes &body)
{
    Bytes b;
    b.raw(id).be32(static_cast<uint32_t>(body.data.size())).add(body);
    // The pad byte is not part of the size: a 3-byte body under a four-character id records 3 but
    // takes 4 + 4 + 3 + 1 = 12 bytes.
    if (body.data.size() & 1)
        b.i8(0);
    return b;
}

Bytes Group(const std::string &groupId, const std::string &formType, const Bytes &chunks)
{
    Bytes b;
    // The 4 counts the form type, which must therefore have four characters; the group id and the
    // size field itself are not counted.
    b.raw(groupId).be32(static_cast<uint32_t>(4 + chunks.data.size())).raw(formType).add(chunks);
    return b;
}

Bytes VersionChunk(const std::string &machine, int32_t version, int32_t revision, bool bigEndian)
{
    Bytes body(bigEndian);
    body.raw(machine).i32(version).i32(revision);
    return Chunk("QVRS", body);
}

Bytes SettingsFields(const SettingsBytes &s, bool bigEndian)
{
    Bytes b(bigEndian);
    b.text(s.background, 256).text("env.iff", 256);
    b.i16(s.renderMode).i16(s.outputFormat).i8(3).i8(99).i16(s.antiAlias);
    b.v3(s.cameraPos[0], s.cameraPos[1], s.cameraPos[2]);
    b.v3(s.cameraAxis[0], s.cameraAxis[1], s.cameraAxis[2]).v3(s.aimPoint[0], s.aimPoint[1], s.aimPoint[2]);
    b.f64(2.0).f64(s.focalFactor);
    b.i32(static_cast<int32_t>(s.flags)).f64(s.pixelAspect);
    for (int16_t v : s.sizes)
        b.i16(v);
    // Gives 1 to 4, 11 to 14 and so on up to 41 to 44, so a swapped or shifted byte shows up in a
    // test.
    for (int c = 0; c < 5; ++c)
        b.i8(static_cast<uint8_t>(10 * c + 1)).i8(static_cast<uint8_t>(10 * c + 2)).i8(static_cast<uint8_t>(10 * c + 3)).i8(static_cast<uint8_t>(10 * c + 4));
    b.i32(7).i16(s.patchQuality).f64(0.5).f64(0.25).i16(s.mediumSteps);
    b.text(s.outputName, 256).i16(s.filterCount);
    // These 188 bytes follow 948 bytes of fields and complete the 1136; a changed field width
    // above breaks that sum.
    for (int i = 0; i < 188; ++i)
        b.i8(static_cast<uint8_t>(i));
    return b;
}

Bytes ObjectHeaderBytes(uint16_t id, bool bigEndian)
{
    Bytes b(bigEndian);
    b.i32(0).i32(0).i16(static_cast<int16_t>(id)).i32(0);
    return b;
}

FILE *StreamOf(const std::vector<uint8_t> &bytes)
{
    // The file vanishes when it is closed, which is left to the caller.
    FILE *f = std::tmpfile();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::vector<uint8_t> StreamBytes(FILE *f)
{
    std::fflush(f);
    // The position is saved here and restored at the end, so a stream can be inspected between two
    // writes.
    long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long end = std::ftell(f);
    std::vector<uint8_t> out(static_cast<size_t>(end));
    std::rewind(f);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fseek(f, here, SEEK_SET);
    return out;
}
