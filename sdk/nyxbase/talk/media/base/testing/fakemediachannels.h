/*
 * Replaces real media channels with objects that remember what they were told. RtpHelper supplies
 * the stream, packet and header extension handling on top of whichever channel interface it is
 * given, and the voice, video and data fakes add their own calls to it. A typical setter records
 * its name, stores the argument and then answers from Fails(), so a call told to fail still leaves
 * its argument behind; adding and removing streams check for failure first. Tests read the result
 * through plain getters. Nothing here is locked, so reads must not overlap with calls from another
 * thread.
 */
#pragma once

// Fake voice, video and data media channels for the tests of engines,
// channels and the session layer. Each records every call by name in
// calls(), keeps what it was given, and answers true unless told to fail.

#include <stdint.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/media/base/streamparams.h"
#include "webrtc/base/thread.h"

namespace cricket {

// Derives from the interface passed as |Base|, so one set of overrides serves the voice, video and
// data channels. The recording and failure helpers are protected because the derived fakes build
// their own overrides from them.
template <class Base>
class RtpHelper : public Base {
 public:
  const std::vector<std::string>& calls() const { return calls_; }
  // Tells whether the call was made at least once; for counts or order use calls().
  bool Called(const std::string& name) const {
    return std::find(calls_.begin(), calls_.end(), name) != calls_.end();
  }
  // Makes each method that consults Fails() answer false. Passing false again does not cancel
  // names given to set_fail_call(), which stay for the life of the fake.
  void set_fail(bool fail) { fail_ = fail; }
  // Only the named operation fails from now on ("RemoveSendStream" ...).
  void set_fail_call(const std::string& name) { fail_calls_.insert(name); }

  void OnPacketReceived(rtc::Buffer* packet, const rtc::PacketTime&) override {
    Record("OnPacketReceived");
    // Keeps a copy of the bytes, so a test can compare them after the packet buffer is gone.
    rtp_packets_.push_back(Text(*packet));
  }
  void OnRtcpReceived(rtc::Buffer* packet, const rtc::PacketTime&) override {
    Record("OnRtcpReceived");
    rtcp_packets_.push_back(Text(*packet));
  }
  void OnReadyToSend(bool ready) override {
    Record("OnReadyToSend");
    ready_to_send_ = ready;
  }
  bool AddSendStream(const StreamParams& sp) override {
    Record("AddSendStream");
    // __func__ is the bare method name, so the string given to set_fail_call() must be spelled
    // exactly like the method. A stream is also refused when its first SSRC is already held
    // anywhere in an earlier stream: after adding [1,2], a stream starting with 2 fails. Streams
    // without SSRCs do not clash with each other, since they hold none.
    if (Fails(__func__) || GetStreamBySsrc(send_streams_, sp.first_ssrc()))
      return false;
    send_streams_.push_back(sp);
    return true;
  }
  bool RemoveSendStream(uint32_t ssrc) override {
    Record("RemoveSendStream");
    // A call told to fail stops before the removal and keeps the stream. Otherwise the answer is
    // false for an unknown SSRC. Any SSRC of the stream will do, not just the first.
    return !Fails(__func__) && RemoveStreamBySsrc(&send_streams_, ssrc);
  }
  bool AddRecvStream(const StreamParams& sp) override {
    Record("AddRecvStream");
    // Checked against the receive list only, so the same SSRC may be in use for sending.
    if (Fails(__func__) || GetStreamBySsrc(receive_streams_, sp.first_ssrc()))
      return false;
    receive_streams_.push_back(sp);
    return true;
  }
  bool RemoveRecvStream(uint32_t ssrc) override {
    Record("RemoveRecvStream");
    return !Fails(__func__) && RemoveStreamBySsrc(&receive_streams_, ssrc);
  }
  bool MuteStream(uint32_t ssrc, bool mute) override {
    Record("MuteStream");
    // Stored for any SSRC, whether or not a stream with it was added, and even when the call is
    // told to fail.
    muted_streams_[ssrc] = mute;
    return !Fails(__func__);
  }
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override {
    Record("SetRecvRtpHeaderExtensions");
    // Replaces the earlier list as a whole; nothing is merged.
    recv_extensions_ = extensions;
    return !Fails(__func__);
  }
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) override {
    Record("SetSendRtpHeaderExtensions");
    send_extensions_ = extensions;
    return !Fails(__func__);
  }
  bool SetMaxSendBandwidth(int bps) override {
    Record("SetMaxSendBandwidth");
    max_bps_ = bps;
    return !Fails(__func__);
  }

