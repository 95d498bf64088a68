// A file writer for tests that keeps what it receives: it attaches as a
// writer does (the chain head, its width as the geometry gives it then) and
// stores every row, RenOutPixel or preview values, with its number and
// background value; it can be told to refuse a row.
#ifndef VORN_TESTS_PICTURES_KEEPER_OUTPUT_H
#define VORN_TESTS_PICTURES_KEEPER_OUTPUT_H

#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "pictures/ren_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct KeptRow {
    int32_t number;
    std::vector<RenOutPixel> pixels;
    std::vector<int32_t> grey;
    uintptr_t background;
};

struct Keeper {
    static constexpr unsigned kClass = 952;
    static inline std::vector<KeptRow> rows;
    static inline int width = 0;
    static inline bool preview = false;
    static inline int refuseRow = -1;
    static inline int opens = 0, closes = 0;
    static inline uintptr_t lastSuccess = 99;

    static intptr_t Dispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
    {
        const auto *tags = reinterpret_cast<const ArgTag *>(argument);
        switch (message) {
        case RO_ATTACH: {
            uintptr_t g = 0;
            if (!TagVal(tags, RO_GEOMETRY, &g) || !g)
                return 0;
            auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
            width = geometry->width;
            preview = (geometry->content & RO_CONTENT_PREVIEW) != 0;
            geometry->chainHead = object;
            return 1;
        }
        case RO_OPEN:
            ++opens;
            return 1;
        case RO_CLOSE:
            ++closes;
            TagVal(tags, RO_SUCCESS, &lastSuccess);
            return 1;
        case RO_LINE: {
            uintptr_t row = 0, pixels = 0, background = 0;
            TagVal(tags, RO_ROW, &row);
            TagVal(tags, RO_PIXELS, &pixels);
            TagVal(tags, RO_BACKGROUND, &background);
            KeptRow kept{static_cast<int32_t>(row), {}, {}, background};
            if (preview) {
                const auto *p = reinterpret_cast<const int32_t *>(pixels);
                kept.grey.assign(p, p + width);
            } else {
                const auto *p = reinterpret_cast<const RenOutPixel *>(pixels);
                kept.pixels.assign(p, p + width);
            }
            rows.push_back(std::move(kept));
            return static_cast<int>(row) == refuseRow ? 0 : 1;
        }
        default:
            return RenOutDispatch(cls, object, message, argument);
        }
    }

    static int Register()
    {
        rows.clear();
        width = 0;
        preview = false;
        refuseRow = -1;
        opens = closes = 0;
        lastSuccess = 99;
        return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &Dispatch, CLTAG_ID, kClass, CLTAG_NAME, "Keeper", CLTAG_SIZE,
                            sizeof(RenOut), 0) != nullptr;
    }
};

// The class system with the Keeper, a writer of it and one output object of
// the class under test.
class KeptOutputTest : public ::testing::Test {
protected:
    explicit KeptOutputTest(unsigned classId) : classId_(classId) {}
    void SetUp() override
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        ASSERT_EQ(InitClassSystem(), 1);
        ASSERT_EQ(Keeper::Register(), 1);
        writer = VnObjCreate(Keeper::kClass, nullptr);
        output = VnObjCreate(classId_, nullptr);
        ASSERT_NE(output, nullptr);
    }
    void TearDown() override
    {
        VnSendMsg(output, 2, 0);
        VnSendMsg(writer, 2, 0);
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
    }

    GlobalContext vorn;
    void *writer = nullptr;
    void *output = nullptr;

private:
    unsigned classId_;
};

#endif
