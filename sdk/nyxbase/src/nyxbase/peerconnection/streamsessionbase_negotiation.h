#pragma once

// The waiting observers a stream session negotiates with, and the edits of
// remote streams in a description that the concrete sessions make before
// they apply it. A session's steps run on the SDK worker thread and wait
// there for the peer connection, whose callbacks come on its signalling
// thread: never call them on that thread.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "room_cmd_2.1.0.pb.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/event.h"

namespace rtcimp {

// How long a session waits for one step of its peer connection.
constexpr int kDescriptionWaitMs = 5000;

// A completion waited for once. Wait gives whether it came within
// kDescriptionWaitMs, measured on the runtime tick (rtc::TickMs); after a
// wait has run out, later ones only look. Notify after the first has no
// effect.
class SynchronizeObserver {
 public:
  // The wait counts from here: a session makes its observer as it asks the
  // connection, so the step gets kDescriptionWaitMs from its request, not
  // from whenever its first reader happens to look.
  SynchronizeObserver();

  bool Wait();
  void Notify();

 private:
  const uint32_t start_;
  rtc::Event event_{false, false};
  std::atomic<bool> done_{false};
  std::atomic<bool> timedOut_{false};
};

// A created offer or answer. The readers wait first; a description that
// comes after the wait ended is deleted with the observer.
class StreamOptCreateSessionDescriptionObserver
    : public webrtc::CreateSessionDescriptionObserver,
      public SynchronizeObserver {
 public:
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override;
  void OnFailure(const std::string& error) override;

  bool succeeded();
  std::string error();
  // The description, now the caller's; null when none came.
  webrtc::SessionDescriptionInterface* TakeDescription();

 private:
  std::mutex mutex_;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc_;
  std::string error_;
  bool succeeded_ = false;
};

// A description applied locally or remotely.
class StreamOptSetSessionDescriptionObserver
    : public webrtc::SetSessionDescriptionObserver,
      public SynchronizeObserver {
 public:
  void OnSuccess() override;
  void OnFailure(const std::string& error) override;

  bool succeeded();
  std::string error();

 private:
  std::mutex mutex_;
  std::string error_;
  bool succeeded_ = false;
};

// 0 when |observer| delivered a description in time, else 1001 (logged).
int CheckCreateDescSuccess(StreamOptCreateSessionDescriptionObserver* observer);

// On entry |sdp| holds the ssrc and ssrc-group lines of a remote stream;
// on return the text of |desc| with that stream added to its audio (or
// video) section. A section the description lacked is made for the text
// only (|contentExisted| false) and removed again, as is a transport made
// for it; the BUNDLE group keeps the section's name. |firstSsrc| gets the
// first ssrc of the lines.
void GetSdpWithStreamRemoteAudio(webrtc::SessionDescriptionInterface* desc,
                                 bool* contentExisted,
                                 std::string* sdp,
                                 uint32_t* firstSsrc);
void GetSdpWithStreamRemoteVideo(webrtc::SessionDescriptionInterface* desc,
                                 bool* contentExisted,
                                 std::string* sdp,
                                 uint32_t* firstSsrc);
// Removes the streams of |label| (sync label or id) from the |kind|
// ("audio", "video") section and writes the description into |out|; any
// other kind changes nothing.
void RemoveStreamFromDesc(webrtc::SessionDescriptionInterface* desc,
                          const std::string& kind,
                          const std::string& label,
                          std::string* out);
// The same on an answer's text, in place: 0, or 1001 with |sdp| unchanged
// when it does not read.
int DeleteRemoteStreamFromSDP(const std::string& label,
                              const std::string& kind,
                              std::string* sdp);
// The ssrc lines of |label| in the first section of |kind|; "" when none.
std::string GetStreamInfo(const std::string& kind,
                          const std::string& label,
                          const webrtc::SessionDescriptionInterface* desc);
// A transport for section |name|, copied from the "data" transport (else
// the first one) when it has none.
void EnsureTransportInfo(webrtc::SessionDescriptionInterface* desc,
                         bool* transportExisted,
                         const std::string& name);
// |name| in the BUNDLE group; a description without groups gets
// "BUNDLE data video audio".
void EnsureBundleGroup(webrtc::SessionDescriptionInterface* desc,
                       const std::string& name);
// The stream, stream_assist1 or stream_assist2 (index 0 to 2) of |info|,
// made when missing and marked sdp_version 3; null for other indices.
room_pdu::MediaStream* GetResourceStream(room_pdu::RoomResourceInfo* info,
                                         int index);
// room_pdu media type 2 "audio", 1 and 3 "video", else "".
std::string ContentNameOfMediaType(int type);
// A media id's type (1 audio, 2 video, 3 screen) as room_pdu counts it
// (2, 1, 3); 0 for any other.
int ToPduMediaType(int type);

}  // namespace rtcimp