  // Sends through the attached network interface, as an engine would.
  bool SendRtp(const void* data, size_t len) {
    // The explicit this-> is needed because the method comes from the template parameter |Base|;
    // without it the compiler would not look there for the name.
    return this->CopyAndSendPacket(data, len);
  }
  bool SendRtcp(const void* data, size_t len) {
    return this->CopyAndSendRtcp(data, len);
  }

  const StreamParamsVec& send_streams() const { return send_streams_; }
  const StreamParamsVec& recv_streams() const { return receive_streams_; }
  const std::vector<std::string>& rtp_packets() const { return rtp_packets_; }
  const std::vector<std::string>& rtcp_packets() const { return rtcp_packets_; }
  const std::vector<RtpHeaderExtension>& recv_extensions() const {
    return recv_extensions_;
  }
  const std::vector<RtpHeaderExtension>& send_extensions() const {
    return send_extensions_;
  }
  // An SSRC that was never muted or unmuted counts as not muted. find() is used because operator[]
  // would insert an entry and cannot be called on a const map.
  bool IsStreamMuted(uint32_t ssrc) const {
    auto it = muted_streams_.find(ssrc);
    return it != muted_streams_.end() && it->second;
  }
  bool ready_to_send() const { return ready_to_send_; }
  int max_bps() const { return max_bps_; }

 protected:
  void Record(const std::string& name) { calls_.push_back(name); }
  // Combines the general switch with the per-name set, so either one is enough to fail a call.
  bool Fails(const char* name) const {
    return fail_ || fail_calls_.count(name) > 0;
  }
  // Built with an explicit size, so zero bytes inside a packet are kept.
  static std::string Text(const rtc::Buffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data()),
                       buffer.size());
  }

  bool fail_ = false;
  std::set<std::string> fail_calls_;

 private:
  std::vector<std::string> calls_;
  StreamParamsVec send_streams_;
  StreamParamsVec receive_streams_;
  std::vector<std::string> rtp_packets_;
  std::vector<std::string> rtcp_packets_;
  std::vector<RtpHeaderExtension> recv_extensions_;
  std::vector<RtpHeaderExtension> send_extensions_;
  std::map<uint32_t, bool> muted_streams_;
  bool ready_to_send_ = false;
  // -1 means that no bandwidth has been set yet, which keeps it apart from a limit of 0.
  int max_bps_ = -1;
};

// Voice channel that keeps the last codecs, options and on/off states it was given. Some answers
// are prepared by the test beforehand, such as the active streams and the output level; others
// come from earlier calls, such as the output scaling.
class FakeVoiceMediaChannel : public RtpHelper<VoiceMediaChannel> {
 public:
  explicit FakeVoiceMediaChannel(const AudioOptions& options)
      : options_(options) {}

