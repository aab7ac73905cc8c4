#include "room/video/c_video_page.h"

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "gtest/gtest.h"
#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/clayoutpage.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/video/media_capture_from_rtsp.h"
#include "shell/secret_seal.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "nyx/nyx_screen.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "testing/fake_remote_ctrl.h"
#include "testing/fake_room_window.h"
#include "testing/fake_rtsp_client.h"
#include "testing/fake_video_module.h"
#include "testing/qt_log_capture.h"
#include "testing/engine_option_readback.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_render_view.h"

// Readable lists in the failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::IMVideo;

Camera camera(const std::string& id) {
  Camera c;
  c.id = id;
  return c;
}

class VideoPageTest : public testing::Test {
 protected:
  VideoPageTest() {
    room.userId = "me";
    module.selfUser = "me";
    module.addCamera("camA", "Camera A");
    module.addCamera("camB", "Camera B");
    module.device.defaultCamera = "camA";
    module.owners["camA"] = {"me", "Me"};
    module.owners["camB"] = {"me", "Me"};
    module.owners[CVideoPage::kRtspCameraId] = {"me", "Me"};
    module.owners["d1"] = {"u1", "Ann"};
    module.owners["d2"] = {"u2", "Bob"};
    module.owners["d3"] = {"u3", "Cy"};
    rtsp = std::make_shared<FakeRtspClient::Record>();
  }
  ~VideoPageTest() override {
    page.reset();
    ParamInfo params = CSettingManager::instance()->getRoomParams();
    params.is_auto_avc_mode = false;
    CSettingManager::instance()->updateRoomParams(params);
  }

  // A settings store of |ini| (the [setting] group's lines) and |params|.
  void settingsWith(const QByteArray& ini, const ParamInfo& params = {}) {
    // A file of its own each time: QSettings keeps what it read of a path
    // and may not see a rewrite within the same second.
    const QString path = dir.filePath(QString("setting%1.ini").arg(++files));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setting]\n" + ini);
    f.close();
    settings = std::make_unique<CSettingManager>(path, storeFace);
    settings->load();
    settings->updateRoomParams(params);
    // The strip reads the process's store.
    ParamInfo shared = CSettingManager::instance()->getRoomParams();
    shared.is_auto_avc_mode = params.is_auto_avc_mode;
    CSettingManager::instance()->updateRoomParams(shared);
  }
  CVideoPage& make() {
    if (!settings)
      settingsWith("");
    VideoPageParts parts;
    parts.settings = settings.get();
    parts.capturers = &capturers;
    parts.createRtspClient = [this] {
      ++clientsMade;
      client = new FakeRtspClient(rtsp);
      return client;
    };
    // The old page goes first: its going unregisters it.
    page.reset();
    page = std::make_unique<CVideoPage>(nullptr, &room, &module, parts);
    page->resize(1000, 700);
    return *page;
  }
  // Delivers what the engine thread queued.
  static void events() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  void fire(std::function<void(IMVideo::IListener*)> call) {
    module.fire(std::move(call));
    events();
  }
  // Puts a participant's view into the current layout, as a join does.
  void join(const QString& uid) {
    page->currentLayout()->addVideo(page->findOrCreateView(uid, QString()));
  }
  void publish(const std::string& id) {
    fire([&](IMVideo::IListener* l) { l->onPublishCameraNotify(camera(id)); });
  }
  // The module's journal since the last look.
  QStringList take() {
    QStringList out = module.calls();
    module.clearCalls();
    return out;
  }
  QStringList roomCalls() {
    QStringList out = room.calls;
    room.calls.clear();
    return out;
  }

  QTemporaryDir dir;
  int files = 0;
  RecordingEngineFace engine;
  // The face the settings store hands its options to.
  EngineFace* storeFace = &engine;
  std::unique_ptr<CSettingManager> settings;
  RecordingRenderViews sdk;
  FakeRoomWindow room;
  FakeVideoModule module;
  FakeRtspCapturers capturers;
  std::shared_ptr<FakeRtspClient::Record> rtsp;
  FakeRtspClient* client = nullptr;
  int clientsMade = 0;
  std::unique_ptr<CVideoPage> page;
};

// ---- structure ------------------------------------------------------------

TEST_F(VideoPageTest, BuildsItsPartsAndListensToTheModuleAndItsDevice) {
  ParamInfo params;
  params.videoquality_center = "high";
  params.videoquality_gallery = "mid";
  params.videoquality_thumbnail = "bogus";
  settingsWith("", params);
  CVideoPage& p = make();
  EXPECT_EQ(p.objectName(), "videoPage");
  EXPECT_EQ(module.listener(), static_cast<IMVideo::IListener*>(&p));
  EXPECT_EQ(module.device.listener,
            static_cast<vexo::nyx::ICameraDevice::IListener*>(&p));
  EXPECT_TRUE(p.checkTimer()->isActive());
  EXPECT_EQ(p.checkTimer()->interval(), 6000);
  EXPECT_EQ(p.centerQuality(), 4);
  EXPECT_EQ(p.galleryQuality(), 2);
  EXPECT_EQ(p.thumbnailQuality(), 1);
  EXPECT_EQ(p.rtspCamera().id, "xvaa306145817");
  EXPECT_EQ(p.rtspCamera().name, "rtsp Camera");
  // The RTSP picture source is made when first asked for, raw.
  EXPECT_EQ(capturers.made(0), nullptr);
  ASSERT_NE(p.rtspCapture(), nullptr);
  EXPECT_NE(capturers.made(0), nullptr);
  EXPECT_TRUE(p.rtspCapture()->isRaw());
  // The client is made when first asked for.
  vexo::nyx::RtspClient* const made = p.getRtspClinet();
  EXPECT_EQ(made, client);
  EXPECT_TRUE(p.isCenterMode());
  page.reset();
  EXPECT_EQ(module.listener(), nullptr);
  EXPECT_EQ(module.device.listener, nullptr);
  EXPECT_TRUE(rtsp->destroyed);
}

TEST_F(VideoPageTest, ViewEventsReachThePageSignals) {
  qRegisterMetaType<CVideoView*>("CVideoView*");
  CVideoPage& p = make();
  QSignalSpy activated(&p, &CVideoPage::videoPageActived);
  QSignalSpy doubled(&p, &CVideoPage::videoPageDoubleClick);
  QSignalSpy right(&p, &CVideoPage::sigvideoRightClickded);
  CVideoView* centre = p.centerLayout()->getCenterVideo();
  Q_EMIT centre->click(centre);
  Q_EMIT centre->doubleClick(centre);
  Q_EMIT centre->rightClick(centre);
  CVideoView* alternate = p.centerLayout()->alternateView();
  Q_EMIT alternate->click(alternate);
  Q_EMIT alternate->doubleClick(alternate);
  CVideoView* own = p.findOrCreateView("u1", QString());
  Q_EMIT own->click(own);
  EXPECT_EQ(activated.count(), 3);
  EXPECT_EQ(doubled.count(), 2);
  ASSERT_EQ(right.count(), 1);
  EXPECT_EQ(right[0][0].value<CVideoView*>(), centre);

  // The page's own background: only the gallery answers a double click.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&p, &dbl);
  EXPECT_EQ(doubled.count(), 2);
  p.switchLayout(false, true);
  QCoreApplication::sendEvent(&p, &dbl);
  EXPECT_EQ(doubled.count(), 3);
}

