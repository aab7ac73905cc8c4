// The room window's share mode on a FakeRoom: what refuses a share, the
// share options, the host's share lock, the share button, a share's
// publication and its end, new whiteboards and the end of a wireless
// share.

#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "shell/param_info.h"
#include "panels/c_share_selector.h"
#include "panels/layout_mode.h"
#include "panels/c_shared_page.h"
#include "panels/my_tool_button.h"
#include "panels/panel_icons.h"
#include "panels/ppc_info.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_screen_page.h"
#include "widgets/c_tips_msg.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_videos_bar.h"
#include "room/video/video_host_wgt.h"
#include "room/window/c_users_page.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "settings/c_set_page.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_engine_face.h"

namespace {

// Turns the UTF-8 literals of the Chinese captions and tips into QString. The call is not a
// literal prefix: u8 acts as one only when the quote follows directly, without a parenthesis
// between.
QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Must equal the text that the fixture writes for the share_screen_limit key, because tests
// compare the shown tip with it.
const char kLimitTip[] = "[share limit]";

// QSignalSpy can record a signal's argument only if its type is known to the meta-type system
// under the name used in the signal. The lookup first leaves a type alone that has already been
// registered in this process.
template <typename T>
void registerType(const char* name) {
  if (QMetaType::type(name) == QMetaType::UnknownType)
    qRegisterMetaType<T>(name);
}

// Builds the fakes, a settings file of its own and a text file before a test makes a window, and
// puts the process-wide texts and room parts back afterwards. A test makes its window with
// framed() or alone(), drives it, plays the screen module's answers with reportPublished() or
// reportUnpublished(), and reads the outcome from the fake's recorded calls and the signal spies.
class RoomShareTest : public ::testing::Test {
 protected:
  // The name of the current text file is read in the initialiser list, before the body replaces
  // it, so that the destructor can restore it.
  RoomShareTest() : oldTexts(getStringVarsFile()) {
    registerType<Agent_RequestConfStartScreenSharing>(
        "Agent_RequestConfStartScreenSharing");
    registerType<Agent_RequestConfStopScreenSharing>(
        "Agent_RequestConfStopScreenSharing");
    registerType<Agent_RequestConfMediaControl>(
        "Agent_RequestConfMediaControl");
    registerType<Agent_RequestGetConfMemberInfoList>(
        "Agent_RequestGetConfMemberInfoList");
    // The same relative name serves twice: joined to the data path for writing the file, and alone
    // for setStringVarsFile().
    const QString relative = "custom/share_test_texts.json";
    const QString texts = getDataPath() + relative;
    QDir().mkpath(QFileInfo(texts).path());
    QFile file(texts);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(R"({"nyx3.meeting.tip.share_screen_limit": "[share limit]",
                  "nyx3.meeting.share_screen": "[share]"})");
    // Closing flushes the buffered text to disk, so the file is complete before
    // setStringVarsFile() names it.
    file.close();
    setStringVarsFile(relative);
    EXPECT_TRUE(dir.isValid());
    // The settings live in the temporary directory, so a test neither reads nor changes the user's
    // own file. They hold a pointer to the engine, which is declared before them and so outlives
    // them.
    settings =
        std::make_unique<CSettingManager>(dir.filePath("setting.ini"), &engine);
    settings->load();
    // CWndManger takes just the room id, so the fakes reach a framed window through these
    // process-wide parts. They have to be set before framed() is called; alone() passes its parts
    // directly.
    setRoomWindowParts(room.parts(settings.get()));
    room.screen.self = "me@20";
    // Shares are chosen by name but published by id: "Desktop" stands for s1 and "Desktop_1" for
    // s2.
    room.screen.items = {FakeScreenModule::item("s1", "Desktop", 1),
                         FakeScreenModule::item("s2", "Desktop_1", 1)};
  }
  // The windows go first, while the room parts they were built with are still set. After that the
  // parts are emptied and the former text file is named again, so the next test starts clear of
  // this one.
  ~RoomShareTest() override {
    frame.reset();
    bare.reset();
    setRoomWindowParts(RoomWindowParts());
    setStringVarsFile(oldTexts);
  }

