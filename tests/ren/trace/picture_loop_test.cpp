// The shaded picture loop and its samplers, on hand-made contexts: rows go
// to a capturing output once each and in order, a refused row and Cancel
// end the loop, the background and its gradient, anti-aliasing that
// touches only the pixels at edges, the edge search and the supersampling
// grid, the clamp of colour sums, the coverage gate of the samplers, the
// progress display, the loop RenderFrame chooses, and the grey preview's
// pairs of columns.
#include "ren/render_context.h"
#include "ren/render_entry.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/accept_hit.h"
#include "ren/trace/antialias.h"
#include "ren/trace/picture_loop.h"
#include "ren/trace/pixel_colours.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/quick_preview.h"

#include "../../model/engine_fixture.h"
#include "../../support/pixel_neighbours.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/message_id.h"
#include "pictures/post_processor.h"
#include "stand/progress.h"
#include "stand/render_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The capturing output: keeps a copy of every row it is offered and
// refuses the row it is told to.
constexpr unsigned kCaptureId = 993;
// Shared by the dispatcher and the tests. A test that assigns a fresh Capture also resets width to
// 0, so it must set width again before the loop runs, or the accepted rows are stored empty.
struct Capture {
    std::vector<int> attempts;                  // row numbers offered, in order
    std::vector<std::vector<RenOutPixel>> rows;  // the rows accepted, by row number
    int refuseRow = -1;
    int width = 0;
} g_capture;

// Answers 0 to refuse a row and 1 to take it; other messages go on to the parent class. The row
// number is noted before the refusal is decided, so a refused row shows up in attempts but not in
// rows.
intptr_t CaptureDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (message != RO_LINE)
        return VnInherit(cls, object, message, argument);
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    uintptr_t row = 0, pixels = 0;
    TagVal(tags, RO_ROW, &row);
    TagVal(tags, RO_PIXELS, &pixels);
    const int y = static_cast<int>(row);
    g_capture.attempts.push_back(y);
    if (y == g_capture.refuseRow)
        return 0;
    const auto *p = reinterpret_cast<const RenOutPixel *>(pixels);
    // Grows up to the row number itself, so a row that was skipped would stay behind as an empty
    // vector and fail the tests that check row sizes.
    if (static_cast<int>(g_capture.rows.size()) <= y)
        g_capture.rows.resize(y + 1);
    // The pixel count comes from g_capture.width, not from the message. With width 0 nothing is
    // read through the pointer, which lets the grey preview send rows of another element type.
    g_capture.rows[y].assign(p, p + g_capture.width);
    return 1;
}

// The fake sampler's picture: a function of the ray's position on the
// picture plane at distance 1, and the calls it has answered.
std::function<PixelColour(double x, double y)> g_picture;
int g_samples = 0;
// Compared for equality with the count after it has been raised, so 1 means the first sample and
// -1 never matches.
int g_abortAtSample = -1;
std::vector<V3> g_rays;

// Stands in for a real sampler and raises sampleCount as TracePixelPersp does. The ray is divided
// by its z, so rays of any length give the same picture position, but z must not be 0.
void FakeSampler(RenderContext *context, const V3 &ray, PixelColour &out)
{
    ++context->sampleCount;
    ++g_samples;
    g_rays.push_back(ray);
    // The sample that raises the abort still delivers its colour; stopping is left to the loop,
    // which has to notice the flag when it next polls.
    if (g_samples == g_abortAtSample)
        SetRenderAbort();
    out = g_picture(ray.x / ray.z, ray.y / ray.z);
}

constexpr PixelColour kInk{{200, 40, 20, 255}};
constexpr PixelColour kPaper{{10, 20, 30, 255}};

bool Same(const PixelColour &a, const PixelColour &b)
{
    return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
}

PixelColour ColourOf(const RenOutPixel &p) { return PixelColour{{p.red, p.green, p.blue, p.alpha}}; }

