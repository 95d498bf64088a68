// Screen projection and outlines. The hull, grow and clip steps work on the
// context's work arrays: grid points in workX/workY, the outline in
// hullX/hullY. Every array has room for the capacity and for every point
// the grow and clip steps can add, and every write is checked against it.
#include "ren/setup/screen_outline.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/object_node.h"
#include "ren/render_context.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Projected coordinates are clamped to this many cells either way before
// they become integers, so that points just in front of the eye neither
// overflow the conversion nor the products of the grow step.
constexpr double kGridLimit = 1 << 20;

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// Gives the number of bound points an object needs in the work arrays. 0 means that it makes no
// demand on them, as for types not listed here.
int BoundPointCount(const ObjectNode *node, RenderContext *context)
{
    if (!node->prim || !node->prim->dsc)
        return 0;
    const void *dsc = node->prim->dsc;
    switch (TypeOf(node)) {
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid:
        return 2 * static_cast<const PolygonDsc *>(dsc)->count;
    case ObjectType::CutPolymid:
        return 2 * static_cast<const CutPolymidDsc *>(dsc)->count;
    case ObjectType::Mesh: {
        const auto *mesh = static_cast<const MeshDsc *>(dsc);
        // A side effect of counting: the context learns that the scene has a mesh.
        context->meshPresent = 1;
        return mesh->nu * mesh->nv;
    }
    case ObjectType::Triset:
        return static_cast<const TrisetDsc *>(dsc)->npoints;
    case ObjectType::Line:
        return static_cast<const LineDsc *>(dsc)->count;
    default:
        return 0;
    }
}

// Appends (x, y) to the arrays while there is room.
struct PointSink {
    // Points past room are dropped without a signal, so count never exceeds room and the arrays
    // can't be overrun.
    int32_t *x, *y;
    int room;
    int count = 0;
    void Add(int64_t px, int64_t py)
    {
        if (count < room) {
            x[count] = static_cast<int32_t>(px);
            y[count] = static_cast<int32_t>(py);
            ++count;
        }
    }
    bool LastIs(int64_t px, int64_t py) const { return count > 0 && x[count - 1] == px && y[count - 1] == py; }
};

int Room(const RenderContext *context) { return OutlineWorkRoom(context->workCapacity); }

// Copies n points of the work arrays into the hull arrays.
void WorkToHull(RenderContext *context, int n)
{
    for (int i = 0; i < n; ++i) {
        context->hullX[i] = context->workX[i];
        context->hullY[i] = context->workY[i];
    }
}

// Stands in for the angle of a direction without trigonometry, falling steadily from 2 to -2
// through a full turn that starts at +y and goes by +x, -y and -x: (1,1) gives 1.5, (1,-1) 0.5,
// (-1,-1) -0.5 and (-1,1) -1.5. A zero vector would divide 0 by 0, so callers must skip equal
// points.
double PseudoAngle(int64_t dx, int64_t dy)
{
    const double s = static_cast<double>(dy * dy) / static_cast<double>(dx * dx + dy * dy);
    if (dy < 0)
        return dx >= 0 ? 1.0 - s : s - 1.0;
    return dx >= 0 ? 1.0 + s : -1.0 - s;
}

}  // namespace

// Twice the capacity plus 16, so a capacity of 0 still leaves room for 16 points.
int32_t OutlineWorkRoom(int32_t capacity) { return 2 * capacity + 16; }

// Counts objects that are not levels, whatever their type, and raises workCapacity to the largest
// point count on the way. It therefore has to run before AllocOutlineWork sizes the arrays.
int CountRenderables(RenderContext *context, ObjectNode *first)
{
    int count = 0;
    for (ObjectNode *node = first; node; node = node->next) {
        if (ObjIsLevel(node)) {
            count += CountRenderables(context, node->child);
            continue;
        }
        ++count;
        const int points = BoundPointCount(node, context);
        if (points > context->workCapacity)
            context->workCapacity = points;
    }
    return count;
}

