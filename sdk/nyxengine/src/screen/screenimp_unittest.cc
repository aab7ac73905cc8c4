// The screen module's own side in a joined room over a scripted stream
// session: the publication checks and options, the announcement before the
// publication, one share at a time, switching, data changes, the
// publication results, previews and annotation over own screens.

#include "src/screen/screenimp.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_fourcc.h"
#include "nyx/nyx_toolbar.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/screen/testing/screen_test_fixture.h"

namespace rtcimp {
namespace {

using testing::FormatOnlyCapturer;
using testing::Key;
using testing::Lines;
using testing::ScreenTest;
using vexo::nyx::ScreenWindow;

// The directory of the .proto files, reached by climbing two levels from the fixtures:
// tests/fixtures/../../sdk/nyxbase/src/pdu is sdk/nyxbase/src/pdu. When NYX_FIXTURES_DIR is unset
// the path is relative, so it resolves just when the test runs from the directory that holds both
// tests and sdk.
std::string SchemaDir() {
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") +
         "/../../sdk/nyxbase/src/pdu";
}

// Turns a packet body into protobuf text with the protoc tool and the schema file, so a test can
// look for fields by their schema names. A failed decode is a non-fatal failure and the text is
// still returned, so the caller's field checks go on. Callers require protoc before they come
// here.
std::string Decode(const std::string& type, const std::string& body) {
  bool ok = false;
  const std::string text = testing::ProtocDecode(
      SchemaDir(), "room_cmd_2.1.0.proto", "room_pdu." + type, body, &ok);
  EXPECT_TRUE(ok) << text;
  return text;
}

// Adds what the publication tests share. The local user is u1 with node 11; the session is
// scripted, so a publication stays pending until a test reports its result through the sink.
class ScreenPublishTest : public ScreenTest {
 protected:
  // The text by which the session's log names an own screen, built from the user, the screen id
  // and the media kind. Expected log lines are put together with it.
  std::string OwnKey(const ScreenWindow& screen) {
    return Key(MediaId("u1", screen.id, MediaId::kScreen));
  }
  // The own screen's publication as the session reports it.
  void PublicationResult(int result, const ScreenWindow& screen) {
    // Calls the sink directly, on the thread of the test.
    session_->screenSink()->onPublishScreenResult(result, "u1", screen.id);
  }
  // Reading the count does not use the packets up, unlike session_->Take(), which empties the log.
  // A test can therefore compare the count before and after a step.
  size_t Announcements() { return Sent(room_pdu::ADD_DESKTOP_MSG).size(); }
};

// Each refusal has its own code: 1015 outside a room, 1008 for a record or window that cannot be
// shared, 1011 for a screen the device list does not hold.
TEST_F(ScreenPublishTest, PublishingChecksTheRoomTheRecordAndTheWindow) {
  FormatOnlyCapturer capturer(vexo::nyx::FOURCC_I420);
  ScreenWindow braced;
  braced.id = "{x}";
  // Well formed but absent from the device list, which is why it gets 1011 below and not the 1008
  // of a malformed record.
  ScreenWindow stranger = Listed("Elsewhere", 2, "77");
  // The room is checked first: this call comes before Joined() and fails with 1015.
  EXPECT_EQ(1015, screen()->publishScreen(Listed("Desktop", 1, "0")));
  Joined();
  struct Case {
    const char* name;
    // Held as a callable so that the publication runs inside the loop, where a failure is reported
    // under the case's name.
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"empty id", [&] { return screen()->publishScreen(ScreenWindow()); },
       1008},
      {"not listed", [&] { return screen()->publishScreen(stranger); }, 1011},
      {"minimised window",
       [&] { return screen()->publishScreen(Local("Minimised")); }, 1008},
      {"hidden window",
       [&] { return screen()->publishScreen(Local("Hidden")); }, 1008},
      {"fed, no capturer",
       [&] { return screen()->publishScreen(Local("Desktop"), nullptr); },
       1008},
      {"fed, braced id",
       [&] { return screen()->publishScreen(braced, &capturer); }, 1008},
      {"fed, empty id",
       [&] { return screen()->publishScreen(ScreenWindow(), &capturer); },
       1008},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.call()) << c.name;
  // The checks come before any side effect: after seven refusals the session has had no call, the
  // room no announcement, and no screen is recorded as shared.
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(0u, Announcements());
  EXPECT_TRUE(screen()->sharedScreen().id.empty());
}

TEST_F(ScreenPublishTest, AShareIsAnnouncedThenPublishedWithTheEngineDefaults) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  const std::vector<room_pdu::Packet> sent = Sent(room_pdu::ADD_DESKTOP_MSG);
  ASSERT_EQ(1u, sent.size());
  // The packet's source is the node id that the body carries as well.
  EXPECT_EQ(11, sent[0].src());
  EXPECT_EQ(0, sent[0].dst());
  const std::string text = Decode("AddDesktopMsg", sent[0].body());
  // The status is still init because the announcement goes out before the session has reported a
  // result.
  for (const std::string& field :
       {std::string("node_id: 11"), "id: \"" + desktop.id + "\"",
        std::string("name: \"Desktop\""), std::string("status: init"),
        std::string("type: ShareScreen"), std::string("level: 0")})
    EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  const Lines calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  // Options were empty: the main stream of the engine's default format.
  EXPECT_EQ(0u, calls[0].find("publishMedia " + OwnKey(desktop) + " "))
      << calls[0];
  // The last word of the call is the mask of the stream options. The record came in with none, so
  // a mask other than 0 shows that defaults were filled in before the session was called.
  EXPECT_NE("0", calls[0].substr(calls[0].rfind(' ') + 1));
  EXPECT_EQ(desktop.id, screen()->sharedScreen().id);
  // The filled-in options are kept in the shared record too, not just handed to the session.
  EXPECT_TRUE(screen()->sharedScreen().publishOptions.hasMainStream());
}

