#pragma once

// The screen module's test fixture: a joined room (u1 on node 11, u2 on 22,
// u3 on 33) on a headless 1920 x 1080 desktop that offers its screen and
// three windows (shown, minimised, hidden) for sharing, over a scripted
// stream session that records the screen calls it is given; a recording
// listener, the room's remote control and a render with a window.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_screen.h"
#include "src/annotation/annotationimp.h"
#include "src/annotation/testing/annotation_room.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp.h"
#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace testing {

using vexo::nyx::ScreenWindow;

// The video session's answers, with the screen sink, the per-screen
// capture settings, room packets and the renders bound to media.
class ScriptedScreenSession : public ScriptedVideoSession {
 public:
  int setScreenSink(ConnectionScreenSink* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    screen_sink_ = sink;
    return 0;
  }
  int setExcludedWindows(
      const ScreenWindow& screen,
      const std::vector<vexo::nyx::WindowId>& windows) override {
    Record("setExcludedWindows " + screen.id + " " +
           std::to_string(windows.size()));
    return 0;
  }
  int setExcludedWindows(
      const std::vector<vexo::nyx::WindowId>& windows) override {
    Record("setExcludedWindows all " + std::to_string(windows.size()));
    return 0;
  }
  int setAnnotationScreenCapture(const ScreenWindow& screen,
                                 AnnotationCapture* capture) override {
    Record("setAnnotationScreenCapture " + screen.id +
           (capture ? " capture" : ""));
    return 0;
  }
  int subscribeMedia(const MediaId& id) override {
    Record("subscribeMedia " + Key(id));
    return 0;
  }
  using ScriptedVideoSession::subscribeMedia;
  int sendPdu(int32_t type,
              int32_t,
              int32_t src,
              int32_t dst,
              const std::string& body) override {
    Record("sendPdu " + std::to_string(type) + " " + std::to_string(src) +
           " " + std::to_string(dst));
    std::lock_guard<std::mutex> lock(mutex_);
    pdus_.push_back(body);
    return 0;
  }
  bool getSubscribedMedias(std::vector<MediaId>& medias,
                           const std::string& kind) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == "screen")
      medias = subscribed_;
    return true;
  }
  vexo::nyx::IVideoRender* getRender(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = renders_.find(Key(id));
    return found == renders_.end() ? nullptr : found->second;
  }

  void SetRender(const MediaId& id, vexo::nyx::IVideoRender* render) {
    std::lock_guard<std::mutex> lock(mutex_);
    renders_[Key(id)] = render;
  }
  ConnectionScreenSink* screenSink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_sink_;
  }
  std::vector<std::string> Pdus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pdus_;
  }

 private:
  ConnectionScreenSink* screen_sink_ = nullptr;
  std::map<std::string, vexo::nyx::IVideoRender*> renders_;
  std::vector<std::string> pdus_;
};

// Every event as one line.
class RecordingScreenListener : public vexo::nyx::IMScreen::IListener {
 public:
  void onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& id) override {
    Add("status " + std::to_string(status) + " " + id);
  }
  void onScreenDataNotify(int level,
                          const std::string& description,
                          const std::string& id) override {
    Add("data " + std::to_string(level) + " " + description + " " + id);
  }
  void onPublishScreenNotify(const ScreenWindow& screen) override {
    Add("published " + screen.id + " " + std::to_string(screen.status));
  }
  void onUnpublishScreenNotify(const ScreenWindow& screen) override {
    Add("unpublished " + screen.id + " " + std::to_string(screen.status));
  }
  void onSubscribeResult(int result, const std::string& id) override {
    Add("subscribe " + std::to_string(result) + " " + id);
  }
  void onUnsubscribeResult(int result, const std::string& id) override {
    Add("unsubscribe " + std::to_string(result) + " " + id);
  }
  void onPublishScreenResult(int result, const std::string& id) override {
    Add("publishResult " + std::to_string(result) + " " + id);
  }
  void onUnpublishScreenResult(int result, const std::string& id) override {
    Add("unpublishResult " + std::to_string(result) + " " + id);
  }

  // Pumps the main thread until |count| events arrived, then a little
  // longer to show that no more come; the events so far.
  Lines Await(size_t count) {
    rtcbase::testing::PumpMainThreadUntil([&] { return Size() >= count; });
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 30);
    std::lock_guard<std::mutex> lock(mutex_);
    Lines events;
    events.swap(events_);
    return events;
  }

 private:
  size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
  }
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(line);
  }

  std::mutex mutex_;
  Lines events_;
};