  // Edits a copy of the current parameters and stores it whole, so the fields that the callback
  // leaves alone keep their values. The tests call it before they build the window that is to see
  // the change.
  void setParams(const std::function<void(ParamInfo&)>& edit) {
    ParamInfo params = settings->getRoomParams();
    edit(params);
    settings->updateRoomParams(params);
  }
  // A room window inside its frame (registered under "r1"), shown.
  RoomWindow& framed(bool host = false) {
    // In a loop the new frame is built before the assignment destroys the former one, so two
    // frames with the id r1 exist for a moment. A RoomWindow reference from an earlier call is
    // dead once this returns.
    frame = std::make_unique<CWndManger>("r1");
    frame->show();
    // Lets the events posted by show() run, so the window is laid out before a test uses it.
    QApplication::processEvents();
    return prepare(frame->getRoomWindow(), host);
  }
  // A room window without frame.
  RoomWindow& alone(bool host = false) {
    bare =
        std::make_unique<RoomWindow>("r1", nullptr, room.parts(settings.get()));
    return prepare(bare.get(), host);
  }
  // Gives the window the own user, the host flag and a conference id. The conference id "conf-7"
  // differs from the room id "r1" on purpose: a test can tell by it which of the two a notice
  // carries.
  RoomWindow& prepare(RoomWindow* w, bool host) {
    w->setInitialHost("me@20", host);
    Agent_ConfInfo info;
    info.confId = "conf-7";
    w->setConfInfo(info);
    return *w;
  }

