/*
 * Checks the participant view from the outside: through the journal of SDK calls kept by the
 * fixture's recorder, through child widgets found by object name, and through pixels of a grabbed
 * image. The views are made per test, put into a state with setters and read back. What tests
 * share is process-wide: the room settings, the avatar cache and the address book, which is why
 * the fixture clears the cache before a test and switches AVC mode off after it.
 */
#include "room/video/c_video_view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "widgets/c_video_view_qt.h"
#include "shell/display_helpers.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_render_view.h"

namespace {

const QColor kPanel(51, 51, 51);

class VideoViewTest : public testing::Test {
 protected:
  // The avatar cache is static and would otherwise carry pixmaps, and null results, from one test
  // into the next.
  VideoViewTest() { CVideoView::clearAvatarCache(); }
  ~VideoViewTest() override { setAvc(false); }

  // Changes one flag in a copy of the room parameters and writes the copy back, so the other
  // settings stay. The destructor's call keeps a test that ends early in AVC mode from affecting
  // later ones.
  static void setAvc(bool on) {
    ParamInfo params = CSettingManager::instance()->getRoomParams();
    params.is_auto_avc_mode = on;
    CSettingManager::instance()->updateRoomParams(params);
  }
  static QImage shot(CVideoView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QLabel* label(CVideoView& view, const char* name) {
    return view.findChild<QLabel*>(name);
  }
  QPushButton* focusButton(CVideoView& view) {
    return view.findChild<QPushButton*>("center_wnd_btn");
  }

  // A fixture member outlives the views that test bodies keep on their stacks, so their release
  // calls are still recorded.
  RecordingRenderViews sdk;
};

TEST_F(VideoViewTest, TheRendererIsMadeOnFirstUseWithCaptureOn) {
  CVideoView view(nullptr, false);
  EXPECT_TRUE(sdk.journal().isEmpty());
  // With no renderer yet this only reports false. The exact journal below holds no SetScalingType
  // entry, so the call neither made a renderer nor reached the SDK.
  EXPECT_FALSE(view.setScalingType(2));
  ASSERT_NE(view.getRenderer(), nullptr);
  EXPECT_EQ(sdk.journal(),
            QStringList({"create(1,gdi=0,full=0,window=yes)",
                         "CreateVideoRender(0,0,3,0,0,1,1)",
                         "EnableCapture(1)", "StartRender(0)"}));
  sdk.clear();
  EXPECT_EQ(view.getRenderer(), view.getRenderer());
  EXPECT_TRUE(view.setScalingType(2));
  EXPECT_EQ(sdk.journal(), QStringList({"SetScalingType(0,2)"}));
}

TEST_F(VideoViewTest, SwitchRenderRecreatesOnlyForTheOtherWay) {
  CVideoView view(nullptr, false);
  vexo::nyx::IVideoRender* first = view.getRenderer();
  sdk.clear();
  // Asking for the way already in use keeps the render, so pointers handed out before stay good;
  // only the scaling type is set, to 3.
  EXPECT_EQ(view.switchRender(false), first);
  EXPECT_EQ(sdk.journal(), QStringList({"SetScalingType(0,3)"}));
  sdk.clear();
  // The old render is stopped and deleted and its render view destroyed before the new one is
  // created, so a pointer from an earlier getRenderer() is dead after this call.
  ASSERT_NE(view.switchRender(true), nullptr);
  EXPECT_EQ(sdk.journal(),
            QStringList({"StopRender(0)", "DeleteVideoRender(0)", "destroy",
                         "create(1,gdi=1,full=0,window=yes)",
                         "CreateVideoRender(0,0,3,0,0,1,1)",
                         "EnableCapture(1)", "StartRender(0)",
                         "SetScalingType(0,3)"}));
  EXPECT_TRUE(view.renderSurface()->usesGdi());
  EXPECT_EQ(sdk.live, 1);
}

TEST_F(VideoViewTest, DestructionReleasesTheRenderView) {
  {
    CVideoView view(nullptr, true);
    view.getRenderer();
    // Clearing just before the scope ends leaves only the destructor's calls in the journal, in
    // their required order.
    sdk.clear();
  }
  EXPECT_EQ(sdk.journal(),
            QStringList({"StopRender(0)", "DeleteVideoRender(0)", "destroy"}));
  EXPECT_EQ(sdk.live, 0);
}

TEST_F(VideoViewTest, WithoutARenderViewTheViewStaysWithoutVideo) {
  CVideoView view(nullptr, false);
  sdk.failCreate = true;
  EXPECT_EQ(view.getRenderer(), nullptr);
  EXPECT_EQ(view.switchRender(true), nullptr);
  EXPECT_FALSE(view.setScalingType(3));
  EXPECT_FALSE(view.hasVideo());
  sdk.failCreate = false;
  // Now the render view itself is made and only its render fails: the caller still gets null, but
  // live is 1 because the render view exists.
  sdk.failRender = true;
  EXPECT_EQ(view.getRenderer(), nullptr);
  EXPECT_EQ(sdk.live, 1);
}

TEST_F(VideoViewTest, AudioLevelsMapToTheIndicatorsProperty) {
  struct Case {
    int level;
    const char* property;
  };
  // From 0 to 9 the property is half the level, rounded down: 7 gives "3" and 8 gives "4". The
  // negative levels do not follow this: -1 maps to "-1" and -2 to "null".
  const Case cases[] = {{-2, "null"}, {-1, "-1"}, {0, "0"}, {1, "0"},
                        {2, "1"},     {3, "1"},   {4, "2"}, {5, "2"},
                        {6, "3"},     {7, "3"},   {8, "4"}, {9, "4"}};
  CVideoView view(nullptr, false);
  QLabel* tip = label(view, "video_audioTip");
  ASSERT_NE(tip, nullptr);
  for (const Case& c : cases) {
    view.setAudioLevel(c.level);
    EXPECT_EQ(tip->property("level").toString(), c.property) << c.level;
    EXPECT_EQ(view.audioLevel(), c.level);
  }
  // Outside the table, 10 is stored as given while the indicator still shows "4", and -3 leaves
  // the indicator as it was.
  view.setAudioLevel(10);
  EXPECT_EQ(tip->property("level").toString(), "4");
  EXPECT_EQ(view.audioLevel(), 10);
  view.setAudioLevel(-3);
  EXPECT_EQ(tip->property("level").toString(), "4");
  view.setAudioOpen(false);
  EXPECT_EQ(tip->property("level").toString(), "-1");
  EXPECT_EQ(view.audioLevel(), -1);
  view.setAudioOpen(true);
  EXPECT_EQ(tip->property("level").toString(), "0");
  EXPECT_EQ(view.audioLevel(), 0);
}

TEST_F(VideoViewTest, APlaceholderForgetsItsParticipant) {
  CVideoView view(nullptr, false);
  view.setDeviceId("cam");
  view.setUserId("alice@x");
  view.SetVideoText("Alice");
  view.setHasVideo(true);
  // Turning a view into a placeholder wipes its ids, name and video flag. CVideosBar relies on
  // this: the view then no longer matches its former user when host views are compared by user id.
  view.setPlaceholder(true);
  EXPECT_TRUE(view.isPlaceholder());
  EXPECT_FALSE(view.hasVideo());
  EXPECT_TRUE(view.getDeviceId().isEmpty());
  EXPECT_TRUE(view.getUserId().isEmpty());
  EXPECT_TRUE(view.getUserName().isEmpty());
  EXPECT_EQ(label(view, "video_audioTip")->property("level").toString(), "null");
  EXPECT_TRUE(label(view, "video_labname")->isHidden());
  view.setPlaceholder(false);
  EXPECT_FALSE(label(view, "video_labname")->isHidden());
}

TEST_F(VideoViewTest, TheRenderSurfaceShowsOnlyWithVideoInsideTheBorder) {
  CVideoView view(nullptr, false);
  view.resize(200, 120);
  view.show();
  view.setHasVideo(true);
  EXPECT_FALSE(view.renderSurface()->isHidden());
  EXPECT_EQ(view.renderSurface()->geometry(), QRect(2, 2, 196, 116));
  view.setHasVideo(false);
  EXPECT_TRUE(view.renderSurface()->isHidden());
}

TEST_F(VideoViewTest, PanelsPaintTheirStates) {
  CVideoView view(nullptr, false);
  view.resize(160, 90);
  view.show();
  const QPoint centre(80, 45);
  // A new view: the dark panel with a dark grey border, no avatar for an
  // unknown user.
  view.setUserId("alice@x");
  QImage image = shot(view);
  EXPECT_EQ(QColor(image.pixel(5, 5)), kPanel);
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::darkGray));
  EXPECT_EQ(QColor(image.pixel(centre)), kPanel);