// A fed screen takes its pictures from the caller's capturer, so it need not be in the device
// list. It does need an id, which must not be empty or braced.
TEST_F(ScreenPublishTest, ARecordWithOptionsKeepsThemAndAFedScreenIsOwn) {
  Joined();
  FormatOnlyCapturer capturer(vexo::nyx::FOURCC_I420);
  ScreenWindow fed;
  fed.id = "slides";
  fed.name = "Slides";
  fed.publishOptions.setStreamOptions(vexo::nyx::stream_main,
                                      vexo::nyx::CameraCapability(640, 360, 5),
                                      vexo::nyx::codec_vp8);
  // Taken before publishing, so the comparison below shows that the session gets the caller's own
  // options and not the defaults.
  const uint32_t mask = fed.publishOptions.getMask();
  ASSERT_EQ(0, screen()->publishScreen(fed, &capturer));
  EXPECT_EQ(Lines{"publishMedia u1/u1_slides/3 " + std::to_string(mask) +
                  " capturer"},
            session_->Take());
  // The id is qualified with the user's: "slides" becomes "u1_slides", and the session call above
  // already uses that form.
  EXPECT_EQ("u1_slides", screen()->sharedScreen().id);
}

TEST_F(ScreenPublishTest, AnUnsentAnnouncementFailsAndPublishesNothing) {
  Joined();
  main()->FailSends(1016);
  // The caller gets 1001, not the 1016 of the failed send. The shared record must be empty again
  // afterwards, or the retry below would be refused with 1021.
  EXPECT_EQ(1001, screen()->publishScreen(Local("Desktop")));
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(screen()->sharedScreen().id.empty());
  // Nothing is shared, so the next attempt goes ahead.
  main()->FailSends(0);
  EXPECT_EQ(0, screen()->publishScreen(Local("Desktop")));
}

TEST_F(ScreenPublishTest, ASecondShareIsRefusedAndTheFirstStays) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  PublicationResult(0, desktop);
  session_->Take();
  // The refusal must come before the announcement and the session call; otherwise the room would
  // hear of a second desktop while the first is still shared.
  EXPECT_EQ(1021, screen()->publishScreen(Local("Shared")));
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(1u, Announcements());
  EXPECT_EQ(desktop.id, screen()->sharedScreen().id);
  // Withdrawing takes two steps: this call passes the request to the session, and the sink's
  // result further down completes it.
  ASSERT_EQ(0, screen()->unpublishScreen());
  EXPECT_EQ(Lines{"unpublishMedia " + OwnKey(desktop)}, session_->Take());
  // Withdrawn: a new share may start.
  session_->screenSink()->onUnpublishScreenResult(0, "u1", desktop.id);
  EXPECT_TRUE(screen()->sharedScreen().id.empty());
  EXPECT_EQ(0, screen()->publishScreen(Local("Shared")));
}

