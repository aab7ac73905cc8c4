#pragma once

// The render object of the child-window view: a child window of the
// application's window with a thread of its own that runs the window's
// messages and paints the latest frame, stretched or letterboxed. Frames
// are converted to 32-bit pixels on the thread that delivers them; the
// window thread only paints. While the application has handed it the
// remote-control module and the local side controls the participant shown,
// the window forwards its mouse and keyboard input to that participant.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/window_messages.h"
#include "src/nyxbase/videorender/captureimageimp.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

class VideoWindow : public nyx_os::WindowHandler,
                    public CaptureImageImp<vexo::nyx::IVideoRender> {
 public:
  // Messages of the window thread.
  enum : uint32_t {
    kFrameSize = nyx_os::kMsgUser,    // lParam: height << 16 | width
    kFrameReady = nyx_os::kMsgUser + 1,
    kStopWindow = nyx_os::kMsgUser + 2,
  };

  // Runs the window's messages until the window is gone.
  class WindowThread : public rtc::Thread {
   public:
    explicit WindowThread(VideoWindow* window);
    // Stops, then waits for the thread to end.
    ~WindowThread() override;
    void Run() override;
    // Ends the window and its loop.
    void Stop() override;

   private:
    VideoWindow* const window_;
  };

  // The rectangle is in fractions of |parent|'s client area. No window
  // exists until the first frame size arrives.
  VideoWindow(int renderId,
              float left,
              float top,
              float right,
              float bottom,
              vexo::nyx::NativeWindowHandle parent);
  // Leaves every proxy, stops the annotation drawn over it (the annotation
  // module owns that object), closes the window and joins its thread.
  ~VideoWindow() override;

  void SetSize(int width, int height) override;
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;
  // The application's window, not the child.
  int GetWindowId(vexo::nyx::WindowId& id) const override;
  int GetSize(int& width, int& height) const override;
  int SetAnnotation(vexo::nyx::IMAnnotation* annotation) override;
  int GetAnnotation(vexo::nyx::IMAnnotation** annotation) override;
  int SetRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl,
                          std::string userId) override;
  bool getIsGdiView() override { return true; }

  // For the view.
  void SetScalingType(int scalingType);
  // The window comes with the first frame size; nothing to start here.
  void Start() {}
  // Ends the window for good: later frames are not shown.
  void Stop();

  // Where a picture of |pictureWidth| x |pictureHeight| goes in a client
  // area of |width| x |height|: all of it, or for scaling type 2 the
  // largest part of the same aspect ratio, centred.
  static nyx_os::Rect PictureRect(int width,
                                  int height,
                                  int pictureWidth,
                                  int pictureHeight,
                                  int scalingType);

  // The child window, 0 while there is none.
  nyx_os::WindowId window() const { return hwnd_.load(); }
  // Picture buffers made so far (one per frame size).
  int buffer_allocations() const { return buffer_allocations_.load(); }
  // Whether the window thread runs its window.
  bool has_thread() const;

 private:
  bool OnMessage(nyx_os::WindowId window,
                 uint32_t message,
                 uint64_t wparam,
                 int64_t lparam) override;
  void OnFinalMessage(nyx_os::WindowId window) override;

  // On the window thread.
  void RunWindow(WindowThread* thread);
  void RunWindowLoop(WindowThread* thread);
  nyx_os::Rect TargetRect(const nyx_os::Rect& parentClient) const;
  void Relayout(const nyx_os::Rect& parentClient);
  void OnFrameSize(int width, int height);
  void OnFrameReady();
  void Paint(nyx_os::WindowId window);
  void ForwardMouse(uint32_t message, int64_t lparam);
  void ForwardKey(uint32_t message, uint64_t wparam);
  // The controller to send input to, or null (which clears the forwarding
  // flag when a module is set but not controlling).
  vexo::nyx::IRemoteCtrllor* Controller(std::string* userId);
  void SendKeys(const std::vector<int32_t>& controlKeys,
                const std::vector<int32_t>& keyValues);
  // Sends |message| to the window, if any, after marking the window as
  // ending so that a window still being made is not kept.
  void EndWindow(uint32_t message);

  // Kept for the owner's bookkeeping; the window itself never reads it.
  [[maybe_unused]] const int render_id_;
  const float left_, top_, right_, bottom_;
  const vexo::nyx::NativeWindowHandle parent_;

  // Guards the picture size and buffer between conversion (frame thread)
  // and resizing and painting (window thread).
  std::mutex picture_lock_;
  int picture_width_ = 0;
  int picture_height_ = 0;
  std::vector<uint8_t> picture_;
  std::atomic<int> buffer_allocations_{0};

  // Guards the thread and the window's coming and going.
  mutable std::mutex state_lock_;
  WindowThread* thread_ = nullptr;
  bool ending_ = false;
  std::atomic<nyx_os::WindowId> hwnd_{0};
  std::atomic<bool> thread_running_{false};

  std::atomic<int> frame_width_{0};
  std::atomic<int> frame_height_{0};
  std::atomic<int> scaling_type_{1};
  std::atomic<vexo::nyx::IMAnnotation*> annotation_{nullptr};

  std::mutex remote_lock_;
  vexo::nyx::IRemoteCtrl* remote_ = nullptr;
  std::string remote_user_;

  // Window thread only.
  nyx_os::Rect parent_client_;
  int last_mouse_x_ = 0;
  int last_mouse_y_ = 0;
  int window_width_ = 0;
  int window_height_ = 0;
};

}  // namespace rtcimp