  // A visitor gets its generated avatar in the middle.
  view.setUserId("vistor_7");
  view.SetVideoText("Guest");
  // Avatars are cached by user id, so one drawn under this id before the name was set would stay.
  // Clearing makes the next shot use "Guest".
  CVideoView::clearAvatarCache();
  image = shot(view);
  const QImage avatar =
      makeAvatarPixmap("vistor_7", "Guest", 40, 40, true).toImage();
  // The 40 by 40 avatar is centred in 160 by 90, so it starts at x = (160 - 40) / 2 = 60 and y =
  // (90 - 40) / 2 = 25. The offset of 3 picks the same pixel in both images.
  EXPECT_EQ(QColor(image.pixel(60 + 3, 25 + 3)), QColor(avatar.pixel(3, 3)));
  EXPECT_NE(QColor(image.pixel(60 + 3, 25 + 3)), kPanel);
  // The letters are case-sensitive.
  view.setUserId("Vistor_7");
  image = shot(view);
  EXPECT_EQ(QColor(image.pixel(60 + 3, 25 + 3)), kPanel);

  // No avatar at all in AVC mode.
  view.setUserId("vistor_7");
  setAvc(true);
  image = shot(view);
  EXPECT_EQ(QColor(image.pixel(60 + 3, 25 + 3)), kPanel);
  setAvc(false);