int AllocOutlineWork(RenderContext *context)
{
    const size_t room = static_cast<size_t>(OutlineWorkRoom(context->workCapacity));
    // All six arrays get the same room, because points are copied back and forth between the work
    // and hull arrays by index.
    context->workPoints = PoolNew<V3>(context, &context->scratchPool, room);
    int32_t **arrays[] = {&context->workX, &context->workY, &context->hullX, &context->hullY, &context->hullIndex};
    for (int32_t **array : arrays)
        *array = PoolNew<int32_t>(context, &context->scratchPool, room);
    if (!context->workPoints)
        return 0;
    for (int32_t **array : arrays)
        if (!*array)
            return 0;
    return 1;
}

// One block holds the outline and, right behind it, two bytes per vertex. n may be 0, as for the
// outline of a union.
ScreenOutline *AllocOutline(RenderContext *context, int n)
{
    auto *outline = static_cast<ScreenOutline *>(
        PoolAlloc(context, &context->mainPool, sizeof(ScreenOutline) + 2 * static_cast<size_t>(n > 0 ? n : 0)));
    if (!outline)
        return nullptr;
    outline->vertices = reinterpret_cast<uint8_t *>(outline + 1);
    // Outlines without vertices are counted too.
    ++context->maskCount;
    return outline;
}

// Classifies an object by its bound points. *outline is written only when the answer is
// SCREEN_OUTLINED.
int ProjectBoundPoints(RenderContext *context, const V3 *points, ScreenOutline **outline, int n)
{
    if (context->settings.renderMode == RENDER_QUERY)
        return SCREEN_ANYWHERE;
    if (n <= 0)
        return SCREEN_OFF;
    if (n > Room(context))
        return SCREEN_ANYWHERE;  // more points than the work arrays hold: no outline
    V3 *work = context->workPoints;
    const bool parallel = context->settings.flags & RS_PARALLEL;
    if (parallel) {
        bool front = false;
        for (int i = 0; i < n; ++i) {
            work[i] = points[i];
            front = front || points[i].z > 0.0;
        }
        // In parallel projection the object is off just when no point has a z above 0.
        if (!front)
            return SCREEN_OFF;
    } else {
        // Depth is the distance along viewDir. The loop stops at the first point that is not in
        // front, since dividing by such a depth gives no usable position.
        int behind = -1;
        for (int i = 0; i < n; ++i) {
            const double z = VecDot(&context->viewDir, &points[i]);
            if (z <= 0.0) {
                behind = i;
                break;
            }
            work[i] = V3{VecDot(&context->gridAxisX, &points[i]), VecDot(&context->gridAxisY, &points[i]), z};
        }
        if (behind >= 0) {
            bool laterInFront = false;
            for (int i = behind + 1; i < n && !laterInFront; ++i)
                laterInFront = VecDot(&context->viewDir, &points[i]) > 0.0;
            // Points before behind were in front, so all are behind only if the very first one
            // failed and no later one is in front.
            if (behind == 0 && !laterInFront)
                return SCREEN_OFF;
            // Part of the object is behind the eye, so no outline can be made. It is off if all
            // its points lie outside one frustum plane; otherwise it may show anywhere.
            for (const V3 &plane : context->frustum) {
                bool inside = false;
                for (int i = 0; i < n && !inside; ++i)
                    inside = VecDot(&plane, &points[i]) > 0.0;
                if (!inside)
                    return SCREEN_OFF;
            }
            return SCREEN_ANYWHERE;
        }
    }
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (int i = 0; i < n; ++i) {
        double gx, gy;
        if (parallel) {
            gx = work[i].x * context->gridAxisX.x + context->gridOffsetX;
            gy = work[i].y * context->gridAxisY.y + context->gridOffsetY;
        } else {
            gx = work[i].x / work[i].z + context->gridOffsetX;
            gy = work[i].y / work[i].z + context->gridOffsetY;
        }
        gx = std::fmax(-kGridLimit, std::fmin(kGridLimit, gx));
        gy = std::fmax(-kGridLimit, std::fmin(kGridLimit, gy));
        // Truncation goes toward zero, so -0.5 falls into cell 0 just as 0.5 does.
        const int32_t x = static_cast<int32_t>(std::trunc(gx)), y = static_cast<int32_t>(std::trunc(gy));
        context->workX[i] = x;
        context->workY[i] = y;
        minX = x < minX ? x : minX;
        minY = y < minY ? y : minY;
        maxX = x > maxX ? x : maxX;
        maxY = y > maxY ? y : maxY;
    }
    // The box around the points settles the plain misses before any hull work.
    if (minX >= context->gridW || minY >= context->gridH || maxX < 0 || maxY < 0)
        return SCREEN_OFF;
    // The hull call also grows and clips, so count and the hull arrays describe the finished
    // outline from here on.
    const int count = ConvexHull2D(context, n);
    // On a grid one cell high or wide an outline can clip to one cell.
    const bool thin = context->gridW == 1 || context->gridH == 1;
    if (count < (thin ? 1 : 2))
        return SCREEN_OFF;
    ScreenOutline *made = AllocOutline(context, count);
    if (!made)
        return SCREEN_NO_MEMORY;
    made->count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        // Two bytes per vertex, x then y. ClipOutline has brought the values into the grid; a byte
        // holds them unchanged up to 255.
        made->vertices[2 * i] = static_cast<uint8_t>(context->hullX[i] & 0xFF);
        made->vertices[2 * i + 1] = static_cast<uint8_t>(context->hullY[i] & 0xFF);
    }
    *outline = made;
    return SCREEN_OUTLINED;
}

