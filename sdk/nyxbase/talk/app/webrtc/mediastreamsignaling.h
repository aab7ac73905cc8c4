#pragma once

// Keeps the media streams and tracks of one peer connection in step with
// its negotiated descriptions: it owns the local streams, turns them and
// the application's constraints into offer and answer options, and, each
// time a description is applied, works out which local tracks are now
// sent (with their SSRC), which remote streams and tracks came or went,
// and which RTP data channels were announced. It is also the registry of
// the session's data channels, with SCTP stream ids handed out by DTLS
// role. Everything runs on the signalling thread; no locks.

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "talk/app/webrtc/datachannel.h"
#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/videosource_capturecontroller.h"
#include "talk/session/media/media_session_options.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/sigslot.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {

class SessionDescriptionInterface;

// A reference-counted ordered list of streams, unique by label.
class MediaStreamList : public rtc::RefCountInterface {
 public:
  static rtc::scoped_refptr<MediaStreamList> Create();

  virtual size_t count() { return streams_.size(); }
  // Out of range beyond the end (std::out_of_range): a caller's error.
  virtual MediaStreamInterface* at(size_t index) {
    return streams_.at(index).get();
  }
  virtual MediaStreamInterface* FindByLabel(const std::string& label);
  virtual AudioTrackInterface* FindAudioTrackById(const std::string& id);
  virtual VideoTrackInterface* FindVideoTrackById(const std::string& id);

  // Nothing when a stream of that label is in the list.
  void Add(MediaStreamInterface* stream);
  // The first stream with the label of |stream|.
  void Remove(MediaStreamInterface* stream);

 protected:
  MediaStreamList() {}
  ~MediaStreamList() override {}

 private:
  std::vector<rtc::scoped_refptr<MediaStreamInterface>> streams_;
};

// Creates the data channels the peer asks for; the session implements it
// and registers what it creates.
class DataChannelFactory {
 public:
  virtual rtc::scoped_refptr<DataChannel> CreateDataChannel(
      const std::string& label,
      const DataChannelConfig* config) = 0;

 protected:
  virtual ~DataChannelFactory() {}
};

// What the peer connection hears of the streams and tracks.
class StreamSignalingObserver {
 public:
  virtual void OnRemoteStreamAdded(MediaStreamInterface* stream) = 0;
  virtual void OnRemoteStreamRemoved(MediaStreamInterface* stream) = 0;
  virtual void OnDataChannelAdded(DataChannel* channel) = 0;
  virtual void OnRemoteAudioTrackAdded(MediaStreamInterface* stream,
                                       AudioTrackInterface* track,
                                       uint32_t ssrc) = 0;
  virtual void OnRemoteVideoTrackAdded(MediaStreamInterface* stream,
                                       VideoTrackInterface* track,
                                       uint32_t ssrc) = 0;
  virtual void OnRemoteAudioTrackRemoved(MediaStreamInterface* stream,
                                         AudioTrackInterface* track) = 0;
  virtual void OnRemoteVideoTrackRemoved(MediaStreamInterface* stream,
                                         VideoTrackInterface* track) = 0;
  virtual void OnLocalAudioTrackAdded(MediaStreamInterface* stream,
                                      AudioTrackInterface* track,
                                      uint32_t ssrc) = 0;
  virtual void OnLocalVideoTrackAdded(MediaStreamInterface* stream,
                                      VideoTrackInterface* track,
                                      uint32_t ssrc) = 0;
  // The by-label forms: the track left the local description, but its
  // stream or track object is no longer known.
  virtual void OnLocalAudioTrackRemoved(const std::string& stream_label,
                                        const std::string& track_id,
                                        uint32_t ssrc) = 0;
  virtual void OnLocalAudioTrackRemoved(MediaStreamInterface* stream,
                                        AudioTrackInterface* track,
                                        uint32_t ssrc) = 0;
  virtual void OnLocalVideoTrackRemoved(const std::string& stream_label,
                                        const std::string& track_id) = 0;
  virtual void OnLocalVideoTrackRemoved(MediaStreamInterface* stream,
                                        VideoTrackInterface* track) = 0;
  virtual void OnLocalStreamRemoved(MediaStreamInterface* stream) = 0;

 protected:
  ~StreamSignalingObserver() {}
};

// Filled by the peer connection from the application's offer constraints.
// The receive fields: -1 not set, 0 no, 1 yes; anything else is invalid.
struct OfferAnswerOptions {
  static const int32_t kUndefined = -1;
  int32_t offerToReceiveVideo = kUndefined;
  int32_t offerToReceiveAudio = kUndefined;
  bool voiceActivityDetection = true;
  bool iceRestart = false;
  bool useRtpMux = true;
};

// Creates remote streams and their tracks.
class RemoteStreamFactory {
 public:
  RemoteStreamFactory(rtc::Thread* signaling_thread,
                      CaptureControllerInterface* capture_controller)
      : signaling_thread_(signaling_thread),
        capture_controller_(capture_controller) {}

  rtc::scoped_refptr<MediaStreamInterface> CreateStream(
      const std::string& label);
  // The new live track, or null when the stream refuses it.
  AudioTrackInterface* AddRemoteAudioTrack(MediaStreamInterface* stream,
                                           const std::string& track_id);
  VideoTrackInterface* AddRemoteVideoTrack(MediaStreamInterface* stream,
                                           const std::string& track_id);

 private:
  rtc::Thread* const signaling_thread_;
  CaptureControllerInterface* const capture_controller_;
};