// Owns the capturing output, the context and the row buffers the context points into. Make builds
// a new context each time, so a pointer from an earlier Make call is dead after the next one.
class PictureLoop : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_NE(ClCreateTags(0, CLTAG_DISPATCHER, &CaptureDispatch, CLTAG_NAME, "Row capture", CLTAG_ID, kCaptureId,
                               CLTAG_SIZE, sizeof(PostProcessor), 0),
                  nullptr);
        output_ = ObjCreateTags(kCaptureId, 0);
        ASSERT_NE(output_, nullptr);
        g_capture = Capture{};
        g_picture = [](double, double) { return kPaper; };
        g_samples = 0;
        g_abortAtSample = -1;
        g_rays.clear();
        ClearRenderAbort();
    }
    void TearDown() override
    {
        // The abort flag lives outside the context, so it is cleared here as well as in SetUp, to
        // keep a cancelled test from ending the loop of whichever test comes next.
        ClearRenderAbort();
        // The output goes before the base fixture is torn down, in the reverse order of SetUp, as
        // deleting it is itself a message through the class system.
        VnSendMsg(output_, MSG_DELETE, 0);
        EngineFixture::TearDown();
    }

    // A camera at the origin looking along +z, the picture plane at
    // distance 1 one unit wide, square pixels, grid cells of one pixel.
    RenderContext *Make(int w, int h, int n, int shift = 0)
    {
        context_ = std::make_unique<RenderContext>();
        RenderContext *c = context_.get();
        c->geometry.width = c->geometry.frameWidth = static_cast<int16_t>(w);
        c->geometry.height = c->geometry.frameHeight = static_cast<int16_t>(h);
        c->geometry.chainHead = output_;
        c->settings.renderMode = RENDER_SHADED;
        c->settings.antiAlias = static_cast<int16_t>(n);
        c->settings.backColour[0] = 10, c->settings.backColour[1] = 20, c->settings.backColour[2] = 30;
        // Each level halves the threshold: 255 at level 0, 127 at level 1, 63 at level 2, 31 at
        // level 3 and 0 at level 8.
        c->aaThreshold = static_cast<int16_t>(255 >> n);
        // The n by n grid points plus the pixel's own centre sample, so 2 at level 1 and 10 at
        // level 3.
        c->aaGridCount = n * n + 1;
        c->x0 = -0.5;
        // Centres the picture on the axis with square pixels. For 32 x 24, y0 is -0.375 and 24
        // rows of 1/32 span 0.75.
        c->y0 = -0.5 * h / w;
        c->dx = c->dy = 1.0 / w;
        c->focal = 1.0;
        c->axisU = V3{1, 0, 0};
        c->viewDir = V3{0, 0, 1};
        c->shiftX = c->shiftY = static_cast<int16_t>(shift);
        // A shift of 1 makes cells of two by two pixels, so 16 x 12 pixels become 8 x 6 cells. The
        // sizes here divide evenly, as the shift drops any remainder.
        c->gridW = static_cast<int16_t>(w >> shift);
        c->gridH = static_cast<int16_t>(h >> shift);
        c->bandHeight = c->gridH;
        // Both pointers lead into the context's own hits array, so a context must not be copied or
        // moved once it is set up.
        c->scratchHit = &c->hits[0];
        c->bestHit = &c->hits[1];
        row_.assign(w, RenOutPixel{});
        // One element more than the row is wide, because upperSamples starts at the second one:
        // index -1 stays valid for the left neighbour of column 0.
        upper_.assign(w + 1, 0);
        edges_.assign(w, 0);
        // Taken only after the assign calls above, since these may reallocate the vectors and
        // leave older pointers dangling.
        c->row = row_.data();
        c->upperSamples = upper_.data() + 1;
        c->edgeWeights = edges_.data();
        g_capture.width = w;
        return c;
    }
    // The frame start of the loop, with the fake sampler in the slot.
    int RunFake(RenderContext *c)
    {
        V3 start;
        SetupPerspectiveCamera(c, start);
        BeginShadedFrame(c);
        // The slot is filled last, so that the fake is what TraceShadedRows finds there, whatever
        // the frame start has put in.
        c->pixelSampler = &FakeSampler;
        return TraceShadedRows(c, start);
    }
    // A w x 10 perspective context at the level with the fake sampler in
    // the slot, its picture ink right of a vertical edge that lies the share
    // at of a pixel left of the pixel ray A; the sample count starts at 0.
    RenderContext *EdgeLeftOfA(int w, int level, const V3 &a, double at)
    {
        RenderContext *c = Make(w, 10, level);
        V3 start;
        SetupPerspectiveCamera(c, start);
        c->pixelSampler = &FakeSampler;
        // One pixel is 1/w wide at distance 1. With w 20, a.x 0.1 and at 0.25 the edge lies at
        // 0.0875, between the left neighbour at 0.05 and the pixel at 0.1.
        const double edge = a.x - at / w;
        g_picture = [edge](double x, double) { return x > edge ? kInk : kPaper; };
        g_samples = 0;
        return c;
    }
    // The traced picture as colours, row after row.
    std::vector<PixelColour> Picture(int w, int h)
    {
        std::vector<PixelColour> out;
        // The checked access makes a missing or short row throw and fail the test instead of
        // reading past the end.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(ColourOf(g_capture.rows.at(y).at(x)));
        return out;
    }
    std::vector<int> Rows(int from, int to)
    {
        // The range is half open: Rows(0, 3) is 0, 1, 2, and equal bounds give an empty list.
        std::vector<int> r;
        for (int y = from; y < to; ++y)
            r.push_back(y);
        return r;
    }

    void *output_ = nullptr;
    std::unique_ptr<RenderContext> context_;
    std::vector<RenOutPixel> row_;
    std::vector<uint32_t> upper_;
    std::vector<uint8_t> edges_;
};