  bool SetRecvCodecs(const std::vector<AudioCodec>& codecs) override {
    Record("SetRecvCodecs");
    recv_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool SetSendCodecs(const std::vector<AudioCodec>& codecs) override {
    Record("SetSendCodecs");
    send_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool SetPlayout(bool playout) override {
    Record("SetPlayout");
    playout_ = playout;
    return !Fails(__func__);
  }
  bool SetSend(bool send) override {
    Record("SetSend");
    sending_ = send;
    return !Fails(__func__);
  }
  bool SetRemoteRenderer(uint32_t ssrc, AudioRendererInterface* r) override {
    Record("SetRemoteRenderer");
    // Only the pointer is kept, with no ownership. A null renderer is stored as an entry rather
    // than erasing the old one.
    remote_renderers_[ssrc] = r;
    return !Fails(__func__);
  }
  bool SetLocalRenderer(uint32_t ssrc, AudioRendererInterface* r) override {
    Record("SetLocalRenderer");
    local_renderers_[ssrc] = r;
    return !Fails(__func__);
  }
  bool GetActiveStreams(
      std::vector<std::pair<uint32_t, int>>* actives) override {
    // Hands out whatever set_active_streams() was given last, empty by default, and succeeds even
    // under set_fail(true).
    Record("GetActiveStreams");
    *actives = active_streams_;
    return true;
  }
  int GetOutputLevel() override {
    Record("GetOutputLevel");
    return output_level_;
  }
  int GetTimeSinceLastTyping() override {
    Record("GetTimeSinceLastTyping");
    return 0;
  }
  void SetTypingDetectionParameters(int, int, int, int, int) override {
    Record("SetTypingDetectionParameters");
  }
  bool SetOutputScaling(uint32_t ssrc, double left, double right) override {
    Record("SetOutputScaling");
    // Kept per SSRC and stored even when the call is told to fail, so GetOutputScaling() will then
    // return the refused values.
    scaling_[ssrc] = std::make_pair(left, right);
    return !Fails(__func__);
  }
  bool GetOutputScaling(uint32_t ssrc, double* left, double* right) override {
    Record("GetOutputScaling");
    auto it = scaling_.find(ssrc);
    // No default scaling is made up: without an earlier SetOutputScaling() for this SSRC the
    // answer is false and both outputs stay as they were.
    if (it == scaling_.end())
      return false;
    *left = it->second.first;
    *right = it->second.second;
    return true;
  }
  bool SetRingbackTone(const char* buf, int len) override {
    Record("SetRingbackTone");
    // Copies by length, not up to a terminating zero. A negative length is treated as 0 and
    // empties the stored tone.
    ringback_tone_.assign(buf, len > 0 ? len : 0);
    return !Fails(__func__);
  }
  bool PlayRingbackTone(uint32_t, bool play, bool) override {
    Record("PlayRingbackTone");
    // Only the play state is kept; the SSRC and the last argument are ignored.
    ringback_playing_ = play;
    return !Fails(__func__);
  }
  bool CanInsertDtmf() override {
    // Depends on the send codecs set last, so a test must pass a "telephone-event" codec to
    // SetSendCodecs() before this answers true. The query itself is not added to calls().
    for (const AudioCodec& codec : send_codecs_) {
      if (CodecNamesEq(codec.name, "telephone-event"))
        return true;
    }
    return false;
  }
  bool InsertDtmf(uint32_t ssrc, int event, int duration, int flags) override {
    Record("InsertDtmf");
    // One row per call, in the order SSRC, event, duration, flags. The SSRC is cast to int to fit
    // the row, so an expected value must be cast the same way.
    dtmf_.push_back({static_cast<int>(ssrc), event, duration, flags});
    return !Fails(__func__);
  }
  bool GetStats(VoiceMediaInfo*) override {
    Record("GetStats");
    // The info structure is left untouched, so a test sees its own initial values even on success.
    return !Fails(__func__);
  }
  bool SetOptions(const AudioOptions& options) override {
    Record("SetOptions");
    // Applied through SetAll() on top of the options from the constructor, instead of assigning
    // over them.
    options_.SetAll(options);
    return !Fails(__func__);
  }
  bool GetOptions(AudioOptions* options) const override {
    *options = options_;
    return true;
  }

  const std::vector<AudioCodec>& recv_codecs() const { return recv_codecs_; }
  const std::vector<AudioCodec>& send_codecs() const { return send_codecs_; }
  bool playout() const { return playout_; }
  bool sending() const { return sending_; }
  const std::vector<std::vector<int>>& dtmf() const { return dtmf_; }
  void set_active_streams(const std::vector<std::pair<uint32_t, int>>& s) {
    active_streams_ = s;
  }
  void set_output_level(int level) { output_level_ = level; }
  bool ringback_playing() const { return ringback_playing_; }
  const std::string& ringback_tone() const { return ringback_tone_; }

 private:
  AudioOptions options_;
  std::vector<AudioCodec> recv_codecs_;
  std::vector<AudioCodec> send_codecs_;
  bool playout_ = false;
  bool sending_ = false;
  std::map<uint32_t, AudioRendererInterface*> remote_renderers_;
  std::map<uint32_t, AudioRendererInterface*> local_renderers_;
  std::vector<std::pair<uint32_t, int>> active_streams_;
  int output_level_ = 0;
  std::map<uint32_t, std::pair<double, double>> scaling_;
  std::string ringback_tone_;
  bool ringback_playing_ = false;
  std::vector<std::vector<int>> dtmf_;
};

// Video channel that keeps its settings, mostly per SSRC, along with the voice channel it was
// created with. Voice channel, renderers and capturers are plain pointers that this class never
// deletes, so their owners must outlive any use made of them.
class FakeVideoMediaChannel : public RtpHelper<VideoMediaChannel> {
 public:
  FakeVideoMediaChannel(const VideoOptions& options,
                        VoiceMediaChannel* voice_channel)
      : options_(options), voice_channel_(voice_channel) {}

  void DetachVoiceChannel() override {
    Record("DetachVoiceChannel");
    // From here on voice_channel() answers null, so a test can see the detach in the state as well
    // as in calls().
    voice_channel_ = nullptr;
  }
  bool SetRecvCodecs(const std::vector<VideoCodec>& codecs) override {
    Record("SetRecvCodecs");
    recv_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool SetSendCodecs(const std::vector<VideoCodec>& codecs) override {
    Record("SetSendCodecs");
    send_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool GetSendCodec(VideoCodec* send_codec) override {
    Record("GetSendCodec");
    // The first codec of the last SetSendCodecs() list counts as the current one. With an empty
    // list the answer is false and the output is not written.
    if (send_codecs_.empty())
      return false;
    *send_codec = send_codecs_[0];
    return true;
  }
  bool SetSendStreamFormat(uint32_t ssrc, const VideoFormat& format) override {
    Record("SetSendStreamFormat");
    send_formats_[ssrc] = format;
    return !Fails(__func__);
  }
  bool SetRender(bool render) override {
    Record("SetRender");
    rendering_ = render;
    return !Fails(__func__);
  }
  bool SetSend(bool send) override {
    Record("SetSend");
    sending_ = send;
    return !Fails(__func__);
  }
  bool SetRenderer(uint32_t ssrc, VideoRenderer* renderer) override {
    Record("SetRenderer");
    renderers_[ssrc] = renderer;
    return !Fails(__func__);
  }
  bool SetCapturer(uint32_t ssrc, VideoCapturer* capturer) override {
    Record("SetCapturer");
    // A null capturer is kept as an entry, so capturer() answers null both after a reset and for
    // an SSRC never seen. Look in calls() to tell the two apart.
    capturers_[ssrc] = capturer;
    return !Fails(__func__);
  }
  bool GetStats(VideoMediaInfo*) override {
    Record("GetStats");
    return !Fails(__func__);
  }
  bool SendIntraFrame() override {
    Record("SendIntraFrame");
    // Does not consult Fails(), so neither failure switch affects it or RequestIntraFrame().
    return true;
  }
  bool RequestIntraFrame() override {
    Record("RequestIntraFrame");
    return true;
  }
  bool SetOptions(const VideoOptions& options) override {
    Record("SetOptions");
    options_.SetAll(options);
    return !Fails(__func__);
  }
  bool GetOptions(VideoOptions* options) const override {
    *options = options_;
    return true;
  }
  void UpdateAspectRatio(int, int) override { Record("UpdateAspectRatio"); }
  // Keeps one pair for the whole channel: the SSRC is ignored and a later call for another stream
  // overwrites the values.
  bool SetMinMaxBitrate(uint32_t, int min_kbps, int max_kbps, bool) override {
    Record("SetMinMaxBitrate");
    min_kbps_ = min_kbps;
    max_kbps_ = max_kbps;
    return !Fails(__func__);
  }
  bool SetFrameRate(uint32_t ssrc, int frame_rate) override {
    // Kept per SSRC, unlike the bitrate limits.
    Record("SetFrameRate");
    frame_rates_[ssrc] = frame_rate;
    return !Fails(__func__);
  }
  bool SetEccodedFrameCallback(uint32_t,
                               webrtc::EncodedFrameObserver*,
                               bool) override {
    Record("SetEccodedFrameCallback");
    return !Fails(__func__);
  }
  bool SetVideoChannelFlags(bool first, bool second) override {
    Record("SetVideoChannelFlags");
    flags_ = {first, second};
    // Taken inside the call, so a test can compare it with the thread on which the channel should
    // be driven. Null until the flags are first set.
    flags_thread_ = rtc::Thread::Current();
    return !Fails(__func__);
  }
  std::pair<bool, bool> flags() const { return flags_; }
  // The thread on which the flags arrived.
  rtc::Thread* flags_thread() const { return flags_thread_; }

  const std::vector<VideoCodec>& recv_codecs() const { return recv_codecs_; }
  const std::vector<VideoCodec>& send_codecs() const { return send_codecs_; }
  bool rendering() const { return rendering_; }
  bool sending() const { return sending_; }
  VoiceMediaChannel* voice_channel() const { return voice_channel_; }
  // Looks up without inserting, so asking about an unknown SSRC does not change the map.
  VideoCapturer* capturer(uint32_t ssrc) const {
    auto it = capturers_.find(ssrc);
    return it == capturers_.end() ? nullptr : it->second;
  }
  VideoRenderer* renderer(uint32_t ssrc) const {
    auto it = renderers_.find(ssrc);
    return it == renderers_.end() ? nullptr : it->second;
  }
  int min_kbps() const { return min_kbps_; }
  int max_kbps() const { return max_kbps_; }

 private:
  VideoOptions options_;
  VoiceMediaChannel* voice_channel_;
  std::pair<bool, bool> flags_{false, false};
  rtc::Thread* flags_thread_ = nullptr;
  std::vector<VideoCodec> recv_codecs_;
  std::vector<VideoCodec> send_codecs_;
  std::map<uint32_t, VideoFormat> send_formats_;
  std::map<uint32_t, VideoRenderer*> renderers_;
  std::map<uint32_t, VideoCapturer*> capturers_;
  std::map<uint32_t, int> frame_rates_;
  bool rendering_ = false;
  bool sending_ = false;
  int min_kbps_ = 0;
  int max_kbps_ = 0;
};

// Data channel that collects sent payloads and can pretend to be blocked. It replaces several
// RtpHelper overrides with simpler ones that store nothing, so the matching getters of the base
// stay at their initial values here.
class FakeDataMediaChannel : public RtpHelper<DataMediaChannel> {
 public:
  explicit FakeDataMediaChannel(DataChannelType type) : type_(type) {}

  // The data channels' shared defaults.
  void OnRtcpReceived(rtc::Buffer*, const rtc::PacketTime&) override {
    // The packet is dropped, so rtcp_packets() stays empty on a data channel and only calls()
    // shows the arrival.
    Record("OnRtcpReceived");
  }
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    // Neither stored nor subject to the failure switches: the answer is true even under
    // set_fail(true), and recv_extensions() stays empty. The send variant below works the same
    // way.
    Record("SetRecvRtpHeaderExtensions");
    return true;
  }
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    Record("SetSendRtpHeaderExtensions");
    return true;
  }
  // Refuses without recording, so neither calls() nor IsStreamMuted() shows that it was tried.
  bool MuteStream(uint32_t, bool) override { return false; }

  bool SetSendCodecs(const std::vector<DataCodec>& codecs) override {
    Record("SetSendCodecs");
    send_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool SetRecvCodecs(const std::vector<DataCodec>& codecs) override {
    Record("SetRecvCodecs");
    recv_codecs_ = codecs;
    return !Fails(__func__);
  }
  bool GetStats(DataMediaInfo*) override {
    Record("GetStats");
    return true;
  }
  bool SetSend(bool send) override {
    Record("SetSend");
    sending_ = send;
    return !Fails(__func__);
  }
  bool SetReceive(bool receive) override {
    Record("SetReceive");
    receiving_ = receive;
    return !Fails(__func__);
  }
  // Failure is controlled by set_send_blocked() alone; set_fail() and set_fail_call() have no
  // effect. A blocked send still appears in calls(), but sent() and last_sent_params() keep their
  // earlier content. For example, one good send followed by a blocked one leaves two "SendData"
  // entries in calls() and one payload in sent().
  bool SendData(const SendDataParams& params,
                const rtc::Buffer& payload,
                SendDataResult* result) override {
    Record("SendData");
    if (send_blocked_) {
      // |result| is optional, so it is checked on both paths.
      if (result)
        *result = SDR_BLOCK;
      return false;
    }
    last_sent_params_ = params;
    // Payloads pile up in sending order, while only the parameters of the latest successful send
    // are kept.
    sent_.push_back(Text(payload));
    if (result)
      *result = SDR_SUCCESS;
    return true;
  }

  DataChannelType type() const { return type_; }
  void set_send_blocked(bool blocked) { send_blocked_ = blocked; }
  const std::vector<std::string>& sent() const { return sent_; }
  const SendDataParams& last_sent_params() const { return last_sent_params_; }
  bool sending() const { return sending_; }
  bool receiving() const { return receiving_; }

 private:
  DataChannelType type_;
  std::vector<DataCodec> send_codecs_;
  std::vector<DataCodec> recv_codecs_;
  bool sending_ = false;
  bool receiving_ = false;
  // Stays in force until the test clears it, so repeated sends keep being refused.
  bool send_blocked_ = false;
  SendDataParams last_sent_params_;
  std::vector<std::string> sent_;
};

}  // namespace cricket
