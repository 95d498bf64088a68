// Geometry bodies of the object stream, by object type. Each reader makes
// the description and its arrays at the sizes of their layouts, reads them
// in stream order and, on a short read, a count the stream cannot hold or
// missing memory, frees what it made and fails. Counts are checked against
// the bytes left in the file before anything is allocated, and triangle
// corners against the point count.
#include "model/object_stream.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "model/description.h"
#include "model/object_node.h"
#include "model/project_read.h"
#include "model/project_values.h"
#include "platform/vorn/vorn.h"

#include <cstring>
#include <sys/types.h>
#include <vector>

namespace {

constexpr const char *kModule = "resio\\primio";
constexpr size_t kPointExtraBytes = 108;
constexpr int64_t kUnseekableArrayBytes = int64_t(1) << 28;

// Bytes left in a seekable stream, or -1 for a stream without positions.
int64_t BytesLeft(FILE *stream)
{
    off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return static_cast<int64_t>(end - here);
}

// Reads into blocks it owns until Release; a failed reader frees them all.
class BodyReader {
public:
    explicit BodyReader(FILE *stream) : stream_(stream) {}
    ~BodyReader()
    {
        for (auto &b : blocks_)
            VnFree(kModule, __LINE__, b.first, b.second);
    }
    BodyReader(const BodyReader &) = delete;
    BodyReader &operator=(const BodyReader &) = delete;

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // A cleared block of `count` elements of `size` bytes whose stream form
    // takes `streamBytes` each; null (and the read failed) when the stream
    // cannot hold them or memory fails. A count of 0 gives null and is fine.
    void *array(size_t count, size_t size, size_t streamBytes)
    {
        if (!ok_ || count == 0)
            return nullptr;
        // A stream without positions (a pipe) cannot say what it holds:
        // its arrays get a fixed ceiling instead.
        int64_t left = BytesLeft(stream_);
        if (left < 0)
            left = kUnseekableArrayBytes;
        if (static_cast<uint64_t>(left) / streamBytes < count) {
            SetErrorPos(kModule, __LINE__);
            ShowError(2064);
            ok_ = false;
            return nullptr;
        }
        void *block = CheckedAlloc(kModule, __LINE__, count * size, 1);
        if (!block) {
            ok_ = false;
            return nullptr;
        }
        blocks_.emplace_back(block, count * size);
        return block;
    }
    template <class T>
    T *make()
    {
        return static_cast<T *>(array(1, sizeof(T), 1));
    }
    // Keeps the blocks made so far: they now belong to the description.
    void release() { blocks_.clear(); }

