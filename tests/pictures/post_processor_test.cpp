// The output base classes: a post-processor links itself in at the head of
// the chain and passes everything on; RenOut names its instances and keeps
// the name in the stream; the post-processor registry list.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "pictures/post_processor.h"
#include "pictures/post_processor_list.h"
#include "tests/support/project_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Tests the message passing between output objects with a recording class at the end of the chain.
// The fixture starts the class system on a zeroed global context and registers Recorder as a
// subclass of RenOut. Attached to a geometry, each object becomes the chain head and a
// post-processor remembers the previous head as next, so messages sent to the head travel down to
// the recorder. The other tests follow an object's name through streams, lists and the registry.
constexpr unsigned kRecorderClass = 950;

// A writer at the end of the chain that notes the messages and rows it gets.
std::vector<std::pair<uint32_t, intptr_t>> g_received;

// Answers open, close and line itself and leaves the rest, such as creation and attaching, to
// RenOutDispatch. The row stays 0 when the message has no RO_ROW tag, which is how open and close
// are noted.
intptr_t Recorder(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (message == RO_OPEN || message == RO_CLOSE || message == RO_LINE) {
        uintptr_t row = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_ROW, &row);
        g_received.emplace_back(message, static_cast<intptr_t>(row));
        return 1;
    }
    return RenOutDispatch(cls, object, message, argument);
}

class Outputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context must be zeroed and made known through both g_vorn and VnSetVorn before the
        // class system starts, and the recorder class can only be created after that.
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        ASSERT_EQ(InitClassSystem(), 1);
        ASSERT_NE(ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, Recorder, CLTAG_ID, kRecorderClass, CLTAG_NAME,
                               "Recorder", CLTAG_SIZE, sizeof(RenOut), 0),
                  nullptr);
        g_received.clear();
    }
    void TearDown() override
    {
        // Undone in reverse: the registry goes while the class system and the global context are
        // still there.
        FreePostProcessorRegistry();
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
    }
    GlobalContext vorn;
};

TEST_F(Outputs, APostProcessorStandsInFrontAndPassesEveryRowOn)
{
    void *writer = VnObjCreate(kRecorderClass, nullptr);
    auto *pp = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    ASSERT_NE(pp, nullptr);
    EXPECT_STREQ(pp->base.name, "PostProcessor");
    // Compares pointers: the list node refers to the object's own name buffer, so a name read
    // later is found by list searches without relinking.
    EXPECT_EQ(pp->base.node.name, pp->base.name);

    RenOutGeometry geometry{};
    // The order of attaching builds the chain from its end: the writer goes in first, and the
    // post-processor then takes its place as head.
    EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &geometry, 0), 1);
    EXPECT_EQ(geometry.chainHead, writer);
    EXPECT_EQ(SendMsgTags(pp, RO_ATTACH, RO_GEOMETRY, &geometry, 0), 1);
    EXPECT_EQ(geometry.chainHead, pp);
    EXPECT_EQ(pp->next, writer);

    EXPECT_EQ(SendMsgTags(geometry.chainHead, RO_OPEN, 0), 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(SendMsgTags(geometry.chainHead, RO_LINE, RO_ROW, row, 0), 1);
    EXPECT_EQ(SendMsgTags(geometry.chainHead, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
    // The recorder was never addressed directly, so these entries prove the forwarding. The
    // success value of the close message is not noted, hence its 0.
    std::vector<std::pair<uint32_t, intptr_t>> expected = {
        {RO_OPEN, 0}, {RO_LINE, 0}, {RO_LINE, 1}, {RO_LINE, 2}, {RO_CLOSE, 0}};
    EXPECT_EQ(g_received, expected);

    // Without a geometry there is nothing to attach to.
    EXPECT_EQ(SendMsgTags(pp, RO_ATTACH, 0), 0);
    VnSendMsg(pp, 2, 0);
    VnSendMsg(writer, 2, 0);
}

TEST_F(Outputs, TheNameTravelsInTheStreamAndNamesTheListEntry)
{
    Bytes data;
    data.text(std::string(20, 'n'), 16);  // 16 bytes without an ending zero
    FILE *stream = StreamOf(data.data);
    auto *pp = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    ASSERT_NE(VnSendMsg(pp, 9, reinterpret_cast<intptr_t>(stream)), 0);
    std::fclose(stream);
    // The 16 stored bytes hold no ending zero, so the last one is given up for it and 15
    // characters remain.
    EXPECT_EQ(std::strlen(pp->base.name), 15u);

    VnList list;
    VnNewList(&list);
    VnSendMsg(pp, 18, reinterpret_cast<intptr_t>(&list));
    EXPECT_EQ(VnFindName(&list, std::string(15, 'n').c_str()), &pp->base.node);

    FILE *out = std::tmpfile();
    ASSERT_NE(VnSendMsg(pp, 8, reinterpret_cast<intptr_t>(out)), 0);
    // Root's 14-byte class-object header, then the 16 name bytes.
    std::vector<uint8_t> written = StreamBytes(out);
    ASSERT_EQ(written.size(), 30u);
    EXPECT_EQ(std::string(written.begin() + 14, written.begin() + 29), std::string(15, 'n'));
    EXPECT_EQ(written[29], 0);
    std::fclose(out);

    // A copy takes the name and the chain link.
    auto *copy = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    // A link to itself is just a recognisable value for the copy to take over; no rows may be sent
    // to pp from here on, as they would come back to it.
    pp->next = pp;
    VnSendMsg(copy, 4, reinterpret_cast<intptr_t>(pp));
    EXPECT_STREQ(copy->base.name, pp->base.name);
    EXPECT_EQ(copy->next, pp);
    VnSendMsg(copy, 2, 0);

    FreePostProcessorList(&list);
    EXPECT_TRUE(VnIsListEmpty(&list));
    FreePostProcessorList(&list);  // an empty list: nothing happens
}

TEST_F(Outputs, TheRegistryListAddsAndRemovesByName)
{
    auto *a = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    auto *b = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    auto *never = static_cast<PostProcessor *>(VnObjCreate(CLASS_POSTPROCESSOR, nullptr));
    // Given a name of its own because the default name would match the entries of a and b, and
    // unregistering it would then remove one of them.
    std::strcpy(never->base.name, "never");
    auto *list = reinterpret_cast<VnList *>(VnSendMsg(a, PP_GETLIST, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(VnSendMsg(a, PP_REGISTER, 0), 1);
    EXPECT_EQ(VnSendMsg(b, PP_REGISTER, 0), 1);
    // Both objects carry the same text as name, so the pointer tells whose entry this is: a is
    // still first after b was added, so entries go in at the end.
    EXPECT_EQ(list->head->name, a->base.name);
    EXPECT_EQ(list->head->type, CLASS_POSTPROCESSOR);
    EXPECT_EQ(VnSendMsg(never, PP_UNREGISTER, 0), 1);
    EXPECT_EQ(VnSendMsg(a, PP_UNREGISTER, 0), 1);  // same name as b: the first entry goes
    ASSERT_FALSE(VnIsListEmpty(list));
    EXPECT_EQ(list->head->name, b->base.name);
    // The node after the head is the end node, so exactly one entry is left.
    EXPECT_EQ(list->head->succ->succ, nullptr);
    for (PostProcessor *p : {a, b, never})
        VnSendMsg(p, 2, 0);
}

}  // namespace
