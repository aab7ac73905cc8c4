#pragma once

// The stream session of a peer-to-peer room (room modes p2pfree and
// p2phost): media go directly between participants over one
// P2PPeerConnection per remote participant. The session keeps the
// connections by remote user id, makes them as the room's user list, an
// incoming offer or a first subscription needs them and drops them when
// their user leaves; it announces the local publications to the room
// server and hands each subscription to the connection of the medium's
// owner. Its own peer connection carries nothing to anybody. Stream
// resources and renders are one set for the session and its connections.
// So are the statistics: each connection collects those of its own peer
// connection, and the session's figures are theirs, merged.
//
// Every operation runs on the SDK worker thread; the connection table has
// its own lock, held while the session walks it.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/peerconnection/p2ppeerconnection.h"
#include "src/nyxbase/peerconnection/statisticreport.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"

namespace rtcimp {

class P2PStreamSession : public StreamSessionBase {
 public:
  // How long the remote media of a recovery have to come back.
  static constexpr int kRecoverResourceDelayMs = 30000;

  static rtcbase::scoped_refptr<P2PStreamSession> Create(
      vexo::nyx::IRoom* room);

  // --- StreamSession ------------------------------------------------------

  int initlize(ConnectionSink* sink, bool dropRecvMedia) override;
  int uninitlize() override;
  int reconnect(ConnectionSink* sink, bool dropReceiveMedia) override;
  int closeConnect() override;
  int setSignalChannel(rtcbase::SignalChannel* channel) override;
  void receiveEarlyRecord(rtcbase::SignalChannel* channel,
                          const std::string& record) override;
  int setParams(const std::string& userId,
                int32_t nodeId,
                const std::string& roomToken,
                bool isMcu,
                bool useDtls,
                const std::string& setup,
                const std::string& iceUfrag,
                const std::string& icePwd,
                const std::string& fingerPrint,
                const std::string& icePriorityProtocol,
                const std::string& audioCodec) override;
  // Kept for the camera's device and handed to every connection: those
  // that send the camera limit it at once, the others in their next
  // description. 0 once kept; 1008, 1015 and 1011 as the base refuses.
  int setVideoBitrate(const MediaId& id,
                      int32_t minBps,
                      int32_t maxBps,
                      bool flag) override;

  // Statistics come from the connections, where the media go. Switching
  // them on or off reaches every connection, and those made later. A
  // medium's record merges its records over the connections: a local one
  // is sent on each connection whose peer subscribed it (volumes and rates
  // summed, the picture and levels the largest one), a remote one has a
  // record only at its owner's connection. The room record and the audio
  // and video records merge the same way; the upload report gets the
  // entries of every connection.
  int enableStats(bool on) override;
  int getPduStatisticInfo(statistic_pdu::StatisticDataInfo& report) override;
  vexo::nyx::RoomStats getRoomStats() override;
  vexo::nyx::MediaStats getMediaStats(const std::string& deviceId) override;
  vexo::nyx::MediaStats getAudioStats() override;
  vexo::nyx::MediaStats getVideoStats() override;

  // --- StreamSessionBase --------------------------------------------------

  int PublishMedia_S(const MediaId& id,
                     const vexo::nyx::PublishVideoOptions& options) override;
  int SubscribeMedia_S(const MediaId& id,
                       int32_t stream,
                       int32_t level) override;
  int UnsubscribeMedia_S(const MediaId& id, bool notify) override;
  int UnpublishMedia_S(const MediaId& id, bool notify) override;
  int SwitchLocalVideo_S(const MediaId& from, const MediaId& to) override;
  int RecoverAllPubStreams() override;
  int RecoverAllStreams() override;
  void HandleRoomResourceInJoinRep(const std::string& body) override;
  void HandleUserInfo(const std::string& body) override;

  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;
  // The session's own connection gathers for nobody.
  void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;

  // The session's own connection carries no media: a peer's medium is
  // registered on the connection to its owner (1011 without one), a local
  // one on the first connection that sends it (a removal on all of them).
  int StartRemoteWebrtcAudioFrameCallback(
      const MediaId& id,
      webrtc::MixerParticipant* sink) override;
  int StopRemoteWebrtcAudioFrameCallback(
      const MediaId& id,
      webrtc::MixerParticipant* sink) override;
  int RegisterVideoEncodedCallback(const MediaId& id,
                                   webrtc::EncodedFrameObserver* observer,
                                   bool continueDecode) override;

  // --- Own ------------------------------------------------------------------

  rtcbase::scoped_refptr<P2PPeerConnection> CreateP2PConnection(
      const std::string& userId);
  void RemoveP2PConnection(const std::string& userId);
  rtcbase::scoped_refptr<P2PPeerConnection> FindP2PConnection(
      const std::string& userId);
  void UpdateUserNode(const std::string& userId, int32_t nodeId);
  void HandleUserInfoMsg(const std::string& body);
  void HandleUserMsg(const std::string& body);
  void AcceptOfferReq(const std::string& body, int32_t src);

  size_t connectionCount() const { return m_p2pConnections.size(); }

 protected:
  // |resources| null: the session makes its own.
  explicit P2PStreamSession(vexo::nyx::IRoom* room,
                            StreamResourceManager* resources = nullptr);
  ~P2PStreamSession() override;

  // Every connection, dropped from the table first, then closed.
  void RemoveAllP2PConnections();
  // A copy of the table's connections, to call without the table held.
  std::vector<rtcbase::scoped_refptr<P2PPeerConnection>> Connections();

 private:
  // The session's video rates onto every connection.
  void ShareVideoRates();
  // The connection to the owner of |id|; null, logged, without one.
  rtcbase::scoped_refptr<P2PPeerConnection> OwnerConnection(const MediaId& id);

  LockedMap<std::string, rtcbase::scoped_refptr<P2PPeerConnection>>
      m_p2pConnections;
  // The room asked for statistics: a new connection collects at once.
  std::atomic<bool> m_statsOn{false};
  // The numbers of the upload's entries, across the connections and their
  // lifetimes.
  std::mutex m_uploadLock;
  UploadNumbering m_uploadNumbering;
};

}  // namespace rtcimp
