#pragma once

// The screens and windows of a room: sharing an own screen or window (also
// one whose frames the application feeds), previewing it, switching the
// shared source, receiving other participants' shared screens, and drawing
// annotations over an own or another participant's shared screen.
//
// The operations run on the caller's thread. A publish, unpublish or
// subscription that answers 0 is only queued: its outcome arrives through
// the listener, on the thread that initialised the engine. An annotation is
// started on the thread that is to own its windows, which must dispatch
// window messages.

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class FakeVideoCapturer;
class IRemoteCtrl;
class IRoom;
class IVideoRender;

class IMScreen : public IModule {
 public:
  class IListener {
   public:
    virtual void onScreenStatusNotify(DeviceStatus status,
                                      const std::string& deviceId) = 0;
    virtual void onScreenDataNotify(int level,
                                    const std::string& description,
                                    const std::string& deviceId) = 0;
    virtual void onPublishScreenNotify(const ScreenWindow& screen) = 0;
    virtual void onUnpublishScreenNotify(const ScreenWindow& screen) = 0;
    virtual void onSubscribeResult(int result, const std::string& deviceId) = 0;
    virtual void onUnsubscribeResult(int result,
                                     const std::string& deviceId) = 0;
    virtual void onPublishScreenResult(int result,
                                       const std::string& deviceId) = 0;
    virtual void onUnpublishScreenResult(int result,
                                         const std::string& deviceId) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room's screen module, made on first use; null for a null room.
  NYXENGINE_API static IMScreen* getScreen(IRoom* room);

  // Null clears it. 0.
  virtual int setListener(IListener* listener) = 0;
  // Shows an own screen or window in |render| before (or while) it is
  // shared.
  virtual int previewScreen(const ScreenWindow& screen,
                            IVideoRender* render) = 0;
  // Refused (1015) while the previewed screen is shared.
  virtual int unpreviewScreen() = 0;
  // A screen fed by |capturer|: its id is taken as the local user's.
  virtual int publishScreen(const ScreenWindow& screen,
                            FakeVideoCapturer* capturer) = 0;
  // One of getScreenWindows' records. One screen is shared at a time: a
  // second publish while one is shared answers 1021 and the first stays.
  virtual int publishScreen(const ScreenWindow& screen) = 0;
  // Windows left out of every screen capture of this program.
  virtual int setExcludedWindows(const std::vector<WindowId>& windows) = 0;
  virtual int unpublishScreen() = 0;
  // Moves the share to another own screen or window.
  virtual int swithToScreen(const std::string& deviceId) = 0;
  // Announces a new level or description of an own screen to the room.
  virtual int updateScreenData(const std::string& deviceId,
                               int level,
                               const std::string& description) = 0;
  // Another participant's shared screen: the given stream (or the one the
  // publication offers instead), or the default one.
  virtual int subscribe(const std::string& deviceId, StreamType stream) = 0;
  virtual int subscribe(const std::string& deviceId) = 0;
  virtual int unsubscribe(const std::string& deviceId) = 0;
  // The lists are appended to.
  virtual int getPublishedScreens(std::vector<ScreenWindow>& screens) = 0;
  virtual int getSubscribedScreens(std::vector<ScreenWindow>& screens) = 0;
  virtual bool isScreenSubscribed(const std::string& deviceId) = 0;
  // Shows a shared screen in |render|; on a shared desktop the render also
  // carries remote-control input to its owner.
  virtual int attachRender(const std::string& deviceId,
                           IVideoRender* render) = 0;
  virtual int detachRender(IVideoRender* render) = 0;
  virtual int detachRender(const std::string& deviceId) = 0;
  // The own screens ("Desktop", "Desktop_1", ...) and windows.
  virtual int getScreenWindows(std::vector<ScreenWindow>& screens) = 0;
  // Annotation over an own shared screen or window, or over another
  // participant's shared screen as its render shows it.
  virtual int startAnnotation(const std::string& deviceId) = 0;
  virtual int stopAnnotation(const std::string& deviceId) = 0;
  virtual int startOtherAnnotation(const std::string& deviceId,
                                   IVideoRender* render) = 0;
  // The capture layer's id of the screen or window ("" without an id).
  virtual std::string getRealScreenId(const ScreenWindow& screen) = 0;
  // Moves the own annotation's toolbar to (x, y) on the desktop.
  virtual int setAnnotationBarPosition(int x, int y) = 0;
  virtual int setRemoteCtrlModule(IRemoteCtrl* remoteCtrl) = 0;
  // Whether |deviceId| is the whole desktop another participant shares.
  virtual bool isSharedDesktop(const std::string& deviceId) = 0;

 protected:
  IMScreen() {}
  IMScreen(const IMScreen&) : IModule() {}
  IMScreen& operator=(const IMScreen&) { return *this; }
  ~IMScreen() override {}
};

}  // namespace nyx
}  // namespace vexo