TEST_F(PictureLoop, EveryRowGoesOutOnceInOrder)
{
    const struct {
        bool wholeWindow;
        int n;
    } cases[] = {{true, 0}, {true, 2}, {false, 0}, {false, 3}};
    for (const auto &k : cases) {
        RenderContext *c = Make(12, 9, k.n);
        // The flag makes the whole picture the traced window. Without it the empty scene leaves a
        // window of one pixel and nearly all rows are plain background, so the cases cover both
        // ways a row can be sent.
        if (k.wholeWindow)
            c->settings.flags |= RS_BACKGROUND_PRESENT;
        // Make does not clear the rows of the previous case, so the capture is reset here and gets
        // its width back.
        g_capture = Capture{};
        g_capture.width = 12;
        EXPECT_EQ(RunFake(c), RENDER_DONE);
        EXPECT_EQ(g_capture.attempts, Rows(0, 9)) << k.wholeWindow << " " << k.n;
        for (const auto &row : g_capture.rows)
            EXPECT_EQ(row.size(), 12u);
    }
}

TEST_F(PictureLoop, AnEmptySceneIsBackgroundWithAOnePixelWindow)
{
    // Shift 0 and shift 1: the window sits at column and row 2^shift.
    for (int shift : {0, 1}) {
        RenderContext *c = Make(16, 12, 1, shift);
        g_capture = Capture{};
        g_capture.width = 16;
        // Runs the complete loop with its own sampler, not the fake one, so the colour and the
        // missing depth checked below come from the real background path.
        EXPECT_EQ(RenderShadedPerspective(c), RENDER_DONE);
        EXPECT_EQ(c->visibleBounds[VIS_FIRST_COLUMN], 1 << shift);
        EXPECT_EQ(c->visibleBounds[VIS_LAST_COLUMN], 1 << shift);
        EXPECT_EQ(c->visibleBounds[VIS_FIRST_ROW], 1 << shift);
        EXPECT_EQ(c->visibleBounds[VIS_LAST_ROW], 1 << shift);
        ASSERT_EQ(g_capture.attempts, Rows(0, 12));
        for (const auto &row : g_capture.rows)
            for (const RenOutPixel &p : row) {
                EXPECT_TRUE(Same(ColourOf(p), PixelColour{{10, 20, 30, 255}}));
                EXPECT_EQ(p.depth, kRenOutNoDepth);
                EXPECT_EQ(p.extra1, 0);
                EXPECT_EQ(p.extra2, 0);
            }
    }
}

TEST_F(PictureLoop, ARefusedRowEndsTheLoopWithNoLaterRow)
{
    // A one-pixel window at row 1: row 0 lies above it, rows 2 on below;
    // with the whole window every row is a band row.
    const struct {
        bool wholeWindow;
        int refused;
    } cases[] = {{false, 0}, {false, 1}, {false, 5}, {true, 0}, {true, 4}};
    for (const auto &k : cases) {
        RenderContext *c = Make(10, 8, 1);
        if (k.wholeWindow)
            c->settings.flags |= RS_BACKGROUND_PRESENT;
        g_capture = Capture{};
        g_capture.width = 10;
        // Must follow the reset above, which puts refuseRow back to -1, a number no row has.
        g_capture.refuseRow = k.refused;
        EXPECT_EQ(RunFake(c), RENDER_REFUSED);
        // The refused row is itself an attempt, hence the + 1: refusing row 5 leaves attempts 0 to
        // 5, and rows 6 and 7 are never offered.
        EXPECT_EQ(g_capture.attempts, Rows(0, k.refused + 1)) << k.wholeWindow << " " << k.refused;
    }
}