  // Reads the label's text whether or not the tip is on the screen. The odd spelling of the object
  // name is the one looked up, so it has to stay in step with the widget.
  static QString tip(RoomWindow& w) {
    return w.getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->text();
  }
  static QToolButton* button(QWidget* parent, const char* name) {
    // The frame toolbar's hidden buttons come with their first use.
    auto* bar = qobject_cast<FrameToolbar*>(parent);
    QToolButton* b = bar ? bar->button(QString::fromLatin1(name))
                         : parent->findChild<QToolButton*>(name);
    // An EXPECT does not end the test, so a wrong name still returns null here and the caller's
    // next use of the pointer crashes; the name printed with the failure tells which button it
    // was.
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  static CVideosBar* bar(RoomWindow& w) {
    return w.getVideoPage()->centerLayout()->bar();
  }
  // The own share as the screen page reports it: published, or ended.
  static void reportPublished(RoomWindow& w, const std::string& id) {
    // Calling the slot directly lets the test decide when the result arrives, so the state between
    // applyScreenShare() and the result can be checked too.
    w.getScreenPage()->slot_onPublishScreenResult(0, id);
  }
  static void reportUnpublished(RoomWindow& w) {
    w.getScreenPage()->slot_onUnpublishScreenResult(0, std::string());
  }
  // The share's calls of the screen module: publications and ends.
  QStringList published() {
    QStringList out;
    // take() hands over the calls recorded so far and empties the record. A second published()
    // therefore shows what came since the first, and calls that the filter drops are gone as well.
    for (const QString& call : room.screen.take())
      if (call.startsWith("publishScreen") || call.startsWith("unpublish"))
        out << call;
    return out;
  }
  // A whiteboard of the own user, opened so that the room shows a board.
  static void shareBoard(RoomWindow& w) {
    w.getWhiteBoardPage()->openWhiteBoard(
        FakeWhiteboardModule::board("b0", "me@20"));
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(w.getWhiteBoardPage()->boardShown());
  }

  const QString oldTexts;
  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  // Members are destroyed in reverse order, so the windows declared below would go before the room
  // and the settings they use even without the resets in the destructor.
  FakeRoom room{"r1"};
  std::unique_ptr<CWndManger> frame;
  std::unique_ptr<RoomWindow> bare;
};

// What the conference hears: start and stop notices with their ids.
struct ConferenceSpy {
  // Recording starts when the spy is constructed, so a test places it after the steps whose
  // notices it does not want to count.
  QSignalSpy start{Conference_Agent::instance(),
                   &Conference_Agent::sig_conferenceStartScreenSharing};
  QSignalSpy stop{Conference_Agent::instance(),
                  &Conference_Agent::sig_conferenceStopScreenSharing};
  // Lists the start notices first and the stop notices after them, whatever their real order. The
  // result proves how many came and with which id, not which came first.
  QStringList heard() const {
    QStringList out;
    for (const QList<QVariant>& a : start)
      out << "start " +
                 a.at(0).value<Agent_RequestConfStartScreenSharing>().confId;
    for (const QList<QVariant>& a : stop)
      out << "stop " +
                 a.at(0).value<Agent_RequestConfStopScreenSharing>().confId;
    return out;
  }
};

// Follows one share through its states: page open, publication asked for, publication reported,
// stopped from the toolbar, end reported. The checks between the steps tell what changes at the
// request and what waits for the result.
TEST_F(RoomShareTest, AShareRunsFromThePageToItsEndAndBringsTheFrameBack) {
  RoomWindow& w = framed();
  ConferenceSpy conference;
  const bool floatingBefore = bar(w)->isFloatingMode();

  // The selector's "share desktop" opens the page with one item a source.
  w.getSharedPage()->selector()->showSharedPage(true);
  EXPECT_TRUE(w.isScreenShareMode());
  EXPECT_TRUE(w.getSharedPage()->isVisible());
  EXPECT_EQ(w.getSharedPage()->findChildren<MyToolButton*>().size(), 2);
  EXPECT_EQ(w.shareSources().size(), 2);

  // The second source is chosen, so the published id s2 shows that the name decides and not the
  // position in the list. "Desktop" is also the beginning of "Desktop_1", and must not be taken
  // for it.
  ASSERT_TRUE(w.applyScreenShare("Desktop_1"));
  EXPECT_EQ(published(), QStringList{"publishScreen(s2)"});
  EXPECT_EQ(conference.heard(), QStringList{"start conf-7"});
  // The videos float on the desktop while the frame is away.
  EXPECT_TRUE(bar(w)->isFloatingMode());
  // No parent means that the strip's host is a top-level window. As a child of the frame it would
  // vanish when the frame is hidden for the share.
  EXPECT_EQ(bar(w)->floatingHost()->parentWidget(), nullptr);

  room.screen.owners["s2"] = "me@20";
  reportPublished(w, "s2");
  ScreenToolbar* toolbar = w.getScreenToolbar();
  EXPECT_TRUE(w.isOwnScreenShared());
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_FALSE(frame->isVisible());
  QToolButton* annotation = button(toolbar, "sc_annotation");
  EXPECT_TRUE(annotation->isEnabled());
  EXPECT_FALSE(annotation->isChecked());
  // The toolbar's annotation button annotates the own screen.
  annotation->click();
  // This take() also empties the record, which is why the check after the stop finds the unpublish
  // call alone.
  EXPECT_TRUE(room.screen.take().contains("startAnnotation(s2)"));

  // The toolbar's stop ends the share mode and brings the frame back.
  button(toolbar, "sharestop")->click();
  EXPECT_FALSE(w.isScreenShareMode());
  EXPECT_EQ(published(), QStringList{"unpublishScreen()"});
  EXPECT_EQ(conference.heard(), (QStringList{"start conf-7", "stop conf-7"}));
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_FALSE(w.isOwnScreenShared());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(bar(w)->isFloatingMode(), floatingBefore);
  EXPECT_NE(bar(w)->floatingHost()->parentWidget(), nullptr);

  // Up to here the module has not confirmed the end, yet the toolbar is hidden and the frame is
  // back. The annotation button is checked after the confirmation.
  reportUnpublished(w);
  EXPECT_FALSE(annotation->isEnabled());
}

TEST_F(RoomShareTest, TheEndOfAShareGivesTheVideosTheirArrangementBack) {
  struct Case {
    const char* name;
    bool avc;
    bool gallery;
    bool floatingBefore;
  };
  // The three centre cases differ in the strip's state before the share and in the AVC setting;
  // the gallery case checks that the share does not leave the page in the centre layout.
  const Case cases[] = {
      {"centre, docked strip", false, false, false},
      {"centre, floating strip", false, false, true},
      {"centre, AVC", true, false, false},
      {"gallery", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before framed(), so that the window is built with this value.
    setParams([&](ParamInfo& p) { p.is_auto_avc_mode = c.avc; });
    RoomWindow& w = framed();
    CVideoPage* page = w.getVideoPage();
    if (c.gallery)
      page->switchLayout(false, true);
    bar(w)->setFloating(c.floatingBefore);
    w.shareScreenMode(true);
    ASSERT_TRUE(w.applyScreenShare("Desktop"));
    reportPublished(w, "s1");
    w.shareScreenMode(false);
    EXPECT_EQ(page->isCenterMode(), !c.gallery);
    EXPECT_NE(bar(w)->floatingHost()->parentWidget(), nullptr);
    // With the automatic AVC mode on, the strip does not return to the remembered floating state:
    // it ends docked and hidden.
    if (c.avc) {
      EXPECT_FALSE(bar(w)->isFloatingMode());
      EXPECT_TRUE(bar(w)->isHidden());
    } else {
      EXPECT_EQ(bar(w)->isFloatingMode(), c.floatingBefore);
    }
  }
}

// An unknown name is not refused. The call returns true and publishes a record whose id is empty,
// which the fake logs as "publishScreen()" instead of, say, "publishScreen(s1)".
TEST_F(RoomShareTest, ANameThatMatchesNoSourcePublishesAnEmptyRecord) {
  RoomWindow& w = framed();
  w.shareScreenMode(true);
  ASSERT_TRUE(w.applyScreenShare("Nothing of that name"));
  EXPECT_EQ(published(), QStringList{"publishScreen()"});
}

// Runs the three ways to start a share against the same situation: opening the share page,
// publishing a screen and creating a whiteboard. Where one is refused, the limit tip must show and
// no call or notice may go out.
TEST_F(RoomShareTest, OneShareARoom) {
  struct Case {
    const char* name;
    std::function<void(FakeRoom&, RoomWindow&)> arrange;
    bool screenRefused;  // applyScreenShare and createWhiteBoard
    bool pageRefused;    // the share page of the share mode
  };
  // A shown whiteboard already keeps the share page shut. Another participant's screen, or the
  // window's own sharing mark, lets the page open and refuses the share when it is applied. Once
  // clearScreenShown() has removed the mark, nothing is refused.
  const std::vector<Case> cases = {
      {"a whiteboard is shared",
       [](FakeRoom&, RoomWindow& w) { shareBoard(w); }, true, true},
      {"another participant's screen is published",
       [](FakeRoom& room, RoomWindow&) {
         room.screen.published = {FakeScreenModule::item("r9", "x", 1)};
       },
       true, false},
      {"the screen page reported a share",
       [](FakeRoom&, RoomWindow& w) { w.setScreenSharing(true); }, true, false},
      {"the sharer left (the video page cleared the mark)",
       [](FakeRoom&, RoomWindow& w) {
         w.setScreenSharing(true);
         w.clearScreenShown();
       },
       false, false},
      {"nothing is shared", [](FakeRoom&, RoomWindow&) {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake room lives as long as the test, so what the former case published or opened would
    // otherwise refuse the share in this one.
    room.screen.published.clear();
    room.whiteboard.boards.clear();
    RoomWindow& w = framed();
    c.arrange(room, w);
    // Drops the calls made while the window and the situation were set up; the counts below then
    // belong to the share attempts alone.
    room.screen.take();
    room.whiteboard.calls.clear();
    ConferenceSpy conference;

    w.shareScreenMode(true);
    EXPECT_EQ(w.getSharedPage()->isVisible(), !c.pageRefused);
    EXPECT_EQ(tip(w), c.pageRefused ? kLimitTip : "");
    w.getSharedPage()->hide();

    // The tip is closed between the attempts so that each check reads the answer to the attempt
    // just made.
    w.getTipsMsg()->slot_close_wnd();
    EXPECT_EQ(w.applyScreenShare("Desktop"), !c.screenRefused);
    EXPECT_EQ(published().size(), c.screenRefused ? 0 : 1);
    EXPECT_EQ(conference.start.size(), c.screenRefused ? 0 : 1);
    EXPECT_EQ(tip(w), c.screenRefused ? kLimitTip : "");

    // Published or not, the own share does not count for a board here:
    // the screen page's flag is set only by the publication's result.
    w.setScreenSharing(false);
    // Clearing the flag above also undid the cases that are built on it, so the situation is
    // arranged once more before the whiteboard is tried.
    c.arrange(room, w);
    w.getTipsMsg()->slot_close_wnd();
    w.createWhiteBoard(true);
    EXPECT_EQ(room.whiteboard.calls.filter("createBoard(").size(),
              c.screenRefused ? 0 : 1);
    EXPECT_EQ(tip(w), c.screenRefused ? kLimitTip : "");
  }
}

// Publishing needs the frame that belongs to the room id. Without one, applyScreenShare() returns
// false and logs this, and neither the screen module nor the conference hears anything.
TEST_F(RoomShareTest, WithoutAFrameNothingIsPublished) {
  RoomWindow& w = alone();
  w.shareScreenMode(true);
  ConferenceSpy conference;
  // The capture starts after shareScreenMode(true), so the one expected line comes from
  // applyScreenShare().
  QtLogCapture log;
  EXPECT_FALSE(w.applyScreenShare("Desktop"));
  EXPECT_TRUE(published().isEmpty());
  EXPECT_TRUE(conference.heard().isEmpty());
  EXPECT_EQ(log.count("shareScreenMode find mgr =NULL,roomid="), 1);

  // Even a direct report that the own screen is published brings up no toolbar and sets no share
  // mark while there is no frame.
  w.updateLocascreenState(true, "s1");
  EXPECT_FALSE(w.getScreenToolbar()->isVisible());
  EXPECT_FALSE(w.isOwnScreenShared());
}

TEST_F(RoomShareTest,
       AFailedPublicationReturnsFalseAndTheConferenceHearsTheEnd) {
  RoomWindow& w = framed();
  ConferenceSpy conference;
  const bool floatingBefore = bar(w)->isFloatingMode();
  w.shareScreenMode(true);
  // Makes the module refuse the publication. The start notice goes out even so, and a stop notice
  // has to follow it, or the conference would go on believing in a share that never began.
  room.screen.publishResults = {1001};
  EXPECT_FALSE(w.applyScreenShare("Desktop"));
  EXPECT_EQ(published(), QStringList{"publishScreen(s1)"});
  EXPECT_EQ(conference.heard(), (QStringList{"start conf-7", "stop conf-7"}));
  // The share mode survives the failure, so the user can choose again; the strip is back in its
  // former state.
  EXPECT_TRUE(w.isScreenShareMode());
  EXPECT_EQ(bar(w)->isFloatingMode(), floatingBefore);

  // A failed end leaves the share as it is: toolbar up, frame away.
  room.screen.publishResults.clear();
  ASSERT_TRUE(w.applyScreenShare("Desktop"));
  reportPublished(w, "s1");
  room.screen.take();
  room.screen.unpublishResults = {1001};
  w.shareScreenMode(false);
  EXPECT_EQ(published(), QStringList{"unpublishScreen()"});
  // The one stop notice is the one from the failed publication above. The failed end adds none,
  // because the screen is still shared.
  EXPECT_EQ(conference.stop.size(), 1);
  EXPECT_TRUE(w.getScreenToolbar()->isVisible());
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(RoomShareTest, TheFrameRateAndTheComputersSoundFollowTheCheckBoxes) {
  struct Case {
    bool playMode;
    bool pcAudio;
    int frameRate;
  };
  // The play mode alone decides the rate, 30 with it and 20 without; the sound box must not change
  // it.
  const Case cases[] = {{false, false, 20},
                        {true, false, 30},
                        {false, true, 20},
                        {true, true, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "play mode " << c.playMode
                                    << ", computer's sound " << c.pcAudio);
    RoomWindow& w = framed();
    // Both boxes are set before applyScreenShare(), which is when their state has to reach the
    // room's options.
    w.getSharedPage()
        ->findChild<QCheckBox*>("checkBox_usePlayMode")
        ->setChecked(c.playMode);
    w.getSharedPage()
        ->findChild<QCheckBox*>("checkBox_sharePcAudio")
        ->setChecked(c.pcAudio);
    w.shareScreenMode(true);
    ASSERT_TRUE(w.applyScreenShare("Desktop"));
    EXPECT_EQ(room.intOption(12), c.frameRate);
    // Asks for the option itself before its value: an unticked box must be written as false, not
    // just left unset.
    ASSERT_TRUE(room.hasBoolOption(13));
    EXPECT_EQ(room.boolOption(13), c.pcAudio);
  }
}

TEST_F(RoomShareTest, TheShareLockStopsParticipantsButNotTheHost) {
  struct Case {
    bool host;
    int lockFlags;
    bool selector;
  };
  // The bit of value 4 is the share lock, and the other bits must not matter: 4 | 2 = 6 stops a
  // participant, 2 | 1 = 3 does not. The host gets the selector with any of these flags.
  const Case cases[] = {
      {false, 0, true},     {false, 4, false}, {false, 4 | 2, false},
      {false, 2 | 1, true}, {true, 4, true},   {true, 4 | 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.host ? "host" : "participant")
                                    << ", lock flags " << c.lockFlags);
    RoomWindow& w = alone(c.host);
    w.resize(1024, 650);
    // A child widget counts as visible only while its parents are shown, so the window itself has
    // to be on the screen before the selector is checked.
    w.show();
    w.setLockFlags(c.lockFlags);
    w.showShareSelectPage(true);
    EXPECT_EQ(w.getSharedPage()->selector()->isVisible(), c.selector);
    EXPECT_EQ(tip(w),
              c.selector ? QString() : u8("主持人已开启共享加锁，请稍后！"));
  }
}

TEST_F(RoomShareTest, TheShareButtonFollowsTheRolesSharePermissions) {
  struct Case {
    const char* name;
    bool host;
    bool hostDesktop, hostBoard, userDesktop, userBoard;
    const char* text;  // null: the caption stays
    QSize iconSize;
    bool icon;
  };
  const QSize empty(55, 55);
  // With just one kind of share permitted, the button's caption names that kind, and the
  // whiteboard also brings an icon of 36x32. With both or neither, caption and icon stay as they
  // were. "host, neither" permits both to the users, so reading the wrong role's settings would
  // show.
  const std::vector<Case> cases = {
      {"host, both", true, true, true, false, false, nullptr, empty, false},
      {"host, desktop", true, true, false, false, false, "共享桌面", empty,
       false},
      {"host, board", true, false, true, false, false, "共享白板",
       QSize(36, 32), true},
      {"host, neither", true, false, false, true, true, nullptr, empty, false},
      {"participant, desktop", false, true, true, true, false, "共享桌面",
       empty, false},
      {"participant, board", false, true, true, false, true, "共享白板",
       QSize(36, 32), true},
      {"participant, neither", false, true, true, false, false, nullptr, empty,
       false},
  };
  // The icon lies in the temporary directory, so the test does not depend on installed pictures.
  // Its 72x64 pixels are twice the size the button asks for.
  QImage picture(72, 64, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QDir().mkpath(dir.filePath("icons/custom/images"));
  ASSERT_TRUE(picture.save(dir.filePath("icons/custom/images/icon-board.png")));
  // The icon root is shared by the whole process, so it is kept here and put back after the loop.
  // Between the two no ASSERT may end the test early.
  const QString oldIcons = panelIconRoot();
  setPanelIconRoot(dir.filePath("icons") + "/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setParams([&](ParamInfo& p) {
      p.is_host_desktop_share_on = c.hostDesktop;
      p.is_host_white_board_on = c.hostBoard;
      p.is_user_desktop_share_on = c.userDesktop;
      p.is_user_white_board_on = c.userBoard;
    });
    RoomWindow& w = alone(c.host);
    QToolButton* share = button(w.getFrameToolbar(), "screenshare");
    QToolButton* record = button(w.getFrameToolbar(), "startRecord");
    // Both buttons start opposite to the state expected below, so updateShareButton() has to
    // change each of them itself. isHidden() is asked because this window is never shown, and
    // isVisible() would be false for both.
    share->hide();
    record->show();
    const QString caption = share->text();
    w.updateShareButton();
    EXPECT_FALSE(share->isHidden());
    EXPECT_TRUE(record->isHidden());
    EXPECT_EQ(share->text(), c.text ? u8(c.text) : caption);
    EXPECT_EQ(share->iconSize(), c.iconSize);
    EXPECT_EQ(share->icon().isNull(), !c.icon);
  }
  setPanelIconRoot(oldIcons);
}

// The panels the toolbar and the menus open stand centred over the room
// frame, wherever the frame is on the screen: top-level ones and the room
// window's children alike.
TEST_F(RoomShareTest, PanelsOpenCentredOverTheFrameWhereverItIs) {
  vexo::nyx::User other;
  other.userId = "u2@20";
  room.users.users = {other};
  for (const QPoint at : {QPoint(0, 0), QPoint(400, 200), QPoint(37, 611)}) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    frame = std::make_unique<CWndManger>("r1");
    frame->move(at);
    frame->show();
    QApplication::processEvents();
    RoomWindow& w = prepare(frame->getRoomWindow(), true);
    // Measured in screen coordinates after the frame is shown, because some panels are top-level
    // windows and others children with coordinates of their own.
    const QPoint centre =
        QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()).center();
    w.selectMode(true);
    w.settingMedia(true);
    w.slot_confInfoMenu(true);
    w.shareScreenMode(true);
    const std::pair<const char*, QWidget*> panels[] = {
        {"layout chooser", w.layoutChooser()},
        {"settings", w.mediaSettingsPage()},
        {"meeting information", w.confInfoPanel()},
        {"share page", w.getSharedPage()}};
    for (const auto& panel : panels) {
      SCOPED_TRACE(panel.first);
      ASSERT_NE(panel.second, nullptr);
      const QPoint middle =
          QRect(panel.second->mapToGlobal(QPoint(0, 0)), panel.second->size())
              .center();
      // One pixel is left for integer halving. A panel 100 wide in a frame 201 wide starts at (201
      // - 100) / 2 = 50 and covers 50 to 149, so its centre is 99, while the frame's is 100. The
      // limit applies to the horizontal and vertical differences added together.
      EXPECT_LE((middle - centre).manhattanLength(), 1)
          << middle.x() << "," << middle.y() << " over " << centre.x() << ","
          << centre.y();
    }
    // Destroys this frame before the next round builds one with the same room id, so the two never
    // overlap.
    frame.reset();
  }
}

TEST_F(RoomShareTest, ANewWhiteboardFitsThePrimaryScreen) {
  struct Case {
    QSize screen;
    QSize board;
  };
  // From 800x600 upwards a landscape screen gives a board of 800x600, even where its shape
  // differs, as with 1920x1080. A smaller screen of 640x480 is filled whole. The upright 600x800
  // gives 450x600, which keeps the screen's 3:4 shape.
  const Case cases[] = {
      {{1920, 1080}, {800, 600}}, {{1280, 1024}, {800, 600}},
      {{1024, 768}, {800, 600}},  {{800, 600}, {800, 600}},
      {{640, 480}, {640, 480}},   {{600, 800}, {450, 600}},
  };
  room.users.selfId = "me@20";
  vexo::nyx::User self;
  self.userId = "me@20";
  // The board's title is made from this name.
  self.userName = "Mia";
  room.users.users = {self};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.screen.width() << "x" << c.screen.height());
    // A board left by the former case would refuse the new one, and boards[0] would not be this
    // case's board.
    room.whiteboard.boards.clear();
    RoomWindow& w = framed();
    // Replaces the real screen, so the result does not depend on the machine that runs the test.
    w.setScreenSizeSource([&] { return c.screen; });
    w.createWhiteBoard(true);
    ASSERT_EQ(room.whiteboard.boards.size(), 1u);
    const vexo::nyx::Whiteboard& b = room.whiteboard.boards[0];
    EXPECT_EQ(QSize(b.width, b.height), c.board);
    EXPECT_EQ(b.ownerId, "me@20");
    EXPECT_EQ(QString::fromStdString(b.title), u8("Mia的白板"));
    EXPECT_EQ(b.bgColor.value, 0xFFFFFFFFu);
    // Drawn over the frame's top-level window.
    EXPECT_EQ(b.winId.id(), frame->window()->winId());
    const QString id = QString::fromStdString(b.id);
    // The id has to be a UUID in lower case and without the braces that QUuid::toString() adds by
    // default.
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")
            .match(id)
            .hasMatch())
        << id.toStdString();
    // The pattern alone would accept a UUID of zeros; the null check rules it out.
    EXPECT_FALSE(QUuid::fromString(id).isNull());
  }
}