// The alternate centre view is not made with the page: the first ask (a
// shared screen) makes it hidden in centre mode, right after the centre in
// the page's box, in its stack and among the tab stops, where a view made
// with the page stands.
TEST_F(VideoPageTest, TheAlternateViewComesWithTheFirstAskWhereItStood) {
  CVideoPage& p = make();
  CVideoOneCenterLayout* layout = p.centerLayout();
  EXPECT_EQ(layout->builtAlternateView(), nullptr);
  CVideoView* centre = layout->getCenterVideo();
  // The tab stop that followed the centre's last one before.
  QWidget* centreLast = nullptr;
  for (QWidget* w = centre->nextInFocusChain(); w != centre; w = w->nextInFocusChain()) {
    if (centre->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
      centreLast = w;
  }
  ASSERT_NE(centreLast, nullptr);
  QWidget* followed = centreLast->nextInFocusChain();
  while (followed->focusPolicy() == Qt::NoFocus && followed != centreLast)
    followed = followed->nextInFocusChain();

  CVideoView* alternate = layout->alternateView();
  ASSERT_NE(alternate, nullptr);
  EXPECT_EQ(layout->builtAlternateView(), alternate);
  EXPECT_EQ(layout->alternateView(), alternate);
  EXPECT_TRUE(alternate->isHidden());
  EXPECT_EQ(alternate->parentWidget(), &p);
  QHBoxLayout* box = qobject_cast<QHBoxLayout*>(layout->getLayout());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->indexOf(alternate), box->indexOf(centre) + 1);
  EXPECT_EQ(box->indexOf(layout->bar()), box->indexOf(alternate) + 1);
  // The stack: the page's child widgets, lowest first.
  QList<QObject*> order;
  for (QObject* child : p.children())
    if (child->isWidgetType())
      order << child;
  EXPECT_EQ(order.indexOf(alternate), order.indexOf(centre) + 1);
  // Its controls take the tab right after the centre's, before what followed.
  QList<QWidget*> stops;
  for (QWidget* w = centreLast->nextInFocusChain(); w != followed; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus)
      stops << w;
  }
  int own = 0;
  for (QWidget* w : alternate->findChildren<QWidget*>())
    own += (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
  EXPECT_GT(own, 0);
  EXPECT_EQ(stops.size(), own);
  for (QWidget* stop : stops)
    EXPECT_TRUE(alternate->isAncestorOf(stop));
  // Shown, it takes the centre's place.
  layout->showAlternateView(true);
  EXPECT_FALSE(alternate->isHidden());
  EXPECT_TRUE(centre->isHidden());
  layout->showAlternateView(false);
  EXPECT_TRUE(alternate->isHidden());
}

TEST_F(VideoPageTest, ViewsAreOnePerUserAndCameraAndTheOwnIsMarked) {
  CVideoPage& p = make();
  CVideoView* first = p.findOrCreateView("u1", "d1");
  EXPECT_EQ(p.findOrCreateView("u1", "d1"), first);
  first->setDeviceId("d1");
  // Another camera of the same user gets a view of its own.
  CVideoView* second = p.findOrCreateView("u1", "d9");
  EXPECT_NE(second, first);
  EXPECT_EQ(p.views().size(), 2);
  EXPECT_FALSE(first->isLocal());
  EXPECT_TRUE(p.findOrCreateView("me", QString())->isLocal());
  EXPECT_EQ(p.findUserView("u1"), first);
  EXPECT_EQ(p.findUserView("nobody"), nullptr);
  p.deleteViews({second});
  EXPECT_EQ(p.views().size(), 2);
  EXPECT_FALSE(p.views().contains(second));
}

TEST_F(VideoPageTest, StatisticsShowKbitPerSecondAndHideWhenZero) {
  CVideoPage& p = make();
  struct Case {
    const char* device;
    bool hasVideo;
    int recvBits, sendBits;
    bool shown;
    const char* rate;
  } cases[] = {
      {"d1", true, 96000, 480000, true, "480kbps 15fps"},
      {"d2", true, 0, 0, false, ""},
      {"d3", false, 96000, 0, false, ""},
  };
  for (const Case& c : cases) {
    vexo::nyx::MediaStats s;
    s.recvBitrate = c.recvBits;
    s.sendBitrate = c.sendBits;
    s.frameRate = 15;
    s.frameWidth = 640;
    s.frameHeight = 480;
    room.stats[c.device] = s;
    const std::string owner = module.owners[c.device].first;
    CVideoView* v = p.findOrCreateView(QString::fromStdString(owner),
                                       QString::fromStdString(c.device));
    v->setDeviceId(QString::fromStdString(c.device));
    v->setHasVideo(c.hasVideo);
    v->showStreamInfo(true);
  }
  p.updateVideoStats();
  for (const Case& c : cases) {
    CVideoView* v = p.findUserView(
        QString::fromStdString(module.owners[c.device].first));
    auto* rate = v->findChild<QLabel*>("video_bitstream");
    auto* size = v->findChild<QLabel*>("video_size_lab");
    ASSERT_TRUE(rate && size);
    EXPECT_EQ(!rate->isHidden(), c.shown) << c.device;
    if (c.shown) {
      EXPECT_EQ(rate->text(), c.rate);
      EXPECT_EQ(size->text(), "640x480");
    }
  }
  p.hideVideoStats();
  EXPECT_TRUE(p.findUserView("u1")->findChild<QLabel*>("video_bitstream")->isHidden());
}

// The check, the statistics and the publications take the two mutexes one
// after the other, never one inside the other: a steady mix of them ends.
TEST_F(VideoPageTest, TheTwoMutexesNeverDeadlock) {
  CVideoPage& p = make();
  join("u1");
  join("u2");
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !finished; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!finished) {
      fprintf(stderr, "the video page's mutexes deadlocked\n");
      abort();
    }
  });
  for (int i = 0; i < 200; ++i) {
    publish(i % 2 ? "d1" : "d2");
    fire([&](IMVideo::IListener* l) {
      l->onSubscribeResult(0, i % 2 ? "d1" : "d2");
    });
    p.handleTimeout();
    p.updateVideoStats();
    p.UpdateCenterVideoQuality("d1");
    p.applyGalleryQuality();
    fire([&](IMVideo::IListener* l) {
      l->onUnpublishCameraNotify(camera(i % 2 ? "d1" : "d2"));
    });
  }
  finished = true;
  watchdog.join();
  SUCCEED();
}

// ---- remote cameras -------------------------------------------------------