TEST_F(PictureLoop, CancelEndsTheLoopAndKeepsTheRowsSent)
{
    RenderContext *c = Make(10, 8, 0);
    // Raised before the frame starts; the expected result also shows that neither the camera setup
    // nor the frame start clears the flag.
    SetRenderAbort();
    EXPECT_EQ(RunFake(c), RENDER_ABORTED);
    EXPECT_TRUE(g_capture.attempts.empty()) << "polled before the first background row";

    ClearRenderAbort();
    c = Make(10, 8, 0);
    c->settings.flags |= RS_BACKGROUND_PRESENT;
    g_capture = Capture{};
    g_capture.width = 10;
    // At level 0 each pixel of the ten columns takes one sample. Rows 0 to 2 use up 30, so sample
    // 35 is the fifth pixel of row 3, and this unfinished row must not be sent.
    g_abortAtSample = 35;  // in the middle of row 3
    EXPECT_EQ(RunFake(c), RENDER_ABORTED);
    EXPECT_EQ(g_capture.attempts, Rows(0, 3));
    EXPECT_EQ(g_samples, 35) << "polled once per traced pixel";

    // Also in the seed pass of the anti-aliasing.
    ClearRenderAbort();
    c = Make(10, 8, 2);
    c->settings.flags |= RS_BACKGROUND_PRESENT;
    g_capture = Capture{};
    g_capture.width = 10;
    // The count still stands at 35 from the run before; without the reset it would never equal 3
    // and the abort would not fire.
    g_samples = 0;
    g_abortAtSample = 3;
    EXPECT_EQ(RunFake(c), RENDER_ABORTED);
    EXPECT_TRUE(g_capture.attempts.empty());
}

TEST_F(PictureLoop, TheGradientGivesEveryRowItsOwnBackground)
{
    RenderContext *c = Make(8, 16, 0);
    c->gradientOn = 1;
    c->gradientStart = 0.0;
    c->gradientStep = 1.0 / 16;
    for (int i = 0; i < 3; ++i) {
        // With a black back colour the mix consists of the gradient colour's share alone, so the
        // expected values need just one product per channel.
        c->settings.backColour[i] = 0;
        c->settings.gradientColour[i] = static_cast<uint8_t>(160 + 40 * i);
    }
    ASSERT_EQ(RunFake(c), RENDER_DONE);
    ASSERT_EQ(g_capture.rows.size(), 16u);
    for (int y = 0; y < 16; ++y) {
        // The weight of row y in 1024ths. Row 8 gives 512, so red is 160 * 512 >> 10 = 80 and blue
        // is 120; row 0 keeps the pure back colour.
        const int a = y * 1024 / 16;
        // The window's single pixel lies in column 1, where the fake sampler would give kPaper
        // instead of the gradient.
        for (int x : {0, 7}) {  // columns outside the one-pixel window
            const RenOutPixel &p = g_capture.rows[y][x];
            EXPECT_EQ(p.red, (160 * a) >> 10) << y;
            EXPECT_EQ(p.blue, (240 * a) >> 10) << y;
            EXPECT_EQ(p.alpha, 255);
        }
    }
}

TEST_F(PictureLoop, AntiAliasingChangesOnlyPixelsAtEdges)
{
    // A disc of radius 0.3 about the axis. The picture reaches 0.5 to the sides and 0.375 up and
    // down, so the whole rim is inside it.
    g_picture = [](double x, double y) { return x * x + y * y < 0.09 ? kInk : kPaper; };
    const int w = 32, h = 24;
    RenderContext *c = Make(w, h, 0);
    c->settings.flags |= RS_BACKGROUND_PRESENT;
    ASSERT_EQ(RunFake(c), RENDER_DONE);
    // The reference for both levels: it tells which pixels lie at an edge and which ones the
    // smoothing has changed.
    const std::vector<PixelColour> plain = Picture(w, h);
    for (const PixelColour &p : plain)
        EXPECT_TRUE(Same(p, kInk) || Same(p, kPaper)) << "without anti-aliasing every pixel is its sample";

    for (int n : {1, 3}) {
        c = Make(w, h, n);
        c->settings.flags |= RS_BACKGROUND_PRESENT;
        g_capture = Capture{};
        g_capture.width = w;
        ASSERT_EQ(RunFake(c), RENDER_DONE);
        const std::vector<PixelColour> smooth = Picture(w, h);
        int changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const PixelColour &p = plain[y * w + x];
                if (Same(p, smooth[y * w + x]))
                    continue;
                ++changed;
                const bool nearEdge =
                    NextToAnEdge(w, h, x, y, [&](int xx, int yy) { return !Same(plain[yy * w + xx], p); });
                EXPECT_TRUE(nearEdge) << "pixel " << x << "," << y << " changed away from any edge, n " << n;
            }
        // Guards against an empty success: if the anti-aliasing did nothing, the check inside the
        // loops would never be reached.
        EXPECT_GT(changed, 8) << "the disc's rim is smoothed, n " << n;
    }
}