  // The placeholder: the panel with its waiting text.
  view.setPlaceholder(true);
  image = shot(view);
  EXPECT_EQ(QColor(image.pixel(5, 5)), kPanel);
  // Each comparison adds 0 or 1. The panel's lightness is 51, so a pixel above 150 in the middle
  // row comes from the text; the exact glyphs are not checked.
  int light = 0;
  for (int x = 40; x < 120; ++x)
    light += QColor(image.pixel(x, 45)).lightness() > 150;
  EXPECT_GT(light, 0);

  // No border in centre mode.
  view.setPlaceholder(false);
  view.setCenterMode(true);
  image = shot(view);
  EXPECT_EQ(QColor(image.pixel(0, 0)), kPanel);
}

TEST_F(VideoViewTest, AvatarsComeFromTheAddressBookAndFollowItsChanges) {
  CHttpHandle* book = CHttpHandle::instance();
  ASSERT_TRUE(book->parseAddressBook(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":5,"departId":0,"userId":"bob","name":"Bob B"},
                       {"id":6,"departId":0,"userId":"pic","name":"Pic",
                        "photoUrl":"http://ph/pic.png"}]})"));
  const QString photoPath =
      book->getPersonById("pic").last()->getHeadFilePath();
  ASSERT_FALSE(photoPath.isEmpty());
  QDir().mkpath(QFileInfo(photoPath).path());
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  // The photo must be on disk before the first avatarFor() for pic, since whatever that call
  // returns is cached.
  ASSERT_TRUE(red.save(photoPath, "PNG"));

  // The part before the @ finds the entry, and the book's data wins over the argument: the avatar
  // is made from "5" and "Bob B", not from "ignored".
  const QImage generated =
      CVideoView::avatarFor("bob@site", "ignored").toImage();
  const QImage expected = makeAvatarPixmap("5", "Bob B", 40, 40, true).toImage();
  EXPECT_EQ(generated.convertToFormat(QImage::Format_ARGB32),
            expected.convertToFormat(QImage::Format_ARGB32));
  const QImage photo = CVideoView::avatarFor("pic@site", "Pic").toImage();
  EXPECT_EQ(QColor(photo.pixel(20, 20)), QColor(Qt::red));
  EXPECT_TRUE(CVideoView::avatarFor("nobody@site", "N").isNull());

  // The cache holds until the address book changes.
  ASSERT_TRUE(book->parseAddressBook(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":9,"departId":0,"userId":"nobody","name":"No One"}]})"));
  // The null from the first lookup was cached too, so parsing a new book alone changes nothing.
  // The cache goes with the notice emitAddressBook() sends, and running the events lets a queued
  // notice arrive.
  EXPECT_TRUE(CVideoView::avatarFor("nobody@site", "N").isNull());
  book->emitAddressBook();
  QCoreApplication::processEvents();
  EXPECT_FALSE(CVideoView::avatarFor("nobody@site", "N").isNull());
  QFile::remove(photoPath);
}