// A hull whose corners all lie on one line (a small triangle seen as three
// cells in a row) encloses no area: the corner rules of GrowOutline would
// give it no width and its mask no cell. It is the segment between its two
// ends, which GrowOutline widens like any other pair.
static int JoinCollinearHull(RenderContext *context, int count)
{
    int32_t *hx = context->hullX, *hy = context->hullY;
    if (count < 3)
        return count;
    // The cross product with the line from corner 0 to corner 1 must vanish for all others; one
    // corner off that line keeps the hull as it is.
    for (int i = 2; i < count; ++i)
        if ((int64_t{hx[1]} - hx[0]) * (int64_t{hy[i]} - hy[0]) != (int64_t{hy[1]} - hy[0]) * (int64_t{hx[i]} - hx[0]))
            return count;
    // Corner 0 has the least x, then y, so it is one end of the line and the farthest corner is
    // the other. (0,0), (1,1), (2,2) have squared distances 2 and 8 and become (0,0), (2,2).
    int far = 1;
    int64_t farthest = -1;
    for (int i = 1; i < count; ++i) {
        const int64_t dx = int64_t{hx[i]} - hx[0], dy = int64_t{hy[i]} - hy[0];
        if (dx * dx + dy * dy > farthest)
            farthest = dx * dx + dy * dy, far = i;
    }
    hx[1] = hx[far];
    hy[1] = hy[far];
    return 2;
}

