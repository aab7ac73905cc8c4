// The room's pages on the real engine, in a window that stands in for the
// room window, for the outside checks of the room pages (driven by
// pages_harness_xcheck.py). The engine is initialised against an
// in-process meeting service that names the test signalling server (its
// port in PAGES_HARNESS_SIGNAL_PORT) as the room server; the program joins
// room PAGES_HARNESS_ROOM as user PAGES_HARNESS_USER, shows the video page
// over the room's video module, gives every participant a view and opens
// the own camera. The camera, microphone and speaker are the virtual ones
// of NYX_VIRTUAL_AV. With PAGES_HARNESS_RTSP the RTSP device at that
// address is the camera (exDevOption 1), kept sealed in the settings.
// PAGES_HARNESS_SIZE (WxH) sizes the window; PAGES_HARNESS_QUIET=1 holds
// every remote camera off (SubAllRemoteVideos(false)): a participant that
// only publishes.
//
// Lines on standard output:
//   ready X Y W H             the page is shown, where it lies on the root
//   failed WHAT               the service, the engine or the join failed
//   view UID DEVICE ATTACHED VIDEO X Y W H
//                             on "views": each view the strip shows
//   views end
//   microphone RESULT         with the RTSP device: its sound opened as the
//                             microphone
//   hear SAMPLES RATIO        on "hear HZ": the speaker file's samples and
//                             the power at HZ against a frequency nobody
//                             plays (median of 20 ms blocks)
// With PAGES_HARNESS_AUDIO=1 the window also keeps the audio page over the
// room's audio module, with the level reports on:
//   mic-state on|off          the microphone button's state
//   mic RESULT                on "mic on|off": openMicrophone's answer
//   lecturer UID LEVEL        the loudest entry of a large-video choice
//   flags HOST MUTEALL        on "host 0|1" and "muteall 0|1"
// With PAGES_HARNESS_BOARD=1 it keeps the whiteboard page over the room's
// whiteboard module; a participant who leaves takes their boards along:
//   board OPENED              on "board open": the own board shown
//   boards N OWNER...         on "boards": the boards the module holds
// With PAGES_HARNESS_REMOTE=1 it keeps the remote-control page and the
// title label over the room's remote-control module; a desktop another
// participant shares is subscribed and handed to the video page's centre:
//   screen DEVICE             a shared desktop handed to the centre
//   label SHOWN CONTROLLING X Y W H TEXT
//                             on "label": the title label, where it lies
//   centre X Y W H            on "centre": the view showing the screen
//   shared RESULT             on "share": the own desktop published
//   remote MODE STATUS STATE  on "remote": the page's view of the module
//   invited UID STATUS        the page marked a controller
// With PAGES_HARNESS_SCREEN=1 it keeps the screen-share page over the
// room's screen module and a participants list (not shown) whose rows the
// page marks while their owner shares; a screen another participant
// publishes goes to the video page's centre:
//   screen DEVICE             a shared screen handed to the centre
//   shared-window RESULT      on "share window TITLE": the page's item
//                             whose name holds TITLE shared ("none
//                             TYPE:NAME|..." when no item's name holds
//                             it: the items offered)
//   sharers UID...            on "sharers": the rows marked as sharing
// With PAGES_HARNESS_CHAT=1 the program first signs in to the IM service
// of the server file PAGES_HARNESS_MX_SERVER as PAGES_HARNESS_MX_USER
// (default the user id; its app token USER-app-token), writes the client
// log of the data root, and keeps the chat page over the IM agent, the
// meeting's IM receiver PAGES_HARNESS_IM_RECEIVER:
//   im RESULT                 the sign-in's answer, before "ready"
//   chat-window X Y W H       on "chat open": the chat window shown
//   chat-row TEXT             on "chat rows": each message of the list
//   chat end
//   bubble TEXT               on "bubble": the bubble's text
//   im-received TEXT          each text the IM agent hands over, the
//                             page's or not
//   im-sent REASON            on "im send UID TEXT": a private message
//                             sent through the agent, its answer
// With PAGES_HARNESS_RECORD=1 it keeps a record manager over the room's
// stream exporter, making mix recordings (recordType 1) of the gallery
// into custom/Recboxs of the data root:
//   record ID FOLDER          on "record start": the exporter's id ("-"
//                             when none runs) and the mix folder
//   record-stopped RUNNING    on "record stop": whether one still runs
// Commands on standard input: "views", "hear HZ", "bare" (captions off for
// a shot), "gallery", "next", "mic on|off", "host 0|1", "muteall 0|1",
// "board open", "boards", "share", "rect TOP LEFT WIDTH HEIGHT" (the
// shared monitor), "label", "centre", "remote", "quit".

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_whiteboard.h"
#include "agents/im_agent.h"
#include "mxsdk/mxsdk.h"
#include "nyx/nyx_chat.h"
#include "nyx_os/virtual_av.h"
#include "nyx/nyx_stream_exporter.h"
#include "panels/c_user_item.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chat_bubble.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/meta_types.h"
#include "shell/secret_seal.h"
#include "shell/setting_manager.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/null_room_window_face.h"
#include "testing/stdin_commands.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace {

