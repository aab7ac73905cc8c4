#pragma once

// The RTSP client over the outside player library: the library is loaded
// from beside nyxbase, a player made through its entry points, playing
// started on the client's own thread, and the decoded pictures and sound
// handed to renders and application-fed capturers from the player's
// threads.

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "nyx/nyx_qvp2_player.h"
#include "nyx/nyx_rtsp_client.h"
#include "nyx_export.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class NYXBASE_API RtspClientImp : public vexo::nyx::RtspClient {
 public:
  RtspClientImp();
  ~RtspClientImp() override;

  int start(std::string address) override;
  int stop() override;
  int setListener(IListenerStatus* listener) override;
  int addRender(vexo::nyx::IVideoRender* render, bool flag) override;
  int removeRender(vexo::nyx::IVideoRender* render) override;
  int removeAllRenders() override;
  int setVideoCapturer(vexo::nyx::FakeVideoCapturer* capturer) override;
  int setAudioCapturer(vexo::nyx::FakeAudioCapturer* capturer) override;
  std::string getLastError() override;
  bool isStarted() override;

  // The player library every client made from now on loads; empty for the
  // one beside nyxbase. For tests, which bring players of their own.
  static void SetPlayerLibraryForTesting(const std::string& path);
  // The library a client loads: an absolute path, or empty when nyxbase's
  // own folder cannot be told.
  static std::string PlayerLibraryPath();

 private:
  void startInner(const std::string& address);
  void CallBack_start_result(int result,
                             const std::string& message,
                             int width,
                             int height);
  void DeliverStartResult(int result,
                          std::string message,
                          int width,
                          int height);
  // On the main thread, kNoRtpWaitMs after play |generation| began: tells
  // the listener when it still plays and nothing has arrived.
  void CheckMediaArrived(uint32_t generation);
  void OnPlayResult(int code, const std::string& message);
  void OnAudioData(uint32_t timeStamp,
                   const uint8_t* data,
                   uint32_t length,
                   uint32_t sampleRate,
                   uint32_t channels);
  void OnVideoData(uint32_t timeStamp,
                   const uint8_t* data,
                   uint32_t length,
                   uint32_t width,
                   uint32_t height,
                   int rotation);
  // Under player_mutex_.
  bool LoadLibrary();
  void FreeLibrary();
  void StopPlayerLocked();
  void SetLastError(const std::string& text);

  // Set while an inner start is queued or running, so that a second start
  // meanwhile is refused as one while started.
  std::atomic<bool> starting_;
  std::atomic<bool> started_;
  std::string current_address_;  // own thread, under player_mutex_
  vexo::nyx::FakeAudioCapturer* audio_capturer_;
  vexo::nyx::FakeVideoCapturer* video_capturer_;
  std::map<vexo::nyx::IVideoRender*, bool> renders_;
  // Guards the capturers, the renders, the listener and the last error; the
  // player's data callbacks hold it while they call the capturers and
  // renders, so that once a setter returns, the object it replaced is no
  // longer called.
  rtc::CriticalSection lock_;
  IListenerStatus* listener_;
  // Guards the player and the library. Never taken by the player's
  // callbacks, so stopping a player (which waits for its threads) cannot
  // wait on a callback that waits on us.
  std::mutex player_mutex_;
  IQvp2Player* player_;
  void* library_;
  // Counts the plays begun, so that a stop queued by an ended play leaves a
  // later play alone.
  std::atomic<uint32_t> play_generation_;
  // Set by the first picture or sound of a play (cleared when it begins).
  std::atomic<bool> media_seen_;
  // A result the player reports before its play has returned waits here
  // until the start's own report has gone out, so that the listener hears
  // of the start first.
  std::mutex report_mutex_;
  bool start_reported_;
  std::unique_ptr<std::pair<int, std::string>> pending_result_;
  std::string last_error_;
  // The SDK main thread of the creating thread's process, where the
  // listener is called.
  rtcbase::RtThread* main_thread_;
  std::unique_ptr<rtcbase::RtThread> thread_;
  std::unique_ptr<rtcbase::RtAsyncInvoker> invoker_;

  RtspClientImp(const RtspClientImp&) = delete;
  RtspClientImp& operator=(const RtspClientImp&) = delete;
};

// |address| with the user name and password of its authority replaced by
// "***", for the logs.
NYXBASE_API std::string MaskAddressForLog(const std::string& address);

}  // namespace rtcimp