TEST_F(VideoPageTest, RemoteCameraLifecycleOnTheJournal) {
  ParamInfo params;
  params.videoquality_center = "high";
  params.videoquality_thumbnail = "low";
  settingsWith("", params);
  CVideoPage& p = make();
  join("u2");
  take();
  roomCalls();
  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList module;
    QStringList room;
  } steps[] = {
      {"the own camera is ignored", [&] { publish("camA"); }, {}, {}},
      {"an owner outside the strip is not subscribed",
       [&] { publish("d1"); },
       {},
       {"onCameraPublishChanged(d1,1)"}},
      {"an owner in the strip is subscribed low",
       [&] { publish("d2"); },
       {"subscribe(d2,1)"},
       {"onCameraPublishChanged(d2,1)"}},
      {"a failed result changes nothing",
       [&] {
         fire([](IMVideo::IListener* l) { l->onSubscribeResult(1011, "d1"); });
       },
       {},
       {}},
      {"success attaches the strip's views at their qualities",
       [&] {
         fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "d2"); });
       },
       {"changeSubscribedVideoQuality(d2,1)", "attachRender(d2)"},
       {"attachToMixRecord(d2)"}},
      {"the check keeps a shown camera", [&] { p.handleTimeout(); }, {}, {}},
      {"the check drops a camera whose owner left the strip",
       [&] {
         QList<CVideoView*> gone;
         p.currentLayout()->removeUserVideos("u2", gone);
         p.handleTimeout();
       },
       {"unsubscribe(d2)"},
       {}},
      {"the unsubscribe result detaches it",
       [&] {
         fire([](IMVideo::IListener* l) { l->onUnsubscribeResult(0, "d2"); });
       },
       {"detachRender(d2)"},
       {"detachFromMixRecord(d2)"}},
      {"an unpublished camera is unsubscribed",
       [&] {
         fire([](IMVideo::IListener* l) {
           l->onUnpublishCameraNotify(camera("d2"));
         });
       },
       {"unsubscribe(d2)"},
       {"onCameraPublishChanged(d2,0)"}},
  };
  for (Step& s : steps) {
    s.act();
    EXPECT_EQ(take(), s.module) << s.what;
    EXPECT_EQ(roomCalls(), s.room) << s.what;
  }
  EXPECT_TRUE(p.getPublishedCamera("d2").id.empty());
  EXPECT_EQ(p.getPublishedCamera("d1").id, "d1");
  EXPECT_TRUE(p.getPublishedCamera("camA").id.empty());
}

TEST_F(VideoPageTest, AvcRoomsSubscribeOnlyTheAvcUserHighAndNeverDrop) {
  ParamInfo params;
  params.is_auto_avc_mode = true;
  settingsWith("", params);
  room.avcUserId = "u1";
  room.avcUserName = "Mixer";
  CVideoPage& p = make();
  take();
  publish("d1");
  publish("d2");
  EXPECT_EQ(take(), QStringList{"subscribe(d1,4)"});
  fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "d1"); });
  take();
  p.handleTimeout();
  EXPECT_EQ(take(), QStringList());
}

TEST_F(VideoPageTest, TheGalleryAttachesItsViewsAndFollowsItsPage) {
  CVideoPage& p = make();
  p.switchLayout(false, true);
  // Enough participants for a second page.
  for (int i = 1; i <= 12; ++i)
    join(QString("g%1").arg(i));
  for (int i = 1; i <= 12; ++i)
    module.owners["gd" + std::to_string(i)] = {"g" + std::to_string(i),
                                               "G" + std::to_string(i)};
  ASSERT_GT(p.galleryLayout()->pageCount(), 1);
  take();
  publish("gd1");
  EXPECT_EQ(take(), QStringList{"subscribe(gd1,1)"});
  fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "gd1"); });
  EXPECT_EQ(take(), (QStringList{"changeSubscribedVideoQuality(gd1,1)",
                                 "attachRender(gd1)"}));
  EXPECT_TRUE(p.findUserView("g1")->hasVideo());
  // A camera on the next page waits for that page.
  publish("gd12");
  EXPECT_EQ(take(), QStringList());
  p.galleryLayout()->slot_right_page();
  const QStringList turned = take();
  EXPECT_TRUE(turned.contains("unsubscribe(gd1)")) << turned.join(' ').toStdString();
  EXPECT_TRUE(turned.contains("subscribe(gd12,1)")) << turned.join(' ').toStdString();
}

TEST_F(VideoPageTest, SwitchingLayoutsMovesTheAttachedVideosToTheViews) {
  CVideoPage& p = make();
  join("u1");
  publish("d1");
  fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "d1"); });
  take();
  p.switchLayout(false, true);
  QStringList journal = take();
  EXPECT_TRUE(journal.contains("attachRender(d1)")) << journal.join(' ').toStdString();
  EXPECT_TRUE(journal.contains("changeSubscribedVideoQuality(d1,1)"));
  EXPECT_TRUE(p.findUserView("u1")->hasVideo());
  p.switchLayout(false, true);
  journal = take();
  EXPECT_TRUE(journal.contains("detachRender")) << journal.join(' ').toStdString();
  EXPECT_FALSE(p.findUserView("u1")->hasVideo());
}

TEST_F(VideoPageTest, SubAllRemoteVideosOffHoldsThemOffUntilOn) {
  CVideoPage& p = make();
  join("u1");
  join("u2");
  publish("d1");
  fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "d1"); });
  take();
  p.SubAllRemoteVideos(false);
  EXPECT_EQ(take(), QStringList{"unsubscribe(d1)"});
  fire([](IMVideo::IListener* l) { l->onUnsubscribeResult(0, "d1"); });
  take();
  // Nothing comes back while they are off: not a new camera, not the check.
  publish("d2");
  p.handleTimeout();
  EXPECT_EQ(take(), QStringList());
  p.SubAllRemoteVideos(true);
  EXPECT_EQ(take(), (QStringList{"subscribe(d1,1)", "subscribe(d2,1)"}));
  // Answered subscriptions are not asked again.
  p.handleTimeout();
  EXPECT_EQ(take(), QStringList());
}

TEST_F(VideoPageTest, EventsWhileTheRoomWindowLeavesChangeNothing) {
  CVideoPage& p = make();
  join("u1");
  take();
  room.working = false;
  QtLogCapture log;
  publish("d1");
  EXPECT_EQ(take(), QStringList());
  EXPECT_TRUE(p.getPublishedCamera("d1").id.empty());
  EXPECT_EQ(log.count("CVideoPage::slot_onPublishCameraNotify  return; "
                      "_room_wnd.is_working()  false"),
            1)
      << log.all().toStdString();
}

// ---- own camera -----------------------------------------------------------