TEST_F(ScreenPublishTest, ARefusedPublicationOnlyReportsAndFreesTheShare) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  session_->Take();
  // The session refuses after the announcement has gone out. One event reaches the listener, with
  // no "published" or "status" line, and the screen's status is ready.
  PublicationResult(1016, desktop);
  EXPECT_EQ(Lines{"publishResult 1016 " + desktop.id}, events_.Await(1));
  EXPECT_EQ(vexo::nyx::ds_ready,
            devices()->GetInternalScreen(desktop.id).status);
  EXPECT_TRUE(session_->Take().empty());
  // The double space is an empty id between the name and the number: no screen is offered for
  // control.
  EXPECT_EQ((Lines{"mode 12", "controller  0", "controlled  0"}), RemoteControl());
  // No unpublishScreen() was needed in between: the refusal itself ended the share.
  EXPECT_EQ(0, screen()->publishScreen(Local("Shared")));
}

TEST_F(ScreenPublishTest, APublishedDesktopIsLimitedReportedAndControllable) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  session_->Take();
  PublicationResult(0, desktop);
  // The bitrate is set when the success arrives, not when publishing is requested; a refused
  // publication makes no such call.
  EXPECT_EQ(Lines{"setVideoBitrate " + OwnKey(desktop) + " 2400000 3200000 1"},
            session_->Take());
  // The order is part of the check: first the result for the caller, then the publication, then
  // the new status.
  EXPECT_EQ((Lines{"publishResult 0 " + desktop.id,
                   "published " + desktop.id + " 2", "status 2 " + desktop.id}),
            events_.Await(3));
  EXPECT_EQ(vexo::nyx::ds_published,
            devices()->GetInternalScreen(desktop.id).status);
  // Others may ask to control it: the controlled side knows the desktop.
  EXPECT_EQ((Lines{"mode 11", "controller  0",
                   "controlled " + desktop.id + " 3000"}),
            RemoteControl());
  // The user's status carries this bit while a screen of theirs is published; the unpublishing
  // test below expects it cleared again.
  EXPECT_TRUE(room_->getUserManagerImp()->getUser("u1").status.value() &
              0x2000000u);
  std::vector<ScreenWindow> published;
  screen()->getPublishedScreens(published);
  ASSERT_EQ(1u, published.size());
  EXPECT_EQ(desktop.id, published[0].id);
}

// AnnounceOwnDesktops() returns how many desktops it announced: 0 before anything is published,
// then 1 although the room holds two published desktops.
TEST_F(ScreenPublishTest, OnlyOwnPublishedDesktopsAreAnnouncedAgain) {
  Joined();
  EXPECT_EQ(0, screen()->AnnounceOwnDesktops());
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  PublicationResult(0, desktop);
  events_.Await(3);
  // u2's published desktop is u2's to announce.
  AnnounceDesktop(22, "desk", "Desktop", 22, room_pdu::published);
  // The publication has already sent an announcement of its own, so the repeat is measured against
  // this count.
  const size_t before = Announcements();
  EXPECT_EQ(1, screen()->AnnounceOwnDesktops());
  const std::vector<room_pdu::Packet> sent = Sent(room_pdu::ADD_DESKTOP_MSG);
  ASSERT_EQ(before + 1, sent.size());
  EXPECT_EQ(11, sent.back().src());
  EXPECT_EQ(0, sent.back().dst());
  // Parsed with the generated class, so this test runs without protoc.
  room_pdu::AddDesktopMsg message;
  ASSERT_TRUE(message.ParseFromString(sent.back().body()));
  EXPECT_EQ(11, message.node_id());
  EXPECT_EQ(desktop.id, message.desktop().id());
  EXPECT_EQ(desktop.name, message.desktop().name());
}