    void v3(V3 *v, size_t n = 1) { ok_ = ok_ && (n == 0 || VnReadV3(v, n, stream_)); }
    void f64(double *d, size_t n = 1) { ok_ = ok_ && (n == 0 || VnReadF64(d, n, stream_)); }
    void u16(uint16_t *v) { ok_ = ok_ && VnReadI16(v, 1, stream_); }
    void s16(int16_t *v) { ok_ = ok_ && VnReadI16(v, 1, stream_); }
    void i32(void *v, size_t n = 1) { ok_ = ok_ && (n == 0 || VnReadI32(v, n, stream_)); }
    void c4(uint8_t *v) { ok_ = ok_ && VnReadC4(v, 1, stream_); }
    void skip32()
    {
        int32_t unused;
        i32(&unused);
    }
    void extras(PointExtra *e, size_t n)
    {
        for (size_t i = 0; i < n && ok_; ++i) {
            v3(&e[i].vecA);
            v3(&e[i].vecB);
            v3(&e[i].vecC);
            v3(&e[i].snap);
            f64(&e[i].value);
            i32(&e[i].mode);
        }
    }
    FILE *stream() const { return stream_; }

private:
    FILE *stream_;
    bool ok_ = true;
    std::vector<std::pair<void *, size_t>> blocks_;
};

bool Legacy(ObjectNode *node, BodyReader &r)
{
    if (r.ok() && !PrimSkipExtra(node, r.stream()))
        r.fail();
    return r.ok();
}

// Stores the description when everything was read.
int Finish(ObjectNode *node, BodyReader &r, void *dsc)
{
    if (!r.ok())
        return 0;
    r.release();
    node->prim->dsc = dsc;
    return 1;
}

int ReadFixed(ObjectNode *node, BodyReader &r, int vectors, int doubles)
{
    // The fixed records keep their V3s first, then their doubles.
    size_t size = 0;
    switch (node->type) {
    case 10: case 11: case 12: size = sizeof(RectangleDsc); break;
    case 13: size = sizeof(CutPyramidDsc); break;
    case 19: case 21: case 23: case 24: size = sizeof(CylinderDsc); break;
    case 20: size = sizeof(ConeDsc); break;
    case 22: size = sizeof(EllipsoidDsc); break;
    case 33: case 37: size = sizeof(PointDsc); break;
    case 35: size = sizeof(CoordsysDsc); break;
    case 36: size = sizeof(ViewpointDsc); break;
    default: return 0;
    }
    if (vectors * sizeof(V3) + doubles * sizeof(double) > size)
        return 0;
    auto *block = static_cast<unsigned char *>(r.array(1, size, 1));
    if (!block)
        return 0;
    r.v3(reinterpret_cast<V3 *>(block), static_cast<size_t>(vectors));
    r.f64(reinterpret_cast<double *>(block + vectors * sizeof(V3)), static_cast<size_t>(doubles));
    Legacy(node, r);
    return Finish(node, r, block);
}

int ReadEllipse(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<EllipseDsc>();
    if (!d)
        return 0;
    r.v3(&d->centre);
    r.v3(&d->axis1);
    r.v3(&d->axis2);
    r.v3(&d->axis3);
    r.s16(&d->fill);
    r.f64(&d->angle0);
    r.f64(&d->angle1);
    Legacy(node, r);
    return Finish(node, r, d);
}

int ReadPolygon(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<PolygonDsc>();
    if (!d)
        return 0;
    r.u16(&d->count);
    r.skip32();
    r.v3(&d->vec);
    Legacy(node, r);
    d->points = static_cast<V3 *>(r.array(d->count, sizeof(V3), 24));
    r.v3(d->points, d->count);
    return Finish(node, r, d);
}

int ReadCutPolymid(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<CutPolymidDsc>();
    if (!d)
        return 0;
    r.u16(&d->count);
    r.skip32();
    Legacy(node, r);
    size_t n = 2 * static_cast<size_t>(d->count);
    d->points = static_cast<V3 *>(r.array(n, sizeof(V3), 24));
    r.v3(d->points, n);
    return Finish(node, r, d);
}

int ReadMesh(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<MeshDsc>();
    if (!d)
        return 0;
    r.u16(&d->nu);
    r.u16(&d->nv);
    r.skip32();
    r.u16(&d->flags);
    r.u16(&d->degree);
    Legacy(node, r);
    size_t n = static_cast<size_t>(d->nu) * d->nv;
    d->points = static_cast<V3 *>(r.array(n, sizeof(V3), 24));
    r.v3(d->points, n);
    // Files before version 3 have no point extras, whatever the flags say;
    // the flag then goes, so nobody looks for an array that is not there.
    if (g_projectValues.version >= 3 && (d->flags & 0x20)) {
        d->extra = static_cast<PointExtra *>(r.array(n, sizeof(PointExtra), kPointExtraBytes));
        r.extras(d->extra, d->extra ? n : 0);
    } else {
        d->flags &= static_cast<uint16_t>(~0x20u);
    }
    return Finish(node, r, d);
}

int ReadGroup(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<GroupDsc>();
    if (!d)
        return 0;
    r.u16(&d->count);
    r.skip32();
    r.skip32();
    Legacy(node, r);
    d->index = static_cast<int32_t *>(r.array(d->count, sizeof(int32_t), 4));
    r.i32(d->index, d->index ? d->count : 0);
    return Finish(node, r, d);
}

int ReadTriset(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<TrisetDsc>();
    if (!d)
        return 0;
    const bool v32 = ProjectVersionAtLeast32();
    r.u16(&d->npoints);
    r.skip32();
    r.u16(&d->ntri);
    r.skip32();
    r.u16(&d->normalMode);
    Legacy(node, r);
    if (v32)
        r.i32(&d->flags);
    d->points = static_cast<V3 *>(r.array(d->npoints, sizeof(V3), 24));
    r.v3(d->points, d->points ? d->npoints : 0);
    d->tris = static_cast<Triangle *>(r.array(d->ntri, sizeof(Triangle), v32 ? 12 : 10));
    for (size_t i = 0; d->tris && i < d->ntri && r.ok(); ++i) {
        Triangle &t = d->tris[i];
        for (uint16_t &v : t.v)
            r.u16(&v);
        uint8_t colour[4] = {};
        r.c4(colour);
        t.r = colour[0];
        t.g = colour[1];
        t.b = colour[2];
        t.a = colour[3];
        if (v32)
            r.s16(&t.word);
        // A corner beyond the points would send the renderer out of bounds.
        if (r.ok() && (t.v[0] >= d->npoints || t.v[1] >= d->npoints || t.v[2] >= d->npoints)) {
            SetErrorPos(kModule, __LINE__);
            ShowError(2064);
            r.fail();
        }
    }
    if (d->flags & 0x20) {
        d->extra = static_cast<PointExtra *>(r.array(d->npoints, sizeof(PointExtra), kPointExtraBytes));
        r.extras(d->extra, d->extra ? d->npoints : 0);
        if (!d->extra)
            d->flags &= ~0x20u;
    }
    return Finish(node, r, d);
}

int ReadLine(ObjectNode *node, BodyReader &r)
{
    auto *d = r.make<LineDsc>();
    if (!d)
        return 0;
    r.u16(&d->count);
    r.skip32();
    r.u16(&d->degree);
    r.u16(&d->flags);
    Legacy(node, r);
    d->points = static_cast<V3 *>(r.array(d->count, sizeof(V3), 24));
    r.v3(d->points, d->points ? d->count : 0);
    if (d->flags & 0x10) {
        d->params = static_cast<double *>(r.array(d->count, sizeof(double), 8));
        r.f64(d->params, d->params ? d->count : 0);
    }
    if (d->flags & 0x20) {
        d->extra = static_cast<PointExtra *>(r.array(d->count, sizeof(PointExtra), kPointExtraBytes));
        r.extras(d->extra, d->extra ? d->count : 0);
    }
    // An array the flags announce but a count of 0 leaves out is not there.
    if (!d->params)
        d->flags &= static_cast<uint16_t>(~0x10u);
    if (!d->extra)
        d->flags &= static_cast<uint16_t>(~0x20u);
    return Finish(node, r, d);
}

bool WriteExtras(FILE *f, const PointExtra *e, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!VnWriteV3(&e[i].vecA, 1, f) || !VnWriteV3(&e[i].vecB, 1, f) || !VnWriteV3(&e[i].vecC, 1, f) ||
            !VnWriteV3(&e[i].snap, 1, f) || !VnWriteF64(&e[i].value, 1, f) || !VnWriteI32(&e[i].mode, 1, f))
            return false;
    return true;
}