TEST_F(RoomShareTest,
       ClosingTheSharePageEndsTheShareModeUnlessTheScreenIsShared) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "own screen shared" : "nothing published");
    RoomWindow& w = framed();
    w.shareScreenMode(true);
    if (shared) {
      ASSERT_TRUE(w.applyScreenShare("Desktop"));
      reportPublished(w, "s1");
    }
    Q_EMIT w.getSharedPage()->closeSharePage();
    // Widgets given to deleteLater() stay children until their deferred delete event runs, and no
    // event loop is running here. Without this line findChildren() could still find the old source
    // buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.getSharedPage()->isVisible());
    EXPECT_TRUE(w.getSharedPage()->findChildren<MyToolButton*>().isEmpty());
    EXPECT_TRUE(w.shareSources().isEmpty());
    // Closing the page is a cancel only while nothing is published. Once the own screen is shared,
    // the mode has to last until the share is stopped.
    EXPECT_EQ(w.isScreenShareMode(), shared);
  }
}

TEST_F(RoomShareTest, TheHostStopsTheSharerShownByTheScreenPage) {
  RoomWindow& w = framed(true);
  // The owner is recorded before the notice, so it is known when the page handles the publication.
  room.screen.owners["r9"] = "bob@21";
  w.getScreenPage()->slot_onPublishScreenNotify(
      FakeScreenModule::item("r9", "Desktop", 1));
  QSignalSpy spy(Conference_Agent::instance(),
                 &Conference_Agent::sig_conferenceMediaControl);
  w.slots_closeOtherScreenShare();
  ASSERT_EQ(spy.size(), 1);
  const auto r = spy.at(0).at(0).value<Agent_RequestConfMediaControl>();
  // Sharing is addressed by the room id, not the conference's.
  EXPECT_EQ(r.confId, "r1");
  EXPECT_EQ(r.action, 22);
  EXPECT_EQ(r.bAllMember, 0);
  ASSERT_EQ(r.members.size(), 1);
  // The owner "bob@21" is split at the sign: "bob" becomes the member's id and 21 the device type.
  EXPECT_EQ(r.members[0].memberId, "bob");
  EXPECT_EQ(r.members[0].memberIdType, 2);
  EXPECT_EQ(r.members[0].deviceType, 21);
}

