/*
 * Replaces the whole voice engine with in-memory state, so tests can drive the media engine and
 * then check both the calls it made and the settings that resulted. Calls reach the double through
 * the wrapper from NewWrapper; most setters write a line to the call log, give way to a forced
 * failure and then store their value in a global field or a Channel. Most getters return that
 * stored state without a log entry. Tests prepare failures and results beforehand and read the
 * public fields afterwards. Packets arriving from a transport are counted per channel rather than
 * logged.
 */
#pragma once

// A voice-engine double below the voice media engine: one object serves
// all twelve interfaces and the trace settings, records every call as
// "Name(arg, arg)" and fails any call named in Fail(). Its codec table is
// what the voice media engine's codec list is built from.

#include <string.h>

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "talk/media/webrtc/webrtcvoe.h"

namespace cricket {
namespace testing {

// Channel setters mostly follow one order: record, return if the call is set to fail, look up the
// channel, store. A forced failure therefore leaves the stored state alone, and a call on an
// unknown channel still shows in the log.
class FakeWebRtcVoiceEngine : public webrtc::VoEAudioProcessing,
                              public webrtc::VoEBase,
                              public webrtc::VoECodec,
                              public webrtc::VoEDtmf,
                              public webrtc::VoEFile,
                              public webrtc::VoEHardware,
                              public webrtc::VoEExternalMedia,
                              public webrtc::VoENetEqStats,
                              public webrtc::VoENetwork,
                              public webrtc::VoERTP_RTCP,
                              public webrtc::VoEVideoSync,
                              public webrtc::VoEVolumeControl {
 public:
  // The one error code this double reports, for a forced failure as well as for a missing channel,
  // so LastError() alone cannot tell the two apart.
  static const int kFailError = 8002;  // "channel does not exist"

  // Holds what the setters stored, next to results that no method here writes and a test must fill
  // in itself: remote_ssrc, rec_codec, stats, blocks, neteq, decoding and output_level.
  struct Channel {
    // Not owned. It is the address passed to RegisterExternalTransport, through which a test can
    // send as the engine would.
    webrtc::Transport* transport = nullptr;
    bool send = false, playout = false, receive = false;
    uint32_t local_ssrc = 0, remote_ssrc = 0;
    bool has_send_codec = false;
    webrtc::CodecInst send_codec{};
    webrtc::CodecInst rec_codec{};
    // No method sets this; GetRecCodec fails until a test does.
    bool has_rec_codec = false;
    // Keys come from Key(), which lowers the name: ISAC at 16000 Hz mono is stored under
    // "isac/16000/1".
    std::map<std::string, int> rec_pts;  // "name/freq/ch" -> payload type
    bool rtcp = false;
    std::string cname;
    bool nack = false;
    int nack_max = 0;
    bool red = false;
    int red_pt = -1;
    bool fec = false;
    bool vad = false;
    std::map<int, int> cn_pts;  // frequency -> payload type
    bool opus_dtx = false;
    int opus_max_playback_rate = 0;
    int te_pt = -1;
    bool mute = false;
    float scaling = 1.0f, pan_left = 1.0f, pan_right = 1.0f;
    // Header extension ids; 0 means the extension is off.
    int send_level_id = 0, recv_level_id = 0, send_abs_id = 0, recv_abs_id = 0;
    bool playing_locally = false, playing_as_mic = false;
    int associate = -1;
    bool rx_agc = false;
    webrtc::AgcConfig rx_agc_config{};
    webrtc::CallStatistics stats;
    std::vector<webrtc::ReportBlock> blocks;
    webrtc::NetworkStatistics neteq;
    webrtc::AudioDecodingCallStats decoding;
    unsigned int output_level = 0;
    // These counts and the last payloads are written under mutex_, since packets can arrive on a
    // transport's own thread.
    int rtp_packets = 0, rtcp_packets = 0;
    std::vector<uint8_t> last_rtp, last_rtcp;
    // Indexed directly by the ProcessingTypes value, which must therefore lie within 0 to 4. The
    // processors are not owned.
    webrtc::ExternalMediaProcessor* processor[5] = {};
  };

  // |with_aac| adds the voice engine's AAC rows; the table also holds an
  // L16 row and a codec the media engine does not know.
  explicit FakeWebRtcVoiceEngine(bool with_aac = false) {
    // Arguments are payload type, name, sample rate, packet size in samples, channels and bit
    // rate. So 960 samples at 48000 Hz make 20 ms of opus, and 480 at 16000 Hz make 30 ms of ISAC.
    // The order here is the index order GetCodec shows.
    Add(120, "opus", 48000, 960, 2, 64000);
    Add(103, "ISAC", 16000, 480, 1, 32000);
    Add(104, "ISAC", 32000, 960, 1, 56000);
    Add(9, "G722", 16000, 320, 1, 64000);
    Add(0, "PCMU", 8000, 160, 1, 64000);
    Add(8, "PCMA", 8000, 160, 1, 64000);
    Add(107, "L16", 16000, 160, 1, 256000);
    Add(13, "CN", 8000, 240, 1, 0);
    Add(98, "CN", 16000, 480, 1, 0);
    Add(99, "CN", 32000, 960, 1, 0);
    Add(127, "red", 8000, 0, 1, 0);
    Add(106, "telephone-event", 8000, 160, 1, 0);
    Add(110, "speex", 16000, 320, 1, 16000);
    if (with_aac) {
      Add(96, "AAC", 16000, 160, 1, 32000);
      Add(97, "AAC", 32000, 320, 1, 64000);
      Add(100, "AAC", 48000, 480, 1, 64000);
      Add(101, "AAC", 16000, 160, 2, 64000);
      Add(102, "AAC", 32000, 320, 2, 96000);
      Add(105, "AAC", 48000, 480, 2, 128000);
      Add(108, "AAC", 44100, 441, 1, 64000);
      Add(109, "AAC", 44100, 441, 2, 128000);
    }
    // GetAgcConfig returns these values until SetAgcConfig replaces them.
    agc_config_.targetLeveldBOv = 3;
    agc_config_.digitalCompressionGaindB = 9;
    agc_config_.limiterEnable = true;
  }

  // A wrapper over this double's interfaces (the engine takes ownership of
  // the wrapper, never of the double).
  VoEWrapper* NewWrapper() {
    // Each of the twelve arguments converts to a different base class, so all interfaces share
    // this object's log and channels. The double must outlive the wrapper, which points back to
    // it.
    return new VoEWrapper(this, this, this, this, this, this, this, this, this,
                          this, this, this);
  }

  // Trace settings that record into the same log.
  class Tracing : public VoETraceWrapper {
   public:
    // A nested class may use the private members of the class around it, so trace calls go through
    // the same Rec and can be failed by name like the others. The filter and callback are stored
    // before that check and so change even on failure.
    explicit Tracing(FakeWebRtcVoiceEngine* voe) : voe_(voe) {}
    int SetTraceFilter(unsigned int filter) override {
      voe_->filter_ = filter;
      return voe_->Rec("SetTraceFilter", filter);
    }
    int SetTraceFile(const char* file) override {
      return voe_->Rec("SetTraceFile", file ? file : "");
    }
    int SetTraceCallback(webrtc::TraceCallback* callback) override {
      voe_->trace_callback_ = callback;
      return voe_->Rec("SetTraceCallback", callback ? "set" : "null");
    }

   private:
    FakeWebRtcVoiceEngine* voe_;
  };
  // No pointer is kept here, so the caller must see to the deletion. The object points back at
  // this double and must not be used after it.
  VoETraceWrapper* NewTracing() { return new Tracing(this); }

  // The call log ------------------------------------------------------------
  void Fail(const std::string& name) {
    // Matches the bare method name, without arguments, and so hits all overloads and channels that
    // check this name. It stays in force until Unfail. Methods that check neither Rec, SetFlag nor
    // Failing are not affected.
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(name);
  }
  void Unfail(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.erase(name);
  }
  std::vector<std::string> calls() {
    // Returns a copy, so a test can walk it while other threads go on recording.
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  // Calls whose text starts with |prefix|, in order.
  std::vector<std::string> CallsOf(const std::string& prefix) {
    // The prefix can stop anywhere in the text. "StartPlayingFile" finds both the local and the
    // microphone calls, "StopSend(" only that method, and "StopSend(0" narrows it to channels
    // whose number starts with 0. An entry shorter than the prefix does not match.
    std::vector<std::string> out;
    for (const std::string& c : calls()) {
      if (c.compare(0, prefix.size(), prefix) == 0)
        out.push_back(c);
    }
    return out;
  }
  int CountOf(const std::string& prefix) {
    return static_cast<int>(CallsOf(prefix).size());
  }

  // State the tests read and set -------------------------------------------
  std::vector<webrtc::CodecInst> codecs_;
  // A map keeps its elements in place, so a Channel pointer stays valid while other channels are
  // created or deleted.
  std::map<int, Channel> channels_;
  int next_channel_ = 0;
  bool inited_ = false;
  webrtc::VoiceEngineObserver* observer_ = nullptr;
  webrtc::TraceCallback* trace_callback_ = nullptr;
  unsigned int filter_ = 0;
  bool ec_ = false, agc_ = false, ns_ = false, hpf_ = false, swap_ = false;
  bool swap_sticks_ = true;  // false: swapping cannot be switched
  // -1 means that no mode was ever set; the status getters cast it as it is.
  int ec_mode_ = -1, agc_mode_ = -1, ns_mode_ = -1;
  bool ec_metrics_ = false, typing_ = false;
  webrtc::AgcConfig agc_config_{};
  int delay_offset_ = 0;
  // When false, SetDelayOffsetMs is still logged but DelayOffsetMs keeps its old value.
  bool delay_offset_sticks_ = true;
  bool built_in_aec_available_ = false;
  bool debug_recording_ = false;
  int erl_ = 0, erle_ = 0, delay_median_ = 0, delay_std_ = 0;
  unsigned int input_level_ = 0, input_level_full_ = 0;
  unsigned int speaker_volume_ = 0, mic_volume_ = 0;
  std::vector<std::string> rec_devices_{"Built-in Mic", "USB Mic (2- Audio)"};
  std::vector<std::string> play_devices_{"Speakers", "USB Headset"};
  // -1 means nothing chosen yet; GetRecordingDeviceName without an index then answers for device
  // 0.
  int rec_device_ = -1, play_device_ = -1;
  int time_since_typing_ = 0;
  webrtc::OutStream* mic_recording_ = nullptr;

  // Takes no lock, so it can be called while mutex_ is held, as the packet methods do. The pointer
  // is null for an unknown channel and dies with DeleteChannel.
  Channel* GetChannel(int channel) {
    auto it = channels_.find(channel);
    return it == channels_.end() ? nullptr : &it->second;
  }

  // Shared by all interfaces ------------------------------------------------
  int Release() override { return 0; }

  // VoEBase -----------------------------------------------------------------
  int RegisterVoiceEngineObserver(webrtc::VoiceEngineObserver& o) override {
    // The address is kept even if the call is set to fail, and it is not owned. A test can raise
    // engine events through it.
    observer_ = &o;
    return Rec("RegisterVoiceEngineObserver");
  }
  int DeRegisterVoiceEngineObserver() override {
    observer_ = nullptr;
    return Rec("DeRegisterVoiceEngineObserver");
  }
  int Init(webrtc::AudioDeviceModule* adm,
           nyx_apm::AudioProcessor* apm) override {
    // The log shows only whether each pointer was given: Init(adm, none) means a device module but
    // no audio processor. On failure inited_ keeps its value.
    if (Rec("Init", adm ? "adm" : "none", apm ? "apm" : "none"))
      return -1;
    inited_ = true;
    return 0;
  }
  nyx_apm::AudioProcessor* audio_processing() override { return nullptr; }
  int Terminate() override {
    // Cleared before the failure check, so the engine counts as shut down even when Terminate
    // reports an error.
    inited_ = false;
    return Rec("Terminate");
  }
  int CreateChannel(const webrtc::voe::ChannelConfig& config) override {
    // Both overloads log the same name: this one with the two settings in parentheses, the other
    // as CreateChannel(). Counting by the bare name covers both.
    if (Rec("CreateChannel", config.neteq_capacity,
            config.neteq_fast_accelerate))
      return -1;
    return NewChannel();
  }
  int CreateChannel() override {
    if (Rec("CreateChannel"))
      return -1;
    return NewChannel();
  }
  int DeleteChannel(int channel) override {
    // A forced failure skips the erase, so the channel survives. Erasing an unknown channel
    // removes nothing and is reported as an error, which also exposes a second delete of the same
    // channel.
    if (Rec("DeleteChannel", channel) || !channels_.erase(channel))
      return Error();
    return 0;
  }
  int StartReceive(int channel) override {
    // Start and stop pairs share one flag and differ in name and value in the log: StartReceive(0,
    // 1) and StopReceive(0, 0).
    return SetFlag("StartReceive", channel, &Channel::receive, true);
  }
  int StopReceive(int channel) override {
    return SetFlag("StopReceive", channel, &Channel::receive, false);
  }
  int StartPlayout(int channel) override {
    return SetFlag("StartPlayout", channel, &Channel::playout, true);
  }
  int StopPlayout(int channel) override {
    return SetFlag("StopPlayout", channel, &Channel::playout, false);
  }
  int StartSend(int channel) override {
    return SetFlag("StartSend", channel, &Channel::send, true);
  }
  int StopSend(int channel) override {
    return SetFlag("StopSend", channel, &Channel::send, false);
  }
  int GetVersion(char version[1024]) override {
    // The text has line breaks inside and at its end, including an empty line, so a caller that
    // logs it must cope with more than one line.
    strcpy(version, "FakeVoiceEngine 1.0\r\n\nbuilt for tests\n");
    return Rec("GetVersion");
  }
  // Keeps the last error until the end: later successes do not reset it. Getters that return -1 by
  // themselves leave it untouched.
  int LastError() override { return last_error_; }
  webrtc::AudioTransport* audio_transport() override { return nullptr; }
  int AssociateSendChannel(int channel, int send_channel) override {
    if (Rec("AssociateSendChannel", channel, send_channel))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->associate = send_channel;
    return 0;
  }

  // VoECodec ----------------------------------------------------------------
  int NumOfCodecs() override { return static_cast<int>(codecs_.size()); }
  int GetCodec(int index, webrtc::CodecInst& codec) override {
    // Out-of-range indexes give -1 without a log entry or a last error. Since codecs_ is public, a
    // test may change the table before the media engine reads it.
    if (index < 0 || index >= NumOfCodecs())
      return -1;
    codec = codecs_[index];
    return 0;
  }
  int SetSendCodec(int channel, const webrtc::CodecInst& codec) override {
    // The first table row on channel 0 logs as SetSendCodec(0, opus/48000/2 (120), 960, 64000), so
    // packet size and rate can be checked from the text.
    if (Rec("SetSendCodec", channel, Text(codec), codec.pacsize, codec.rate))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->send_codec = codec;
    ch->has_send_codec = true;
    return 0;
  }
  int GetSendCodec(int channel, webrtc::CodecInst& codec) override {
    Channel* ch = GetChannel(channel);
    // The pattern of most getters here: they stay out of the log, and on failure return -1 with
    // the output argument and last error unchanged.
    if (!ch || !ch->has_send_codec || Failing("GetSendCodec"))
      return -1;
    codec = ch->send_codec;
    return 0;
  }
  int SetBitRate(int channel, int bitrate) override {
    // Only logged: the channel is not looked up and the rate in send_codec stays as SetSendCodec
    // left it.
    return Rec("SetBitRate", channel, bitrate);
  }
  int GetRecCodec(int channel, webrtc::CodecInst& codec) override {
    Channel* ch = GetChannel(channel);
    if (!ch || !ch->has_rec_codec || Failing("GetRecCodec"))
      return -1;
    codec = ch->rec_codec;
    return 0;
  }
  int SetRecPayloadType(int channel, const webrtc::CodecInst& codec) override {
    if (Rec("SetRecPayloadType", channel, Text(codec)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    // A payload type of -1 removes the mapping instead of storing it. Because the key leaves the
    // payload type out, setting the same codec again replaces its number.
    if (codec.pltype == -1)
      ch->rec_pts.erase(Key(codec));
    else
      ch->rec_pts[Key(codec)] = codec.pltype;
    return 0;
  }
  int GetRecPayloadType(int channel, webrtc::CodecInst& codec) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetRecPayloadType"))
      return -1;
    // The codec argument works both ways: name, rate and channels select the entry, and only
    // pltype is filled in.
    auto it = ch->rec_pts.find(Key(codec));
    if (it == ch->rec_pts.end())
      return -1;
    codec.pltype = it->second;
    return 0;
  }
  int SetSendCNPayloadType(int channel, int type, int frequency) override {
    if (Rec("SetSendCNPayloadType", channel, type, frequency))
      return -1;
    Channel* ch = GetChannel(channel);
    // Only the dynamic RTP payload range 96 to 127 is accepted. The table's 8000 Hz CN row has 13,
    // so passing that number on gives an error after the call has been logged.
    if (!ch || type < 96 || type > 127)
      return Error();
    ch->cn_pts[frequency] = type;
    return 0;
  }
  int SetFECStatus(int channel, bool enable) override {
    // This overload without a payload type is the codec's own FEC and sets fec. The one with a
    // payload type belongs to RED and goes to SetREDStatus.
    return SetFlag("SetFECStatus", channel, &Channel::fec, enable);
  }
  int GetFECStatus(int channel, bool& enabled) override {
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    enabled = ch->fec;
    return 0;
  }
  int SetVADStatus(int channel, bool enable, webrtc::VadModes mode,
                   bool disable_dtx) override {
    // Only the enable flag is stored; the mode and the DTX argument can be checked in the log
    // alone.
    if (Rec("SetVADStatus", channel, enable, static_cast<int>(mode),
            disable_dtx))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->vad = enable;
    return 0;
  }
  int GetVADStatus(int channel, bool& enabled, webrtc::VadModes& mode,
                   bool& disabled_dtx) override {
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    enabled = ch->vad;
    // Fixed answers: the mode and DTX values given to SetVADStatus are not reflected here.
    mode = webrtc::kVadConventional;
    disabled_dtx = false;
    return 0;
  }
  int SetOpusMaxPlaybackRate(int channel, int hz) override {
    if (Rec("SetOpusMaxPlaybackRate", channel, hz))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->opus_max_playback_rate = hz;
    return 0;
  }
  int SetOpusDtx(int channel, bool enable) override {
    return SetFlag("SetOpusDtx", channel, &Channel::opus_dtx, enable);
  }

  // VoEDtmf -----------------------------------------------------------------
  int SendTelephoneEvent(int channel, int event, bool out_of_band, int length,
                         int attenuation) override {
    return Rec("SendTelephoneEvent", channel, event, out_of_band, length,
               attenuation);
  }
  int SetSendTelephoneEventPayloadType(int channel, uint8_t type) override {
    // The cast to int matters for the log: a uint8_t would be written as a character, so 106 would
    // appear as "j".
    if (Rec("SetSendTelephoneEventPayloadType", channel, static_cast<int>(type)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->te_pt = type;
    return 0;
  }
  int GetSendTelephoneEventPayloadType(int channel, uint8_t& type) override {
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    // Before any type is set the stored -1 comes out as 255.
    type = static_cast<uint8_t>(ch->te_pt);
    return 0;
  }
  int SetDtmfFeedbackStatus(bool enable, bool direct) override {
    return Rec("SetDtmfFeedbackStatus", enable, direct);
  }
  int GetDtmfFeedbackStatus(bool& enabled, bool& direct) override {
    enabled = direct = false;
    return 0;
  }
  int PlayDtmfTone(int event, int length, int attenuation) override {
    return Rec("PlayDtmfTone", event, length, attenuation);
  }

  // VoEFile -----------------------------------------------------------------
  int StartPlayingFileLocally(int channel, webrtc::InStream* stream,
                              webrtc::FileFormats format, float scale,
                              int start, int stop) override {
    // Of the two overloads only this stream version marks the channel as playing. The log notes
    // whether a stream was given, not which one.
    if (Rec("StartPlayingFileLocally", channel, stream ? "stream" : "null",
            static_cast<int>(format), scale, start, stop))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->playing_locally = true;
    return 0;
  }
  int StartPlayingFileLocally(int channel, const char* file, bool loop,
                              webrtc::FileFormats format, float scale,
                              int start, int stop) override {
    // Recorded only: the playing flag does not change and the channel is not looked up. The file
    // name is streamed as text and must not be null.
    return Rec("StartPlayingFileLocally", channel, file, loop,
               static_cast<int>(format), scale, start, stop);
  }
  int StopPlayingFileLocally(int channel) override {
    return SetFlag("StopPlayingFileLocally", channel,
                   &Channel::playing_locally, false);
  }
  int IsPlayingFileLocally(int channel) override {
    Channel* ch = GetChannel(channel);
    return ch && ch->playing_locally ? 1 : 0;
  }
  int StartPlayingFileAsMicrophone(int channel, webrtc::InStream* stream,
                                   bool mix, webrtc::FileFormats format,
                                   float scale) override {
    // Recorded only. For the microphone it is the file version below that marks the channel as
    // playing.
    return Rec("StartPlayingFileAsMicrophone", channel,
               stream ? "stream" : "null", mix, static_cast<int>(format),
               scale);
  }
  int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop,
                                   bool mix, webrtc::FileFormats format,
                                   float scale) override {
    // The plain SetFlag would log just the channel and the value. Here the full argument text is
    // built first, and the bare name is passed along separately because Fail() matches on the
    // name, not on the text.
    return SetFlag(Args("StartPlayingFileAsMicrophone", channel, file, loop,
                        mix, static_cast<int>(format), scale),
                   channel, &Channel::playing_as_mic, true,
                   "StartPlayingFileAsMicrophone");
  }
  int StopPlayingFileAsMicrophone(int channel) override {
    return SetFlag("StopPlayingFileAsMicrophone", channel,
                   &Channel::playing_as_mic, false);
  }
  int IsPlayingFileAsMicrophone(int channel) override {
    Channel* ch = GetChannel(channel);
    return ch && ch->playing_as_mic ? 1 : 0;
  }
  int StartRecordingPlayout(int, webrtc::OutStream*,
                            webrtc::CodecInst*) override {
    return Rec("StartRecordingPlayout");
  }
  int StartRecordingPlayout(int, const char*, webrtc::CodecInst*,
                            int) override {
    return Rec("StartRecordingPlayout");
  }
  int StopRecordingPlayout(int) override { return Rec("StopRecordingPlayout"); }
  int StartRecordingMicrophone(webrtc::OutStream* stream,
                               webrtc::CodecInst*) override {
    if (Rec("StartRecordingMicrophone"))
      return -1;
    // Stored only on success, without ownership, so a test can write recorded audio into the
    // stream as the engine would.
    mic_recording_ = stream;
    return 0;
  }
  int StartRecordingMicrophone(const char*, webrtc::CodecInst*, int) override {
    return Rec("StartRecordingMicrophone");
  }
  int StopRecordingMicrophone() override {
    // Forgotten before the failure check, so the stream is dropped even if stopping reports an
    // error.
    mic_recording_ = nullptr;
    return Rec("StopRecordingMicrophone");
  }
  int StartLocalAudioFrameCallback(webrtc::AudioFrameOutStream*) override {
    return Rec("StartLocalAudioFrameCallback");
  }
  int StopLocalAudioFrameCallback(webrtc::AudioFrameOutStream*) override {
    return Rec("StopLocalAudioFrameCallback");
  }
  int StartRemoteAudioFrameCallback(int channel,
                                    webrtc::AudioFrameOutStream*) override {
    return Rec("StartRemoteAudioFrameCallback", channel);
  }
  int StopRemoteAudioFrameCallback(int channel,
                                   webrtc::AudioFrameOutStream*) override {
    return Rec("StopRemoteAudioFrameCallback", channel);
  }

  // VoEHardware -------------------------------------------------------------
  int GetNumOfRecordingDevices(int& devices) override {
    // The count is filled in even when the call is made to fail.
    devices = static_cast<int>(rec_devices_.size());
    return Rec("GetNumOfRecordingDevices");
  }
  int GetNumOfPlayoutDevices(int& devices) override {
    devices = static_cast<int>(play_devices_.size());
    return Rec("GetNumOfPlayoutDevices");
  }
  int GetRecordingDeviceName(int index, char name[128],
                             char guid[128]) override {
    return DeviceName(rec_devices_, index, name, guid);
  }
  int GetRecordingDeviceName(char name[128], char guid[128]) override {
    if (Failing("GetRecordingDeviceName"))
      return -1;
    // Answers for the device chosen through SetRecordingDevice, or for the first one if none was
    // chosen. Unlike the overload with an index, it can be made to fail by name.
    return DeviceName(rec_devices_, rec_device_ < 0 ? 0 : rec_device_, name,
                      guid);
  }
  int GetPlayoutDeviceName(int index, char name[128], char guid[128]) override {
    return DeviceName(play_devices_, index, name, guid);
  }
  int SetRecordingDevice(int index, webrtc::StereoChannel stereo) override {
    // The index is stored as given and not checked against the device list; one outside the list
    // shows up later, when its name is asked for.
    if (Rec("SetRecordingDevice", index, static_cast<int>(stereo)))
      return -1;
    rec_device_ = index;
    return 0;
  }
  int SetPlayoutDevice(int index) override {
    if (Rec("SetPlayoutDevice", index))
      return -1;
    play_device_ = index;
    return 0;
  }
  int SetAudioDeviceLayer(webrtc::AudioLayers) override { return 0; }
  int GetAudioDeviceLayer(webrtc::AudioLayers& layer) override {
    layer = webrtc::kAudioLinuxAlsa;
    return 0;
  }
  int SetRecordingSampleRate(unsigned int hz) override {
    return Rec("SetRecordingSampleRate", hz);
  }
  // Sample rates cannot be read back, so the values set are visible only in the log.
  int RecordingSampleRate(unsigned int*) const override { return -1; }
  int SetPlayoutSampleRate(unsigned int hz) override {
    return Rec("SetPlayoutSampleRate", hz);
  }
  int PlayoutSampleRate(unsigned int*) const override { return -1; }
  bool BuiltInAecIsAvailable() const override {
    return built_in_aec_available_;
  }
  int EnableBuiltInAec(bool enable) override {
    return Rec("EnableBuiltInAec", enable);
  }

  // VoEExternalMedia --------------------------------------------------------
  int RegisterExternalMediaProcessing(
      int channel, webrtc::ProcessingTypes type,
      webrtc::ExternalMediaProcessor& processor) override {
    // The processing type is logged as its number. The processor is kept by address until it is
    // deregistered, so a test can call it with audio.
    if (Rec("RegisterExternalMediaProcessing", channel, static_cast<int>(type)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->processor[type] = &processor;
    return 0;
  }
  int DeRegisterExternalMediaProcessing(int channel,
                                        webrtc::ProcessingTypes type) override {
    if (Rec("DeRegisterExternalMediaProcessing", channel,
            static_cast<int>(type)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->processor[type] = nullptr;
    return 0;
  }
  int GetAudioFrame(int, int, webrtc::AudioFrame*) override { return -1; }
  int SetExternalMixing(int, bool) override { return -1; }

  // VoENetEqStats -----------------------------------------------------------
  int GetNetworkStatistics(int channel, webrtc::NetworkStatistics& s) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetNetworkStatistics"))
      return -1;
    s = ch->neteq;
    return 0;
  }
  int GetDecodingCallStatistics(
      int channel, webrtc::AudioDecodingCallStats* s) const override {
    // This method is const while GetChannel and Failing are not, so it searches the map itself and
    // cannot be made to fail by name; only an unknown channel gives -1.
    auto it = channels_.find(channel);
    if (it == channels_.end())
      return -1;
    *s = it->second.decoding;
    return 0;
  }

  // VoENetwork --------------------------------------------------------------
  int RegisterExternalTransport(int channel,
                                webrtc::Transport& transport) override {
    if (Rec("RegisterExternalTransport", channel))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    // Taken by reference and kept as an address, so the transport must stay alive until
    // DeRegisterExternalTransport clears it.
    ch->transport = &transport;
    return 0;
  }
  int DeRegisterExternalTransport(int channel) override {
    if (Rec("DeRegisterExternalTransport", channel))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->transport = nullptr;
    return 0;
  }
  int ReceivedRTPPacket(int channel, const void* data, size_t len) override {
    // Both overloads end in the one below, so a packet is counted once whichever is used.
    return ReceivedRTPPacket(channel, data, len, rtc::PacketTime());
  }
  int ReceivedRTPPacket(int channel, const void* data, size_t len,
                        const rtc::PacketTime&) override {
    // Held for the whole method because a transport such as LoopBackTransport delivers on its own
    // thread. Rec or Failing must not be called in here: they take the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    ++ch->rtp_packets;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Only the latest packet is kept, as a copy, because the caller's buffer may go after the
    // call. The counter tells how many came before it.
    ch->last_rtp.assign(bytes, bytes + len);
    return 0;
  }
  int ReceivedRTCPPacket(int channel, const void* data, size_t len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    ++ch->rtcp_packets;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    ch->last_rtcp.assign(bytes, bytes + len);
    return 0;
  }

  // VoERTP_RTCP -------------------------------------------------------------
  int SetLocalSSRC(int channel, uint32_t ssrc) override {
    if (Rec("SetLocalSSRC", channel, ssrc))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->local_ssrc = ssrc;
    return 0;
  }
  int GetLocalSSRC(int channel, uint32_t& ssrc) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetLocalSSRC"))
      return -1;
    ssrc = ch->local_ssrc;
    return 0;
  }
  int GetRemoteSSRC(int channel, uint32_t& ssrc) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetRemoteSSRC"))
      return -1;
    ssrc = ch->remote_ssrc;
    return 0;
  }
  int SetSendAudioLevelIndicationStatus(int channel, bool enable,
                                        uint8_t id) override {
    // The four extension setters differ only in name and in the field they fill; SetId does the
    // rest.
    return SetId("SetSendAudioLevelIndicationStatus", channel, enable, id,
                 &Channel::send_level_id);
  }
  int SetReceiveAudioLevelIndicationStatus(int channel, bool enable,
                                           uint8_t id) override {
    return SetId("SetReceiveAudioLevelIndicationStatus", channel, enable, id,
                 &Channel::recv_level_id);
  }
  int SetSendAbsoluteSenderTimeStatus(int channel, bool enable,
                                      uint8_t id) override {
    return SetId("SetSendAbsoluteSenderTimeStatus", channel, enable, id,
                 &Channel::send_abs_id);
  }
  int SetReceiveAbsoluteSenderTimeStatus(int channel, bool enable,
                                         uint8_t id) override {
    return SetId("SetReceiveAbsoluteSenderTimeStatus", channel, enable, id,
                 &Channel::recv_abs_id);
  }
  int SetRTCPStatus(int channel, bool enable) override {
    return SetFlag("SetRTCPStatus", channel, &Channel::rtcp, enable);
  }
  int GetRTCPStatus(int channel, bool& enabled) override {
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    enabled = ch->rtcp;
    return 0;
  }
  int SetRTCP_CNAME(int channel, const char c_name[256]) override {
    if (Rec("SetRTCP_CNAME", channel, c_name))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->cname = c_name;
    return 0;
  }
  int GetRTCP_CNAME(int, char c_name[256]) override {
    // Succeeds with an empty string; the name given to SetRTCP_CNAME is found in Channel::cname.
    c_name[0] = 0;
    return 0;
  }
  int GetRemoteRTCP_CNAME(int, char c_name[256]) override {
    c_name[0] = 0;
    return 0;
  }
  int GetRemoteRTCPData(int, uint32_t&, uint32_t&, uint32_t&, uint32_t&,
                        uint32_t*, uint16_t*) override {
    return -1;
  }
  int GetRTPStatistics(int, uint32_t&, uint32_t&, uint32_t&) override {
    // Fails without touching the outputs; the figures a test can supply go through
    // GetRTCPStatistics instead.
    return -1;
  }
  int GetRTCPStatistics(int channel, webrtc::CallStatistics& stats) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetRTCPStatistics"))
      return -1;
    stats = ch->stats;
    return 0;
  }
  int GetRemoteRTCPReportBlocks(
      int channel, std::vector<webrtc::ReportBlock>* blocks) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetRemoteRTCPReportBlocks"))
      return -1;
    *blocks = ch->blocks;
    return 0;
  }
  int SetREDStatus(int channel, bool enable, int pt) override {
    if (Rec("SetREDStatus", channel, enable, pt))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    // The payload type is stored even when RED is being switched off.
    ch->red = enable;
    ch->red_pt = pt;
    return 0;
  }
  int GetREDStatus(int channel, bool& enabled, int& pt) override {
    Channel* ch = GetChannel(channel);
    if (!ch)
      return -1;
    enabled = ch->red;
    pt = ch->red_pt;
    return 0;
  }
  int SetFECStatus(int channel, bool enable, int pt) override {
    // Logged as SetREDStatus, so neither Fail("SetFECStatus") nor a search for that name catches
    // this overload. Both act on the codec FEC call only.
    return SetREDStatus(channel, enable, pt);
  }
  int GetFECStatus(int channel, bool& enabled, int& pt) override {
    return GetREDStatus(channel, enabled, pt);
  }
  int SetNACKStatus(int channel, bool enable, int max_packets) override {
    if (Rec("SetNACKStatus", channel, enable, max_packets))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->nack = enable;
    ch->nack_max = max_packets;
    return 0;
  }

  // VoEVideoSync ------------------------------------------------------------
  int GetPlayoutBufferSize(int& ms) override {
    ms = 0;
    return 0;
  }
  int SetMinimumPlayoutDelay(int, int) override { return 0; }
  int SetInitialPlayoutDelay(int, int) override { return 0; }
  int GetDelayEstimate(int channel, int* jitter, int* playout) override {
    // The channel only has to exist; the delays are the same for all, 40 + 10 = 50 ms together.
    if (!GetChannel(channel) || Failing("GetDelayEstimate"))
      return -1;
    *jitter = 40;
    *playout = 10;
    return 0;
  }
  int GetLeastRequiredDelayMs(int) const override { return 0; }
  int SetInitTimestamp(int, uint32_t) override { return 0; }
  int SetInitSequenceNumber(int, int16_t) override { return 0; }
  int GetPlayoutTimestamp(int, uint32_t&) override { return -1; }
  int GetRtpRtcp(int, webrtc::ModuleRtpRtcpImpl**,
                 webrtc::RtpReceiver**) override {
    return -1;
  }

  // VoEVolumeControl --------------------------------------------------------
  int SetSpeakerVolume(unsigned int v) override {
    if (Rec("SetSpeakerVolume", v))
      return -1;
    speaker_volume_ = v;
    return 0;
  }
  int GetSpeakerVolume(unsigned int& v) override {
    // Unlike most getters the volume reads are logged. The output is filled first and so holds the
    // stored volume even on failure.
    v = speaker_volume_;
    return Rec("GetSpeakerVolume");
  }
  int SetMicVolume(unsigned int v) override {
    if (Rec("SetMicVolume", v))
      return -1;
    mic_volume_ = v;
    return 0;
  }
  int GetMicVolume(unsigned int& v) override {
    v = mic_volume_;
    return Rec("GetMicVolume");
  }
  int SetInputMute(int channel, bool enable) override {
    return SetFlag("SetInputMute", channel, &Channel::mute, enable);
  }
  int GetInputMute(int channel, bool& enabled) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetInputMute"))
      return -1;
    enabled = ch->mute;
    return 0;
  }
  int GetSpeechInputLevel(unsigned int& level) override {
    level = input_level_;
    // The level is already written when a forced failure is returned, so callers must go by the
    // return value.
    return Failing("GetSpeechInputLevel") ? -1 : 0;
  }
  int GetSpeechOutputLevel(int channel, unsigned int& level) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetSpeechOutputLevel"))
      return -1;
    level = ch->output_level;
    return 0;
  }
  int GetSpeechInputLevelFullRange(unsigned int& level) override {
    level = input_level_full_;
    return Failing("GetSpeechInputLevelFullRange") ? -1 : 0;
  }
  int GetSpeechOutputLevelFullRange(int channel,
                                    unsigned int& level) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetSpeechOutputLevelFullRange"))
      return -1;
    // Derived from the same field as the plain level, which keeps the two tied: output_level 5
    // reads as 5000 here.
    level = ch->output_level * 1000;
    return 0;
  }
  int SetChannelOutputVolumeScaling(int channel, float scaling) override {
    if (Rec("SetChannelOutputVolumeScaling", channel, scaling))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->scaling = scaling;
    return 0;
  }
  int GetChannelOutputVolumeScaling(int channel, float& scaling) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetChannelOutputVolumeScaling"))
      return -1;
    scaling = ch->scaling;
    return 0;
  }
  int SetOutputVolumePan(int channel, float left, float right) override {
    // Floats use the default stream format, so 1.0f is logged as 1 and 0.5f as 0.5.
    if (Rec("SetOutputVolumePan", channel, left, right))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->pan_left = left;
    ch->pan_right = right;
    return 0;
  }
  int GetOutputVolumePan(int channel, float& left, float& right) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetOutputVolumePan"))
      return -1;
    left = ch->pan_left;
    right = ch->pan_right;
    return 0;
  }

  // VoEAudioProcessing ------------------------------------------------------
  int SetNsStatus(bool enable, webrtc::NsModes mode) override {
    if (Rec("SetNsStatus", enable, static_cast<int>(mode)))
      return -1;
    ns_ = enable;
    ns_mode_ = mode;
    return 0;
  }
  int GetNsStatus(bool& enabled, webrtc::NsModes& mode) override {
    enabled = ns_;
    // Until SetNsStatus succeeds once this is -1 cast to the enum. The same holds for the gain and
    // echo modes below.
    mode = static_cast<webrtc::NsModes>(ns_mode_);
    return 0;
  }
  int SetAgcStatus(bool enable, webrtc::AgcModes mode) override {
    if (Rec("SetAgcStatus", enable, static_cast<int>(mode)))
      return -1;
    agc_ = enable;
    agc_mode_ = mode;
    return 0;
  }
  int GetAgcStatus(bool& enabled, webrtc::AgcModes& mode) override {
    enabled = agc_;
    mode = static_cast<webrtc::AgcModes>(agc_mode_);
    return 0;
  }
  int SetAgcConfig(webrtc::AgcConfig c) override {
    // The three fields are logged in this order; the constructor's values would read
    // SetAgcConfig(3, 9, 1) if the fields are plain numbers and a bool.
    if (Rec("SetAgcConfig", c.targetLeveldBOv, c.digitalCompressionGaindB,
            c.limiterEnable))
      return -1;
    agc_config_ = c;
    return 0;
  }
  int GetAgcConfig(webrtc::AgcConfig& c) override {
    c = agc_config_;
    return Rec("GetAgcConfig");
  }
  int SetEcStatus(bool enable, webrtc::EcModes mode) override {
    if (Rec("SetEcStatus", enable, static_cast<int>(mode)))
      return -1;
    ec_ = enable;
    ec_mode_ = mode;
    return 0;
  }
  int GetEcStatus(bool& enabled, webrtc::EcModes& mode) override {
    enabled = ec_;
    mode = static_cast<webrtc::EcModes>(ec_mode_);
    return 0;
  }
  int EnableDriftCompensation(bool) override { return 0; }
  bool DriftCompensationEnabled() override { return false; }
  void SetDelayOffsetMs(int offset) override {
    // The method returns nothing, so a forced failure only sets the last error and the offset is
    // stored all the same. To keep the value from changing, clear delay_offset_sticks_.
    Rec("SetDelayOffsetMs", offset);
    if (delay_offset_sticks_)
      delay_offset_ = offset;
  }
  // Reads back what was kept, which lets a caller notice that its offset was not taken.
  int DelayOffsetMs() override { return delay_offset_; }
  int SetAecmMode(webrtc::AecmModes, bool) override { return 0; }
  int GetAecmMode(webrtc::AecmModes&, bool&) override { return 0; }
  int EnableHighPassFilter(bool enable) override {
    if (Rec("EnableHighPassFilter", enable))
      return -1;
    hpf_ = enable;
    return 0;
  }
  bool IsHighPassFilterEnabled() override { return hpf_; }
  int SetRxNsStatus(int, bool, webrtc::NsModes) override { return 0; }
  int GetRxNsStatus(int, bool&, webrtc::NsModes&) override { return 0; }
  int SetRxAgcStatus(int channel, bool enable, webrtc::AgcModes mode) override {
    if (Rec("SetRxAgcStatus", channel, enable, static_cast<int>(mode)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->rx_agc = enable;
    return 0;
  }
  int GetRxAgcStatus(int, bool&, webrtc::AgcModes&) override { return 0; }
  int SetRxAgcConfig(int channel, webrtc::AgcConfig c) override {
    if (Rec("SetRxAgcConfig", channel, c.targetLeveldBOv,
            c.digitalCompressionGaindB, c.limiterEnable))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    ch->rx_agc_config = c;
    return 0;
  }
  int GetRxAgcConfig(int channel, webrtc::AgcConfig& c) override {
    Channel* ch = GetChannel(channel);
    if (!ch || Failing("GetRxAgcConfig"))
      return -1;
    c = ch->rx_agc_config;
    return 0;
  }
  int RegisterRxVadObserver(int, webrtc::RxVadObserver&) override { return 0; }
  int DeRegisterRxVadObserver(int) override { return 0; }
  int VoiceActivityIndicator(int) override { return 0; }
  int SetEcMetricsStatus(bool enable) override {
    if (Rec("SetEcMetricsStatus", enable))
      return -1;
    ec_metrics_ = enable;
    return 0;
  }
  int GetEcMetricsStatus(bool& enabled) override {
    enabled = ec_metrics_;
    return 0;
  }
  int GetEchoMetrics(int& erl, int& erle, int& rerl, int& anlp) override {
    // Only the first two figures can be set by a test; the others are always zero. All four are
    // written even when the call fails.
    erl = erl_;
    erle = erle_;
    rerl = anlp = 0;
    return Failing("GetEchoMetrics") ? -1 : 0;
  }
  int GetEcDelayMetrics(int& median, int& std_dev, float& poor) override {
    median = delay_median_;
    std_dev = delay_std_;
    poor = 0;
    return Failing("GetEcDelayMetrics") ? -1 : 0;
  }
  int StartDebugRecording(const char* file) override {
    if (Rec("StartDebugRecording", file))
      return -1;
    debug_recording_ = true;
    return 0;
  }
  int StartDebugRecording(FILE* file) override {
    // A forced failure returns before the close below, so the stream then stays open. A null
    // stream is logged as such and still switches recording on.
    if (Rec("StartDebugRecording", file ? "stream" : "null"))
      return -1;
    debug_recording_ = true;
    if (file)
      fclose(file);  // the engine owns the stream it was given
    return 0;
  }
  int StopDebugRecording() override {
    // Cleared whether or not the stop is made to fail.
    debug_recording_ = false;
    return Rec("StopDebugRecording");
  }
  int SetTypingDetectionStatus(bool enable) override {
    if (Rec("SetTypingDetectionStatus", enable))
      return -1;
    typing_ = enable;
    return 0;
  }
  int GetTypingDetectionStatus(bool& enabled) override {
    enabled = typing_;
    return 0;
  }
  int TimeSinceLastTyping(int& seconds) override {
    seconds = time_since_typing_;
    return Rec("TimeSinceLastTyping");
  }
  int SetTypingDetectionParameters(int a, int b, int c, int d,
                                   int e) override {
    return Rec("SetTypingDetectionParameters", a, b, c, d, e);
  }
  void EnableStereoChannelSwapping(bool enable) override {
    // Returns nothing, so Fail() cannot stop the change. Clearing swap_sticks_ does, and the
    // caller can find out only through IsStereoChannelSwappingEnabled.
    Rec("EnableStereoChannelSwapping", enable);
    if (swap_sticks_)
      swap_ = enable;
  }
  bool IsStereoChannelSwappingEnabled() override { return swap_; }

  // Helpers -----------------------------------------------------------------
  static std::string Text(const webrtc::CodecInst& c) {
    // The form codecs take in the log, with the name's case kept: "ISAC/16000/1 (103)".
    std::ostringstream os;
    os << c.plname << "/" << c.plfreq << "/" << c.channels << " (" << c.pltype
       << ")";
    return os.str();
  }
  // Identifies a codec regardless of name case and payload type, so "ISAC" and "isac" share an
  // entry while 16000 and 32000 Hz stay apart.
  static std::string Key(const webrtc::CodecInst& c) {
    std::ostringstream os;
    std::string name = c.plname;
    for (char& ch : name)
      ch = static_cast<char>(tolower(ch));
    os << name << "/" << c.plfreq << "/" << c.channels;
    return os.str();
  }

 private:
  void Add(int pt, const char* name, int freq, int pacsize, int channels,
           int rate) {
    webrtc::CodecInst c;
    // Zeroing first matters for the name: strncpy copies at most one byte less than the field
    // holds, so the last byte stays zero.
    memset(&c, 0, sizeof(c));
    c.pltype = pt;
    strncpy(c.plname, name, sizeof(c.plname) - 1);
    c.plfreq = freq;
    c.pacsize = pacsize;
    c.channels = channels;
    c.rate = rate;
    codecs_.push_back(c);
  }
  int NewChannel() {
    // Numbers start at 0 and are not reused after a delete, so a stale number cannot hit a newer
    // channel. A test may set next_channel_ to start elsewhere.
    const int id = next_channel_++;
    channels_[id] = Channel();
    return id;
  }
  int Error() {
    // Returning -1 here lets callers set the error and leave in one statement.
    last_error_ = kFailError;
    return -1;
  }
  bool Failing(const std::string& name) {
    // Checks for a forced failure without logging or setting the last error. The lock is released
    // on return, so the caller must not hold it already.
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_.count(name) != 0;
  }
  template <class... A>
  static std::string Args(const std::string& name, const A&... args) {
    // Joins the arguments with commas: the separator starts empty and is set after the first one,
    // giving "Terminate()" or "SetBitRate(0, 32000)". Bools print as 1 and 0. A class type passed
    // here needs a stream operator, which is why codecs go through Text().
    std::ostringstream os;
    os << name << "(";
    [[maybe_unused]] const char* sep = "";
    ((os << sep << args, sep = ", "), ...);
    os << ")";
    return os.str();
  }
  // Records the call; true (with the last error set) when it must fail.
  template <class... A>
  int Rec(const std::string& name, const A&... args) {
    // The entry is added before the failure check, so refused calls show in the log too. The
    // result is 0 or -1, and callers use it directly as a condition.
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Args(name, args...));
    if (failing_.count(name)) {
      last_error_ = kFailError;
      return -1;
    }
    return 0;
  }
  int SetFlag(const std::string& name, int channel, bool Channel::*flag,
              bool value) {
    // Builds the usual "Name(channel, value)" text and passes the bare name on for the failure
    // check.
    return SetFlag(Args(name, channel, value), channel, flag, value, name);
  }
  int SetFlag(const std::string& text, int channel, bool Channel::*flag,
              bool value, const std::string& name) {
    {
      // The same record-and-fail step as Rec, repeated because the text is already built and
      // differs from the name. The lock covers only this block; the channel is looked up and
      // changed after it.
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(text);
      if (failing_.count(name)) {
        last_error_ = kFailError;
        return -1;
      }
    }
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    // The member pointer picks the flag, so one function serves all on/off settings of a channel.
    ch->*flag = value;
    return 0;
  }
  int SetId(const char* name, int channel, bool enable, uint8_t id,
            int Channel::*field) {
    // The id is widened to int so that it is logged as a number, and the log keeps the id passed
    // even when disabling.
    if (Rec(name, channel, enable, static_cast<int>(id)))
      return -1;
    Channel* ch = GetChannel(channel);
    if (!ch)
      return Error();
    // Enabling with id 3 stores 3, and disabling stores 0 whatever id came along, so a test can
    // check one field for both.
    ch->*field = enable ? id : 0;
    return 0;
  }
  int DeviceName(const std::vector<std::string>& list, int index,
                 char name[128], char guid[128]) {
    // An empty list or an index beyond it gives -1 and leaves both buffers untouched.
    if (index < 0 || index >= static_cast<int>(list.size()))
      return -1;
    // strncpy adds no terminator when the name fills all 127 bytes, so the last byte is set by
    // hand.
    strncpy(name, list[index].c_str(), 127);
    name[127] = 0;
    if (guid) {
      // The guid is simply the index as text, "1" for the second device, so devices with equal
      // names still differ.
      snprintf(guid, 128, "%d", index);
    }
    return 0;
  }

  // Guards the log, the set of failing names and the packet data of the channels. It is not
  // recursive, so a method holding it must not call another that takes it. The other public state
  // is read and written without it.
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::set<std::string> failing_;
  int last_error_ = 0;
};

}  // namespace testing
}  // namespace cricket
