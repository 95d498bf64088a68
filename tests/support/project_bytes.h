// Project files written byte by byte, independently of the engine's writers,
// so that a fault shared by a reader and its writer cannot cancel out. Every
// number is put down in the chosen byte order by hand; chunk and group sizes
// are big-endian and counted here.
#ifndef VORN_TESTS_SUPPORT_PROJECT_BYTES_H
#define VORN_TESTS_SUPPORT_PROJECT_BYTES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Bytes {
public:
    explicit Bytes(bool bigEndian = false) : big_(bigEndian) {}
    std::vector<uint8_t> data;

    Bytes &raw(const std::string &text);
    Bytes &zeros(size_t count);
    // A text in a fixed field, zero-padded (cut at the field size).
    Bytes &text(const std::string &text, size_t field);
    Bytes &i8(uint8_t v);
    Bytes &i16(int16_t v);
    Bytes &i32(int32_t v);
    Bytes &f64(double v);
    Bytes &v3(double x, double y, double z);
    Bytes &be32(uint32_t v);
    Bytes &add(const Bytes &other);
    bool bigEndian() const { return big_; }

private:
    void number(const void *p, size_t width);
    bool big_;
};

// id, big-endian size, data (and a zero pad byte after odd data).
Bytes Chunk(const std::string &id, const Bytes &body);
// group id, big-endian size, form type, chunks.
Bytes Group(const std::string &groupId, const std::string &formType, const Bytes &chunks);

// "QVRS": machine id and version and revision in the writer's byte order.
Bytes VersionChunk(const std::string &machine, int32_t version, int32_t revision, bool bigEndian);

// The stored "QREN" fields with a filter count (1136 bytes), values given
// by a few knobs; the rest are fixed test values.
struct SettingsBytes {
    std::string background = "back%03d.iff";
    std::string outputName = "out.tga";
    int16_t renderMode = 4;
    int16_t outputFormat = 6;
    int16_t antiAlias = 2;
    double cameraPos[3] = {1, 2, 3};
    double cameraAxis[3] = {0, 1, 0};
    double aimPoint[3] = {4, 5, 6};
    double focalFactor = 5.5;
    uint32_t flags = 0x1008;
    double pixelAspect = 1.25;
    int16_t sizes[13] = {320, 200, 10, 20, 100, 50, 2, 3, 7, 8, 4, 5, 60};
    int16_t patchQuality = 3;
    int16_t mediumSteps = 6;
    int16_t filterCount = 0;
};
Bytes SettingsFields(const SettingsBytes &s, bool bigEndian);

// A class-object header for class `id`.
Bytes ObjectHeaderBytes(uint16_t id, bool bigEndian);

// Writes the bytes to a fresh temporary stream positioned at its start.
FILE *StreamOf(const std::vector<uint8_t> &bytes);
std::vector<uint8_t> StreamBytes(FILE *stream);

#endif