TEST_F(VideoViewTest, FocusButtonTextsAndPlaces) {
  struct Case {
    bool avc;
    int status;
    bool set;  // showSetFocusButton rather than setFocusButtonStatus
    const char* key;
    QRect geometry;
  };
  // A null key means a button that stays hidden and without text. Status 3 gives different texts
  // by way of the call: setFocusButtonStatus offers to cancel the focus, showSetFocusButton to set
  // it. AVC mode hides the button for both.
  const Case cases[] = {
      {false, 3, false, "nyx3.meeting.cancel_focus_video", QRect(5, 7, 100, 25)},
      {false, 2, false, "nyx3.meeting.switch_to_speaker", QRect(5, 7, 135, 25)},
      {false, 1, false, nullptr, QRect()},
      {true, 3, false, nullptr, QRect()},
      {false, 3, true, "nyx3.meeting.set_focus_video", QRect(5, 7, 100, 25)},
      {true, 3, true, nullptr, QRect()},
      {false, 2, true, nullptr, QRect()},
  };
  for (const Case& c : cases) {
    setAvc(c.avc);
    CVideoView view(nullptr, false);
    view.resize(300, 200);
    view.show();
    view.setFocusButtonTop(7);
    if (c.set)
      view.showSetFocusButton(c.status);
    else
      view.setFocusButtonStatus(c.status);
    QPushButton* button = focusButton(view);
    SCOPED_TRACE(testing::Message() << c.status << " avc " << c.avc << " set "
                                    << c.set);
    if (c.key) {
      EXPECT_EQ(button->text(), getStringVar(c.key));
      EXPECT_TRUE(button->isVisible());
      EXPECT_EQ(button->geometry(), c.geometry);
    } else {
      EXPECT_TRUE(button->text().isEmpty());
      EXPECT_FALSE(button->isVisible());
    }
  }
}