TEST_F(VideoPageTest, OpenLocalCameraFollowsTheRoomsRules) {
  const QString controlTip =
      QString("showTipMsg(%1,3000)")
          .arg(getStringVar("nyx3.meeting.tip.control_mode_lack_right"));
  struct Case {
    const char* what;
    bool control, host, disabled, on, rtspDevice;
    bool returns;
    QStringList module;
    QStringList room;
  } cases[] = {
      {"control mode, participant, open", true, false, false, true, false,
       false, {},
       {controlTip, "updateCameraState(0)"}},
      {"control mode, participant, close", true, false, false, false, false,
       false, {},
       {controlTip, "updateCameraState(1)"}},
      {"video disabled, participant, open", false, false, true, true, false,
       false,
       {"unpublishLocalCamera()", "unpublishLocalCamera(xvaa306145817)"},
       {"updateCameraState(0)",
        QString::fromUtf8("showTipMsg(主持人开启了禁用视频,3000)")}},
      {"video disabled, participant, close", false, false, true, false, false,
       false,
       {"unpublishLocalCamera()", "unpublishLocalCamera(xvaa306145817)"},
       {"updateCameraState(0)"}},
      {"control mode and video disabled, host, open", true, true, true, true,
       false, false, {"publishLocalCamera(camA)"}, {}},
      {"plain, open", false, false, false, true, false, false,
       {"publishLocalCamera(camA)"}, {}},
      {"plain, close", false, false, false, false, false, false,
       {"unpublishLocalCamera(camA)"}, {}},
      {"RTSP device, close", false, false, false, false, true, false,
       {"unpublishLocalCamera(xvaa306145817)"}, {"updateCameraState(0)"}},
  };
  for (const Case& c : cases) {
    settingsWith(c.rtspDevice ? "exDevOption=1\n" : "");
    make();
    room.controlMode = c.control;
    room.host = c.host;
    room.videoDisabled = c.disabled;
    take();
    roomCalls();
    EXPECT_EQ(page->openLocaCamera(c.on), c.returns) << c.what;
    EXPECT_EQ(take(), c.module) << c.what;
    EXPECT_EQ(roomCalls(), c.room) << c.what;
  }
}

TEST_F(VideoPageTest, AFailedPublishReachesTheDeviceErrorAndReturnsTrue) {
  CVideoPage& p = make();
  module.result["publishLocalCamera"] = 1020;
  roomCalls();
  EXPECT_TRUE(p.openLocaCamera(true));
  EXPECT_EQ(roomCalls(), QStringList{"handleDeviceError(1020,1)"});
}

// On the engine's own face the chosen format is the engine's capture
// format: its rate and size, read back.
TEST_F(VideoPageTest, SetCapOptionSetsTheEnginesCaptureFormat) {
  struct Case {
    std::vector<CameraCapability> caps;
    CameraCapability wanted;
    CameraCapability applied;
  } cases[] = {
      {{{640, 480, 30}, {1280, 720, 30}, {320, 240, 30}},
       {640, 480, 20},
       {640, 480, 20}},
      {{{320, 240, 30}}, {320, 240, 10}, {320, 240, 10}},
  };
  releaseEngine();
  storeFace = engineFace();
  for (const Case& c : cases) {
    CVideoPage& p = make();
    module.device.capabilities["camA"] = c.caps;
    p.SetCapOption("camA", c.wanted);
    const CameraCapability held = engineOption(1).capability;
    EXPECT_EQ(held.width, c.applied.width);
    EXPECT_EQ(held.height, c.applied.height);
    EXPECT_EQ(held.maxFPS, c.applied.maxFPS);
  }
  releaseEngine();
}

TEST_F(VideoPageTest, SetCapOptionPicksTheWidestFormatNearestTheRatio) {
  struct Case {
    const char* what;
    std::vector<CameraCapability> caps;
    CameraCapability wanted;
    CameraCapability applied;
    const char* line;
  } cases[] = {
      {"the widest stops the walk: the wanted size as it is",
       {{640, 480, 30}, {1280, 720, 30}, {320, 240, 30}},
       {640, 480, 20},
       {640, 480, 20},
       "set option4 =640,480,20"},
      {"two candidates: the nearer ratio at the wanted rate",
       {{960, 360, 30}, {960, 400, 30}},
       {640, 480, 20},
       {960, 400, 20},
       "set option2 =960,400,20"},
      {"a tall entry ends the walk",
       {{960, 360, 30}, {960, 540, 30}, {960, 400, 30}},
       {640, 480, 20},
       {960, 360, 20},
       "set option2 =960,360,20"},
  };
  for (const Case& c : cases) {
    CVideoPage& p = make();
    module.device.capabilities["camA"] = c.caps;
    engine.options.clear();
    QtLogCapture log;
    p.SetCapOption("camA", c.wanted);
    ASSERT_EQ(engine.options.size(), 1u) << c.what;
    EXPECT_EQ(engine.options[0].code, 1);
    EXPECT_EQ(engine.options[0].capability.width, c.applied.width) << c.what;
    EXPECT_EQ(engine.options[0].capability.height, c.applied.height) << c.what;
    EXPECT_EQ(engine.options[0].capability.maxFPS, c.applied.maxFPS) << c.what;
    EXPECT_EQ(log.count(c.line), 1) << c.what << log.all().toStdString();
  }
  // Twice for one device: the kept choice, without asking the device.
  CVideoPage& p = make();
  module.device.capabilities["camA"] = {{960, 360, 30}, {960, 400, 30}};
  p.SetCapOption("camA", {640, 480, 20});
  module.device.capabilities["camA"] = {};
  engine.options.clear();
  QtLogCapture log;
  p.SetCapOption("camA", {640, 480, 20});
  ASSERT_EQ(engine.options.size(), 1u);
  EXPECT_EQ(engine.options[0].capability.height, 400);
  EXPECT_EQ(log.count("set option1 =960,400,20"), 1);
  // Nothing for a zero size or no device id; nothing without formats.
  engine.options.clear();
  p.SetCapOption("camA", {0, 480, 20});
  p.SetCapOption("", {640, 480, 20});
  p.SetCapOption("camB", {640, 480, 20});
  EXPECT_TRUE(engine.options.empty());
}

TEST_F(VideoPageTest, TheOwnCameraGetsTheConfiguredBitRates) {
  struct Case {
    int min, max;
    const char* device;
    QStringList expected;
  } cases[] = {
      {0, 0, "camA", {"setVideoBitrate(camA,500000,800000)"}},
      {300, 900, "camA", {"setVideoBitrate(camA,300000,900000)"}},
      {900, 300, "camA", {"setVideoBitrate(camA,500000,800000)"}},
      {900, 900, "camB", {"setVideoBitrate(camB,500000,800000)"}},
      {300, 900, "d1", {}},
  };
  for (const Case& c : cases) {
    // The settings' keys; the room parameters do not replace them.
    ParamInfo params;
    params.min_bandwidth = 1;
    params.max_bandwidth = 2;
    settingsWith(QString("minVideoBitrate=%1\nmaxVideoBitrate=%2\n")
                     .arg(c.min)
                     .arg(c.max)
                     .toUtf8(),
                 params);
    make();
    take();
    const std::string device = c.device;
    fire([&](IMVideo::IListener* l) {
      l->onCameraStatusNotify(vexo::nyx::ds_published, device);
      l->onCameraStatusNotify(vexo::nyx::ds_muted, device);
    });
    EXPECT_EQ(take(), c.expected) << c.min << "/" << c.max << " " << c.device;
  }
}