// Wraps the work points in a hull, then joins, grows and clips it. The result is left in hullX and
// hullY, and the points in the work arrays are overwritten on the way.
int ConvexHull2D(RenderContext *context, int n)
{
    int32_t *x = context->workX, *y = context->workY;
    const int room = Room(context);
    if (n > room)
        n = room;
    if (n <= 0)
        return 0;
    // The start is the point of least x (then least y) for every count, so
    // the wrap below meets every corner; copies of it are removed.
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (x[i] < x[start] || (x[i] == x[start] && y[i] < y[start]))
            start = i;
    for (int i = 0; i < n;) {
        // The last point fills the gap, so i stays put to test the moved point, and start must
        // follow if it was the one moved.
        if (i != start && x[i] == x[start] && y[i] == y[start]) {
            x[i] = x[n - 1];
            y[i] = y[n - 1];
            if (start == n - 1)
                start = i;
            --n;
        } else {
            ++i;
        }
    }
    int32_t *hx = context->hullX, *hy = context->hullY, *used = context->hullIndex;
    for (int i = 0; i < n; ++i)
        used[i] = 0;
    int count = 0;
    hx[count] = x[start];
    hy[count] = y[start];
    ++count;
    if (n > 1) {
        int a = start;
        // Above the largest pseudo angle, 2, so that the first step accepts any direction.
        double previous = 2.1;
        for (;;) {
            int best = -1;
            double bestAngle = 0.0;
            for (int k = 0; k < n; ++k) {
                // The start can't be the first target but may be chosen later, which closes the
                // hull.
                if (used[k] || (k == start && count == 1))
                    continue;
                const int64_t dx = int64_t{x[k]} - x[a], dy = int64_t{y[k]} - y[a];
                if (dx == 0 && dy == 0)
                    continue;
                const double angle = PseudoAngle(dx, dy);
                // Takes the largest angle that doesn't exceed the previous one, so the wrap turns
                // one way only. The square (0,0), (0,4), (4,4), (4,0) is met in that order, with
                // angles 2, 1 and 0.
                if (angle <= previous && (best < 0 || angle > bestAngle)) {
                    best = k;
                    bestAngle = angle;
                }
            }
            if (best < 0 || best == start)
                break;
            used[best] = 1;
            hx[count] = x[best];
            hy[count] = y[best];
            ++count;
            // All points are used, so the hull is complete and the arrays can't be overrun.
            if (count >= n)
                break;
            a = best;
            previous = bestAngle;
        }
    }
    // The order matters: a flat hull must become a pair before growing, and clipping comes last
    // because growing can push points out of the grid.
    count = JoinCollinearHull(context, count);
    count = GrowOutline(context, count, context->outlineMargin);
    return ClipOutline(context, count);
}