bool W16(FILE *f, uint16_t v) { return VnWriteI16(&v, 1, f); }
bool W32(FILE *f, int32_t v) { return VnWriteI32(&v, 1, f); }

bool WriteFixed(FILE *f, const void *block, int vectors, int doubles)
{
    auto *b = static_cast<const unsigned char *>(block);
    return VnWriteV3(b, static_cast<size_t>(vectors), f) &&
           (doubles == 0 || VnWriteF64(b + vectors * sizeof(V3), static_cast<size_t>(doubles), f));
}

}  // namespace

int PrimSkipExtra(ObjectNode *node, FILE *stream)
{
    if (!(node->flag & 0x10000000))
        return 1;
    int16_t points, indices, ignored;
    int32_t second;
    if (!VnReadI16(&points, 1, stream) || !VnReadI16(&indices, 1, stream) || !VnReadI16(&ignored, 1, stream) ||
        !VnReadI32(&second, 1, stream))
        return 0;
    int64_t indexCount = indices ? static_cast<uint16_t>(indices) : second;
    int64_t bytes = static_cast<int64_t>(static_cast<uint16_t>(points)) * 24 + indexCount * 2;
    int64_t left = BytesLeft(stream);
    if (indexCount < 0 || (left >= 0 && bytes > left))
        return 0;
    char buffer[512];
    while (bytes > 0) {
        size_t n = bytes < static_cast<int64_t>(sizeof buffer) ? static_cast<size_t>(bytes) : sizeof buffer;
        if (std::fread(buffer, 1, n, stream) != n)
            return 0;
        bytes -= static_cast<int64_t>(n);
    }
    return 1;
}