TEST_F(VideoPageTest, SwitchingOpensTheNewCameraAfterTheOldOnesUnpublish) {
  CVideoPage& p = make();
  p.openLocaCamera(true);
  fire([](IMVideo::IListener* l) { l->onPublishLocalResult(0, "camA"); });
  EXPECT_EQ(p.publishedCamera().id, "camA");
  take();
  roomCalls();
  std::string to = "camB";
  p.switchCamera(to);
  EXPECT_EQ(take(), (QStringList{"unpublishLocalCamera(camA)",
                                 "setDefaultCamera(camB)"}));
  fire([](IMVideo::IListener* l) { l->onUnpublishLocalResult(0, "camA"); });
  const QStringList after = take();
  EXPECT_EQ(after, (QStringList{"detachRender", "detachRender(camA)",
                                 "switchLocalCamera(camA,camB)",
                                 "publishLocalCamera(camB)"}));
  EXPECT_TRUE(roomCalls().contains("updateCameraState(0)"));
  // A camera that is already published is refused.
  p.switchCamera(to);
  EXPECT_EQ(roomCalls(), QStringList{"handleDeviceError(1020,1)"});
}

TEST_F(VideoPageTest, HotPlugKeepsThePublishedCameraAndRefreshesAvailability) {
  CVideoPage& p = make();
  p.openLocaCamera(true);
  fire([](IMVideo::IListener* l) { l->onPublishLocalResult(0, "camA"); });
  take();
  roomCalls();
  module.fireDevice([](vexo::nyx::ICameraDevice::IListener* l) {
    l->onCameraPlugin(camera("camB"));
  });
  events();
  EXPECT_EQ(take(), QStringList{"setDefaultCamera(camA)"});
  EXPECT_EQ(roomCalls(), QStringList{"setLocalVideoAvailable(1)"});
  module.device.cameras.clear();
  module.fireDevice([](vexo::nyx::ICameraDevice::IListener* l) {
    l->onCameraPlugout(camera("camA"));
  });
  events();
  EXPECT_EQ(roomCalls(), QStringList{"setLocalVideoAvailable(0)"});
}

TEST_F(VideoPageTest, TheRtspCameraStartsFromASealedOrAClearAddress) {
  const QString address = "rtsp://cam7:s3cret9@127.0.0.1:8554/t";
  const QString forms[] = {SecretSeal::instance().seal(address), address};
  for (const QString& stored : forms) {
    ASSERT_FALSE(stored.isEmpty());
    settingsWith("exDevOption=1\nrtspDevAddr=\"" + stored.toUtf8() + "\"\n");
    QtLogCapture log;
    CVideoPage& p = make();
    take();
    EXPECT_FALSE(p.openLocaCamera(true));
    EXPECT_TRUE(p.rtspStarted());
    EXPECT_TRUE(p.rtspCameraOn());
    const std::vector<std::string> calls = rtsp->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "start(rtsp://cam7:s3cret9@127.0.0.1:8554/t)"),
              calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setVideoCapturer"),
              calls.end());
    // Published once the stream has started.
    EXPECT_EQ(take(), QStringList());
    std::thread sdkMain([&] { client->reportStart(0); });
    sdkMain.join();
    events();
    EXPECT_EQ(take(), QStringList{"publishLocalCamera(xvaa306145817,capturer)"});
    EXPECT_TRUE(room.cameraOn);
    // Its frames reach the published capturer.
    client->deliverFrame(64, 48);
    EXPECT_EQ(capturers.video()->rawFrames, 1);
    EXPECT_EQ(capturers.video()->lastSize, 64u * 48u * 3 / 2);
    EXPECT_FALSE(log.all().contains("cam7")) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains("s3cret9"));
    EXPECT_TRUE(log.all().contains("address:rtsp://127.0.0.1:8554/t"));
    page.reset();
  }
}

TEST_F(VideoPageTest, AFailedRtspStartTurnsTheCameraOffWithTheClientsText) {
  settingsWith("exDevOption=1\nrtspDevAddr=rtsp://127.0.0.1:9/t\n");
  CVideoPage& p = make();
  p.openLocaCamera(true);
  roomCalls();
  take();
  client->reportStart(1000);
  events();
  EXPECT_EQ(roomCalls(),
            (QStringList{"updateCameraState(0)", "showTipMsg(play failed!,3000)"}));
  EXPECT_EQ(take(), QStringList());
  EXPECT_FALSE(p.rtspStarted());
}

TEST_F(VideoPageTest, AStreamWithoutRtpShowsTheTipAndKeepsTheCamera) {
  settingsWith("exDevOption=1\nrtspDevAddr=rtsp://127.0.0.1:9/t\n");
  CVideoPage& p = make();
  p.openLocaCamera(true);
  client->reportStart(0);
  events();
  roomCalls();
  take();
  ASSERT_TRUE(client->listener());
  client->listener()->onStatusNotify(vexo::nyx::RtspClient::kStatusNoRtp,
                                     "no RTP received");
  events();
  EXPECT_EQ(
      roomCalls(),
      (QStringList{QString::fromUtf8("showTipMsg(没有接收到rtp流,3000)")}));
  EXPECT_EQ(take(), QStringList());
  EXPECT_TRUE(p.rtspStarted());
  EXPECT_TRUE(p.rtspCameraOn());
}

TEST_F(VideoPageTest, AnUnusableAddressStartsNothing) {
  settingsWith("exDevOption=1\nrtspDevAddr=http://x/y\n");
  CVideoPage& p = make();
  EXPECT_TRUE(p.openLocaCamera(true));
  EXPECT_FALSE(p.rtspStarted());
  for (const std::string& call : rtsp->calls())
    EXPECT_EQ(call.find("start("), std::string::npos) << call;
}

TEST_F(VideoPageTest, TheRtspClientStaysWhileTheAudioPageUsesIt) {
  settingsWith("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  CVideoPage& p = make();
  EXPECT_EQ(p.startFakebyAudio(), 0);
  EXPECT_TRUE(capturers.audioCapturer.enabled);
  room.rtspMic = true;
  EXPECT_EQ(p.stopFakeClient(), 0);
  std::vector<std::string> calls = rtsp->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 0);
  room.rtspMic = false;
  p.stopFackebyAduio();
  EXPECT_FALSE(capturers.audioCapturer.enabled);
  p.stopFakeClient();
  calls = rtsp->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 1);
  p.releaseRtsp();
  EXPECT_EQ(p.getRtspClinet(), nullptr);
  EXPECT_EQ(p.rtspCapture(), nullptr);
  EXPECT_TRUE(rtsp->destroyed);
}

// Making the RTSP client loads the player: a page makes it with the first
// use of the RTSP device, once, and never again after the release; a page
// that never used it releases the RTSP camera all the same.
TEST_F(VideoPageTest, TheRtspClientIsMadeAtItsFirstUseOnlyAndNotAfterTheRelease) {
  settingsWith("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  for (const bool used : {true, false}) {
    SCOPED_TRACE(used ? "used" : "never used");
    CVideoPage& p = make();
    EXPECT_EQ(clientsMade, 0);
    if (used) {
      EXPECT_EQ(p.startFakebyAudio(), 0);
      EXPECT_EQ(p.startFakeClient(false), 0);
      EXPECT_EQ(clientsMade, 1);
      EXPECT_EQ(p.getRtspClinet(), client);
      EXPECT_EQ(p.stopFakeClient(), 0);
    } else {
      // Nothing was started: nothing to stop, nothing made.
      EXPECT_EQ(p.stopFakeClient(), 0);
      EXPECT_EQ(clientsMade, 0);
    }
    take();
    p.releaseRtsp();
    EXPECT_EQ(take(), QStringList{"unpublishLocalCamera(xvaa306145817)"});
    EXPECT_EQ(p.rtspCapture(), nullptr);
    EXPECT_EQ(rtsp->destroyed, used);
    EXPECT_EQ(p.getRtspClinet(), nullptr);
    EXPECT_EQ(p.startFakeClient(false), 1000);
    EXPECT_EQ(clientsMade, used ? 1 : 0);
    page.reset();
    clientsMade = 0;
    rtsp = std::make_shared<FakeRtspClient::Record>();
  }
}