const char kServerInfo[] = "/sdk/config/serverinfo";
constexpr int kWavHeaderBytes = 44;
constexpr double kQuietHz = 1700;

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

QString env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return QString::fromLocal8Bit(v && *v ? v : fallback);
}

QString place(const QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return QString("%1 %2 %3 %4")
      .arg(at.x())
      .arg(at.y())
      .arg(w->width())
      .arg(w->height());
}

class JoinListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    done = true;
    code = result;
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  bool done = false;
  int code = -1;
};

class InitListener : public rtcimp::testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    done = true;
    code = result;
  }
  bool done = false;
  int code = -1;
};

// A desktop another participant publishes, handed to the GUI thread.
class ScreenListener : public vexo::nyx::IMScreen::IListener {
 public:
  explicit ScreenListener(std::function<void(std::string)> published)
      : published_(std::move(published)) {}
  void onScreenStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onScreenDataNotify(int, const std::string&, const std::string&) override {}
  void onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override {
    published_(screen.id);
  }
  void onUnpublishScreenNotify(const vexo::nyx::ScreenWindow&) override {}
  void onSubscribeResult(int, const std::string&) override {}
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishScreenResult(int result, const std::string&) override {
    say(QString("publish-result %1").arg(result));
  }
  void onUnpublishScreenResult(int, const std::string&) override {}

 private:
  std::function<void(std::string)> published_;
};