TEST_F(RoomShareTest, TheEndOfAWirelessShareAsksForTheMembers) {
  for (bool wireless : {false, true}) {
    SCOPED_TRACE(wireless ? "wireless" : "not wireless");
    RoomWindow& w = framed();
    w.setWirelessSharing(wireless);
    w.shareScreenMode(true);
    ASSERT_TRUE(w.applyScreenShare("Desktop"));
    reportPublished(w, "s1");
    // Both spies start when the share is already up, so they count what its end sends. Without the
    // wireless mark that must be nothing.
    QSignalSpy closed(&w, &RoomWindow::sig_WirelessSharing_close);
    QSignalSpy members(Conference_Agent::instance(),
                       &Conference_Agent::sig_getConferenceMemberInfoList);
    w.shareScreenMode(false);
    EXPECT_EQ(closed.size(), wireless ? 1 : 0);
    EXPECT_EQ(w.isWirelessSharingClosing(), wireless);
    ASSERT_EQ(members.size(), wireless ? 1 : 0);
    if (wireless) {
      // This request carries the conference's id, unlike the media control that stops another
      // sharer, which carries the room id r1.
      EXPECT_EQ(members.at(0)
                    .at(0)
                    .value<Agent_RequestGetConfMemberInfoList>()
                    .confId,
                "conf-7");
    }
  }
}

