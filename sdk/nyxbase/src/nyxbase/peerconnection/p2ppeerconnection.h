#pragma once

// One peer-to-peer connection of a room, from this participant towards one
// remote participant: a stream session whose peer connection leads to the
// other client. Offer, answer, candidates and subscription requests travel
// as room packets that the room server relays by node id; only packets
// that the server stamped with the peer's node are taken, and an
// unpublication only from the medium's owner (or the server itself).
//
// Roles: the end with the smaller user id makes the first offer; the end
// whose local description is an offer is the offerer; when ICE fails the
// end with the smaller node id restarts it with a new offer. A
// subscription is asked of the peer, which grants it over the same
// connection (p2ppeerconnection_subscription.cc); requests that meet the
// connection busy (ICE down, or an offer pending) wait in its own task
// queue. Stream resources and renders are the owning session's.
//
// Everything runs on the SDK worker thread; the peer connection's callbacks
// move themselves there.

#include <stdint.h>

#include <map>
#include <string>
#include <utility>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"

namespace rtcimp {

// Whether an UNPUB_ROOM_RESOURCE_MSG |packet| may be taken: a participant
// withdraws only its own media (the server, node 0, anybody's). Logs a
// refusal; false as well for a body that does not read.
bool TakesUnpublication(const room_pdu::Packet& packet);

class P2PPeerConnection : public StreamSessionBase {
 public:
  // How long a subscription that met the connection busy may wait.
  static constexpr uint32_t kDeferredTaskTimeoutMs = 5000;
  static constexpr int kCandidateDelayMs = 100;
  static constexpr int kMaybeRestartDelayMs = 5000;
  static constexpr int kRestartRetryMs = 1000;
  // How many times a first offer that could not be made, or that the peer
  // could not answer, is made again.
  static constexpr int kFirstOfferRetries = 5;

  // |resources| and |renders| are the session's (shared); a null |tasks|
  // gives the connection a queue of its own.
  static rtcbase::scoped_refptr<P2PPeerConnection> Create(
      StreamResourceManager* resources,
      RenderManager* renders,
      StreamTaskManager* tasks);

  // --- StreamSession ------------------------------------------------------

  int initlize(ConnectionSink* sink, bool dropReceiveMedia) override;
  int uninitlize() override;
  // Keeps the peer connection: only the sink and the flag change.
  int reconnect(ConnectionSink* sink, bool dropReceiveMedia) override;

  // --- StreamSessionBase --------------------------------------------------

  // Every offer and answer to the peer sends each local camera layer with
  // the payload its publication asks (a pre-encoded H.264 camera as H.264).
  void PrepareLocalDesc(webrtc::SessionDescriptionInterface* desc) override;

  void DoTask(rtcbase::scoped_refptr<MediaTask> task) override;
  int PublishMedia_S(const MediaId& id,
                     const vexo::nyx::PublishVideoOptions& options) override;
  int SubscribeMedia_S(const MediaId& id,
                       int32_t stream,
                       int32_t level) override;
  int UnsubscribeMedia_S(const MediaId& id, bool notify) override;
  int UnpublishMedia_S(const MediaId& id, bool notify) override;
  // 1004: a connection switches through ReplaceLocalStream.
  int SwitchLocalVideo_S(const MediaId& from, const MediaId& to) override;
  int RestartICEConnection() override;
  void HandleUnPubResourceMsg(const std::string& body) override;

  // --- Listener and observer ------------------------------------------------

  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;
  void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;
  void OnIceConnectionChange(
      webrtc::PeerConnectionInterface::IceConnectionState state) override;

  // --- Own ------------------------------------------------------------------

  int SendOfferReq();
  // |result| 0 when the offer was applied and answered.
  int SendOfferRep(int32_t result);
  int SendSubRoomResourceReq(const MediaId& id, int32_t quality);
  // |result| 0 grants the medium; any other code refuses it.
  int SendSubRoomResourceRep(const MediaId& id,
                             const std::string& streamName,
                             int32_t result);
  int SendSubRoomResourceMsg(const MediaId& id, const std::string& streamName);
  void HandleOfferReq(const std::string& body, int32_t src);
  void HandleOfferRep(const std::string& body);
  void HandleCandidate(const std::string& body);
  void HandleSubRoomResourceReq(const std::string& body);
  void HandleSubRoomResourceRep(const std::string& body);
  void HandleSubRoomResourceMsg(const std::string& body);

  // The peer's ids; the pair also goes into the connection's user table,
  // so that the peer's media are named from its node.
  void SetPeer(const std::string& userId, int32_t nodeId);
  void SetUserNode(const std::string& userId, int32_t nodeId);
  void ReleaseRenderManager();
  // Puts |to|'s stream on the connection in place of |from|'s and
  // renegotiates locally.
  int ReplaceLocalStream(StreamResource* from, StreamResource* to);

  // The session's video rates for every description this connection makes
  // from now on: the range by capture size (kbit/s) and the pairs set per
  // camera (bit/s), as the session holds them.
  void SetVideoRates(
      int32_t bitrateKbps,
      int32_t minKbps,
      int32_t maxKbps,
      const std::map<std::string, std::pair<int32_t, int32_t>>& perDevice);
  // Puts the range (bit/s) on the sent track |trackId| at once; false when
  // this connection does not send it (the peer has not subscribed).
  bool ApplyVideoBitrate(const std::string& trackId,
                         int32_t minBps,
                         int32_t maxBps,
                         bool flag);

  // The SDP texts of the current descriptions; "" without one.
  std::string GetLocalSdp();
  std::string GetRemoteSdp();

  const std::string& peerUserId() const { return m_peerUserId; }
  int32_t peerNodeId() const { return m_peerNodeId; }
  const MediaId& subscribeMediaId() const { return m_subscribeMediaId; }

 protected:
  P2PPeerConnection(StreamResourceManager* resources,
                    RenderManager* renders,
                    StreamTaskManager* tasks);
  ~P2PPeerConnection() override;

  // Busy: ICE not connected, or a description exchange under way.
  bool IsBusy();
  bool IsStable();
  // The medium |info| names, its owner read from the connection's table.
  MediaId MediaIdOf(const room_pdu::RoomResourceInfo& info);
  // One packet of |type| to the peer.
  int SendToPeer(int32_t type, const google::protobuf::MessageLite& body);
  // Leaves a pending offer of ours by applying the last answer again.
  void RollBackOffer();
  // A candidate line gathered on the signalling thread, sent from the SDK
  // worker thread.
  void QueueCandidate(const std::string& mid,
                      int32_t index,
                      const std::string& line);
  void HandleIceConnectionChange(int32_t state);
  // The first offer, when it could not be made or the peer could not
  // answer it: made again kRestartRetryMs later, kFirstOfferRetries times
  // at most, while no answer has been agreed on.
  void OfferAgainLater();
  void OfferAgain();

 private:
  std::string m_peerUserId;
  int32_t m_peerNodeId = 0;
  MediaId m_subscribeMediaId;
  // The first offer's repeats made so far.
  int m_firstOfferRepeats = 0;
};

}  // namespace rtcimp