// Widens the outline by margin cells. It reads the hull arrays, builds the result in the work
// arrays and copies it back, so no corner is overwritten while a neighbour still needs it.
int GrowOutline(RenderContext *context, int count, int margin)
{
    const int32_t *hx = context->hullX, *hy = context->hullY;
    PointSink out{context->workX, context->workY, Room(context)};
    if (count <= 0)
        return 0;
    int32_t minX = hx[0], maxX = hx[0], minY = hy[0], maxY = hy[0];
    for (int i = 1; i < count; ++i) {
        minX = hx[i] < minX ? hx[i] : minX;
        maxX = hx[i] > maxX ? hx[i] : maxX;
        minY = hy[i] < minY ? hy[i] : minY;
        maxY = hy[i] > maxY ? hy[i] : maxY;
    }
    const int64_t M = margin;
    // The single point (5,5) becomes the square (4,4), (4,6), (6,6), (6,4); margin is not used in
    // this case.
    if (minX == maxX || minY == maxY) {
        // A point, or a run along one grid axis: one cell of margin.
        out.Add(minX - 1, minY - 1);
        out.Add(minX - 1, maxY + 1);
        out.Add(maxX + 1, maxY + 1);
        out.Add(maxX + 1, minY - 1);
    } else if (count == 2) {
        // A slanted pair becomes a hexagon around the segment. (0,0) to (4,2) with margin 1 gives
        // (0,-1), (5,1), (5,2), (4,3), (-1,1), (-1,0).
        const int64_t ax = hx[0], ay = hy[0], bx = hx[1], by = hy[1];
        const int64_t u = M * Sign(bx - ax), v = M * Sign(by - ay);
        // The steeper direction decides at which ends the diagonal corners go, so that the long
        // sides run beside the segment.
        const bool steep = std::llabs(by - ay) > std::llabs(bx - ax);
        out.Add(ax, ay - v);
        if (steep)
            out.Add(ax + u, ay - v);
        else
            out.Add(bx + u, by - v);
        out.Add(bx + u, by);
        out.Add(bx, by + v);
        if (steep)
            out.Add(bx - u, by + v);
        else
            out.Add(ax - u, ay + v);
        out.Add(ax - u, ay);
    } else {
        // A budget for corners that turn into several points. The first point of a corner is free,
        // further ones take from it, and a corner that yields none gives one back. The hard limit
        // is the room of PointSink.
        int64_t r = context->workCapacity - count;
        int previousVisited = -1;
        for (int step = 0; step < count; ++step) {
            // Starts with the last corner and then goes on from corner 0.
            const int i = step == 0 ? count - 1 : step - 1;
            if (previousVisited >= 0 && hx[i] == hx[previousVisited] && hy[i] == hy[previousVisited])
                continue;
            previousVisited = i;
            const int64_t x = hx[i], y = hy[i];
            // Neighbours at the same place have no direction, so p and q move on to the nearest
            // corners that differ.
            int p = (i + count - 1) % count;
            while (p != i && hx[p] == x && hy[p] == y)
                p = (p + count - 1) % count;
            int q = (i + 1) % count;
            while (q != i && hx[q] == x && hy[q] == y)
                q = (q + 1) % count;
            const int64_t px = hx[p], py = hy[p], nx = hx[q], ny = hy[q];
            // ex and fy point from the corner to its predecessor, gx and dy from its successor to
            // the corner. Equal signs on an axis mean that the outline keeps its direction along
            // it.
            const int64_t ex = M * Sign(px - x), fy = M * Sign(py - y);
            const int64_t gx = M * Sign(x - nx), dy = M * Sign(y - ny);
            // Compares the slopes of the two edges by cross multiplication, without division;
            // equal values mean equally steep edges.
            const int64_t I = std::llabs((y - ny) * (px - x)), J = std::llabs((x - nx) * (py - y));
            const bool room = r > 0;
            int made = 0;
            auto emit = [&](int64_t ox, int64_t oy) {
                if (made++ > 0)
                    --r;
                out.Add(ox, oy);
            };
            // Both edges are vertical: a corner within a straight run is dropped, a tip where the
            // outline turns back moves out by the margin.
            if (ex == 0 && gx == 0) {
                if (fy != dy)
                    emit(x, y + dy);
            } else if (ex == gx) {
                if (fy == 0 && dy == 0) {
                } else if (fy == dy) {
                    if (I > J)
                        emit(x - gx, y + dy);
                    else if (I < J)
                        emit(x + gx, y - dy);
                } else if (!room) {
                    if (dy != 0)
                        emit(x, y + dy);
                    else
                        emit(x, y - fy);
                } else if (fy != 0) {
                    // A peak gets a flat cap of two points: (2,2) between (0,0) and (4,0) with
                    // margin 1 becomes (1,3) and (3,3).
                    emit(x + ex, y - fy);
                    if (dy != 0)
                        emit(x - ex, y + dy);
                } else {
                    emit(x - ex, y + dy);
                }
            } else if (fy == dy) {
                // The same as the branch above with x and y exchanged: (2,2) between (0,4) and
                // (0,0) becomes (3,3) and (3,1).
                if (!room) {
                    if (gx != 0)
                        emit(x + gx, y);
                    else
                        emit(x - ex, y);
                } else if (ex != 0) {
                    emit(x - ex, y + fy);
                    if (gx != 0)
                        emit(x - ex, y - dy);
                } else {
                    emit(x + gx, y - dy);
                }
            } else if (I == J || !room) {
                // With an empty budget the corner stays where it is instead of being split.
                emit(x, y);
            } else if (I > J) {
                // A sharp corner is cut off by two points, with diagonal ones added beside steep
                // or flat edges while the budget lasts. The corner (0,0) between (4,0) and (0,4)
                // has I 16 and J 0 and gives (0,-1) and (-1,0).
                if (r > 0 && std::llabs(py - y) > std::llabs(px - x))
                    emit(x + ex, y + dy);
                emit(x, y + dy);
                emit(x - ex, y);
                if (r > 0 && std::llabs(x - nx) > std::llabs(y - ny))
                    emit(x - ex, y - dy);
            } else {
                if (r > 0 && std::llabs(py - y) < std::llabs(px - x))
                    emit(x + gx, y + fy);
                emit(x + gx, y);
                emit(x, y - fy);
                if (r > 0 && std::llabs(x - nx) < std::llabs(y - ny))
                    emit(x - gx, y - fy);
            }
            if (made == 0)
                ++r;
        }
    }
    WorkToHull(context, out.count);
    return out.count;
}