TEST_F(VideoPageTest, TheHostsCommandPublishesTheCurrentCameraInItsFormat) {
  CVideoPage& p = make();
  module.device.capabilities["camA"] = {{960, 360, 30}, {960, 400, 30}};
  engine.options.clear();
  take();
  p.controlCamera(true);
  EXPECT_EQ(take(), QStringList{"publishLocalCamera(camA)"});
  ASSERT_EQ(engine.options.size(), 1u);
  EXPECT_EQ(engine.options[0].capability.height, 400);
  p.controlCamera(false);
  EXPECT_EQ(take(), QStringList{"unpublishLocalCamera()"});
  room.videoDisabled = true;
  p.controlCamera(true);
  EXPECT_EQ(take(), (QStringList{"unpublishLocalCamera()",
                                 "unpublishLocalCamera(xvaa306145817)"}));
}

// Engine-thread events, RTSP start results and the capturer's start notice
// while the room window releases the RTSP device: nothing reaches a freed
// object, and the thread checker sees no race.
TEST_F(VideoPageTest, EventsAndNoticesWhileReleaseRtspRuns) {
  settingsWith("exDevOption=1\nrtspDevAddr=rtsp://127.0.0.1:9/t\n");
  for (int round = 0; round < 20; ++round) {
    CVideoPage& p = make();
    p.openLocaCamera(true);
    FakeRtspClient* c = client;
    FakeVideoCapturerDouble* video = capturers.video();
    std::atomic<bool> stop{false};
    std::thread engineSide([&] {
      while (!stop)
        module.fire([](IMVideo::IListener* l) {
          l->onSubscribeResult(0, "d1");
          l->onCameraStatusNotify(vexo::nyx::ds_published, "camA");
        });
    });
    c->reportFromPlayer();
    std::thread capturerSide([&] {
      while (!stop)
        video->notifyStart();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.releaseRtsp();
    stop = true;
    engineSide.join();
    capturerSide.join();
    events();
    page.reset();
  }
  SUCCEED();
}

}  // namespace

// ---- the centre -----------------------------------------------------------

class VideoCentreTest : public VideoPageTest {
 protected:
  void joinAll(const QStringList& uids) {
    make();
    for (const QString& uid : uids)
      join(uid);
  }
  CVideoView* centre() { return page->centerLayout()->getCenterVideo(); }
  void select(const QString& uid, int st) {
    page->centerLayout()->bar()->selectVideo(uid, st);
  }
};

TEST_F(VideoCentreTest, AHigherOrEqualReasonOrAPlainVideoReplacesTheCentre) {
  struct Case {
    int first;
    int second;
    bool replaced;
  } cases[] = {
      {3, 1, false}, {3, 2, false}, {3, 0, true}, {2, 1, false},
      {1, 3, true},  {1, 1, true},  {2, 3, true}, {0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " +
                 std::to_string(c.second));
    joinAll({"me", "u1", "u2", "u3"});
    select("u1", c.first);
    ASSERT_EQ(centre()->getUserId(), "u1");
    select("u2", c.second);
    EXPECT_EQ(centre()->getUserId(), c.replaced ? "u2" : "u1");
    EXPECT_EQ(centre()->videoStatus(), c.replaced ? c.second : c.first);
  }
}

TEST_F(VideoCentreTest, TheOwnVideoNeverTakesTheCentreWhileOthersAreThere) {
  joinAll({"me", "u1", "u2"});
  select("u1", 0);
  select("me", 0);
  EXPECT_EQ(centre()->getUserId(), "u1");
  // Alone in the room, the own video may.
  joinAll({"me"});
  select("me", 0);
  EXPECT_EQ(centre()->getUserId(), "me");
}

TEST_F(VideoCentreTest, RestoringPutsTheOtherOfTwoOrTheLecturerOfThreeBack) {
  joinAll({"me", "u1"});
  page->setLecturerVideo("", "u2", "");
  select("me", 0);
  page->restoreCentre();
  EXPECT_EQ(centre()->getUserId(), "u1");
  EXPECT_EQ(page->centreVideo().userId, "u1");

  joinAll({"me", "u1", "u2"});
  select("u1", 0);
  page->setLecturerVideo("", "u2", "");
  select("u1", 0);
  ASSERT_EQ(centre()->getUserId(), "u1");
  page->restoreCentre();
  EXPECT_EQ(centre()->getUserId(), "u2");
  EXPECT_EQ(centre()->videoStatus(), 1);
}

TEST_F(VideoCentreTest, AFocusDuringAScreenShareWaitsForTheShareToEnd) {
  joinAll({"me", "u1", "u2", "u3"});
  select("u3", 0);
  page->setScreenVideo("s1", "u1", "");
  page->setFocusVideo("", "u2", "");
  EXPECT_EQ(page->focusVideo().userId, "u2");
  EXPECT_NE(centre()->getUserId(), "u2");
  QString uid;
  int st = -1;
  page->currentCentreChoice(uid, st);
  EXPECT_EQ(uid, "u1");
  EXPECT_EQ(st, 4);

  page->clearScreenVideo();
  EXPECT_TRUE(page->screenVideo().empty());
  EXPECT_EQ(centre()->getUserId(), "u2");
  EXPECT_EQ(centre()->videoStatus(), 3);
  page->currentCentreChoice(uid, st);
  EXPECT_EQ(uid, "u2");
  EXPECT_EQ(st, 3);

  // Clearing the focus gives the centre back to a plain choice.
  page->clearFocusVideo();
  EXPECT_EQ(centre()->videoStatus(), 0);
  page->currentCentreChoice(uid, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(uid.isEmpty());
  EXPECT_NE(uid, "me");
}

TEST_F(VideoCentreTest, AfterTheRoomLeavesTheCentreKeepsItsVideo) {
  joinAll({"me", "u1", "u2"});
  select("u1", 0);
  page->setStopped(true);
  select("u2", 0);
  EXPECT_EQ(centre()->getUserId(), "u1");
}

TEST_F(VideoCentreTest, SwitchingLayoutsKeepsTheStripsOrderAndTheCentreChoice) {
  joinAll({"me", "u1", "u2", "u3"});
  page->setFocusVideo("", "u2", "");
  ASSERT_EQ(centre()->getUserId(), "u2");
  const QList<CVideoView*> strip =
      page->centerLayout()->bar()->views().views();
  QSignalSpy right(page.get(), &CVideoPage::sigvideoRightClickded);
  room.calls.clear();
  take();
  Q_EMIT page->galleryLayout()->videoRightClick(page->findUserView("u1"));
  EXPECT_EQ(right.count(), 0);

  page->switchLayout(false, true);
  EXPECT_FALSE(page->isCenterMode());
  EXPECT_EQ(page->currentLayout(), page->galleryLayout());
  EXPECT_EQ(page->views().mid(0, strip.size()), strip);
  EXPECT_TRUE(room.calls.contains("resetRecordLayout()"));
  EXPECT_EQ(page->findUserView("u2")->videoStatus(), 3);
  // The gallery's right clicks reach the page, once.
  Q_EMIT page->galleryLayout()->videoRightClick(page->findUserView("u1"));
  EXPECT_EQ(right.count(), 1);

  page->switchLayout(false, true);
  EXPECT_TRUE(page->isCenterMode());
  EXPECT_EQ(page->currentLayout(), page->centerLayout());
  EXPECT_TRUE(room.calls.contains("setPageButtonsVisible(0,0)"));
  EXPECT_EQ(centre()->getUserId(), "u2");
  EXPECT_EQ(centre()->videoStatus(), 3);
  Q_EMIT page->galleryLayout()->videoRightClick(page->findUserView("u1"));
  EXPECT_EQ(right.count(), 1);

  // A re-layout without a toggle stays in its mode.
  page->switchLayout(false, false);
  EXPECT_TRUE(page->isCenterMode());
  EXPECT_EQ(page->centerLayout()->bar()->views().views().size(), 4);
}

TEST_F(VideoCentreTest, JoinsFillTheStripAndALeaverTakesItsMarksAlong) {
  make();
  page->onUserJoined("me");
  EXPECT_EQ(centre()->getUserId(), "me");  // alone
  page->onUserJoined("u1");
  // Two participants: the strip selects the other one.
  EXPECT_EQ(centre()->getUserId(), "u1");
  page->onUserJoined("u2");
  page->setFocusVideo("", "u2", "");
  page->setLecturerVideo("", "u1", "");
  ASSERT_EQ(centre()->getUserId(), "u2");
  room.calls.clear();

  page->onUserLeft("u2");
  EXPECT_EQ(room.calls.filter("clearRoom"),
            QStringList{"clearRoomFocusVideo()"});
  EXPECT_TRUE(page->focusVideo().empty());
  EXPECT_EQ(page->findUserView("u2"), nullptr);
  EXPECT_EQ(page->views().size(), 2);
  EXPECT_EQ(centre()->getUserId(), "u1");

  room.calls.clear();
  page->onUserLeft("u1");
  EXPECT_EQ(room.calls.filter("clearRoom"),
            QStringList{"clearRoomLecturer()"});
  EXPECT_TRUE(page->lecturerVideo().empty());
  EXPECT_EQ(page->views().size(), 1);
  // The one view left, the own, is put in the centre.
  EXPECT_EQ(centre()->getUserId(), "me");
}

TEST_F(VideoCentreTest, BelowTwoViewsTheGalleryAsksForTheOtherLayout) {
  make();
  page->onUserJoined("me");
  page->onUserJoined("u1");
  page->switchLayout(false, true);
  room.calls.clear();
  page->onUserLeft("u1");
  EXPECT_TRUE(room.calls.contains("showVideoLayout()"));
}

// A screen module that knows its screens' owners and journals renders.
class CentreScreen : public FakeRoomModule<vexo::nyx::IMScreen> {
 public:
  using ScreenWindow = vexo::nyx::ScreenWindow;
  using IVideoRender = vexo::nyx::IVideoRender;
  vexo::UserId getOwnerId(const vexo::DeviceId& id) override {
    return owners[id];
  }
  vexo::String getOwnerName(const vexo::DeviceId& id) override {
    return names[id];
  }
  int setListener(IListener*) override { return 0; }
  int previewScreen(const ScreenWindow&, IVideoRender*) override { return 0; }
  int unpreviewScreen() override { return 0; }
  int publishScreen(const ScreenWindow&,
                    vexo::nyx::FakeVideoCapturer*) override {
    return 0;
  }
  int publishScreen(const ScreenWindow&) override { return 0; }
  int setExcludedWindows(const std::vector<vexo::nyx::WindowId>&) override {
    return 0;
  }
  int unpublishScreen() override { return 0; }
  int swithToScreen(const std::string&) override { return 0; }
  int updateScreenData(const std::string&, int, const std::string&) override {
    return 0;
  }
  int subscribe(const std::string&, vexo::nyx::StreamType) override {
    return 0;
  }
  int subscribe(const std::string&) override { return 0; }
  int unsubscribe(const std::string&) override { return 0; }
  int getPublishedScreens(std::vector<ScreenWindow>&) override { return 0; }
  int getSubscribedScreens(std::vector<ScreenWindow>&) override { return 0; }
  bool isScreenSubscribed(const std::string&) override { return true; }
  int attachRender(const std::string& id, IVideoRender* render) override {
    calls << QString("attachRender(%1)").arg(QString::fromStdString(id));
    attached = render;
    return 0;
  }
  int detachRender(IVideoRender* render) override {
    calls << "detachRender";
    if (render == attached)
      attached = nullptr;
    return 0;
  }
  int detachRender(const std::string&) override { return 0; }
  int getScreenWindows(std::vector<ScreenWindow>&) override { return 0; }
  int startAnnotation(const std::string&) override { return 0; }
  int stopAnnotation(const std::string&) override { return 0; }
  int startOtherAnnotation(const std::string&, IVideoRender*) override {
    return 0;
  }
  std::string getRealScreenId(const ScreenWindow&) override { return {}; }
  int setAnnotationBarPosition(int, int) override { return 0; }
  int setRemoteCtrlModule(vexo::nyx::IRemoteCtrl*) override { return 0; }
  bool isSharedDesktop(const std::string& id) override {
    return desktops.count(id) > 0;
  }

  std::map<std::string, std::string> owners, names;
  std::set<std::string> desktops;
  IVideoRender* attached = nullptr;
  QStringList calls;
};

TEST_F(VideoCentreTest, AScreenTakesTheAlternateViewWithTheLabelAndGivesItBack) {
  joinAll({"me", "u1", "u2"});
  FakeRemoteCtrl remote;
  remote.selfUser = "me";
  CRemoteMod remotePage(nullptr, &room, &remote);
  CRemoteTitleLab label(&remotePage, nullptr);
  room.remoteLabel = &label;
  room.remotePage = &remotePage;
  room.platforms["u1"] = "android";
  room.userNames["u1"] = "Ann";
  CentreScreen screen;
  screen.owners["s1"] = "u1";
  screen.names["s1"] = "Ann";
  screen.desktops.insert("s1");
  room.calls.clear();

  page->centerLayout()->alternateView()->show();  // a native surface
  page->addScreenRender(&screen, "s1");
  CVideoView* alt = page->centerLayout()->alternateView();
  EXPECT_EQ(screen.calls, QStringList{"attachRender(s1)"});
  EXPECT_EQ(screen.attached, alt->getRenderer());
  EXPECT_TRUE(alt->hasVideo());
  EXPECT_EQ(alt->getDeviceId(), "s1");
  EXPECT_EQ(alt->getUserName(), QString::fromUtf8("Ann的屏幕"));
  EXPECT_EQ(page->screenVideo().userId, "u1");
  EXPECT_EQ(label.peerId(), "u1");
  EXPECT_TRUE(label.isDesktop());
  EXPECT_EQ(label.label()->text(), QString::fromUtf8("正在观看Ann屏幕"));
  EXPECT_TRUE(room.calls.contains("setRemoteLabelShow(1)"));
  EXPECT_TRUE(room.calls.contains("showRemoteBtn(1)"));
  EXPECT_TRUE(room.calls.contains("attachToMixRecord(s1)"));
  EXPECT_EQ(room.calls.filter("showTipMsg").size(), 1);
  EXPECT_FALSE(sdk.journal().filter("gdi=1").isEmpty())
      << "an Android screen renders with GDI";

  // This user controls Ann's desktop when she stops sharing.
  remote.ctrllor.status = 2003;
  remote.ctrllor.peer = "u1";
  label.setApplied(true);
  label.setControlling(true);
  room.calls.clear();
  page->removeScreenRender(&screen, "s1");
  EXPECT_EQ(screen.attached, nullptr);
  EXPECT_FALSE(alt->hasVideo());
  EXPECT_TRUE(alt->getDeviceId().isEmpty());
  EXPECT_TRUE(page->screenVideo().empty());
  EXPECT_TRUE(label.peerId().isEmpty());
  EXPECT_FALSE(label.isDesktop());
  EXPECT_FALSE(label.isControlling());
  EXPECT_EQ(remote.ctrllorStatus(), 0);
  EXPECT_TRUE(room.calls.contains("setRemoteLabelShow(0)"));
  EXPECT_TRUE(room.calls.contains("detachFromMixRecord(s1)"));
  room.remoteLabel = nullptr;
  room.remotePage = nullptr;
}

TEST_F(VideoCentreTest, InAvcRoomsTheMixedVideoTakesTheCentreOverAnyReason) {
  ParamInfo params;
  params.is_auto_avc_mode = true;
  settingsWith("", params);
  joinAll({"me", "u1", "u2", "u3"});
  page->findUserView("u2")->SetVideoText("nyx_media_mixer");
  select("u1", 3);
  ASSERT_EQ(centre()->getUserId(), "u1");
  // A lecturer below the focus waits, the mixer does not.
  select("u3", 1);
  EXPECT_EQ(centre()->getUserId(), "u1");
  select("u2", 1);
  EXPECT_EQ(centre()->getUserId(), "u2");
  // The other side is the mixer, whoever else shows video.
  int count = 0;
  EXPECT_EQ(page->GetOtherSideViewId(count), "u2");
  EXPECT_EQ(count, 4);
}

TEST_F(VideoCentreTest, TheDeviceIdOfAUserIsThatOfItsLastView) {
  make();
  page->findOrCreateView("me", "camA")->setDeviceId("camA");
  page->findOrCreateView("u1", QString());
  page->findOrCreateView("me", "camB")->setDeviceId("camB");
  ASSERT_EQ(page->views().size(), 3);
  const struct {
    const char* uid;
    const char* deviceId;
  } cases[] = {{"me", "camB"}, {"u1", ""}, {"nobody", ""}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    EXPECT_EQ(page->getUserDeviceId(c.uid), QString(c.deviceId));
  }
}

TEST_F(VideoCentreTest, StoppingFreezesTheCentreAndClearsTheOwnMarksOnly) {
  joinAll({"me", "u1", "u2"});
  select("u1", 0);
  page->setLecturerVideo("", "me", "");
  page->setFocusVideo("", "u2", "");
  select("u1", 0);
  const QString before = centre()->getUserId();
  room.calls.clear();
  page->stop();
  EXPECT_EQ(room.calls.filter("clearRoom"),
            QStringList{"clearRoomLecturer()"});
  EXPECT_FALSE(room.calls.contains("clearScreenShown()"));
  select("u2", 4);
  EXPECT_EQ(centre()->getUserId(), before);
}

TEST_F(VideoCentreTest, AViewWithoutVideoMovesToTheFrontOfTheGallery) {
  make();
  page->switchLayout(false, true);
  for (const QString& uid : QStringList{"u1", "u2", "u3", "me"})
    join(uid);
  auto order = [this] {
    QStringList out;
    for (CVideoView* v : page->views())
      out << v->getUserId();
    return out;
  };
  auto cell = [this](const QString& uid) {
    int row = -1, column = -1;
    page->galleryLayout()->page(0)->viewCell(page->findUserView(uid), row,
                                             column);
    return std::make_pair(row, column);
  };
  ASSERT_EQ(order(), (QStringList{"u1", "u2", "u3", "me"}));
  const auto second = cell("u2");
  const auto third = cell("u3");

  // A participant's camera keeps its view's place when it is attached (a
  // move there pushed shown cameras onto hidden pages).
  publish("d3");
  fire([](IMVideo::IListener* l) { l->onSubscribeResult(0, "d3"); });
  EXPECT_EQ(order(), (QStringList{"u1", "u2", "u3", "me"}));
  EXPECT_EQ(cell("u2"), second);
  EXPECT_EQ(cell("u3"), third);
  EXPECT_TRUE(page->findUserView("u3")->hasVideo());

  // Asked for, a view without video takes the second place, its cell with
  // it.
  page->findUserView("u3")->setHasVideo(false);
  page->AdjustItemIndex(page->findUserView("u3"));
  EXPECT_EQ(order(), (QStringList{"u1", "u3", "u2", "me"}));
  EXPECT_EQ(cell("u3"), second);
  EXPECT_EQ(cell("u2"), third);
  page->findUserView("u3")->setHasVideo(true);

  // A view that already shows video stays where it is; one without takes
  // the second place once.
  page->AdjustItemIndex(page->findUserView("u3"));
  EXPECT_EQ(order(), (QStringList{"u1", "u3", "u2", "me"}));
  page->AdjustItemIndex(page->findUserView("u2"));
  EXPECT_EQ(order(), (QStringList{"u1", "u2", "u3", "me"}));
  page->AdjustItemIndex(page->findUserView("u2"));
  EXPECT_EQ(order(), (QStringList{"u1", "u2", "u3", "me"}));

  // The own view goes first.
  page->AdjustItemIndex(page->findUserView("me"));
  EXPECT_EQ(order(), (QStringList{"me", "u2", "u3", "u1"}));
  page->AdjustItemIndex(nullptr);
}

TEST_F(VideoCentreTest, AFirstJoinDuringAScreenShareLeavesTheCentreAlone) {
  for (bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "sharing" : "not sharing");
    room.screenInUse = sharing;
    make();
    page->stopCheckTimer();
    page->onUserJoined("me");
    EXPECT_EQ(page->centreVideo().userId, "me");
    EXPECT_NE(page->findUserView("me"), nullptr);
    EXPECT_EQ(page->centerLayout()->bar()->views().views().size(), 1);
    EXPECT_EQ(centre()->getUserId(), sharing ? QString() : QString("me"));
    EXPECT_EQ(page->checkTimer()->isActive(), !sharing);
  }
}