int PrimRead(ObjectNode *node, FILE *stream)
{
    const unsigned type = node->type;
    if (type == 1 || type == 2 || type == 3 || type == 38)
        return 1;
    // A level of type 0 is an instance of the root class, whose data is the
    // class-object header alone: it is read here, as the writer put it down.
    if (type == 0)
        return ReadObjectHeader(stream) >= 0 ? 1 : 0;
    if (type == 28)
        return PrimSkipExtra(node, stream);
    const bool layout = (type >= 10 && type <= 24) || type == 26 || type == 27 || type == 29 ||
                        (type >= 33 && type <= 37);
    if (!layout) {
        // Types of classes (skeletons, plug-ins) read their own data. Only
        // an object class may: a material or output class would write its
        // own record over the node.
        if (type != CLASS_ROOT && !ClassDerivesFrom(type, CLASS_OBJECT)) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2064);
        }
        return VnSendMsg(node, 9, reinterpret_cast<intptr_t>(stream)) ? 1 : 0;
    }
    if (!node->prim) {
        // A geometric type needs its primitive header to hold the geometry.
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    BodyReader r(stream);
    switch (type) {
    case 10: case 11: case 12: return ReadFixed(node, r, 4, 0);
    case 13: return ReadFixed(node, r, 6, 0);
    case 14: case 15: case 16: return ReadPolygon(node, r);
    case 17: return ReadCutPolymid(node, r);
    case 18: return ReadEllipse(node, r);
    case 19: case 21: case 23: case 24: return ReadFixed(node, r, 10, 2);
    case 20: return ReadFixed(node, r, 7, 2);
    case 22: return ReadFixed(node, r, 4, 2);
    case 26: return ReadMesh(node, r);
    case 27: return ReadGroup(node, r);
    case 29: return ReadTriset(node, r);
    case 33: case 37: return ReadFixed(node, r, 1, 0);
    case 34: return ReadLine(node, r);
    case 35: return ReadFixed(node, r, 4, 0);
    case 36: return ReadFixed(node, r, 3, 3);
    default: return 0;
    }
}

int PrimWriteExtra(FILE *, ObjectNode *)
{
    return 1;
}