// The least of a room window the pages need: who the user is, that the
// meeting goes on, and a view for every participant as they come.
class HarnessRoomWindow : public QWidget,
                          public NullRoomWindowFace,
                          public vexo::nyx::IMUserManager::IListener {
 public:
  HarnessRoomWindow(vexo::nyx::IRoom* room, const QString& userId)
      : room_(room), userId_(userId) {
    setWindowTitle("pages_harness");
    const QStringList size = env("PAGES_HARNESS_SIZE", "1280x520").split('x');
    resize(size.value(0).toInt(), size.value(1).toInt());
  }

  // Before the join, as the room window makes its pages: no event of the
  // join is missed.
  void create() {
    video_ = vexo::nyx::IMVideo::getVideo(room_);
    page_ = new CVideoPage(this, this, video_);
    page_->setGeometry(rect());
    page_->show();
    if (env("PAGES_HARNESS_AUDIO", "") == "1")
      audio_ = new CAudioPage(this, this, vexo::nyx::IMAudio::getAudio(room_));
    if (env("PAGES_HARNESS_BOARD", "") == "1")
      board_ = new CWhiteBoard(
          this, this, vexo::nyx::IMWhiteboardModule::getWhiteboard(room_));
    if (env("PAGES_HARNESS_REMOTE", "") == "1") {
      remote_ = new CRemoteMod(
          this, this, vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room_));
      label_ = new CRemoteTitleLab(remote_, this);
      screen_ = vexo::nyx::IMScreen::getScreen(room_);
      QPointer<QWidget> self(this);
      screenListener_ = std::make_unique<ScreenListener>([this,
                                                          self](std::string id) {
        QMetaObject::invokeMethod(
            this, [this, self, id] {
              if (self && working_)
                showScreen(id);
            },
            Qt::QueuedConnection);
      });
      if (screen_)
        screen_->setListener(screenListener_.get());
    }
    if (env("PAGES_HARNESS_CHAT", "") == "1") {
      chat_ = new CChatsPage(this, this, vexo::nyx::IMChat::getChat(room_));
      chat_->setSelfInfo(userId_, env("PAGES_HARNESS_MX_USER",
                                      userId_.toUtf8().constData()));
    }
    if (env("PAGES_HARNESS_RECORD", "") == "1")
      recorder_ = std::make_unique<CRecordManager>(this);
    if (env("PAGES_HARNESS_SCREEN", "") == "1" && !remote_) {
      screen_ = vexo::nyx::IMScreen::getScreen(room_);
      screenPage_ = new CScreenPage(this, this, screen_);
      screenPage_->hide();
      users_ = new CUserPageUi(this);
      users_->setRoomWindow(this);
      users_->hide();
    }
  }
  void joined() {
    if (auto* users = vexo::nyx::IMUserManager::getUserManager(room_)) {
      users->setListener(this);
      std::vector<vexo::nyx::User> present;
      unsigned count = users->getParticipantsCount();
      users->getParticipants(0, count, present);
      for (const auto& u : present)
        addUser(QString::fromStdString(u.userId));
    }
    addUser(userId_);
    page_->openLocaCamera(true);
    if (audio_ && !audio_->isMonitoringAudioLevel())
      audio_->monitorAudioLevel();
    // A participant that only shows itself to the others.
    if (env("PAGES_HARNESS_QUIET", "") == "1")
      page_->SubAllRemoteVideos(false);
    // The RTSP device's sound as the microphone, as the audio page opens
    // it.
    if (!CSettingManager::instance()->getRtspDevAddr().isEmpty()) {
      page_->startFakebyAudio();
      if (auto* audio = vexo::nyx::IMAudio::getAudio(room_))
        say(QString("microphone %1").arg(audio->openMicrophone()));
    }
  }
  void stop() {
    if (auto* users = vexo::nyx::IMUserManager::getUserManager(room_))
      users->setListener(nullptr);
    // As the room window goes: a running recording is stopped.
    recorder_.reset();
    working_ = false;
    if (screenPage_) {
      // As the room window leaves: the page stops listening first.
      delete screenPage_;
      screenPage_ = nullptr;
      if (page_)
        screen_->detachRender(
            page_->centerLayout()->alternateView()->getRenderer());
      if (sharing_)
        screen_->unpublishScreen();
      screen_ = nullptr;
    }
    if (screen_) {
      screen_->setListener(nullptr);
      if (page_)
        screen_->detachRender(
            page_->centerLayout()->alternateView()->getRenderer());
      if (sharing_)
        screen_->unpublishScreen();
    }
    if (remote_)
      remote_->releaseModule();
    if (page_)
      page_->releaseRtsp();
  }
  CVideoPage* page() const { return page_; }
  CAudioPage* audio() const { return audio_; }
  CWhiteBoard* board() const { return board_; }
  CRemoteMod* remote() const { return remote_; }
  CRemoteTitleLab* label() const { return label_; }
  CChatsPage* chat() const { return chat_; }
  CRecordManager* recorder() const { return recorder_.get(); }
  // The screen page's item whose name holds |title| shared as the user
  // picks it in the share selector; -1 when there is none.
  int shareWindow(const QString& title) {
    if (!screenPage_)
      return -1;
    QMap<QString, vexo::nyx::ScreenWindow> items;
    screenPage_->GetAllItems(items);
    for (const vexo::nyx::ScreenWindow& item : items) {
      if (item.type == 2 &&
          QString::fromStdString(item.name).contains(title)) {
        const bool opened = screenPage_->openLocaScreen(true, item);
        sharing_ = sharing_ || opened;
        return opened ? 0 : 1;
      }
    }
    for (const vexo::nyx::ScreenWindow& item : items)
      offered_ << QString("%1:%2").arg(item.type).arg(
          QString::fromStdString(item.name));
    return -1;
  }
  // The items the last shareWindow found none in.
  QStringList takeOffered() {
    QStringList names;
    names.swap(offered_);
    return names;
  }
  // The participants list's rows that read as sharing.
  QStringList sharers() const {
    QStringList uids;
    if (!users_)
      return uids;
    for (CUserItem* item : users_->getUserItems()) {
      const QLabel* line = item->findChild<QLabel*>("label_share");
      if (line && line->text() == QString::fromUtf8("正在共享屏幕"))
        uids << item->getUserId();
    }
    return uids;
  }
  vexo::nyx::IMScreen* screen() const { return screen_; }
  // The own desktop (the first whole screen) published, as the screen
  // page shares it.
  int shareDesktop() {
    if (!screen_)
      return -1;
    std::vector<vexo::nyx::ScreenWindow> screens;
    screen_->getScreenWindows(screens);
    for (const vexo::nyx::ScreenWindow& s : screens) {
      if (s.type == 1) {
        const int rv = screen_->publishScreen(s);
        sharing_ = rv == 0;
        return rv;
      }
    }
    return 1011;
  }
  // The own board, as the room window's whiteboard button makes it.
  vexo::nyx::Whiteboard ownBoard() const {
    vexo::nyx::Whiteboard b;
    b.id = userId_.toStdString() + "-board";
    b.ownerId = userId_.toStdString();
    b.title = "board of " + userId_.toStdString();
    b.width = 800;
    b.height = 600;
    b.displayWidth = 640;
    b.displayHeight = 400;
    return b;
  }
  void setHost(bool on) { host_ = on; }
  void setMuteAll(bool on) { muteAll_ = on; }
  QString flags() const {
    return QString("flags %1 %2").arg(host_).arg(muteAll_);
  }

  // RoomWindowFace.
  QString recordRoomId() const override {
    return QString::fromStdString(room_->getRoomId());
  }
  vexo::nyx::IMStreamExporter* streamExporter() const override {
    return vexo::nyx::IMStreamExporter::getExporter(room_);
  }
  void updateRoomAppData(const std::string& key,
                         const std::string& value) override {
    room_->updateAppData(key, value);
  }
  // The gallery's views in a grid of the smallest square that holds them.
  RecordLayoutSource recordLayoutSource() const override {
    RecordLayoutSource src;
    src.centreLayout = page_->isCenterMode();
    int shown = 0;
    for (CVideoView* v : page_->views()) {
      RecordLayoutView view;
      view.deviceId = v->getDeviceId().toStdString();
      view.visible = v->isVisible();
      shown += view.visible;
      src.views.push_back(view);
    }
    src.galleryCols = 1;
    while (src.galleryCols * src.galleryCols < shown)
      ++src.galleryCols;
    src.galleryRows = qMax(1, (shown + src.galleryCols - 1) / src.galleryCols);
    return src;
  }
  bool is_working() const override { return working_; }
  bool roomIsWorking() const override { return working_; }
  QString imReceiver() const override {
    return env("PAGES_HARNESS_IM_RECEIVER", "");
  }
  void updateScreenShareState(const QString& uid, bool sharing) override {
    if (users_)
      users_->setUserSharing(uid, sharing);
  }
  void addScreenRender(vexo::nyx::IMScreen* screen,
                       const std::string& id) override {
    if (!page_ || !screenPage_)
      return;
    page_->addScreenRender(screen, id);
    say(QString("screen %1").arg(QString::fromStdString(id)));
  }
  void removeScreenRender(vexo::nyx::IMScreen* screen,
                          const std::string& id) override {
    if (page_ && screenPage_)
      page_->removeScreenRender(screen, id);
  }
  void showTipMsg(const QString& text, int ms) override {
    say(QString("tip %1 %2").arg(ms).arg(text));
  }
  QString getUserId() const override { return userId_; }
  void updateCameraState(bool on) override {
    say(QString("camera %1").arg(on ? "on" : "off"));
  }
  void handleDeviceError(int code, int kind) override {
    if (code)
      say(QString("device-error %1 %2").arg(code).arg(kind));
  }
  vexo::nyx::MediaStats getMediaStats(
      const std::string& deviceId) const override {
    return room_->getMediaStats(deviceId);
  }
  bool isHost() const override { return host_; }
  bool isMuteAll() const override { return muteAll_; }
  void updateMicrophoneState(bool on) override {
    say(QString("mic-state %1").arg(on ? "on" : "off"));
  }
  bool isActiveWindow() const override { return QWidget::isActiveWindow(); }
  void raiseFrame() override {
    showNormal();
    activateWindow();
  }
  vexo::nyx::WindowId frameWindowId() const override {
    return vexo::nyx::WindowId(window()->winId());
  }
  CRemoteTitleLab* getRemoteLabe() const override { return label_; }
  CRemoteMod* getRemotePage() const override { return remote_; }
  QString getUserName(const QString& uid) const override { return uid; }
  void setRemoteLabelShow(bool show) override {
    if (!label_)
      return;
    if (!show || !label_->isDesktop()) {
      label_->hide();
      return;
    }
    label_->show();
    placeLabel();
    // The centre takes its place once the page has laid it out.
    QPointer<CRemoteTitleLab> label(label_);
    QTimer::singleShot(100, label_, [this, label] {
      if (label)
        placeLabel();
    });
  }
  // Over the top middle of the centre, as the room window keeps it.
  void placeLabel() {
    if (!label_ || !label_->isVisible())
      return;
    const QWidget* centre = page_->centerLayout()->alternateView();
    label_->move(centre->mapToGlobal(
        QPoint((centre->width() - label_->width()) / 2, 0)));
    label_->raise();
  }
  void showRemoteBtn(bool show) override {
    if (!label_)
      return;
    label_->showMenuButton(show);
    label_->setApplyEnabled(show);
  }
  void updateInviteUserStatus(const QString& uid, int status) override {
    say(QString("invited %1 %2").arg(uid).arg(status));
  }
  void chooseLecturer(const AudioLevelMap& levels) override {
    if (!levels.empty())
      say(QString("lecturer %1 %2")
              .arg(QString::fromStdString(levels.begin()->second))
              .arg(levels.begin()->first));
  }

  // IMUserManager::IListener: the engine's main thread is this one.
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    addUser(QString::fromStdString(user.userId));
  }
  void onUserLeaveNotify(int, const vexo::nyx::User& user) override {
    removeUser(QString::fromStdString(user.userId));
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    removeUser(QString::fromStdString(user.userId));
  }
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const vexo::UserId&) override {}
  void onUserDataNotify(const vexo::String&, const vexo::UserId&) override {}

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (page_)
      page_->setGeometry(rect());
  }

 private:
  void showScreen(const std::string& id) {
    if (!screen_ || !page_ ||
        QString::fromStdString(screen_->getOwnerId(id)) == userId_)
      return;
    screen_->subscribe(id);
    page_->addScreenRender(screen_, id);
    say(QString("screen %1").arg(QString::fromStdString(id)));
  }
  void addUser(const QString& uid) {
    if (!page_ || uid.isEmpty() || page_->findUserView(uid))
      return;
    if (users_) {
      vexo::nyx::User row;
      row.userId = uid.toStdString();
      row.userName = row.userId;
      users_->addUserItem(row, uid == userId_, false, QString());
    }
    CVideoView* view = page_->findOrCreateView(uid, QString());
    view->SetVideoText(uid);
    // A camera announced before its owner's view waits on that view.
    std::vector<vexo::nyx::Camera> cameras;
    if (video_ && video_->getPublishedCameras(cameras) == 0) {
      for (const auto& c : cameras)
        if (QString::fromStdString(video_->getOwnerId(c.id)) == uid)
          page_->setUserDeviceId(uid, c.id);
    }
    page_->currentLayout()->addVideo(view);
    page_->restartCheckTimer();
  }
  void removeUser(const QString& uid) {
    if (!page_)
      return;
    QList<CVideoView*> gone;
    page_->currentLayout()->removeUserVideos(uid, gone);
    page_->restartCheckTimer();
    if (board_)
      board_->removeUserBoards(uid.toStdString());
    if (users_) {
      vexo::nyx::User row;
      row.userId = uid.toStdString();
      users_->removeUserItem(row);
    }
  }

  vexo::nyx::IRoom* room_;
  const QString userId_;
  vexo::nyx::IMVideo* video_ = nullptr;
  CVideoPage* page_ = nullptr;
  CAudioPage* audio_ = nullptr;
  CWhiteBoard* board_ = nullptr;
  CRemoteMod* remote_ = nullptr;
  CRemoteTitleLab* label_ = nullptr;
  vexo::nyx::IMScreen* screen_ = nullptr;
  std::unique_ptr<ScreenListener> screenListener_;
  CScreenPage* screenPage_ = nullptr;
  CUserPageUi* users_ = nullptr;
  CChatsPage* chat_ = nullptr;
  std::unique_ptr<CRecordManager> recorder_;
  QStringList offered_;
  bool sharing_ = false;
  bool host_ = false;
  bool muteAll_ = false;
  bool working_ = true;
};

