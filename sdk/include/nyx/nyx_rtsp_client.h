#pragma once

// Plays an RTSP stream (or a file) through the player library beside
// nyxbase: the pictures go to render views and, when set, into an
// application-fed camera; the sound into the application-fed microphone.
//
//   RtspClient* c = RtspClient::create();
//   c->setListener(&listener);          // results on the main thread
//   c->addRender(view, true);
//   c->start("rtsp://camera/stream");   // 0: the outcome follows
//   ...
//   RtspClient::destroy(c);

#include <string>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class FakeAudioCapturer;
class FakeVideoCapturer;
class IVideoRender;

class NYXBASE_API RtspClient {
 public:
  // Called on the SDK's main thread.
  class IListenerStatus {
   public:
    // 0 when playing began (with the picture's size); otherwise the
    // player's code or 1000, with a text.
    virtual void onStartResult(int result,
                               std::string message,
                               int width,
                               int height) = 0;
    // A stop that failed; stopping never fails, so this is not called.
    virtual void onStopResult(int result, std::string message) = 0;
    // A change of a playing stream's state, |status| one of kStatus*. A
    // listener that does not follow the stream leaves it as it is.
    virtual void onStatusNotify(int status, std::string message) {
      (void)status;
      (void)message;
    }
  };

  // Statuses of onStatusNotify.
  // The stream plays, but neither a picture nor sound (no RTP) arrived
  // within kNoRtpWaitMs of the start: a camera that answers RTSP and sends
  // nothing. Told once per start.
  static constexpr int kStatusNoRtp = 1;
  // A camera's first packets follow its PLAY answer within a second; the
  // player waits this long for a network read before it gives up.
  static constexpr int kNoRtpWaitMs = 5000;

  static RtspClient* create();
  // Stops playing first; no listener call follows. Null is ignored.
  static void destroy(RtspClient* client);

  // 0 when starting was handed on (the outcome arrives through
  // onStartResult), 1008 for an empty address, 1015 while started, 1000
  // when the player library or a player cannot be had.
  virtual int start(std::string address) = 0;
  // Always 0.
  virtual int stop() = 0;
  virtual int setListener(IListenerStatus* listener) = 0;
  // 1000 for a null render; a render added again keeps one entry with the
  // newest flag.
  virtual int addRender(IVideoRender* render, bool flag) = 0;
  virtual int removeRender(IVideoRender* render) = 0;
  virtual int removeAllRenders() = 0;
  // Null stops the feeding. The capturers are not owned.
  virtual int setVideoCapturer(FakeVideoCapturer* capturer) = 0;
  virtual int setAudioCapturer(FakeAudioCapturer* capturer) = 0;
  virtual std::string getLastError() = 0;
  virtual bool isStarted() = 0;

 protected:
  virtual ~RtspClient() {}
};

}  // namespace nyx
}  // namespace vexo