class MediaStreamSignaling : public sigslot::has_slots<> {
 public:
  // The default remote stream of a peer that names no streams.
  static const char kDefaultStreamLabel[];
  static const char kDefaultAudioTrackLabel[];
  static const char kDefaultVideoTrackLabel[];
  static const int kMaxSctpSid = 1023;

  MediaStreamSignaling(rtc::Thread* signaling_thread,
                       StreamSignalingObserver* stream_observer,
                       CaptureControllerInterface* capture_controller);
  ~MediaStreamSignaling() override;

  void SetDataChannelFactory(DataChannelFactory* factory) {
    data_channel_factory_ = factory;
  }

  bool AttachLocalStream(MediaStreamInterface* local_stream);
  void DetachLocalStream(MediaStreamInterface* local_stream);
  MediaStreamList* local_streams() const { return local_streams_.get(); }
  MediaStreamList* remote_streams() const { return remote_streams_.get(); }

  virtual bool BuildOfferOptions(const OfferAnswerOptions& rtc_options,
                                 cricket::MediaSessionOptions* session_options);
  virtual bool BuildAnswerOptions(
      const MediaConstraintsInterface* constraints,
      cricket::MediaSessionOptions* session_options);

  void ApplyLocalDescription(const SessionDescriptionInterface* desc);
  void ApplyRemoteDescription(const SessionDescriptionInterface* desc);

  void HandleAudioChannelClosed();
  void HandleVideoChannelClosed();
  void HandleDataEngineClosed();
  // Audio, video, then the data engine.
  void Shutdown();

  bool RegisterDataChannel(DataChannel* channel);
  // An OPEN arrived on an SCTP stream without a channel.
  bool AcceptRemoteOpen(const cricket::ReceiveDataParams& params,
                        const rtc::Buffer& payload);
  void ForgetSctpChannel(int sid);
  bool IsSidFree(int sid) const;
  // |role| 0 is the DTLS client (even ids), any other the server (odd).
  bool ReserveSid(int role, int* sid);
  bool HasAnyDataChannel() const;
  void HandleSctpTransportCreated();
  void HandleDtlsRoleKnown(int role);
  void HandleRemoteSidClosed(int sid);

  size_t sctp_data_channel_count() const { return sctp_data_channels_.size(); }
  DataChannel* sctp_data_channel(size_t index) const {
    return sctp_data_channels_[index].get();
  }
  DataChannel* FindRtpDataChannel(const std::string& label) const;

 private:
  struct TrackEntry {
    TrackEntry(const std::string& stream_label,
               const std::string& track_id,
               uint32_t ssrc)
        : stream_label(stream_label), track_id(track_id), ssrc(ssrc) {}
    std::string stream_label;
    std::string track_id;
    uint32_t ssrc;
  };
  typedef std::vector<TrackEntry> TrackEntries;
  typedef std::map<std::string, rtc::scoped_refptr<DataChannel>>
      RtpDataChannels;
  typedef std::vector<rtc::scoped_refptr<DataChannel>> SctpDataChannels;

  void AddSendStreams(cricket::MediaSessionOptions* options) const;
  bool KeepsDefaultTrack(const cricket::MediaContentDescription* desc) const;
  void UpdateRemoteStreamsList(const cricket::StreamParamsVec& streams,
                               cricket::MediaType media_type,
                               bool keep_default_track,
                               MediaStreamList* new_streams);
  void OnRemoteTrackSeen(const std::string& stream_label,
                         const std::string& track_id,
                         uint32_t ssrc,
                         cricket::MediaType media_type);
  void OnRemoteTrackRemoved(const std::string& stream_label,
                            const std::string& track_id,
                            cricket::MediaType media_type);
  void RejectRemoteTracks(cricket::MediaType media_type);
  void UpdateEndedRemoteMediaStreams();
  void MaybeCreateDefaultStream();
  void UpdateLocalTracks(const cricket::StreamParamsVec& streams,
                         cricket::MediaType media_type);
  void OnLocalTrackSeen(const std::string& stream_label,
                        const std::string& track_id,
                        uint32_t ssrc,
                        cricket::MediaType media_type);
  void OnLocalTrackRemoved(const std::string& stream_label,
                           const std::string& track_id,
                           uint32_t ssrc,
                           cricket::MediaType media_type);
  void UpdateLocalRtpDataChannels(const cricket::StreamParamsVec& streams);
  void UpdateRemoteRtpDataChannels(const cricket::StreamParamsVec& streams);
  void CreateRemoteRtpDataChannel(const std::string& label,
                                  uint32_t remote_ssrc);
  void UpdateClosingDataChannels(const std::set<std::string>& active_labels,
                                 bool is_local_update);
  TrackEntries* GetTrackEntries(cricket::MediaType type, bool remote);
  const TrackEntry* FindTrackEntry(const TrackEntries& entries,
                                   const std::string& stream_label,
                                   const std::string& track_id) const;

  bool stream_ids_seen_ = false;
  bool default_audio_track_wanted_ = false;
  bool default_video_track_wanted_ = false;
  DataChannelFactory* data_channel_factory_ = nullptr;
  StreamSignalingObserver* const stream_observer_;
  rtc::scoped_refptr<MediaStreamList> local_streams_;
  rtc::scoped_refptr<MediaStreamList> remote_streams_;
  std::unique_ptr<RemoteStreamFactory> remote_stream_factory_;
  TrackEntries remote_audio_tracks_;
  TrackEntries remote_video_tracks_;
  TrackEntries local_audio_tracks_;
  TrackEntries local_video_tracks_;
  int last_allocated_even_sid_ = -2;
  int last_allocated_odd_sid_ = -1;
  RtpDataChannels rtp_data_channels_;
  SctpDataChannels sctp_data_channels_;
};

}  // namespace webrtc