TEST_F(PictureLoop, AnEdgeSearchAtLevelOneTakesOneSampleAndGives64Or192)
{
    // The pixel's ray A and its left neighbour's ray B: the share of the
    // span on A's side of the edge.
    const int w = 20;
    for (double at : {0.25, 0.75}) {
        const V3 a{0.1, 0.0, 1.0};
        RenderContext *c = EdgeLeftOfA(w, 1, a, at);
        const double edge = a.x - at / w;
        const double screenX = c->screenX;
        const int share = EdgeSearchXPersp(c, 1, a, 0, kInk, kPaper);
        // A single halving tells only which half of the span holds the edge, and the share is the
        // middle of that half in 256ths. For at 0.25 that is 0 to 128, so 64; for 0.75 it is 128
        // to 256, so 192.
        EXPECT_EQ(share, at < 0.5 ? 64 : 192);
        EXPECT_EQ(g_samples, 1);
        EXPECT_NE(c->screenX, screenX) << "the caller restores the screen position";

        // The same edge number serves the vertical search, because b.y equals a.x and rows are as
        // high as columns are wide.
        g_picture = [edge](double, double y) { return y > edge ? kInk : kPaper; };
        g_samples = 0;
        const V3 b{0.0, 0.1, 1.0};
        EXPECT_EQ(EdgeSearchYPersp(c, 1, b, 0, kInk, kPaper), at < 0.5 ? 64 : 192);
        EXPECT_EQ(g_samples, 1);
    }
}

TEST_F(PictureLoop, DeepEdgeSearchesStopAtTheEndOfTheHalvingTables)
{
    // Level 8 asks for more halvings than the tables hold: the search
    // takes seven samples and still finds the edge to within a step.
    const int w = 20;
    for (double at : {0.1, 0.3, 0.62, 0.9}) {
        const V3 a{0.1, 0.0, 1.0};
        RenderContext *c = EdgeLeftOfA(w, 8, a, at);
        const int share = EdgeSearchXPersp(c, 1, a, 0, kInk, kPaper);
        EXPECT_EQ(g_samples, 7);
        EXPECT_GE(share, 1);
        EXPECT_LE(share, 255);
        // Seven halvings leave 1/128 of the span, which is 2 in 256ths and sets the tolerance. For
        // at 0.3 the exact share would be 76.8.
        EXPECT_NEAR(share, 256 * at, 2.0) << at;
    }
}

TEST_F(PictureLoop, TheSupersamplingGridOfLevelOneIsOnePointAndTheCentre)
{
    RenderContext *c = Make(10, 10, 1);
    V3 start;
    SetupPerspectiveCamera(c, start);
    c->pixelSampler = &FakeSampler;
    g_picture = [](double, double) { return PixelColour{{200, 0, 50, 255}}; };
    // Arbitrary values that differ from each other, so that a swapped or forgotten restore would
    // show. Unlike the edge searches, the supersampling must put the screen position back itself.
    c->screenX = 0.25;
    c->screenY = -0.125;
    const V3 ray{0.2, 0.1, 1.0};
    PixelColour p{{100, 100, 100, 100}}, out;
    SupersamplePixelPersp(c, p, ray, out);
    // The mean of the centre and the one grid sample: (100 + 200) / 2 = 150 for red, and (100 +
    // 255) / 2 = 177 for alpha, rounded down.
    EXPECT_TRUE(Same(out, PixelColour{{150, 50, 75, 177}}));
    ASSERT_EQ(g_rays.size(), 1u);
    EXPECT_NEAR(g_rays[0].x, 0.2 - 0.05, 1e-12) << "half a column to the left";
    EXPECT_NEAR(g_rays[0].y, 0.1 - 0.05, 1e-12) << "half a row up";
    EXPECT_EQ(c->screenX, 0.25);
    EXPECT_EQ(c->screenY, -0.125);
}