TEST_F(RoomShareTest, TheParticipantsListsComeBackAfterTheShare) {
  RoomWindow& w = framed();
  w.shareScreenMode(true);
  ASSERT_TRUE(w.applyScreenShare("Desktop"));
  reportPublished(w, "s1");
  CUserPageUi* floating = w.getUsersPage()->floatingList();
  CUserPageUi* docked = w.getUsersPage()->dockedList();
  // The lists are set while the share is on and the frame is away. Ending the share must keep this
  // choice: the floating list shown, the docked one not.
  floating->show();
  docked->hide();
  w.shareScreenMode(false);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_FALSE(docked->isVisible());
}

// The screen toolbar and the chat window are not built with the window:
// the toolbar comes with the first own share, holding the camera and
// microphone states and the remote control's list that came before, as a toolbar built at the join would show them.
TEST_F(RoomShareTest, TheScreenToolbarComesWithTheFirstShareHoldingWhatCameBefore) {
  // Remote control is off in the process's settings: the invite button
  // stays hidden, as a toolbar built at the join would keep it.
  ASSERT_FALSE(CSettingManager::instance()->getRoomParams().is_remote_control_on);
  // Counts the screen toolbars among the process's top-level windows. The test compares with the
  // number found before its window was built, so a toolbar belonging to something else does not
  // disturb it.
  auto toolbars = [] {
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      n += qobject_cast<ScreenToolbar*>(top) ? 1 : 0;
    return n;
  };
  const int before = toolbars();
  RoomWindow& w = framed();
  // builtScreenToolbar() reports the toolbar without creating it, so null here proves that neither
  // the window nor the state changes below have built one.
  EXPECT_EQ(w.builtScreenToolbar(), nullptr);
  EXPECT_EQ(toolbars(), before);
  EXPECT_EQ(w.getChatsPage()->builtChatPageUI(), nullptr);
  EXPECT_EQ(w.findChild<CChatPageUI*>(), nullptr);

  // The last value has to win: the camera goes off and on again, and must show as on. In the list
  // Ann comes and goes while Bob stays, which leaves the single entry "bob@20=Bob" for the menu.
  w.updateCameraState(false);
  w.updateCameraState(true);
  w.updateMicrophoneState(true);
  w.updateScreenUserList("ann@20", "Ann", true);
  w.updateScreenUserList("bob@20", "Bob", true);
  w.updateScreenUserList("ann@20", "Ann", false);
  w.updateInviteUserStatus("bob@20", 1);  // not sharing: no mark
  w.showInviteRemoteBtn(true);
  EXPECT_EQ(w.builtScreenToolbar(), nullptr);

  ASSERT_TRUE(w.applyScreenShare("Desktop_1"));
  room.screen.owners["s2"] = "me@20";
  reportPublished(w, "s2");
  ScreenToolbar* toolbar = w.builtScreenToolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbars(), before + 1);
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_TRUE(button(toolbar, "sc_locacamera")->isChecked());
  EXPECT_TRUE(button(toolbar, "sc_microphone")->isChecked());
  // Stays hidden although showInviteRemoteBtn(true) was called above, because the remote control
  // setting takes precedence.
  EXPECT_TRUE(button(toolbar, "sc_remotectrl")->isHidden());
  QStringList entries;
  for (QAction* a : toolbar->remoteUserMenu()->actions())
    entries << a->objectName() + "=" + a->text();
  EXPECT_EQ(entries, QStringList{"bob@20=Bob"});
  // Later changes reach the built toolbar at once.
  w.updateMicrophoneState(false);
  EXPECT_FALSE(button(toolbar, "sc_microphone")->isChecked());
  // Asking again must return the toolbar already built, not a second one.
  EXPECT_EQ(w.getScreenToolbar(), toolbar);
}

}  // namespace