// A re-join's reply announces the shared desktop again on the new main
// channel; a first join with nothing shared announces none.
TEST_F(ScreenPublishTest, ARejoinAnnouncesTheSharedDesktopAgain) {
  Joined();
  EXPECT_EQ(0u, Announcements());
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  PublicationResult(0, desktop);
  events_.Await(3);
  // A re-join in the order the room expects it: the request, a new main channel, then the reply,
  // which triggers the announcement. The reply again gives node 11.
  Send(room_pdu::REJOIN_ROOM_MSG, "x", 0);
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  SyncWorker();
  ASSERT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  const std::vector<room_pdu::Packet> sent = Sent(room_pdu::ADD_DESKTOP_MSG);
  // The desktop was announced once before the re-join as well, yet one packet is expected: the
  // count covers the new channel alone.
  ASSERT_EQ(1u, sent.size());
  room_pdu::AddDesktopMsg message;
  ASSERT_TRUE(message.ParseFromString(sent.back().body()));
  EXPECT_EQ(desktop.id, message.desktop().id());
}

// The counterpart of the desktop test: after the same successful result the mode stays 12 and no
// controlled id is set, where a desktop gives mode 11 and its id.
TEST_F(ScreenPublishTest, AWindowShareLeavesTheRemoteControlAlone) {
  Joined();
  const ScreenWindow window = Local("Shared");
  ASSERT_EQ(0, screen()->publishScreen(window));
  PublicationResult(0, window);
  events_.Await(3);
  EXPECT_EQ((Lines{"mode 12", "controller  0", "controlled  0"}), RemoteControl());
}

TEST_F(ScreenPublishTest, SwitchingExchangesTheStatusesOfTheTwoScreens) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  const ScreenWindow window = Local("Shared");
  EXPECT_EQ(1015, screen()->swithToScreen(window.id));  // nothing shared
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  PublicationResult(0, desktop);
  session_->Take();
  // Switching to the screen already shared is refused like an unknown, minimised or braced one,
  // and none of the four reaches the session.
  EXPECT_EQ(1008, screen()->swithToScreen(desktop.id));
  EXPECT_EQ(1008, screen()->swithToScreen("u1_unknown"));
  EXPECT_EQ(1008, screen()->swithToScreen(Local("Minimised").id));
  EXPECT_EQ(1008, screen()->swithToScreen("{brace}"));
  EXPECT_TRUE(session_->Take().empty());

  // The session's own refusal is passed on unchanged, and the shared record must still name the
  // desktop: it may change only after the session has agreed.
  session_->SetSwitchAnswer(1011);
  EXPECT_EQ(1011, screen()->swithToScreen(window.id));
  EXPECT_EQ(desktop.id, screen()->sharedScreen().id);
  session_->SetSwitchAnswer(0);
  ASSERT_EQ(0, screen()->swithToScreen(window.id));
  // Two equal lines, because the refused attempt reached the session as well. Both start from the
  // desktop, which shows that the refusal left the share where it was.
  EXPECT_EQ((Lines{"switchLocalMedia " + OwnKey(desktop) + " " +
                       OwnKey(window),
                   "switchLocalMedia " + OwnKey(desktop) + " " +
                       OwnKey(window)}),
            session_->Take());
  EXPECT_EQ(vexo::nyx::ds_ready,
            devices()->GetInternalScreen(desktop.id).status);
  EXPECT_EQ(vexo::nyx::ds_published,
            devices()->GetInternalScreen(window.id).status);
  EXPECT_EQ(window.id, screen()->sharedScreen().id);
  EXPECT_EQ(1u, Announcements());  // no message for a switch
}