// A render with a window that keeps the annotation drawn over it (and
// deletes it with itself, as a render does) and records the remote
// control it is handed.
class WindowedRender : public vexo::nyx::IVideoRender {
 public:
  explicit WindowedRender(vexo::nyx::NativeWindowHandle window)
      : window_(window) {}
  ~WindowedRender() override {
    vexo::nyx::IMAnnotation* annotation = annotation_;
    NotifyDestroy();
    delete dynamic_cast<AnnotationImp*>(annotation);
  }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {}
  int GetWindowId(vexo::nyx::WindowId& id) const override {
    if (!window_)
      return 1004;
    id = vexo::nyx::WindowId(window_);
    return 0;
  }
  int GetSize(int& width, int& height) const override {
    width = 800;
    height = 600;
    return 0;
  }
  int SetAnnotation(vexo::nyx::IMAnnotation* annotation) override {
    if (annotation)
      annotation_ = annotation;
    return 0;
  }
  int GetAnnotation(vexo::nyx::IMAnnotation** annotation) override {
    *annotation = annotation_;
    return 0;
  }
  int SetRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl,
                          std::string userId) override {
    remote_ctrl_ = remoteCtrl;
    controlled_user_ = userId;
    return 0;
  }

  vexo::nyx::IMAnnotation* annotation_ = nullptr;
  vexo::nyx::IRemoteCtrl* remote_ctrl_ = nullptr;
  std::string controlled_user_;

 private:
  vexo::nyx::NativeWindowHandle window_;
};

class ScreenTest : public DeviceProxyScope, public AnnotationRoom {
 protected:
  ScreenTest() {
    nyx_os::VirtualWindowSystem::Window minimised;
    minimised.title = u"Minimised";
    minimised.iconic = true;
    minimised.rect = {0, 0, 400, 300};
    nyx_os::VirtualWindowSystem::Window hidden;
    hidden.title = u"Hidden";
    hidden.visible = false;
    hidden.rect = {0, 0, 400, 300};
    const nyx_os::WindowId iconic = desktop_.AddWindow(minimised);
    const nyx_os::WindowId withdrawn = desktop_.AddWindow(hidden);
    proxy_.SetScreenWindows({Listed("Desktop", 1, "0"),
                             Listed("Shared", 2, std::to_string(target_)),
                             Listed("Minimised", 2, std::to_string(iconic)),
                             Listed("Hidden", 2, std::to_string(withdrawn))});
  }
  ~ScreenTest() override {
    if (room_) {
      screen()->setListener(nullptr);
    }
  }

  static ScreenWindow Listed(const std::string& name,
                             int32_t type,
                             const std::string& realId) {
    ScreenWindow screen;
    screen.id = GetFakeIdByRealDeviceId("", realId);
    screen.name = name;
    screen.type = type;
    screen.status = vexo::nyx::ds_ready;
    return screen;
  }

  ScreenImp* screen() { return room_->getScreenImp(); }
  ScreenDeviceImp* devices() { return screen()->screenDeviceImp(); }

  // Joins, announces u2 and u3, gives the module the scripted session, the
  // listener, and lists the local screens.
  void Joined() {
    JoinAll();
    screen()->SetStreamSession(session_.get());
    ASSERT_EQ(screen(), session_->screenSink());
    screen()->setListener(&events_);
    local_.clear();
    ASSERT_EQ(0, screen()->getScreenWindows(local_));
    ASSERT_EQ(4u, local_.size());
    session_->Take();
  }
  // The room's remote control as the screen module leaves it: its mode and
  // each side's record of the shared desktop (id and publication state).
  Lines RemoteControl() {
    CRemoteCtrlImp* control = room_->getRemoteCtlModule();
    Lines lines{"mode " + std::to_string(control->getRemoteMode())};
    if (CRemoteCtrllorImp* side = control->controllerSide())
      lines.push_back("controller " + Screen(side->getCtrlInfo()));
    if (CRemoteEndImp* side = control->controlledSide())
      lines.push_back("controlled " + Screen(side->getCtrlInfo()));
    return lines;
  }
  static std::string Screen(const vexo::nyx::RemoteCtrlInfo& info) {
    return info.screen.pubScreenUserId + " " +
           std::to_string(info.screen.pubStatus);
  }
  // The local record named |name|.
  ScreenWindow Local(const std::string& name) {
    for (const ScreenWindow& screen : local_) {
      if (screen.name == name)
        return screen;
    }
    return ScreenWindow();
  }
  // |node|'s ADD_DESKTOP_MSG of its desktop |id|, sent from |src|.
  void AnnounceDesktop(int32_t node,
                       const std::string& id,
                       const std::string& name,
                       int src,
                       room_pdu::ResourceStatus status = room_pdu::init) {
    room_pdu::AddDesktopMsg message;
    message.set_node_id(node);
    room_pdu::Desktop* desktop = message.mutable_desktop();
    desktop->set_id(id);
    desktop->set_name(name);
    desktop->set_status(status);
    desktop->set_type(room_pdu::ShareScreen);
    desktop->set_level(3);
    desktop->set_description("d");
    Send(room_pdu::ADD_DESKTOP_MSG, room_pdu::SerializeBody(message), src);
  }
  // u2's desktop "desk", announced and its stream reported.
  std::string RemoteDesktopPublished() {
    AnnounceDesktop(22, "desk", "Desktop", 22);
    session_->SetPublished(MediaId("u2", "desk", MediaId::kScreen), true,
                           false);
    session_->screenSink()->onPublishScreenNotify(
        "u2", "desk", vexo::nyx::PublishVideoOptions());
    events_.Await(2);
    return "u2_desk";
  }

  rtcbase::scoped_refptr<ScriptedScreenSession> session_{
      new rtcbase::RefCountedObject<ScriptedScreenSession>()};
  RecordingScreenListener events_;
  std::vector<ScreenWindow> local_;
};

}  // namespace testing
}  // namespace rtcimp