// Cuts the closed outline to the grid edge by edge: the edge's start if it is inside, then its
// crossings with the borders in order. Starts alone suffice, as each corner starts one edge.
int ClipOutline(RenderContext *context, int count)
{
    const int32_t *hx = context->hullX, *hy = context->hullY;
    const int64_t W = context->gridW, H = context->gridH;
    PointSink out{context->workX, context->workY, Room(context)};
    auto inside = [&](int64_t x, int64_t y) { return x >= 0 && x < W && y >= 0 && y < H; };
    for (int i = 0; i < count; ++i) {
        const int prev = i == 0 ? count - 1 : i - 1;
        const double b = hx[prev], d = hy[prev], e = hx[i], f = hy[i];
        // An edge can cross four border lines at most, two for each axis; t is the position along
        // the edge.
        struct Crossing {
            double t;
            int64_t x, y;
        } crossings[4];
        int n = 0;
        if (b != e) {
            // The edge (-2,3) to (6,3) on a grid 5 cells wide meets x = 0 at t = 0.25 and x = 4 at
            // t = 0.75, giving (0,3) and (4,3).
            for (const double side : {0.0, static_cast<double>(W - 1)}) {
                const double t = (side - b) / (e - b);
                if (t >= 0.0 && t < 1.0) {
                    int64_t y = static_cast<int64_t>(std::trunc(t * (f - d) + d));
                    // Clamped rather than rejected, so an edge that passes outside a corner of the
                    // grid leaves that corner in the outline.
                    y = y < 0 ? 0 : (y > H - 1 ? H - 1 : y);
                    crossings[n++] = {t, static_cast<int64_t>(side), y};
                }
            }
        }
        if (d != f) {
            for (const double side : {0.0, static_cast<double>(H - 1)}) {
                const double t = (side - d) / (f - d);
                if (t > 0.0 && t < 1.0) {
                    const int64_t x = static_cast<int64_t>(std::trunc(t * (e - b) + b));
                    // Crossings beyond the sides are rejected here, since the clamped side
                    // crossings already stand for them.
                    if (x >= 0 && x <= W - 1)
                        crossings[n++] = {t, x, static_cast<int64_t>(side)};
                }
            }
        }
        // Sorted along the edge, because the crossings were found axis by axis and would otherwise
        // fold the outline.
        for (int a = 1; a < n; ++a)
            for (int k = a; k > 0 && crossings[k].t < crossings[k - 1].t; --k) {
                const Crossing c = crossings[k];
                crossings[k] = crossings[k - 1];
                crossings[k - 1] = c;
            }
        if (inside(hx[prev], hy[prev]))
            out.Add(hx[prev], hy[prev]);
        // A crossing can fall on the point just written, such as an edge start lying on the
        // border; it is not written twice.
        for (int k = 0; k < n; ++k)
            if (!out.LastIs(crossings[k].x, crossings[k].y))
                out.Add(crossings[k].x, crossings[k].y);
    }
    int total = out.count;
    // The outline is closed implicitly, so a last point equal to the first is dropped.
    if (total > 1 && out.x[0] == out.x[total - 1] && out.y[0] == out.y[total - 1])
        --total;
    WorkToHull(context, total);
    return total;
}