// A change is compared with the stored record first, then sent, then stored. The desktop is not
// shared here, so data can change without a publication.
TEST_F(ScreenPublishTest, DataChangesAreAnnouncedOnceAndNeedTheSession) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  EXPECT_EQ(1008, screen()->updateScreenData("", 1, "x"));
  EXPECT_EQ(1011, screen()->updateScreenData("u1_unknown", 1, "x"));
  // Level 0 and an empty description are what the record already holds, so the call succeeds and
  // sends nothing.
  EXPECT_EQ(0, screen()->updateScreenData(desktop.id, 0, ""));
  EXPECT_TRUE(session_->Pdus().empty());
  ASSERT_EQ(0, screen()->updateScreenData(desktop.id, 4, "slides"));
  const std::vector<std::string> pdus = session_->Pdus();
  ASSERT_EQ(1u, pdus.size());
  EXPECT_EQ(Lines{"sendPdu 1012 11 0"}, session_->Take());
  const std::string text = Decode("UpdateDesktopMsg", pdus[0]);
  for (const std::string& field :
       {std::string("node_id: 11"), "resource_id: \"" + desktop.id + "\"",
        "id: \"" + desktop.id + "\"", std::string("status: init"),
        std::string("type: ShareScreen"), std::string("level: 4"),
        std::string("description: \"slides\"")})
    EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  EXPECT_EQ(4, devices()->GetInternalScreen(desktop.id).level);

  // Without a session the change cannot reach the room and is not made.
  screen()->SetStreamSession(nullptr);
  // Level 5 is refused and the record keeps 4. Were it stored before sending, this side would
  // differ from what the room was told.
  EXPECT_EQ(1015, screen()->updateScreenData(desktop.id, 5, "later"));
  EXPECT_EQ(4, devices()->GetInternalScreen(desktop.id).level);
}

TEST_F(ScreenPublishTest, UnpublishingNeedsAShareAndClearsItOnTheResult) {
  Joined();
  EXPECT_EQ(1015, screen()->unpublishScreen());
  // An empty list with nothing excluded before is no change, so the session is not called. The
  // next call has one window and goes through as "all 1", also without a share.
  EXPECT_EQ(0, screen()->setExcludedWindows({}));
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(0, screen()->setExcludedWindows({vexo::nyx::WindowId(5)}));
  EXPECT_EQ(Lines{"setExcludedWindows all 1"}, session_->Take());
  const ScreenWindow window = Local("Shared");
  ASSERT_EQ(0, screen()->publishScreen(window));
  session_->screenSink()->onPublishScreenResult(0, "u1", window.id);
  events_.Await(3);
  session_->screenSink()->onUnpublishScreenResult(0, "u1", window.id);
  // The number 1 in the last two lines is the ready status, where publishing reported 2.
  EXPECT_EQ((Lines{"unpublishResult 0 " + window.id,
                   "unpublished " + window.id + " 1", "status 1 " + window.id}),
            events_.Await(3));
  EXPECT_TRUE(screen()->sharedScreen().id.empty());
  EXPECT_EQ(vexo::nyx::ds_ready, devices()->GetInternalScreen(window.id).status);
  EXPECT_FALSE(room_->getUserManagerImp()->getUser("u1").status.value() &
               0x2000000u);
}

// --- preview and annotation

class ScreenAnnotationTest : public ScreenPublishTest {};

// The preview and the publication use the same media, so the preview may end once the publication
// is gone or on its way out.
TEST_F(ScreenAnnotationTest, APreviewCannotEndWhileItsScreenIsPublished) {
  Joined();
  EXPECT_EQ(1008, screen()->unpreviewScreen());
  EXPECT_EQ(1008, screen()->previewScreen(Local("Minimised"), testing::kRender));
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->previewScreen(desktop, testing::kRender));
  EXPECT_EQ(Lines{"previewMedia " + OwnKey(desktop) + " 0 render"},
            session_->Take());
  const MediaId media("u1", desktop.id, MediaId::kScreen);
  // The flags say published and being withdrawn. With true and false the preview is held with
  // 1015; with true and true it may end.
  session_->SetPublished(media, true, false);
  EXPECT_EQ(1015, screen()->unpreviewScreen());
  EXPECT_TRUE(session_->Take().empty());
  session_->SetPublished(media, true, true);  // being withdrawn
  EXPECT_EQ(0, screen()->unpreviewScreen());
  EXPECT_EQ(Lines{"unpreviewMedia " + OwnKey(desktop)}, session_->Take());
  // With no share running, the preview made its screen the shared record, and ending the preview
  // leaves the record in place.
  EXPECT_EQ(desktop.id, screen()->sharedScreen().id);
}

