#pragma once

// The room's screen sharing: an own screen or window published through the
// room's stream session (announced to the room first), previewed, switched
// and withdrawn; other participants' shared screens subscribed and shown in
// renders; the desktop messages of the room; and annotation over an own
// shared screen or over another participant's one as its render shows it.
//
// The application's operations run on its own thread; the stream session
// reports on its threads through the sink, the room's messages arrive on
// its receiving thread. Listener events are posted, in the order raised, to
// the event thread. The module lock guards the listener, the session and
// the shared screen's record.

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_screen.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace room_pdu {
class Desktop;
}  // namespace room_pdu

namespace rtcimp {

class AnnotationImp;
class CRemoteCtrlImp;
class ScreenDeviceImp;

class ScreenImp : public ConnectionScreenSink,
                  public RoomModuleInternal<vexo::nyx::IMScreen> {
 public:
  ScreenImp();
  ~ScreenImp() override;

  // vexo::nyx::IMScreen.
  int setListener(IListener* listener) override;
  int previewScreen(const vexo::nyx::ScreenWindow& screen,
                    vexo::nyx::IVideoRender* render) override;
  int unpreviewScreen() override;
  int publishScreen(const vexo::nyx::ScreenWindow& screen,
                    vexo::nyx::FakeVideoCapturer* capturer) override;
  int publishScreen(const vexo::nyx::ScreenWindow& screen) override;
  int setExcludedWindows(
      const std::vector<vexo::nyx::WindowId>& windows) override;
  int unpublishScreen() override;
  int swithToScreen(const std::string& deviceId) override;
  int updateScreenData(const std::string& deviceId,
                       int level,
                       const std::string& description) override;
  int subscribe(const std::string& deviceId,
                vexo::nyx::StreamType stream) override;
  int subscribe(const std::string& deviceId) override;
  int unsubscribe(const std::string& deviceId) override;
  int getPublishedScreens(
      std::vector<vexo::nyx::ScreenWindow>& screens) override;
  int getSubscribedScreens(
      std::vector<vexo::nyx::ScreenWindow>& screens) override;
  bool isScreenSubscribed(const std::string& deviceId) override;
  int attachRender(const std::string& deviceId,
                   vexo::nyx::IVideoRender* render) override;
  int detachRender(vexo::nyx::IVideoRender* render) override;
  int detachRender(const std::string& deviceId) override;
  int getScreenWindows(std::vector<vexo::nyx::ScreenWindow>& screens) override;
  int startAnnotation(const std::string& deviceId) override;
  int stopAnnotation(const std::string& deviceId) override;
  int startOtherAnnotation(const std::string& deviceId,
                           vexo::nyx::IVideoRender* render) override;
  std::string getRealScreenId(const vexo::nyx::ScreenWindow& screen) override;
  int setAnnotationBarPosition(int x, int y) override;
  int setRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl) override;
  bool isSharedDesktop(const std::string& deviceId) override;

