/*
 * Puts a fresh engine state around each project reader test and registers small classes whose
 * stream form is a few bytes, so tests can write object data by hand. SetUp points the engine's
 * globals at the fixture's own context, Load and LoadStream run the chunk reader over it, and
 * TearDown frees what was built. Texts the engine shows pass through Capture into one list, which
 * Shown searches. Order matters in both: parent classes come before the test classes, and objects
 * are freed before their classes and settings.
 */
#include "tests/model/project_fixture.h"

#include "anim/gp_context.h"
#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/project_read.h"
#include "model/project_values.h"
#include "pictures/post_processor_list.h"

#include <cstring>

namespace {

// File-wide because Capture is a plain function with no fixture to reach; SetUp empties it so that
// one test's texts don't count in the next.
std::vector<std::string> g_shown;

void Capture(const char *, const char *text)
{
    g_shown.emplace_back(text);
}

intptr_t TestFilterDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<TestFilter *>(object);
    auto *stream = reinterpret_cast<FILE *>(argument);
    switch (message) {
    case 4:
        // For message 4 the argument is another filter, not a stream; the parent class handles the
        // inherited part.
        self->setting = reinterpret_cast<TestFilter *>(argument)->setting;
        return VnInherit(cls, object, message, argument);
    case 8:
        if (!VnInherit(cls, object, message, argument) || !VnWriteI32(&self->setting, 1, stream))
            return 0;
        return reinterpret_cast<intptr_t>(object);
    case 9:
        if (!VnInherit(cls, object, message, argument) || !VnReadI32(&self->setting, 1, stream))
            return 0;
        // Refusal comes after the setting has been read, so the stream already stands behind the
        // filter's data when 0 is returned.
        if (cls->id == TEST_FILTER_REFUSING_CLASS || self->setting == -1)
            return 0;
        return reinterpret_cast<intptr_t>(object);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

// A material class whose stream form is only a name and one value: value
// -1 refuses message 9. Everything else is the real Material's.
intptr_t TestMaterialDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<Material *>(object);
    auto *stream = reinterpret_cast<FILE *>(argument);
    // This runs for every message, before the switch, so it has to allow for a null object.
    int32_t value = self ? self->spec : 0;
    switch (message) {
    case 8:
        // Only the class-object header of Root, then the test form.
        if (!RootDispatch(VnFindClass(0), object, message, argument))
            return 0;
        if (!VnWriteI8(self->name, 16, stream) || !VnWriteI32(&value, 1, stream))
            return 0;
        return reinterpret_cast<intptr_t>(object);
    case 9:
        // The header that message 8 writes is not read here; it must be consumed before message 9
        // arrives.
        if (!VnReadI8(self->name, 16, stream) || !VnReadI32(&value, 1, stream))
            return 0;
        // The 16 bytes come raw from the stream and may lack a terminator, so at most 15
        // characters survive.
        self->name[15] = 0;
        self->spec = static_cast<int16_t>(value);
        // Tests the full 32-bit value, not the narrowed one: 65535 is cast to -1 above and still
        // accepted.
        return value == -1 ? 0 : reinterpret_cast<intptr_t>(object);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

void Register(int super, Dispatcher d, const char *name, unsigned id, size_t size)
{
    ASSERT_NE(ClCreateTags(super, CLTAG_DISPATCHER, d, CLTAG_NAME, name, CLTAG_ID, id, CLTAG_SIZE, size, 0), nullptr)
        << name;
}

}  // namespace

std::vector<std::string> &ProjectTest::ShownTexts()
{
    return g_shown;
}

void ProjectTest::ClearShown()
{
    g_shown.clear();
}

bool ProjectTest::Shown(int number)
{
    std::string text = CatalogueText(number);
    // Without a '%' find returns npos and the whole text is kept.
    text = text.substr(0, text.find('%'));
    for (const std::string &s : g_shown)
        if (s.find(text) != std::string::npos)
            return true;
    return false;
}

void ProjectTest::SetUp()
{
    g_shown.clear();
    VnSetRequestHandler(Capture);
    // Pointers that nothing below sets, such as sceneRoot, must start as null because TearDown
    // reads them.
    std::memset(&vorn, 0, sizeof vorn);
    g_vorn = &vorn;
    g_memoryBudgetGiven = 0;
    g_viewName[0] = 0;
    g_projectValues = ProjectFileValues{{0, 0, 0, 0}, 0, 0, 1};
    VnSetNative(1);
    VnNewList(&vorn.materials);
    vorn.renderSettings = static_cast<RenderSettings *>(CheckedAlloc("test", __LINE__, sizeof(RenderSettings), 1));
    VnNewList(&vorn.renderSettings->filters);
    VnNewList(&vorn.renderSettings->filterCopies);
    DefaultRenderSettings(vorn.renderSettings);
    ASSERT_EQ(GpInit(), 1);
    GpSetDefaults();
    VnNewList(&vorn.classLibraries);
    VnNewList(&vorn.pictures);
    VnSetVorn(&vorn);
    ASSERT_EQ(InitClassSystem(), 1);
    Register(CLASS_MATERIAL, TestMaterialDispatch, "Test material", TEST_MATERIAL_CLASS, sizeof(Material));
    Register(CLASS_POSTPROCESSOR, TestFilterDispatch, "Test filter", TEST_FILTER_CLASS, sizeof(TestFilter));
    // Shares the dispatcher with the class above; cls->id tells the two apart.
    Register(CLASS_POSTPROCESSOR, TestFilterDispatch, "Refusing", TEST_FILTER_REFUSING_CLASS, sizeof(TestFilter));
    Register(0, RootDispatch, "Other", TEST_OTHER_CLASS, 64);
}

void ProjectTest::TearDown()
{
    // Both filter lists live inside renderSettings, so they are emptied before that block is
    // freed.
    ObjFreeList(vorn.sceneRoot);
    DeleteMaterials();
    FreePostProcessorList(&vorn.renderSettings->filters);
    FreePostProcessorList(&vorn.renderSettings->filterCopies);
    VnFree("test", __LINE__, vorn.renderSettings, sizeof(RenderSettings));
    FreePostProcessorRegistry();
    VnClFree();
    VnSetVorn(nullptr);
    GpFree();
    g_vorn = nullptr;
    g_viewName[0] = 0;
    VnSetNative(1);
    VnSetRequestHandler(nullptr);
}

int ProjectTest::LoadStream(FILE *stream, uint32_t mask)
{
    // Reads from the stream's current position and leaves it open; the caller rewinds and closes
    // it.
    LoadRequest request{};
    request.selectMask = mask;
    return VnIffReadFile(stream, ProjectChunkDispatch, &request);
}

int ProjectTest::Load(const Bytes &file, uint32_t mask, LoadRequest *out)
{
    FILE *stream = StreamOf(file.data);
    LoadRequest request{};
    request.selectMask = mask;
    int result = VnIffReadFile(stream, ProjectChunkDispatch, &request);
    std::fclose(stream);
    // Copied after a failed load too, so the counters can still be examined.
    if (out)
        *out = request;
    return result;
}

void ProjectTest::AddFilter(VnList *list, const char *name, int32_t setting)
{
    auto *f = static_cast<TestFilter *>(VnObjCreate(TEST_FILTER_CLASS, nullptr));
    ASSERT_NE(f, nullptr);
    std::snprintf(f->base.base.name, sizeof f->base.base.name, "%s", name);
    f->setting = setting;
    // Message 18 appends the filter to the list, and TearDown frees it from there.
    VnSendMsg(f, 18, reinterpret_cast<intptr_t>(list));
}

Bytes FilterBytes(uint16_t classId, const std::string &name, int32_t setting, bool bigEndian)
{
    Bytes b = ObjectHeaderBytes(classId, bigEndian);
    Bytes rest(bigEndian);
    rest.text(name, 16).i32(setting);
    return b.add(rest);
}

Bytes MaterialBytes(uint16_t classId, const std::string &name, int32_t value, bool bigEndian)
{
    // Both test classes keep a 16-byte name and then an i32, so one layout serves for both.
    return FilterBytes(classId, name, value, bigEndian);
}
