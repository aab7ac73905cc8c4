#pragma once

// A peer connection for the stream sessions' tests. Like the real one, it
// ends every asynchronous step (creating an offer or answer, applying a
// local or remote description, answering a statistics request) later on
// its own signalling thread, so a session that waits for a step from its
// worker thread sees the same hand-over as with the media stack. Each step
// follows a script: succeed (a created description carries the given SDP
// text or a default one), fail with an error text, or stay silent (the
// observer is held until the test completes the step, or never answered).
// It records what the session handed it (descriptions, remote candidates,
// local streams, audio and video sinks) and lets the test raise the
// events a session reacts to (local candidates, ICE states, remote
// streams), again on the signalling thread.
//
//   auto pc = FakePeerConnection::Create(&session_observer);
//   pc->Script(FakePeerConnection::kSetRemote, StepOutcome::Fail("bad"));
//   ... the session negotiates ...
//   pc->Flush();
//   EXPECT_EQ("answer", pc->descriptions().back().type);
//   pc->FireIceConnectionChange(
//       webrtc::PeerConnectionInterface::kIceConnectionConnected);

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/nyxbase/peerconnection/testing/null_peerconnection.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/event.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

// How one asynchronous step of the fake ends.
struct StepOutcome {
  enum Kind { kSucceed, kFail, kSilent };
  Kind kind = kSucceed;
  // kSucceed of a create step: the SDP text (empty: the fake's default);
  // kFail: the error text.
  std::string text;

  static StepOutcome Succeed(const std::string& sdp = std::string()) {
    return {kSucceed, sdp};
  }
  static StepOutcome Fail(const std::string& error) { return {kFail, error}; }
  static StepOutcome Silent() { return {kSilent, std::string()}; }
};

class FakePeerConnection : public NullPeerConnection {
 public:
  enum Step { kCreateOffer = 0, kCreateAnswer, kSetLocal, kSetRemote };
  static constexpr int kStepCount = 4;

  // One description handed to SetLocalDescription or SetRemoteDescription,
  // as it was handed (whatever the step's outcome).
  struct Description {
    bool local = false;
    std::string type;
    std::string sdp;
  };
  // One CreateOffer or CreateAnswer, with the constraints it was given.
  struct CreateCall {
    Step step = kCreateOffer;
    webrtc::MediaConstraintsInterface::Constraints mandatory;
    webrtc::MediaConstraintsInterface::Constraints optional;
    bool had_constraints = false;
  };
  struct Candidate {
    std::string mid;
    int index = 0;
    std::string line;
  };
  // One start or stop of an audio-frame sink; |local| is the microphone's
  // place, else the remote track |track_id| ("" is the mixed playout).
  struct AudioSinkCall {
    bool local = false;
    bool start = false;
    std::string track_id;
    webrtc::MixerParticipant* sink = nullptr;
  };
  struct VideoSinkCall {
    std::string track_id;
    webrtc::EncodedFrameObserver* observer = nullptr;
    bool continue_decoding = false;
  };
  struct BitrateCall {
    std::string track_id;
    int min_kbps = 0;
    int max_kbps = 0;
    bool apply = false;
  };