  // The room's binding: the session (null before the join reply), the
  // screen list and the two module threads.
  void Init(RoomModuleHost* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            ScreenDeviceImp* screenDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Takes |streamSession| (null included) in place of the one held and
  // registers the sink with it.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession();
  ScreenDeviceImp* screenDeviceImp() const { return m_screenDevice; }
  ScreenDeviceImp* getScreenDevice() const { return m_screenDevice; }
  // The room's remote control: a render of a shared desktop makes this
  // side its controller, a published own desktop its controlled side.
  void setRemoteCtrl(CRemoteCtrlImp* remoteCtrl);
  // Announces again, as at a join reply, each own desktop that is
  // published or muted; the number sent.
  int AnnounceOwnDesktops();
  // Records the desktops that a participant's user information lists; the
  // application learns of one when its stream is reported.
  void AddUserDesktops(const std::string& userId,
                       const std::vector<const room_pdu::Desktop*>& desktops);
  CRemoteCtrlImp* remoteCtrl();
  // The mode and side hooks of the room's remote control.
  // The local annotation, stopped on the thread that started it (the room
  // calls this when the local user leaves).
  void StopLocalAnnotation();
  void endAnnotation() { StopLocalAnnotation(); }
  int stopOtherAnnotation(const std::string& deviceId,
                          vexo::nyx::IVideoRender* render);
  AnnotationImp* localAnnotation() const { return m_annotation; }
  // The record announced as ADD_DESKTOP_MSG; false for a record without id.
  bool BuildAddDesktopMsg(const vexo::nyx::ScreenWindow& screen,
                          std::string& body);
  bool BuildUpdateDesktopMsg(const vexo::nyx::ScreenWindow& screen,
                             std::string& body);
  // A copy of the screen shared or previewed now (empty id when none).
  vexo::nyx::ScreenWindow sharedScreen();

  // Ends every subscription of the participant's screens; its published
  // screens go back to ready.
  void CloseAllSubscriptionScreen(const std::string& userId);
  // Recomputes the participant's screen bit in its status.
  void UpdateUserScreenStatus(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;

  // ConnectionScreenSink, on the stream session's threads.
  void onPublishScreenResult(int32_t result,
                             const std::string& userId,
                             const std::string& deviceId) override;
  void onUnpublishScreenResult(int32_t result,
                               const std::string& userId,
                               const std::string& deviceId) override;
  void onSubscriptionScreenResult(int32_t result,
                                  const std::string& userId,
                                  const std::string& deviceId) override;
  void onUnSubscriptionScreenResult(int32_t result,
                                    const std::string& userId,
                                    const std::string& deviceId) override;
  void onPublishScreenNotify(
      const std::string& userId,
      const std::string& deviceId,
      const vexo::nyx::PublishVideoOptions& options) override;
  void onUnpublishScreenNotify(const std::string& userId,
                               const std::string& deviceId) override;

  // A window that is closed, hidden or minimised cannot be shared; a whole
  // screen always can.
  static bool IsValidWindow(const vexo::nyx::ScreenWindow& screen);

 private:
  // The publication checks of a copy and its default options.
  int normalizePubScreen(vexo::nyx::ScreenWindow& screen);
  // Announces |screen| and asks the session to publish it.
  int PublishChecked(const char* operation,
                     vexo::nyx::ScreenWindow screen,
                     vexo::nyx::FakeVideoCapturer* capturer);
  vexo::nyx::StreamType GetDefaultSubscibeStream(const std::string& deviceId,
                                                 bool useGiven,
                                                 int quality);
  void HandleAddScreen(const std::string& body, int srcNodeId);
  void HandleUpdateScreen(const std::string& body, int srcNodeId);
  // Whether |srcNodeId| may speak of node |nodeId|'s |desktop|; then its
  // owner and the record it announces.
  bool FromOwner(const char* operation,
                 int32_t nodeId,
                 int srcNodeId,
                 const room_pdu::Desktop& desktop,
                 vexo::nyx::ScreenWindow* screen,
                 std::string* userId);
  // Clears and stops the local annotation, on the calling thread.
  void StopLocalAnnotationHere();
  // A render of another's shared desktop steers that desktop: makes this
  // side the controller of |screen|'s owner and hands |render| the remote
  // control. False when |screen| is no desktop (or none is known yet).
  bool HandOverToController(const std::string& deviceId,
                            const vexo::nyx::ScreenWindow& screen,
                            vexo::nyx::IVideoRender* render);
  // |announced|, an owner's record of one of its screens, came: a render
  // attached to it before gets its hand-over now when it is a desktop.
  void HandOverAwaitingRender(const vexo::nyx::ScreenWindow& announced);
  // A render taken from m_awaitingRecord and handed over outside the module
  // lock, with its device and the thread that hands it over.
  struct HandOver {
    std::string deviceId;
    vexo::nyx::IVideoRender* render;
    std::thread::id thread;
  };
  // Waits, with no lock held, until no thread but this one hands over a
  // render that |matches|: once a detach returns, the application may
  // destroy the render. The caller has taken the render out of
  // m_awaitingRecord first, so no new hand-over of it can start.
  void WaitForHandOvers(const std::function<bool(const HandOver&)>& matches);

  // The stream session's key of a screen: own screens by their id, others'
  // by their owner and the id the owner announced.
  MediaId MediaOfDevice(const std::string& deviceId);
  MediaId OwnMedia(const std::string& deviceId);
  std::string FullDeviceId(const std::string& userId,
                           const std::string& deviceId);
  rtcbase::scoped_refptr<StreamSession> Session();
  void HoldStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);

  // The room's log upload of "rtcimp::ScreenImp::operation:text".
  void Action(const char* operation, const std::string& text, int level);
  // Logs and traces |text| as information.
  void Note(const char* operation, const std::string& text);
  // Logs |text| as an error with a level-3 trace; |code|.
  int Refused(const char* operation, const std::string& text, int code);
  void PostToListener(const char* operation,
                      const std::string& text,
                      const std::function<void(IListener*)>& call);
  void CallBack_onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                     std::string deviceId);
  void CallBack_onScreenDataNotify(int level,
                                   std::string description,
                                   std::string deviceId);
  void CallBack_onPublishScreenNotify(vexo::nyx::ScreenWindow screen);
  void CallBack_onUnpublishScreenNotify(vexo::nyx::ScreenWindow screen);
  void CallBack_onSubscribeResult(int result, std::string deviceId);
  void CallBack_onUnsubscribeResult(int result, std::string deviceId);
  void CallBack_onPublishScreenResult(int result, std::string deviceId);
  void CallBack_onUnpublishScreenResult(int result, std::string deviceId);

  rtcbase::scoped_refptr<StreamSession> m_streamSession;  // Module lock.
  IListener* m_listener = nullptr;                        // Module lock.
  // Module lock. The screen shared or previewed; |m_sharing| while its
  // publication is asked for or running.
  vexo::nyx::ScreenWindow m_sharedScreen;
  bool m_sharing = false;
  vexo::nyx::ScreenWindow m_previewScreen;  // Module lock; the last preview.
  ScreenDeviceImp* m_screenDevice = nullptr;
  AnnotationImp* m_annotation = nullptr;
  rtcbase::RtThread* m_annotationThread = nullptr;  // Module lock.
  // What a render is handed; the room's module unless one was set.
  vexo::nyx::IRemoteCtrl* m_remoteCtrl = nullptr;  // Module lock.
  CRemoteCtrlImp* m_remoteCtrlImp = nullptr;  // Module lock.
  vexo::nyx::ScreenWindow m_remoteScreen;            // Module lock.
  // Module lock. Renders attached to others' screens that were no desktops
  // by what was known then (the publication and the owner's record come on
  // different threads); until the owner's next record, or their detach.
  std::map<std::string, vexo::nyx::IVideoRender*> m_awaitingRecord;
  // The hand-overs under way; taken after the module lock, never before.
  std::mutex m_handOverLock;
  std::condition_variable m_handOverEnded;
  std::vector<const HandOver*> m_handOvers;  // m_handOverLock
};

}  // namespace rtcimp