// Signs in to the IM service as the chat's user, as the login page does;
// the answer of Login, or -1 when the library does not start.
int signInToIm() {
  const QString user =
      env("PAGES_HARNESS_MX_USER", env("PAGES_HARNESS_USER", "u-pages")
                                       .toUtf8()
                                       .constData());
  const QString trace = QDir(QString::fromLocal8Bit(getenv("CORVALA_HOME")))
                            .filePath("custom/log/mx.trace");
  QDir().mkpath(QFileInfo(trace).path());
  if (SetTraceFlag(1, trace.toLocal8Bit().constData()) != 0 ||
      MXSDK_Initialize() != 0)
    return -1;
  IM_Agent::instance();  // registers the message table
  static MXGeneralCallBackTable general;
  SetGeneralCallBackFuction(&general);
  SetServerEnvType(
      1, env("PAGES_HARNESS_MX_SERVER", "").toLocal8Bit().constData());
  char u[MXSDK_LOGIN_TEXT], t[MXSDK_LOGIN_TEXT], empty[MXSDK_LOGIN_TEXT] = "";
  snprintf(u, sizeof(u), "%s", user.toUtf8().constData());
  snprintf(t, sizeof(t), "%s-app-token", user.toUtf8().constData());
  MXLoginInfo login = {1, u, empty, empty, t, empty, empty};
  return Login(&login);
}