  // The ICE credentials of the default descriptions: each offer created
  // with "IceRestart" true moves on to the next generation.
  static std::string DefaultIceUfrag(int generation) {
    return "fakeufrag" + std::to_string(generation);
  }
  static std::string DefaultIcePwd(int generation) {
    return "fakeicepasswordfakeicepass" + std::to_string(generation);
  }
  // A track of an added local stream, as a created description shows it.
  struct LocalTrack {
    bool video = false;
    std::string label;  // the stream's
    std::string id;
  };
  // The SSRC a default description gives the |index|th audio or video
  // track.
  static uint32_t DefaultSsrc(bool video, size_t index) {
    return (video ? 2001 : 1001) + static_cast<uint32_t>(index);
  }
  // The SDP text a created description of |type| carries when its step
  // names none: audio (opus) and video (VP8) bundled, with DTLS, and each
  // of |tracks| with its SSRC lines in its section, as the added streams
  // hold them when the description is created.
  static std::string DefaultSdp(const std::string& type,
                                int generation,
                                const std::vector<LocalTrack>& tracks = {}) {
    std::string ssrcs[2];
    size_t counts[2] = {0, 0};
    for (const LocalTrack& t : tracks) {
      const std::string n =
          std::to_string(DefaultSsrc(t.video, counts[t.video]++));
      ssrcs[t.video] += "a=ssrc:" + n + " cname:fakecname\r\n"
                        "a=ssrc:" + n + " msid:" + t.label + " " + t.id +
                        "\r\n"
                        "a=ssrc:" + n + " mslabel:" + t.label + "\r\n"
                        "a=ssrc:" + n + " label:" + t.id + "\r\n";
    }
    const std::string setup =
        type == webrtc::SessionDescriptionInterface::kOffer ? "actpass"
                                                            : "active";
    const std::string transport =
        "c=IN IP4 0.0.0.0\r\n"
        "a=ice-ufrag:" + DefaultIceUfrag(generation) + "\r\n"
        "a=ice-pwd:" + DefaultIcePwd(generation) + "\r\n"
        "a=fingerprint:sha-256 "
        "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:12:23:34:45:56:"
        "67:78:89:9A:AB:BC:CD:DE:EF:F0\r\n"
        "a=setup:" + setup + "\r\n";
    return "v=0\r\n"
           "o=- 1 " + std::to_string(generation + 1) +
           " IN IP4 127.0.0.1\r\n"
           "s=-\r\n"
           "t=0 0\r\n"
           "a=group:BUNDLE audio video\r\n"
           "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n" + transport +
           "a=mid:audio\r\n"
           "a=sendrecv\r\n"
           "a=rtcp-mux\r\n"
           "a=rtpmap:111 opus/48000/2\r\n" + ssrcs[0] +
           "m=video 9 UDP/TLS/RTP/SAVPF 100\r\n" + transport +
           "a=mid:video\r\n"
           "a=sendrecv\r\n"
           "a=rtcp-mux\r\n"
           "a=rtpmap:100 VP8/90000\r\n" + ssrcs[1];
  }

  // |observer| gets the connection's events, as the factory's observer.
  static rtc::scoped_refptr<FakePeerConnection> Create(
      webrtc::PeerConnectionObserver* observer = nullptr) {
    return new rtc::RefCountedObject<FakePeerConnection>(observer);
  }

  rtc::Thread* signaling_thread() { return thread_.get(); }
  // Before any event is raised, or to stop events reaching an observer
  // about to go (wait on signaling_thread() for one under way).
  void set_observer(webrtc::PeerConnectionObserver* observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = observer;
  }

  // --- Script -------------------------------------------------------------

  // The outcome of the next call of |step| not yet scripted; calls beyond
  // the queued outcomes take the step's standing outcome.
  void Script(Step step, const StepOutcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[step].push_back(outcome);
  }
  // The standing outcome of |step| (at first: succeed, default text).
  void SetDefault(Step step, const StepOutcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaults_[step] = outcome;
  }
  // Whether AddRemoteCandidate takes candidates (it does at first).
  void set_accept_candidates(bool accept) {
    std::lock_guard<std::mutex> lock(mutex_);
    accept_candidates_ = accept;
  }
  // Whether RegisterVideoEncodedCallback takes observers (it does at
  // first): a connection without a stream of the track refuses them.
  void set_accept_video_sinks(bool accept) {
    std::lock_guard<std::mutex> lock(mutex_);
    accept_video_sinks_ = accept;
  }
  // What GetStats answers with.
  void set_stats(const webrtc::StatsReports& reports) {
    std::lock_guard<std::mutex> lock(mutex_);
    stats_ = reports;
  }