TEST_F(PictureLoop, ColourSumsAreClampedWithTheirExcessSpilt)
{
    // The largest excess over 255 among the three colours, times the spread, is added to the
    // colours before they are cut to 255. In the first case 45 * 1 lifts 100 to 145 and 50 to 95;
    // with spread 3 it is 135, giving 235 and 185. The last case has a product far beyond 32 bits.
    const struct {
        uint32_t in[4];
        int32_t spill;
        uint32_t out[4];
    } cases[] = {
        {{300, 100, 50, 7}, 1, {255, 145, 95, 7}},
        {{255, 100, 50, 900}, 1, {255, 100, 50, 900}},  // nothing above 255; alpha untouched
        {{300, 400, 50, 0}, 1, {255, 255, 195, 0}},     // the largest excess counts
        {{300, 100, 50, 0}, 0, {255, 100, 50, 0}},
        {{300, 100, 50, 0}, 3, {255, 235, 185, 0}},
        {{0xFFFFFFFFu, 0, 0, 0}, 0x7FFFFFFF, {255, 255, 255, 0}},  // no wrap in the product
    };
    RenderContext *c = Make(4, 4, 0);
    for (const auto &k : cases) {
        c->settings.overflowSpread = k.spill;
        ColourSum s{{k.in[0], k.in[1], k.in[2], k.in[3]}};
        ClampPixelColor(c, s);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.c[i], k.out[i]) << k.in[0] << "," << k.in[1] << " spill " << k.spill << " channel " << i;
    }
}

TEST_F(PictureLoop, OnlyThePixelsFirstSampleWritesItsDepth)
{
    RenderContext *c = Make(4, 4, 0);
    SetCurrentBackground(c, PixelColour{{1, 2, 3, 4}});
    // Values the background would never write, so an overwrite by a later sample cannot go
    // unnoticed.
    c->pixel.depth = 7.0;
    c->pixel.extra1 = 5;
    c->sampleCount = 2;
    PixelColour out;
    BackgroundSample(c, out);
    EXPECT_TRUE(Same(out, PixelColour{{1, 2, 3, 4}}));
    EXPECT_EQ(c->pixel.depth, 7.0);
    EXPECT_EQ(c->pixel.extra1, 5);
    // BackgroundSample does not count by itself; it reads the count its caller has already raised,
    // so 1 stands for the first sample.
    c->sampleCount = 1;
    BackgroundSample(c, out);
    EXPECT_EQ(c->pixel.depth, kRenOutNoDepth);
    EXPECT_EQ(c->pixel.extra1, 0);
}

TEST_F(PictureLoop, FillLineBackgroundStaysInsideTheRow)
{
    RenderContext *c = Make(6, 2, 0);
    SetCurrentBackground(c, PixelColour{{9, 9, 9, 255}});
    ResetPixelRecord(c);
    FillLineBackground(c, 4, 2);
    EXPECT_EQ(row_[3].red, 0) << "nothing when first >= end";
    // The range has to be cut to columns 0 to 5, as row_ holds just six elements and nothing lies
    // behind them to write to.
    FillLineBackground(c, -3, 100);
    for (const RenOutPixel &p : row_)
        EXPECT_EQ(p.red, 9);
}

// A sphere of radius 1 far off the axis: every primary ray misses it.
struct FarSphere {
    SphereRecord sphere{};
    // The terms are kept directly behind the item in one struct, since a test hands over only the
    // item's address.
    struct {
        RenderItem item;
        double terms[2];
    } entry{};
    FarSphere()
    {
        sphere.kind = sphere.memberNumber = RK_SPHERE;
        sphere.centre = {100, 0, 5};
        // Points into the same object, so a FarSphere must stay where it was built; a copy would
        // still refer to the sphere of the original.
        entry.item.record = &sphere;
        entry.item.nearDistance = 99;
        // Squared distance of the centre less the squared radius: 10000 + 25 - 1 = 10024. The term
        // after it is its square root, the length of a tangent from the eye.
        entry.terms[0] = 100 * 100 + 25 - 1;
        entry.terms[1] = std::sqrt(entry.terms[0]);
    }
};

// Takes every candidate, so a background result can only come from the ray missing the sphere.
int AcceptAll(RenderContext *, RenderRecord *) { return 1; }