// Previewed and shared screens are tracked apart. If the preview overwrote the share,
// unpreviewScreen() would look at the wrong screen and unpublishScreen() would withdraw the window
// instead of the desktop.
TEST_F(ScreenAnnotationTest, APreviewDuringAShareLeavesTheShareAlone) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  const ScreenWindow window = Local("Shared");
  ASSERT_EQ(0, screen()->publishScreen(desktop));
  session_->SetPublished(MediaId("u1", desktop.id, MediaId::kScreen), true,
                         false);
  session_->Take();
  ASSERT_EQ(0, screen()->previewScreen(window, testing::kRender));
  EXPECT_EQ(desktop.id, screen()->sharedScreen().id);
  ASSERT_EQ(0, screen()->unpreviewScreen());
  EXPECT_EQ((Lines{"previewMedia " + OwnKey(window) + " 0 render",
                   "unpreviewMedia " + OwnKey(window)}),
            session_->Take());
  ASSERT_EQ(0, screen()->unpublishScreen());
  EXPECT_EQ(Lines{"unpublishMedia " + OwnKey(desktop)}, session_->Take());
}

TEST_F(ScreenAnnotationTest, AnOwnWindowMustBePublishedToBeAnnotated) {
  Joined();
  const ScreenWindow window = Local("Shared");
  // A listed window that is not published gives 1015; the desktop in the next test can be
  // annotated without a share.
  EXPECT_EQ(1015, screen()->startAnnotation(window.id));
  ASSERT_EQ(0, screen()->publishScreen(window));
  session_->screenSink()->onPublishScreenResult(0, "u1", window.id);
  session_->Take();
  ASSERT_EQ(0, screen()->startAnnotation(window.id));
  // The window's capture feeds the annotation; no windows are left out.
  EXPECT_EQ(Lines{"setAnnotationScreenCapture " + window.id + " capture"},
            session_->Take());
  EXPECT_TRUE(screen()->localAnnotation()->capture()->isStarted());
  ASSERT_EQ(0, screen()->stopAnnotation(window.id));
  EXPECT_FALSE(screen()->localAnnotation()->capture()->isStarted());
}

TEST_F(ScreenAnnotationTest, ADesktopAnnotationLeavesItsToolbarOutOfTheCapture) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->startAnnotation(desktop.id));  // no share needed
  std::vector<vexo::nyx::WindowId> toolbar;
  vexo::nyx::IToolbar* bar = screen()->localAnnotation()->getToolbar();
  ASSERT_NE(nullptr, bar);
  bar->getWindowIds(toolbar);
  // The call names the desktop and counts the toolbar's windows, so the exclusion covers this one
  // screen, unlike the "all" form of setExcludedWindows().
  EXPECT_EQ(Lines{"setExcludedWindows " + desktop.id + " " +
                  std::to_string(toolbar.size())},
            session_->Take());
  EXPECT_EQ(0, screen()->setAnnotationBarPosition(40, 50));
  // Called on the thread that started the annotation, so it takes effect at once and can be
  // checked without pumping messages.
  screen()->StopLocalAnnotation();
  EXPECT_FALSE(screen()->localAnnotation()->capture()->isStarted());
}

TEST_F(ScreenAnnotationTest, StopLocalAnnotationHopsToTheStartingThread) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  ASSERT_EQ(0, screen()->startAnnotation(desktop.id));
  // Fetched on this thread before the other one runs, so the checks below follow the same capture
  // throughout.
  AnnotationCapture* capture = screen()->localAnnotation()->capture();
  std::thread other([this] { screen()->StopLocalAnnotation(); });
  other.join();
  // Only posted: the windows belong to this thread.
  EXPECT_TRUE(capture->isStarted());
  // The posted stop runs when this thread handles its messages, so the test has to pump until the
  // capture has ended.
  EXPECT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return !capture->isStarted(); }));
}