double toneRatio(const QByteArray& wav, double hz) {
  const int channels = nyx_os::VirtualAvDevices::kSpeakerChannels;
  const int rate = nyx_os::VirtualAvDevices::kSpeakerRate;
  std::vector<int16_t> mono;
  for (int at = kWavHeaderBytes; at + 2 * channels <= wav.size();
       at += 2 * channels) {
    const auto* p = reinterpret_cast<const uint8_t*>(wav.constData() + at);
    mono.push_back(static_cast<int16_t>(p[0] | (p[1] << 8)));
  }
  const size_t block = size_t(rate / 50);
  std::vector<double> ratios;
  for (size_t at = 0; at + block <= mono.size(); at += block) {
    const double tone =
        webrtc::test::GoertzelPower(mono.data() + at, block, rate, hz);
    const double quiet =
        webrtc::test::GoertzelPower(mono.data() + at, block, rate, kQuietHz);
    ratios.push_back(tone / (quiet + 1));
  }
  if (ratios.empty())
    return 0;
  std::sort(ratios.begin(), ratios.end());
  // The loudest tenth: the tone plays in syllables.
  return ratios[ratios.size() * 9 / 10];
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  app.setApplicationName("pages_harness");
  registerClientMetaTypes();

  if (env("PAGES_HARNESS_RECORD", "") == "1") {
    const QString ini = QDir(QString::fromLocal8Bit(getenv("CORVALA_HOME")))
                            .filePath("custom/setting.ini");
    QDir().mkpath(QFileInfo(ini).path());
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("setting/recordType", 1);
    s.sync();
  }
  const QString rtsp = env("PAGES_HARNESS_RTSP", "");
  if (!rtsp.isEmpty()) {
    // The settings as the settings page leaves them: the address sealed.
    const QString ini = QDir(QString::fromLocal8Bit(getenv("CORVALA_HOME")))
                            .filePath("custom/setting.ini");
    QDir().mkpath(QFileInfo(ini).path());
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("setting/exDevOption", 1);
    s.setValue("setting/rtspDevAddr", SecretSeal::instance().seal(rtsp));
    s.sync();
  }

  const bool chat = env("PAGES_HARNESS_CHAT", "") == "1";
  QObject imContext;
  if (chat) {
    qInstallMessageHandler(logMessageHandler);
    if (!initLogFile()) {
      say("failed client log");
      return 1;
    }
    const int signedIn = signInToIm();
    say(QString("im %1").arg(signedIn));
    if (signedIn != 0)
      return 1;
    QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onReceiveMessage,
                     &imContext, [](ChatMsgData m) {
                       say("im-received " + m.msgContent());
                     });
  }

  rtcbase::testing::SdkLogCapture sdkLog(rtcbase::LS_INFO);
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout,
                   [] { rtcbase::testing::PumpMainThreadPending(); });
  pump.start(5);

  const int signalPort = env("PAGES_HARNESS_SIGNAL_PORT", "0").toInt();
  const std::string roomId = env("PAGES_HARNESS_ROOM", "r-pages").toStdString();
  const QString userId = env("PAGES_HARNESS_USER", "u-pages");
  if (signalPort <= 0) {
    say("failed no signalling port");
    return 1;
  }
  rtcimp::testing::RestServiceFixture service(
      rtcimp::testing::RestServiceFixture::kHttp);
  if (!service.ok()) {
    say("failed service " + QString::fromStdString(service.error()));
    return 1;
  }
  const std::string config =
      "{\"ret\":0,\"room_server\":{\"uri\":\"127.0.0.1:" +
      std::to_string(signalPort) +
      "\",\"protocol\":\"tcp\"},"
      "\"is_cluster\":false,\"ice_servers\":[],\"rest_uri\":\"" +
      service.url() + "\"}";
  if (!service.SetReply(kServerInfo, 200, config)) {
    say("failed reply");
    return 1;
  }
  // Loaded now, after the sealed address was written.
  CSettingManager::instance();

  vexo::nyx::INYXEngine* engine = vexo::nyx::INYXEngine::Instance();
  InitListener listener;
  if (engine->init(&listener, service.url(), "pages-token") != 0) {
    say("failed init");
    return 1;
  }
  JoinListener joinListener;
  vexo::nyx::IRoom* room = nullptr;
  std::unique_ptr<HarnessRoomWindow> window;

  QTimer waitInit;
  QObject::connect(&waitInit, &QTimer::timeout, [&] {
    if (!listener.done)
      return;
    waitInit.stop();
    if (listener.code != 0) {
      say(QString("failed init %1").arg(listener.code));
      app.exit(1);
      return;
    }
    room = vexo::nyx::IRoom::obtain(roomId, userId.toStdString());
    if (!room) {
      say("failed room");
      app.exit(1);
      return;
    }
    room->setListener(&joinListener);
    window = std::make_unique<HarnessRoomWindow>(room, userId);
    window->move(0, 0);
    window->create();
    vexo::nyx::User user;
    user.userId = userId.toStdString();
    user.userName = userId.toStdString();
    if (room->join(user, "", nullptr) != 0) {
      say("failed join");
      app.exit(1);
    }
  });
  QTimer waitJoin;
  QObject::connect(&waitJoin, &QTimer::timeout, [&] {
    if (!joinListener.done)
      return;
    waitJoin.stop();
    if (joinListener.code != 0) {
      say(QString("failed join %1").arg(joinListener.code));
      app.exit(1);
      return;
    }
    window->show();
    window->joined();
    say("ready " + place(window.get()));
  });
  waitInit.start(10);
  waitJoin.start(10);

  StdinCommands input([&](const QByteArray& command) {
    if (command == "views") {
      if (window) {
        CVideoPage* page = window->page();
        QList<CVideoView*> shown = page->centerLayout()->bar()->getShownViews();
        if (!page->isCenterMode())
          shown = page->views();
        for (CVideoView* v : shown) {
          if (!v->isVisible())
            continue;
          say(QString("view %1 %2 %3 %4 %5")
                  .arg(v->getUserId().isEmpty() ? "-" : v->getUserId())
                  .arg(v->getDeviceId().isEmpty() ? "-" : v->getDeviceId())
                  .arg(v->isAttached())
                  .arg(v->hasVideo())
                  .arg(place(v)));
        }
      }
      say("views end");
    } else if (command.startsWith("hear ")) {
      const nyx_os::VirtualAvDevices* devices = nyx_os::EnvironmentVirtualAv();
      QByteArray wav;
      if (devices && !devices->settings().speaker_path.empty()) {
        QFile f(QString::fromStdString(devices->settings().speaker_path));
        if (f.open(QIODevice::ReadOnly))
          wav = f.readAll();
      }
      const double hz = command.mid(5).toDouble();
      say(QString("hear %1 %2")
              .arg(qMax(0, wav.size() - kWavHeaderBytes) /
                   (2 * nyx_os::VirtualAvDevices::kSpeakerChannels))
              .arg(toneRatio(wav, hz), 0, 'f', 1));
    } else if (command == "bare") {
      // The captions and level marks lie over the pictures' corners, where
      // the virtual camera draws its barcode.
      if (window)
        for (const char* name : {"video_labname", "video_audioTip"})
          for (QWidget* w : window->findChildren<QWidget*>(name))
            w->setVisible(false);
      say("bare");
    } else if (command == "gallery") {
      if (window && window->page()->isCenterMode())
        window->page()->switchLayout(false, true);
      say("gallery");
    } else if (command == "next") {
      if (window)
        window->page()->galleryLayout()->next_page();
      say("next");
    } else if (command == "mic on" || command == "mic off") {
      if (window && window->audio())
        say(QString("mic %1").arg(
            window->audio()->openMicrophone(command == "mic on", false)));
      else
        say("mic none");
    } else if (command.startsWith("host ") || command.startsWith("muteall ")) {
      if (window) {
        const bool on = command.endsWith(" 1");
        if (command.startsWith("host "))
          window->setHost(on);
        else
          window->setMuteAll(on);
        say(window->flags());
      }
    } else if (command == "board open") {
      if (window && window->board()) {
        window->board()->openWhiteBoard(window->ownBoard());
        say(QString("board %1").arg(window->board()->boardShown()));
      }
    } else if (command == "boards") {
      QStringList owners;
      if (window && window->board() && window->board()->module()) {
        std::vector<vexo::nyx::Whiteboard> boards;
        window->board()->module()->getWhiteBoards(boards);
        for (const auto& b : boards)
          owners << QString::fromStdString(b.ownerId);
      }
      say(QString("boards %1 %2").arg(owners.size()).arg(owners.join(' ')));
    } else if (command == "share") {
      say(QString("shared %1").arg(window ? window->shareDesktop() : -1));
    } else if (command.startsWith("rect ")) {
      const QList<QByteArray> v = command.mid(5).split(' ');
      if (window && window->remote() && v.size() == 4)
        window->remote()->setShareScreenRect(v[0].toInt(), v[1].toInt(),
                                             v[2].toInt(), v[3].toInt());
      say("rect");
    } else if (command == "label") {
      if (window && window->label()) {
        window->placeLabel();
        CRemoteTitleLab* label = window->label();
        say(QString("label %1 %2 %3 %4")
                .arg(label->isVisible())
                .arg(label->isControlling())
                .arg(place(label->label()))
                .arg(label->label()->text()));
      } else {
        say("label none");
      }
    } else if (command == "centre") {
      if (window)
        say("centre " + place(window->page()->centerLayout()->alternateView()));
    } else if (command == "remote") {
      if (window && window->remote()) {
        CRemoteMod* remote = window->remote();
        say(QString("remote %1 %2 %3")
                .arg(remote->module() ? remote->module()->getRemoteMode() : -1)
                .arg(remote->getStatus())
                .arg(remote->getControlState()));
      } else {
        say("remote none");
      }
    } else if (command.startsWith("share window ")) {
      const int rv = window ? window->shareWindow(QString::fromUtf8(
                                  command.mid(13)))
                            : -1;
      say(rv < 0 ? QString("shared-window none %1")
                       .arg(window ? window->takeOffered().join('|')
                                   : QString())
                 : QString("shared-window %1").arg(rv));
    } else if (command == "sharers") {
      say(QString("sharers %1").arg(
          window ? window->sharers().join(' ') : QString()));
    } else if (command == "chat open") {
      if (window && window->chat()) {
        window->chat()->showChatsList(true);
        say("chat-window " + place(window->chat()->getChatPageUI()));
      } else {
        say("chat-window none");
      }
    } else if (command == "chat rows") {
      if (window && window->chat()) {
        QListWidget* list = window->chat()->getChatPageUI()->chatList();
        for (int i = 0; i < list->count(); ++i)
          if (QWidget* w = list->itemWidget(list->item(i)))
            if (auto* e = w->findChild<QPlainTextEdit*>())
              say("chat-row " + e->toPlainText());
      }
      say("chat end");
    } else if (command == "bubble") {
      say("bubble " + (window && window->chat()
                           ? window->chat()->getChatBubble()->messageLabel()
                                 ->text()
                           : QString()));
    } else if (command.startsWith("im send ")) {
      const QList<QByteArray> v = command.mid(8).split(' ');
      if (chat && v.size() >= 2) {
        auto* context = new QObject(&app);
        QObject::connect(IM_Agent::instance(),
                         &IM_Agent::sig_onSendTextMessage, context,
                         [context](int reason, ChatMsgData) {
                           say(QString("im-sent %1").arg(reason));
                           context->deleteLater();
                         });
        Q_EMIT IM_Agent::instance()->sig_sendTextMessageEX(
            QString::fromUtf8(v[0]),
            QString::fromUtf8(command.mid(8 + v[0].size() + 1)),
            Agent_MsgType(1), QString(), QString());
      } else {
        say("im-sent none");
      }
    } else if (command == "record start" || command == "record stop") {
      CRecordManager* recorder = window ? window->recorder() : nullptr;
      if (!recorder) {
        say("record - none");
      } else if (command == "record start") {
        recorder->slot_startRecord();
        const std::string id = recorder->exporterId();
        say(QString("record %1 %2")
                .arg(id.empty() ? QString("-") : QString::fromStdString(id))
                .arg(recorder->getMixRecordFolder()));
      } else {
        recorder->slot_stopRecord();
        say(QString("record-stopped %1").arg(recorder->isRecording()));
      }
    } else if (command == "quit") {
      app.quit();
    }
  });

  const int result = app.exec();
  if (window)
    window->stop();
  window.reset();
  if (room)
    room->leave(0);
  engine->release();
  if (chat) {
    Logout();
    MXSDK_UnInitialize();
    closeLogFile();
  }
  fprintf(stderr, "%s", sdkLog.Text().c_str());
  return result;
}
