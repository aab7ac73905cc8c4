#pragma once

// The stream session of a media-server room: one peer connection to the
// room's media server carries every medium the local participant publishes
// and every remote medium it subscribes to. Nothing is negotiated with the
// server itself: the connection is negotiated against a remote description
// the session builds (the loopback answer with the server's ICE and DTLS
// values, later with the subscribed streams merged in), and the server
// learns about the media from room messages that carry each track's SSRC
// lines. The server's address comes through setRemoteICEaddr, so local
// candidates are not signalled.
//
// Everything here runs on the SDK worker thread; the queued operations
// are handed out there by the base's task dispatch.

#include <stdint.h>

#include <string>

#include "src/nyxbase/peerconnection/streamsessionbase.h"

namespace rtcimp {

class McuStreamSession : public StreamSessionBase {
 public:
  // How many times a first negotiation with the server that failed is
  // made again, kFirstOfferRetryMs apart.
  static constexpr int kFirstOfferRetries = 5;
  static constexpr int kFirstOfferRetryMs = 1000;

  int initlize(ConnectionSink* sink, bool dropReceiveMedia) override;
  int uninitlize() override;
  int reconnect(ConnectionSink* sink, bool dropReceiveMedia) override;

  int PublishMedia_S(const MediaId& id,
                     const vexo::nyx::PublishVideoOptions& options) override;
  int SubscribeMedia_S(const MediaId& id,
                       int32_t stream,
                       int32_t level) override;
  int UnsubscribeMedia_S(const MediaId& id, bool notify) override;
  int UnpublishMedia_S(const MediaId& id, bool notify) override;
  int SwitchLocalVideo_S(const MediaId& from, const MediaId& to) override;

  // The server's address arrives through the room, not from our gathering.
  void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;

 protected:
  // |resources| null: the session makes its own (tests hand one in).
  explicit McuStreamSession(vexo::nyx::IRoom* room,
                            StreamResourceManager* resources = nullptr);
  ~McuStreamSession() override;

 private:
  // How a start or a reconnection negotiates with the server: the loopback
  // answer with or without fingerprint lines, and the time the connection
  // then has to come up.
  struct Negotiation {
    bool fingerprintLines;
    int timeOutMs;
  };
  // Posts the connection time-out check, replacing one pending.
  void ArmConnectionTimeOut(int delayMs);
  // The offer and the server's loopback answer of a start or reconnection
  // that failed, |tries| times so far: made again kFirstOfferRetryMs later
  // while kFirstOfferRetries allow, on the same connection of a session
  // not stopped since; after the last, the queue runs so that nothing
  // waits for a connection that cannot come.
  void NegotiateAgainLater(const Negotiation& negotiation, int tries);
  void OfferAgain(webrtc::PeerConnectionInterface* connection,
                  const Negotiation& negotiation,
                  int tries);
  // "rtcimp::McuStreamSession::<method>:<text>" to the room's log upload.
  void Report(const char* method, const std::string& text, int32_t level);
  // Takes a failed publication back out of the local stream and the
  // resource manager, renegotiates without it and reports |result|.
  int UndoPublish(const MediaId& id,
                  const rtcbase::scoped_refptr<StreamResource>& resource,
                  int result);
  // Tells the renderers (video and screen only, when |renders|) and the
  // local recorders that a medium starts or stops.
  void NotifyMedia(const MediaId& id, bool on, bool isLocal, bool renders);
  // The part of a subscription after the offer step: merge, apply, send.
  int MergeAndSubscribe(const MediaId& id,
                        const rtcbase::scoped_refptr<StreamResource>& resource,
                        int32_t index,
                        int32_t level);
};

}  // namespace rtcimp