TEST_F(PictureLoop, JitteredMissesAreOneSubSamplePerGroupWithTheMeanDepth)
{
    FarSphere far;
    const struct {
        int16_t subSamples;
        int traced;
    } cases[] = {{4, 1}, {8, 2}, {16, 4}};
    for (const auto &k : cases) {
        RenderContext *c = Make(4, 4, 1);
        c->plainItems = &far.entry.item;
        c->acceptHit = &AcceptAll;
        c->geometry.requests = RO_REQUEST_DEPTH;
        c->settings.subSamples = k.subSamples;
        // One group for every four sub-samples: 4, 8 and 16 give 1, 2 and 4 groups, the same
        // numbers as expected in traced.
        c->jitter = static_cast<int16_t>(k.subSamples >> 2);
        SetCurrentBackground(c, PixelColour{{1, 2, 3, 255}});
        // Starting from 0 makes this the pixel's first sample, the one that is allowed to write
        // the depth.
        c->sampleCount = 0;
        PixelColour out;
        TracePixelJitteredPersp(c, V3{0, 0, 1}, out);
        EXPECT_TRUE(Same(out, PixelColour{{1, 2, 3, 255}}));
        EXPECT_EQ(c->subSampleCounter, k.traced) << "groups that agree are not refined";
        EXPECT_EQ(c->pixel.depth, kRenOutNoDepth);
    }
}

int g_accepts = 0;
// Refuses every candidate, so the pixel is background whether or not a search took place, and
// g_accepts alone tells the two cases apart.
int RejectCounting(RenderContext *, RenderRecord *)
{
    ++g_accepts;
    return 0;
}

TEST_F(PictureLoop, APixelWhoseCellNoOutlineCoversIsBackgroundWithoutASearch)
{
    // A ball of radius 1 straight ahead, outlined in the grid cell with
    // bit 0x4 of byte 0; its acceptance counts the candidates it is shown.
    SphereRecord sphere{};
    sphere.kind = sphere.memberNumber = RK_SPHERE;
    sphere.centre = {0, 0, 5};
    uint8_t mask[1] = {0x4};
    // The record holds a pointer to the mask pointer, so this variable must stay alive as long as
    // the sphere, just like the mask.
    uint8_t *maskField = mask;
    sphere.outlineMask = &maskField;
    struct {
        RenderItem item;
        double terms[2];
    } entry{};
    entry.item.record = &sphere;
    entry.item.nearDistance = 4;
    // The same terms as for the far sphere: 5 * 5 - 1 = 24, then its root. The near distance is 5
    // - 1 = 4.
    entry.terms[0] = 24;
    entry.terms[1] = std::sqrt(24.0);
    uint8_t groupMask[1] = {0x4};
    GroupNode root{nullptr, &entry.item, 1, 1, groupMask};

    RenderContext *c = Make(4, 4, 0);
    c->groupRoot = &root;
    c->acceptHit = &RejectCounting;
    SetCurrentBackground(c, PixelColour{{1, 2, 3, 255}});
    const struct {
        uint8_t bit;
        bool searched;
    } cases[] = {{0x2, false}, {0x4, true}};
    for (const auto &k : cases) {
        g_accepts = 0;
        c->cellByte = 0;
        c->cellBit = k.bit;
        c->sampleCount = 0;
        PixelColour out;
        TracePixelPersp(c, V3{0, 0, 2}, out);
        EXPECT_TRUE(Same(out, PixelColour{{1, 2, 3, 255}}));
        EXPECT_EQ(g_accepts > 0, k.searched) << int{k.bit};
        // A pixel counts as sampled even when the mask spares it the search.
        EXPECT_EQ(c->sampleCount, 1);
    }
    // Read after the second case, the one that does search. The ray handed in had length 2, so a z
    // of 1 shows that it was normalised.
    EXPECT_EQ(c->ray.direction.z, 1.0) << "the search runs along the unit ray";
}

TEST_F(PictureLoop, AZeroRayStaysZero)
{
    FarSphere far;
    RenderContext *c = Make(4, 4, 0);
    c->plainItems = &far.entry.item;
    c->acceptHit = &AcceptAll;
    PixelColour out;
    TracePixelPersp(c, V3{0, 0, 0}, out);
    // Dividing by a length of 0 would give NaN, which equals nothing and so would fail these
    // comparisons.
    EXPECT_EQ(c->ray.direction.x, 0.0);
    EXPECT_EQ(c->ray.direction.y, 0.0);
    EXPECT_EQ(c->ray.direction.z, 0.0);
}

