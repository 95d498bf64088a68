// Mapping records: how a material-mapping object lays its material onto
// the surfaces of its level. The render-tree build makes one record per
// mapping object (planar for a rectangle, disc for an ellipse, cylindrical
// for a cylinder, spherical for an ellipsoid or ellipsoid segment, plain
// coordinates for anything else); at each layer evaluation MapHit turns
// the best hit into the shader variables x, y, z, r, sz and t and the two
// tangent axes a bump perturbs the normal along.
#ifndef VORN_REN_TRACE_MAPPING_RECORD_H
#define VORN_REN_TRACE_MAPPING_RECORD_H

#include "core/vector.h"

#include <cstdint>

struct LayerCell;
struct MaterialInstance;
struct ObjectNode;
struct RenderContext;
struct RenderRecord;

// Mapping kinds.
enum : int16_t {
    MAP_NONE = 0,         // the material needs no mapping coordinates
    MAP_PLANAR = 1,
    MAP_CYLINDRICAL = 2,
    MAP_SPHERICAL = 3,
    MAP_DISC = 4,
    MAP_PLAIN = 5,
};

// One material layer of a render, from the render's main pool.
struct MappingRecord {
    MaterialInstance *instance;  // first: the layer code reads it through the cell
    int16_t kind;
    V3 origin;
    V3 uAxis;       // planar and plain: scaled so that the dot product gives x
    V3 vAxis;       // likewise for y
    V3 normal;      // plane normal, cylinder axis or pole direction (unit)
    double extent;  // characteristic size of the mapped shape
    double time;    // the "VTIM" value in force where the object sits
    double xScale, yScale;        // mapping quantity to picture units
    double invXScale, invYScale;  // infinite for a zero scale
    double invExtent;
};

// A list cell (next, record) for the object's "SMAT" material, or null when
// the object has no such tag, the render has no instance of that name or
// the pool is exhausted; `noMemory` (when given) tells the last case apart.
LayerCell *CreateMappingRecord(RenderContext *context, ObjectNode *object, bool *noMemory = nullptr);

// The shader variables and tangent axes of the record at the best hit;
// only for records whose kind is not MAP_NONE. `hit` may be null.
void MapHit(RenderContext *context, RenderRecord *hit, MappingRecord *record);

// x, y, z, the tangent axes and the relative footprint from the offset of
// the hit from the record's origin, by the record's kind.
void MapCoordinates(RenderContext *context, MappingRecord *record, const V3 *offset);

// x and y from the parameters of a bicubic patch hit, z = 0.
void MapPatchParameters(RenderContext *context, RenderRecord *patch, MaterialInstance *instance);

#endif