// The buttons carry their names once the view is seen, shown itself or
// with its parent (with accessibility on, from the start: the offscreen platform
// has none to turn on).
TEST_F(VideoViewTest, TheButtonsAreNamedBeforeAnyoneCanReadThem) {
  struct Case {
    const char* name;
    std::function<void(CVideoView&, QWidget&)> reveal;
  };
  const Case cases[] = {
      {"shown on a shown parent",
       [](CVideoView& v, QWidget& parent) {
         // An explicit hide keeps the view from appearing with its parent, so its own show() is
         // what reveals it.
         v.hide();
         parent.show();
         v.show();
       }},
      {"shown with its parent",
       [](CVideoView&, QWidget& parent) { parent.show(); }},
      {"shown while its parent is hidden, then the parent",
       [](CVideoView& v, QWidget& parent) {
         v.show();
         parent.show();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    auto* view = new CVideoView(&parent, false);
    c.reveal(*view, parent);
    EXPECT_EQ(view->findChild<QPushButton*>("usermenu")->accessibleName(),
              QString::fromUtf8("参会人菜单"));
    EXPECT_EQ(focusButton(*view)->accessibleName(),
              QString::fromUtf8("设为焦点视频"));
  }
}

TEST_F(VideoViewTest, ButtonsAndClicksEmitTheViewItself) {
  CVideoView view(nullptr, false);
  QSignalSpy status(&view, &CVideoView::sig_status_selected);
  QSignalSpy right(&view, &CVideoView::rightClick);
  QSignalSpy twice(&view, &CVideoView::doubleClick);
  focusButton(view)->click();
  view.findChild<QPushButton*>("usermenu")->click();
  ASSERT_EQ(status.size(), 1);
  EXPECT_EQ(status[0][0].value<CVideoView*>(), &view);
  ASSERT_EQ(right.size(), 1);
  // The thumbnail's double-click reaches the slot only.
  view.setThumbnailMode(true);
  view.doubleClickSlot();
  ASSERT_EQ(twice.size(), 1);
  EXPECT_EQ(twice[0][0].value<CVideoView*>(), &view);
  // Leaving thumbnail mode lifts the size limit, and the same slot then emits nothing, so the
  // count stays 1.
  view.setThumbnailMode(false);
  EXPECT_EQ(view.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  view.doubleClickSlot();
  EXPECT_EQ(twice.size(), 1);
}

// The stream labels are not made with the view: the first stream
// information makes them, hidden, in their places, stacked right under the
// view's buttons as labels made with the view stand; hiding them before
// makes nothing.
TEST_F(VideoViewTest, TheStreamLabelsComeWithTheFirstStreamInformationWhereTheyStood) {
  CVideoView view(nullptr, false);
  EXPECT_EQ(view.findChild<QLabel*>("video_bitstream"), nullptr);
  EXPECT_EQ(view.findChild<QLabel*>("video_size_lab"), nullptr);
  view.showStreamInfo(false);
  EXPECT_EQ(view.findChild<QLabel*>("video_bitstream"), nullptr);

  // Even empty texts make both labels; they stay hidden until both texts are there.
  view.setStreamInfo(QString(), QString());
  QLabel* rate = view.findChild<QLabel*>("video_bitstream");
  QLabel* size = view.findChild<QLabel*>("video_size_lab");
  ASSERT_NE(rate, nullptr);
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(rate->isHidden());
  EXPECT_TRUE(size->isHidden());
  EXPECT_EQ(rate->geometry(), QRect(2, 2, 50, 12));
  EXPECT_EQ(size->geometry(), QRect(2, 15, 30, 12));
  EXPECT_EQ(rate->textFormat(), Qt::PlainText);
  // The children of a widget are listed in stacking order from bottom to top, so neighbouring
  // indexes prove that the late labels went in directly under the menu button.
  const QObjectList& order = view.children();
  const int caption = order.indexOf(view.findChild<QLabel*>("video_labname"));
  const int menu = order.indexOf(view.findChild<QPushButton*>("usermenu"));
  EXPECT_LT(caption, order.indexOf(rate));
  EXPECT_EQ(order.indexOf(rate) + 1, order.indexOf(size));
  EXPECT_EQ(order.indexOf(size) + 1, menu);
  view.setStreamInfo("300k", "640x360");
  EXPECT_EQ(view.findChildren<QLabel*>("video_bitstream").size(), 1);
  EXPECT_FALSE(rate->isHidden());
  EXPECT_EQ(rate->text(), "300k");
}

TEST_F(VideoViewTest, StreamInfoNeedsBothTexts) {
  CVideoView view(nullptr, false);
  view.setStreamInfo("", "640x360");
  view.setStreamInfo("300k 15f", QString());
  EXPECT_TRUE(label(view, "video_bitstream")->isHidden());
  view.setStreamInfo("<b>300k</b>", "640x360");
  EXPECT_FALSE(label(view, "video_bitstream")->isHidden());
  EXPECT_EQ(label(view, "video_bitstream")->text(), "<b>300k</b>");
  EXPECT_EQ(label(view, "video_bitstream")->textFormat(), Qt::PlainText);
  EXPECT_EQ(label(view, "video_size_lab")->text(), "640x360");
  view.showStreamInfo(false);
  EXPECT_TRUE(label(view, "video_size_lab")->isHidden());
}

TEST_F(VideoViewTest, CaptionsArePlainTextAndLogged) {
  CVideoView view(nullptr, false);
  QtLogCapture log;
  view.SetVideoText("<i>Eve</i>");
  EXPECT_EQ(label(view, "video_labname")->textFormat(), Qt::PlainText);
  EXPECT_EQ(view.getUserName(), "<i>Eve</i>");
  EXPECT_EQ(log.count("SetVideoText :"), 1);
}

// Render threads keep drawing into their renders while the views resize
// and are destroyed: the renders are the SDK's, the views only hand them
// out, so nothing of the view is touched from the render threads.
TEST_F(VideoViewTest, RenderThreadsDrawWhileViewsResizeAndDie) {
  for (int round = 0; round < 5; ++round) {
    auto view = std::make_unique<CVideoView>(nullptr, false);
    vexo::nyx::IVideoRender* render = view->getRenderer();
    // A failure returns here, before the thread exists, so no running thread is left behind.
    ASSERT_NE(render, nullptr);
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
      while (!stop)
        render->RenderFrame(nullptr);
    });
    for (int size = 50; size < 300; size += 50)
      view->resize(size, size / 2);
    stop = true;
    // Joined before reset(), because destroying the view deletes the render that the thread draws
    // into.
    drawer.join();
    view.reset();
  }
  EXPECT_EQ(sdk.live, 0);
}

}  // namespace