int PrimWrite(FILE *f, ObjectNode *node)
{
    const unsigned type = node->type;
    // Level type 3 has no class and no data of its own.
    if (type == 1 || type == 2 || type == 3 || type == 38 || type == 28)
        return 1;
    const bool layout = (type >= 10 && type <= 24) || type == 26 || type == 27 || type == 29 ||
                        (type >= 33 && type <= 37);
    if (!layout)
        return VnSendMsg(node, 8, reinterpret_cast<intptr_t>(f)) ? 1 : 0;
    const void *dsc = node->prim ? node->prim->dsc : nullptr;
    if (!dsc)
        return 0;
    switch (type) {
    case 10: case 11: case 12: return WriteFixed(f, dsc, 4, 0);
    case 13: return WriteFixed(f, dsc, 6, 0);
    case 14: case 15: case 16: {
        auto *d = static_cast<const PolygonDsc *>(dsc);
        return W16(f, d->count) && W32(f, 0) && VnWriteV3(&d->vec, 1, f) &&
               (d->count == 0 || VnWriteV3(d->points, d->count, f));
    }
    case 17: {
        auto *d = static_cast<const CutPolymidDsc *>(dsc);
        return W16(f, d->count) && W32(f, 0) && (d->count == 0 || VnWriteV3(d->points, 2u * d->count, f));
    }
    case 18: {
        auto *d = static_cast<const EllipseDsc *>(dsc);
        return WriteFixed(f, d, 4, 0) && VnWriteI16(&d->fill, 1, f) && VnWriteF64(&d->angle0, 1, f) &&
               VnWriteF64(&d->angle1, 1, f);
    }
    case 19: case 21: case 23: case 24: return WriteFixed(f, dsc, 10, 2);
    case 20: return WriteFixed(f, dsc, 7, 2);
    case 22: return WriteFixed(f, dsc, 4, 2);
    case 26: {
        auto *d = static_cast<const MeshDsc *>(dsc);
        size_t n = static_cast<size_t>(d->nu) * d->nv;
        bool extra = (d->flags & 0x20) && d->extra;
        uint16_t flags = extra ? d->flags : static_cast<uint16_t>(d->flags & ~0x20u);
        return W16(f, d->nu) && W16(f, d->nv) && W32(f, 0) && W16(f, flags) && W16(f, d->degree) &&
               (n == 0 || VnWriteV3(d->points, n, f)) && (!extra || WriteExtras(f, d->extra, n));
    }
    case 27: {
        auto *d = static_cast<const GroupDsc *>(dsc);
        return W16(f, d->count) && W32(f, 0) && W32(f, 0) && (d->count == 0 || VnWriteI32(d->index, d->count, f));
    }
    case 29: {
        auto *d = static_cast<const TrisetDsc *>(dsc);
        bool extra = (d->flags & 0x20) && d->extra;
        uint32_t flags = extra ? d->flags : (d->flags & ~0x20u);
        if (!W16(f, d->npoints) || !W32(f, 0) || !W16(f, d->ntri) || !W32(f, 0) || !W16(f, d->normalMode) ||
            !VnWriteI32(&flags, 1, f) || (d->npoints && !VnWriteV3(d->points, d->npoints, f)))
            return 0;
        for (size_t i = 0; i < d->ntri; ++i) {
            const Triangle &t = d->tris[i];
            uint8_t colour[4] = {t.r, t.g, t.b, t.a};
            if (!VnWriteI16(t.v, 3, f) || !VnWriteC4(colour, 1, f) || !VnWriteI16(&t.word, 1, f))
                return 0;
        }
        return !extra || WriteExtras(f, d->extra, d->npoints);
    }
    case 33: case 37: return WriteFixed(f, dsc, 1, 0);
    case 34: {
        auto *d = static_cast<const LineDsc *>(dsc);
        bool params = (d->flags & 0x10) && d->params;
        bool extra = (d->flags & 0x20) && d->extra;
        uint16_t flags = static_cast<uint16_t>((d->flags & ~0x30u) | (params ? 0x10 : 0) | (extra ? 0x20 : 0));
        return W16(f, d->count) && W32(f, 0) && W16(f, d->degree) && W16(f, flags) &&
               (d->count == 0 || VnWriteV3(d->points, d->count, f)) && (!params || VnWriteF64(d->params, d->count, f)) &&
               (!extra || WriteExtras(f, d->extra, d->count));
    }
    case 35: return WriteFixed(f, dsc, 4, 0);
    case 36: return WriteFixed(f, dsc, 3, 3);
    default: return 0;
    }
}