TEST_F(ScreenAnnotationTest, OthersScreensAreAnnotatedThroughTheirRender) {
  Joined();
  const std::string desk = RemoteDesktopPublished();
  testing::WindowedRender render(target_);
  testing::WindowedRender windowless(0);
  screen()->SetStreamSession(nullptr);
  // For another user's screen the session is needed first, to find the render: without one the
  // code is 1005, and with one but no render it is 1008.
  EXPECT_EQ(1005, screen()->startAnnotation(desk));
  screen()->SetStreamSession(session_.get());
  // No render holds the screen yet.
  EXPECT_EQ(1008, screen()->startAnnotation(desk));
  // A render without a window gives 1004, as there is nothing to lay the annotation over. Stopping
  // on a render that has no annotation yet gives 1011.
  EXPECT_EQ(1004, screen()->startOtherAnnotation(desk, &windowless));
  EXPECT_EQ(1011, screen()->stopOtherAnnotation(desk, &render));

  // From here startAnnotation() can find the render through the session by the screen's media id;
  // startOtherAnnotation() is handed the render directly.
  session_->SetRender(MediaId("u2", "desk", MediaId::kScreen), &render);
  ASSERT_EQ(0, screen()->startAnnotation(desk));
  vexo::nyx::IMAnnotation* first = render.annotation_;
  ASSERT_NE(nullptr, first);
  // The annotation belongs to the render and is separate from the one used for own screens. It
  // outlives a stop, so a restart by either method finds it again.
  ASSERT_NE(first, screen()->localAnnotation());
  ASSERT_EQ(0, screen()->stopAnnotation(desk));
  ASSERT_EQ(0, screen()->startOtherAnnotation(desk, &render));
  EXPECT_EQ(first, render.annotation_);  // the render's module again
  auto* layer = dynamic_cast<AnnotationImp*>(first);
  ASSERT_NE(nullptr, layer);
  EXPECT_TRUE(layer->capture()->isStarted());
  EXPECT_EQ(0, screen()->stopOtherAnnotation(desk, &render));
  EXPECT_FALSE(layer->capture()->isStarted());
}

TEST_F(ScreenAnnotationTest, RealIdsComeFromTheCaptureLayer) {
  Joined();
  // The application's ids carry the user's prefix; this gives the id of the platform instead: 0
  // for the desktop, the window's number for a window, and an empty string for an empty record.
  EXPECT_EQ("0", screen()->getRealScreenId(Local("Desktop")));
  EXPECT_EQ(std::to_string(target_), screen()->getRealScreenId(Local("Shared")));
  EXPECT_EQ("", screen()->getRealScreenId(ScreenWindow()));
}

// Publication results arrive on the session's threads while the
// application publishes, switches and reads the shared screen.
TEST_F(ScreenPublishTest, ResultsDuringPublishingKeepTheSharedRecordWhole) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  const ScreenWindow window = Local("Shared");
  std::atomic<bool> stop{false};
  std::thread results([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      // The two remainders mix screen and outcome: i = 0 refuses the window, 1 accepts the
      // desktop, 2 accepts the window, 3 refuses the desktop. Each screen so meets both outcomes
      // within four rounds.
      const ScreenWindow& which = i % 2 ? desktop : window;
      session_->screenSink()->onPublishScreenResult(i % 3 ? 0 : 1016, "u1",
                                                    which.id);
      session_->screenSink()->onUnpublishScreenResult(0, "u1", which.id);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Both codes are right, depending on whether the other thread has just freed the share. The
    // loop uses EXPECT because an ASSERT would return with the thread still joinable, and its
    // destructor would end the program.
    const int rv = screen()->publishScreen(i % 2 ? window : desktop);
    EXPECT_TRUE(rv == 0 || rv == 1021) << rv;
    // One copy is taken and both checks read it, so a change by the other thread between them
    // cannot cause a false failure.
    const ScreenWindow shared = screen()->sharedScreen();
    EXPECT_TRUE(shared.id.empty() || shared.id == desktop.id ||
                shared.id == window.id);
    EXPECT_TRUE(shared.id.empty() || shared.name == "Desktop" ||
                shared.name == "Shared");
  }
  // Ends the other thread early if it is still running. The join has to come before the end of the
  // test, as the thread uses the flag and both records by reference.
  stop = true;
  results.join();
  events_.Await(0);
}

}  // namespace
}  // namespace rtcimp
