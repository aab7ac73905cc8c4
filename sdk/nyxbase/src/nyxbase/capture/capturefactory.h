#pragma once

// The process-wide factory of video capturers, kept in one registry by
// device id so that every publication of a device shares one capturer:
// cameras and screens are made through the device manager, capturers that
// the application feeds are registered by whoever made them. A capturer
// whose only holder is the registry is stopped and forgotten by a sweep
// every second on the SDK worker thread. The base layer destroys the
// factory when it releases the peer-connection factory.

#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace cricket {
struct Device;
class VideoCapturer;
}  // namespace cricket

namespace rtc {
class AsyncInvoker;
class CriticalSection;
template <class T>
class scoped_refptr;
}  // namespace rtc

namespace rtcimp {

class NYXBASE_API CaptureFactory final {
 public:
  // Created on the first call.
  static CaptureFactory* Instance();
  // Deletes the factory, when there is one, and forgets it: no sweep runs
  // after it, and every registered capturer has been stopped.
  static void Destroy();
  // Whether the factory exists now.
  static bool Exists();

  // Returned capturers point into the registry; a caller that keeps one
  // takes its own reference.

  // The registered capturer of |id|, else a new camera capturer of the
  // device whose id or name is |id|. Creations are serialised, so two
  // callers asking for one camera get one capturer.
  cricket::VideoCapturer* CreateVideoCaptureById(const std::string& id);
  // Creates and registers (under its id, or its name without one) a camera
  // capturer; null for a null device.
  cricket::VideoCapturer* CreateVideoCapture(const cricket::Device* device);
  // The registered capturer of |id|, else a new capturer of the desktop
  // listed as number |id| ("0", "1", ... as the screen lists hand them
  // out), else of the window whose handle |id| is.
  cricket::VideoCapturer* CreateScreenCaptureById(const std::string& id);
  // Registers an application-fed capturer under |id|, stopping the one
  // registered there before; returns |capturer|.
  cricket::VideoCapturer* CreateVideoCaptureByFakeCapture(
      const std::string& id,
      cricket::VideoCapturer* capturer);
  // Stops and forgets the capturer of |id| when nobody else holds it, or
  // at once when the application feeds it.
  void StopCapture(const std::string& id);
  // The sweep: stops and forgets every capturer only the registry holds,
  // then schedules itself again 1000 ms later.
  virtual void AsyncStopVideoCapture();
  // Replaces the windows that desktop captures leave out and hands the list
  // to the registered screen capturers. An empty list only clears ours.
  void SetExcludedWindows(const std::vector<vexo::nyx::WindowId>& windows);
  // Adds to the list and hands it to the screen capturer of |id|; when
  // there is none yet, replaces the list, to be used when it is made.
  void SetExcludedWindowsById(const std::string& id,
                              const std::vector<vexo::nyx::WindowId>& windows);
  cricket::VideoCapturer* GetCaptureById(const std::string& id);

  std::vector<vexo::nyx::WindowId> GetExcludedWindows();
  size_t GetCaptureCount();

 private:
  CaptureFactory();
  ~CaptureFactory();

  // Under |create_lock_|: makes and registers the camera capturer of
  // |device|; what it replaces goes to |replaced|.
  cricket::VideoCapturer* CreateCameraLocked(
      const cricket::Device* device,
      rtc::scoped_refptr<cricket::VideoCapturer>* replaced);
  void ApplyExcludedWindows(cricket::VideoCapturer* capturer,
                            const std::vector<vexo::nyx::WindowId>& windows);

  rtc::CriticalSection* m_lock;
  rtc::AsyncInvoker* m_asyncInvoker;
  std::vector<vexo::nyx::WindowId> m_excludedWindows;
  // Taken before |m_lock| by every creation and every stop, so that a
  // device is never opened while it is still being opened or closed.
  rtc::CriticalSection* create_lock_;

  CaptureFactory(const CaptureFactory&) = delete;
  CaptureFactory& operator=(const CaptureFactory&) = delete;
};

}  // namespace rtcimp