TEST_F(PictureLoop, ProgressMovesWithEveryRowSent)
{
    ProgressRecord record{0, 0, nullptr};
    RenderContext *c = Make(8, 10, 0);
    c->progress = &record;
    EXPECT_EQ(RenderFrame(c), RENDER_DONE);
    EXPECT_STREQ(record.text, CatalogueText(2218)) << "RenderFrame puts its text up before the loop";
    // The percent is worked out from the row's number, counted from 0, so the last of ten rows
    // shows 90 and not 100.
    EXPECT_EQ(record.percent, 9 * 100 / 10) << "the percent after the last row";
    EXPECT_EQ(g_capture.attempts, Rows(0, 10));
}

int g_accepted = 0;
// The plane lies in front of every pixel and each candidate is accepted, so the count equals the
// number of pixels traced.
int CountAccepts(RenderContext *, RenderRecord *)
{
    ++g_accepted;
    return 1;
}

TEST_F(PictureLoop, TheGreyPreviewTracesAPlaneSeenHeadOnAtEverySecondPixel)
{
    // A plane facing the eye, in front of every pixel: all grey values of
    // a row are equal, so the pixels between the traced ones are copied.
    const struct {
        int w;
        // Width 9 traces columns 0, 2, 4, 6 and 8. Width 8 traces 0, 2, 4 and 6 and also 7, which
        // has no traced pixel to its right. Width 1 has column 0 as its last.
        int traced;  // pixels a row traces: the even columns and the last
    } cases[] = {{9, 5}, {8, 5}, {2, 2}, {1, 1}};
    for (const auto &k : cases) {
        RenderContext *c = Make(k.w, 4, 0);
        c->settings.renderMode = RENDER_GREY;
        PlaneRecord plane{};
        plane.kind = RK_PLANE + 3;
        plane.normal = V3{0, 0, 1};
        plane.centre = V3{0, 0, 5};
        plane.distance = 5.0;
        struct {
            RenderItem item;
            double level;
        } planeItem{{nullptr, &plane, 5.0}, 120.0};
        c->plainItems = &planeItem.item;
        c->acceptHit = &CountAccepts;
        g_accepted = 0;
        std::vector<int32_t> grey(k.w, -1);
        // Replaces the buffer of RenOutPixel that Make put in, because this loop writes one 32-bit
        // grey value per pixel.
        c->row = grey.data();
        g_capture = Capture{};  // width 0: the capture keeps shaded rows only
        ASSERT_EQ(RenderQuickPerspective(c), RENDER_DONE) << k.w;
        // Four rows are traced alike, so width 9 gives 5 * 4 = 20 accepted hits.
        EXPECT_EQ(g_accepted, k.traced * 4) << k.w;
        EXPECT_EQ(g_capture.attempts, Rows(0, 4));
    }
}

TEST_F(PictureLoop, RenderFrameRunsTheLoopOfTheModeAndProjection)
{
    const struct {
        int16_t mode;
        int16_t outline;
        uint32_t flags;
        AcceptHitFn accept;
    } cases[] = {
        {RENDER_SHADED_SIMPLE, 0, 0, &AcceptHitShadedPersp},
        {RENDER_LIGHTS_SHADOWS, 0, 0, &AcceptHitShadedPersp},
        {RENDER_SHADED, 0, RS_PARALLEL, &AcceptHitShadedParallel},
        {RENDER_GREY, 0, 0, &AcceptHitQuickPersp},            // quick grey preview
        {RENDER_GREY, 0, RS_PARALLEL, &AcceptHitQuickParallel},
        {RENDER_GREY, 1, 0, &AcceptHitQuickPersp},            // outlines
        {RENDER_GREY, 1, RS_PARALLEL, &AcceptHitQuickParallel},
    };
    for (const auto &k : cases) {
        RenderContext *c = Make(8, 6, 0);
        c->settings.renderMode = k.mode;
        c->outlineFlag = k.outline;
        // Assigned rather than added, so each case runs with exactly the flags of its table line.
        c->settings.flags = k.flags;
        // One sample more than the eight columns, in two rows that must outlive the RenderFrame
        // call.
        std::vector<OutlineSample> upper(9), current(9);
        c->outlineRows[0] = upper.data();
        c->outlineRows[1] = current.data();
        g_capture = Capture{};
        g_capture.width = 8;
        EXPECT_EQ(RenderFrame(c), RENDER_DONE) << k.mode << " " << k.outline << " " << k.flags;
        // The scene is empty, so there are no hits to observe; the function left in the slot after
        // the frame shows which choice was made.
        EXPECT_EQ(c->acceptHit, k.accept) << k.mode << " " << k.outline << " " << k.flags;
        EXPECT_EQ(g_capture.attempts, Rows(0, 6));
    }
}

}  // namespace