  // Steps of |step| that stayed silent and still hold their observer.
  size_t silent(Step step) {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_[step].size();
  }
  // Ends the oldest silent call of |step| with |outcome| (a late answer),
  // on the signalling thread; false when none is held.
  bool Complete(Step step, const StepOutcome& outcome) {
    Pending pending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (held_[step].empty())
        return false;
      pending = std::move(held_[step].front());
      held_[step].pop_front();
    }
    pending.outcome = outcome;
    Post(std::move(pending));
    return true;
  }

  // Returns once every step and answer posted so far has run.
  void Flush() {
    rtc::Event done(false, false);
    invoker_->AsyncInvoke<void>(thread_.get(), [&done] { done.Set(); });
    done.Wait(rtc::Event::kForever);
  }

  // --- Records ------------------------------------------------------------

  std::vector<CreateCall> create_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return create_calls_;
  }
  std::vector<Description> descriptions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return descriptions_;
  }
  std::vector<Candidate> candidates() {
    std::lock_guard<std::mutex> lock(mutex_);
    return candidates_;
  }
  // Labels handed to AddLocalStream (taken or not) and RemoveLocalStream.
  std::vector<std::string> streams_added() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_added_;
  }
  std::vector<std::string> streams_removed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_removed_;
  }
  std::vector<AudioSinkCall> audio_sink_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_sink_calls_;
  }
  // The sink registered at the microphone's place, or at the remote track
  // |track_id|'s; null when the place is free.
  webrtc::MixerParticipant* local_audio_sink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return local_audio_sink_;
  }
  webrtc::MixerParticipant* remote_audio_sink(const std::string& track_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = remote_audio_sinks_.find(track_id);
    return it == remote_audio_sinks_.end() ? nullptr : it->second;
  }
  std::vector<VideoSinkCall> video_sink_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return video_sink_calls_;
  }
  // The encoded-frame observer now registered for |track_id|, or null.
  webrtc::EncodedFrameObserver* video_sink(const std::string& track_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = video_sinks_.find(track_id);
    return it == video_sinks_.end() ? nullptr : it->second;
  }
  std::vector<BitrateCall> bitrate_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bitrate_calls_;
  }
  std::vector<bool> level_switches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return level_switches_;
  }
  std::vector<std::pair<bool, bool>> channel_flags() {
    std::lock_guard<std::mutex> lock(mutex_);
    return channel_flags_;
  }
  int stats_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_requests_;
  }
  int closes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_;
  }
  int transport_disconnects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return transport_disconnects_;
  }
  // The SDP text of the current local or remote description; "" for none.
  std::string local_sdp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return TextOf(local_.get());
  }
  std::string remote_sdp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return TextOf(remote_.get());
  }

  // --- Events, each run on the signalling thread; they return after the
  // --- observer has had it --------------------------------------------------

  // A local candidate gathered; false when |line| does not read (nothing
  // is raised then).
  bool FireIceCandidate(const std::string& mid,
                        int index,
                        const std::string& line) {
    std::unique_ptr<webrtc::IceCandidateInterface> candidate(
        webrtc::CreateIceCandidate(mid, index, line));
    if (!candidate)
      return false;
    OnSignaling([&](webrtc::PeerConnectionObserver* o) {
      o->OnIceCandidate(candidate.get());
    });
    return true;
  }
  void FireIceConnectionChange(IceConnectionState state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ice_connection_state_ = state;
    }
    OnSignaling([state](webrtc::PeerConnectionObserver* o) {
      o->OnIceConnectionChange(state);
    });
  }
  void FireIceGatheringChange(IceGatheringState state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ice_gathering_state_ = state;
    }
    OnSignaling([state](webrtc::PeerConnectionObserver* o) {
      o->OnIceGatheringChange(state);
    });
  }
  void FireIceComplete() {
    OnSignaling([](webrtc::PeerConnectionObserver* o) { o->OnIceComplete(); });
  }
  void FireRenegotiationNeeded() {
    OnSignaling(
        [](webrtc::PeerConnectionObserver* o) { o->OnRenegotiationNeeded(); });
  }
  // A remote stream appears in (or leaves) GetRemoteStreams, then the
  // observer hears of it.
  void FireAddStream(webrtc::MediaStreamInterface* stream) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      remote_streams_.push_back(stream);
    }
    OnSignaling([stream](webrtc::PeerConnectionObserver* o) {
      o->OnAddStream(stream);
    });
  }
  void FireRemoveStream(webrtc::MediaStreamInterface* stream) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      RemoveByLabel(&remote_streams_, stream->label());
    }
    OnSignaling([stream](webrtc::PeerConnectionObserver* o) {
      o->OnRemoveStream(stream);
    });
  }

  // --- webrtc::PeerConnectionInterface ------------------------------------

  using NullPeerConnection::CreateOffer;
  void CreateOffer(webrtc::CreateSessionDescriptionObserver* observer,
                   const webrtc::MediaConstraintsInterface* constraints)
      override {
    CreateDescription(kCreateOffer, observer, constraints);
  }
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver* observer,
                    const webrtc::MediaConstraintsInterface* constraints)
      override {
    CreateDescription(kCreateAnswer, observer, constraints);
  }
  void SetLocalDescription(webrtc::SetSessionDescriptionObserver* observer,
                           webrtc::SessionDescriptionInterface* desc) override {
    SetDescription(kSetLocal, observer, desc);
  }
  void SetRemoteDescription(webrtc::SetSessionDescriptionObserver* observer,
                            webrtc::SessionDescriptionInterface* desc)
      override {
    SetDescription(kSetRemote, observer, desc);
  }
  const webrtc::SessionDescriptionInterface* local_description()
      const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return local_.get();
  }
  const webrtc::SessionDescriptionInterface* remote_description()
      const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_.get();
  }
  SignalingState GetSignalingState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return signaling_state_;
  }
  IceConnectionState GetIceConnectionState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ice_connection_state_;
  }
  IceGatheringState GetIceGatheringState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ice_gathering_state_;
  }

  // Recorded whether taken or not; refused after Close or while |accept|
  // is off.
  bool AddRemoteCandidate(
      const webrtc::IceCandidateInterface* candidate) override {
    if (!candidate)
      return false;
    Candidate c;
    c.mid = candidate->sdp_mid();
    c.index = candidate->sdp_mline_index();
    candidate->ToString(&c.line);
    std::lock_guard<std::mutex> lock(mutex_);
    candidates_.push_back(c);
    return accept_candidates_ && signaling_state_ != kClosed;
  }

  // False after Close and for a label already added.
  bool AddLocalStream(webrtc::MediaStreamInterface* stream) override {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_added_.push_back(stream->label());
    if (signaling_state_ == kClosed || Find(local_streams_, stream->label()))
      return false;
    local_streams_.push_back(stream);
    return true;
  }
  void RemoveLocalStream(webrtc::MediaStreamInterface* stream) override {
    std::lock_guard<std::mutex> lock(mutex_);
    streams_removed_.push_back(stream->label());
    RemoveByLabel(&local_streams_, stream->label());
  }
  // Snapshots: the test may change the streams while a session reads.
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> GetLocalStreams()
      override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Collection(local_streams_);
  }
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> GetRemoteStreams()
      override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Collection(remote_streams_);
  }

  // Answers with the reports of set_stats, later on the signalling thread.
  bool GetStats(webrtc::StatsObserver* observer,
                webrtc::MediaStreamTrackInterface*,
                StatsOutputLevel) override {
    if (!observer)
      return false;
    webrtc::StatsReports reports;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++stats_requests_;
      reports = stats_;
    }
    rtc::scoped_refptr<webrtc::StatsObserver> held(observer);
    invoker_->AsyncInvoke<void>(thread_.get(),
                                [held, reports] { held->OnComplete(reports); });
    return true;
  }

  // As through the real connection's proxy, on the signalling thread: an
  // event in flight has reached the observer when it returns, and none
  // reaches it afterwards (the observer may go once it closed).
  void Close() override {
    auto close = [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++closes_;
      signaling_state_ = kClosed;
      observer_ = nullptr;
    };
    if (thread_->IsCurrent())
      close();
    else
      thread_->Invoke<void>(close);
  }
  void DisConnectTransportChannels() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++transport_disconnects_;
  }

  // Each place holds one sink: a second start there is ignored (0), a
  // stop of another sink changes nothing; a null sink is refused (-1).
  int StartRemoteAudioFrameCallback(const std::string& track_id,
                                    webrtc::MixerParticipant* sink) override {
    return AudioSink(false, true, track_id, sink);
  }
  int StopRemoteAudioFrameCallback(const std::string& track_id,
                                   webrtc::MixerParticipant* sink) override {
    return AudioSink(false, false, track_id, sink);
  }
  int StartLocalAudioFrameCallback(webrtc::MixerParticipant* sink) override {
    return AudioSink(true, true, std::string(), sink);
  }
  int StopLocalAudioFrameCallback(webrtc::MixerParticipant* sink) override {
    return AudioSink(true, false, std::string(), sink);
  }
  // A null observer removes the track's.
  bool RegisterVideoEncodedCallback(const std::string& track_id,
                                    webrtc::EncodedFrameObserver* observer,
                                    bool continue_decoding) override {
    std::lock_guard<std::mutex> lock(mutex_);
    video_sink_calls_.push_back({track_id, observer, continue_decoding});
    if (track_id.empty() || !accept_video_sinks_)
      return false;
    if (observer)
      video_sinks_[track_id] = observer;
    else
      video_sinks_.erase(track_id);
    return true;
  }
  int SetVideoBitrateRange(const std::string& track_id,
                           int min_kbps,
                           int max_kbps,
                           bool apply) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bitrate_calls_.push_back({track_id, min_kbps, max_kbps, apply});
    return 0;
  }
  // Recorded; the level switch answers 0, as a connection with a voice
  // channel does.
  int EnableAudioLevelMonitor(bool enable) override {
    std::lock_guard<std::mutex> lock(mutex_);
    level_switches_.push_back(enable);
    return 0;
  }
  bool SetVideoChannelFlags(bool first, bool second) override {
    std::lock_guard<std::mutex> lock(mutex_);
    channel_flags_.push_back({first, second});
    return true;
  }

 protected:
  explicit FakePeerConnection(webrtc::PeerConnectionObserver* observer)
      : thread_(new rtc::Thread()),
        observer_(observer),
        invoker_(new rtc::AsyncInvoker()) {
    thread_->SetName("fake_signaling", this);
    thread_->Start();
  }
  // Steps not yet run are dropped and a running one is waited for, before
  // anything they touch goes.
  ~FakePeerConnection() override {
    invoker_.reset();
    thread_->Stop();
  }

 private:
  // One step on its way to the signalling thread, or held silent there.
  struct Pending {
    Step step = kCreateOffer;
    StepOutcome outcome;
    rtc::scoped_refptr<webrtc::CreateSessionDescriptionObserver> create;
    rtc::scoped_refptr<webrtc::SetSessionDescriptionObserver> set;
    std::shared_ptr<webrtc::SessionDescriptionInterface> desc;
    int generation = 0;
    std::vector<LocalTrack> tracks;
  };

  StepOutcome NextOutcome(Step step) {
    if (scripts_[step].empty())
      return defaults_[step];
    StepOutcome outcome = scripts_[step].front();
    scripts_[step].pop_front();
    return outcome;
  }

  void CreateDescription(Step step,
                         webrtc::CreateSessionDescriptionObserver* observer,
                         const webrtc::MediaConstraintsInterface* constraints) {
    CreateCall call;
    call.step = step;
    bool restart = false;
    if (constraints) {
      call.had_constraints = true;
      call.mandatory = constraints->GetMandatory();
      call.optional = constraints->GetOptional();
      for (const auto& c : call.mandatory) {
        if (c.key == "IceRestart")
          restart = c.value == "true";
      }
    }
    Pending pending;
    pending.step = step;
    pending.create = observer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      create_calls_.push_back(call);
      if (step == kCreateOffer && restart)
        ++generation_;
      pending.generation = generation_;
      pending.outcome = NextOutcome(step);
      for (const auto& stream : local_streams_) {
        for (const auto& track : stream->GetAudioTracks())
          pending.tracks.push_back({false, stream->label(), track->GetId()});
        for (const auto& track : stream->GetVideoTracks())
          pending.tracks.push_back({true, stream->label(), track->GetId()});
      }
    }
    if (observer)
      Post(std::move(pending));
  }

  void SetDescription(Step step,
                      webrtc::SetSessionDescriptionObserver* observer,
                      webrtc::SessionDescriptionInterface* desc) {
    Pending pending;
    pending.step = step;
    pending.set = observer;
    pending.desc.reset(desc);
    Description record;
    record.local = step == kSetLocal;
    if (desc) {
      record.type = desc->type();
      desc->ToString(&record.sdp);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    descriptions_.push_back(record);
    pending.outcome = NextOutcome(step);
    if (!desc)
      pending.outcome = StepOutcome::Fail("SessionDescription is NULL.");
    // Under the lock, so that steps reach the thread in call order.
    Post(std::move(pending));
  }

  // Runs the step on the signalling thread, or holds it there when silent.
  void Post(Pending pending) {
    auto shared = std::make_shared<Pending>(std::move(pending));
    invoker_->AsyncInvoke<void>(thread_.get(), [this, shared] { Run(shared); });
  }

  void Run(const std::shared_ptr<Pending>& p) {
    switch (p->outcome.kind) {
      case StepOutcome::kSilent: {
        std::lock_guard<std::mutex> lock(mutex_);
        held_[p->step].push_back(std::move(*p));
        return;
      }
      case StepOutcome::kFail:
        if (p->create)
          p->create->OnFailure(p->outcome.text);
        else if (p->set)
          p->set->OnFailure(p->outcome.text);
        return;
      case StepOutcome::kSucceed:
        break;
    }
    if (p->create) {
      const std::string type = p->step == kCreateOffer
                                   ? webrtc::SessionDescriptionInterface::kOffer
                                   : webrtc::SessionDescriptionInterface::kAnswer;
      const std::string sdp = p->outcome.text.empty()
                                  ? DefaultSdp(type, p->generation, p->tracks)
                                  : p->outcome.text;
      webrtc::SdpErrorInfo error;
      webrtc::SessionDescriptionInterface* desc =
          webrtc::CreateSessionDescription(type, sdp, &error);
      if (desc) {
        p->create->OnSuccess(desc);
      } else {
        // A script fault: say so where the test sees it.
        p->create->OnFailure("fake peer connection: scripted SDP does not "
                             "read: " + error.description + " (" +
                             error.line + ")");
      }
      return;
    }
    if (!p->set)
      return;
    SignalingState state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const bool local = p->step == kSetLocal;
      state = Apply(local, p->desc->type());
      (local ? local_ : remote_) = std::move(p->desc);
    }
    p->set->OnSuccess();
    OnSignalingHere([state](webrtc::PeerConnectionObserver* o) {
      o->OnSignalingStateChange(state);
    });
  }

  // The signalling state after applying a description of |type|.
  SignalingState Apply(bool local, const std::string& type) {
    using SDI = webrtc::SessionDescriptionInterface;
    if (type == SDI::kOffer)
      signaling_state_ = local ? kHaveLocalOffer : kHaveRemoteOffer;
    else if (type == SDI::kPrAnswer)
      signaling_state_ = local ? kHaveLocalPrAnswer : kHaveRemotePrAnswer;
    else
      signaling_state_ = kStable;
    return signaling_state_;
  }

  template <class F>
  void OnSignaling(const F& event) {
    thread_->Invoke<void>([this, &event] { OnSignalingHere(event); });
  }
  template <class F>
  void OnSignalingHere(const F& event) {
    webrtc::PeerConnectionObserver* observer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      observer = observer_;
    }
    if (observer)
      event(observer);
  }

  int AudioSink(bool local,
                bool start,
                const std::string& track_id,
                webrtc::MixerParticipant* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    audio_sink_calls_.push_back({local, start, track_id, sink});
    if (!sink)
      return -1;
    webrtc::MixerParticipant** place;
    if (local) {
      place = &local_audio_sink_;
    } else {
      place = &remote_audio_sinks_[track_id];
    }
    if (start && !*place)
      *place = sink;
    else if (!start && *place == sink)
      *place = nullptr;
    return 0;
  }

  typedef std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>
      Streams;
  static bool Find(const Streams& streams, const std::string& label) {
    for (const auto& s : streams) {
      if (s->label() == label)
        return true;
    }
    return false;
  }
  static void RemoveByLabel(Streams* streams, const std::string& label) {
    for (auto it = streams->begin(); it != streams->end(); ++it) {
      if ((*it)->label() == label) {
        streams->erase(it);
        return;
      }
    }
  }
  static rtc::scoped_refptr<webrtc::StreamCollectionInterface> Collection(
      const Streams& streams) {
    auto list = webrtc::MediaStreamList::Create();
    for (const auto& s : streams)
      list->Add(s.get());
    return list;
  }
  static std::string TextOf(const webrtc::SessionDescriptionInterface* desc) {
    std::string text;
    if (desc)
      desc->ToString(&text);
    return text;
  }

  std::unique_ptr<rtc::Thread> thread_;
  mutable std::mutex mutex_;
  webrtc::PeerConnectionObserver* observer_;
  std::deque<StepOutcome> scripts_[kStepCount];
  StepOutcome defaults_[kStepCount];
  std::deque<Pending> held_[kStepCount];
  bool accept_candidates_ = true;
  webrtc::StatsReports stats_;
  int generation_ = 0;

  std::shared_ptr<webrtc::SessionDescriptionInterface> local_;
  std::shared_ptr<webrtc::SessionDescriptionInterface> remote_;
  SignalingState signaling_state_ = kStable;
  IceConnectionState ice_connection_state_ = kIceConnectionNew;
  IceGatheringState ice_gathering_state_ = kIceGatheringNew;

  std::vector<CreateCall> create_calls_;
  std::vector<Description> descriptions_;
  std::vector<Candidate> candidates_;
  std::vector<std::string> streams_added_;
  std::vector<std::string> streams_removed_;
  Streams local_streams_;
  Streams remote_streams_;
  std::vector<AudioSinkCall> audio_sink_calls_;
  webrtc::MixerParticipant* local_audio_sink_ = nullptr;
  std::map<std::string, webrtc::MixerParticipant*> remote_audio_sinks_;
  std::vector<VideoSinkCall> video_sink_calls_;
  std::map<std::string, webrtc::EncodedFrameObserver*> video_sinks_;
  bool accept_video_sinks_ = true;
  std::vector<BitrateCall> bitrate_calls_;
  std::vector<bool> level_switches_;
  std::vector<std::pair<bool, bool>> channel_flags_;
  int stats_requests_ = 0;
  int closes_ = 0;
  int transport_disconnects_ = 0;

  // Last: goes first, so no step runs while the rest goes.
  std::unique_ptr<rtc::AsyncInvoker> invoker_;
};

}  // namespace testing
}  // namespace rtcimp
