/*
 * Stands in for real media engines in tests: calls land in a log, and channel requests yield fake
 * channels that a test can then inspect. The voice and the video engine each inherit their own log
 * and failure switch, so failing one leaves the other working. A test normally sets the switch or
 * the canned values first, lets the code under test drive the engine, then reads the log, the
 * stored arguments and the channel list. The data engine stands apart from this, with a plain
 * counter and no failure switch.
 */
#pragma once

// A fake media engine: the composite engine over a fake voice and a fake
// video engine, each recording every call by name and handing out fake
// channels; and a fake data engine of one channel kind.

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "talk/media/base/dataengineinterface.h"
#include "talk/media/base/mediaengine.h"
#include "talk/media/base/testing/fakemediachannels.h"

namespace cricket {

// What the fake engines share: a call log and a failure switch.
class FakeEngineBase {
 public:
  // Names appear in call order and repeat once per call, so a test can check sequence and count as
  // well as presence.
  const std::vector<std::string>& calls() const { return calls_; }
  bool Called(const std::string& name) const {
    return std::find(calls_.begin(), calls_.end(), name) != calls_.end();
  }
  void ClearCalls() { calls_.clear(); }
  // Stays in force until set again, and affects only the methods that look at what Record returns.
  void set_fail(bool fail) { fail_ = fail; }

 protected:
  // Logs first and only then reports success, so a call that is made to fail still shows up in the
  // log. It is const, over a mutable log, because const getters such as GetOptions record
  // themselves too.
  bool Record(const std::string& name) const {
    calls_.push_back(name);
    return !fail_;
  }

  mutable std::vector<std::string> calls_;
  bool fail_ = false;
};

// A voice engine with no audio behind it: setters keep their arguments for the test to read back,
// and results come from the failure switch or from values the test planted. The getters at the
// end, from delay_offset() on, leave no trace in the log, so a test's own checks don't disturb it.
class FakeVoiceEngine : public FakeEngineBase {
 public:
  FakeVoiceEngine() {
    codecs_.push_back(AudioCodec(111, "opus", 48000, 0, 2, 20));
    codecs_.push_back(AudioCodec(0, "PCMU", 8000, 64000, 1, 15));
    rtp_header_extensions_.push_back(
        RtpHeaderExtension("urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1));
  }

  bool Init(rtc::Thread*) { return Record("Init"); }
  void Terminate() { Record("Terminate"); }
  // Both directions are reported even while the failure switch is on, since the result of Record
  // is dropped here.
  int GetCapabilities() {
    Record("GetCapabilities");
    return MediaEngineInterface::AUDIO_SEND | MediaEngineInterface::AUDIO_RECV;
  }
  VoiceMediaChannel* CreateChannel(const AudioOptions& options) {
    // A refused request is logged but adds nothing to channels_, so the log can hold more
    // "CreateChannel" entries than there are channels.
    if (!Record("CreateChannel"))
      return nullptr;
    FakeVoiceMediaChannel* channel = new FakeVoiceMediaChannel(options);
    channels_.push_back(channel);
    return channel;
  }
  AudioOptions GetOptions() const {
    Record("GetOptions");
    return options_;
  }
  Device GetRecordingDevice() {
    Record("GetRecordingDevice");
    return recording_device_;
  }
  bool SetOptions(const AudioOptions& options) {
    // On failure the old options stay in place, unlike the setters below, which store their
    // argument before asking Record.
    if (!Record("SetOptions"))
      return false;
    options_ = options;
    return true;
  }
  bool SetDelayOffset(int offset) {
    // Stored before the result is known: with the switch on, SetDelayOffset(40) returns false yet
    // delay_offset() gives 40.
    delay_offset_ = offset;
    return Record("SetDelayOffset");
  }
  bool SetDevices(const Device* in, const Device* out) {
    // A null device is kept as an empty name, so null and a device whose name is empty look the
    // same afterwards.
    in_device_ = in ? in->name : "";
    out_device_ = out ? out->name : "";
    return Record("SetDevices");
  }
  bool GetOutputVolume(int* level) {
    *level = output_volume_;
    // The level has been written by now, so the caller gets it even when the result is false; the
    // pointer must not be null.
    return Record("GetOutputVolume");
  }
  bool SetOutputVolume(int level) {
    output_volume_ = level;
    return Record("SetOutputVolume");
  }
  bool GetInputVolume(int* level) {
    *level = input_volume_;
    return Record("GetInputVolume");
  }
  bool SetInputVolume(int level) {
    input_volume_ = level;
    return Record("SetInputVolume");
  }
  bool StartRecordPlayTest() { return Record("StartRecordPlayTest"); }
  bool StopRecordPlayTest() { return Record("StopRecordPlayTest"); }
  bool PlayVoiceFile(const std::string& path, bool, int) {
    voice_file_ = path;
    return Record("PlayVoiceFile");
  }
  bool StopVoiceFile() { return Record("StopVoiceFile"); }
  // Answers from the failure switch alone; PlayVoiceFile and StopVoiceFile have no influence on
  // it.
  bool IsPlayingVoiceFile() { return Record("IsPlayingVoiceFile"); }
  int StartRemoteAudioFrameCallback(int, webrtc::AudioFrameOutStream*) {
    // The frame callback methods report in int form, 0 for success and -1 for failure, and don't
    // keep the stream.
    return Record("StartRemoteAudioFrameCallback") ? 0 : -1;
  }
  int StopRemoteAudioFrameCallback(int, webrtc::AudioFrameOutStream*) {
    return Record("StopRemoteAudioFrameCallback") ? 0 : -1;
  }
  int StartLocalAudioFrameCallback(webrtc::AudioFrameOutStream*) {
    return Record("StartLocalAudioFrameCallback") ? 0 : -1;
  }
  int StopLocalAudioFrameCallback(webrtc::AudioFrameOutStream*) {
    return Record("StopLocalAudioFrameCallback") ? 0 : -1;
  }
  bool SetSpeakerLoopback(bool, bool) { return Record("SetSpeakerLoopback"); }
  int GetInputLevel() { return Record("GetInputLevel") ? input_level_ : -1; }
  int GetTestPlayoutLevel() {
    // Shares input_level_ with GetInputLevel, so after set_input_level(5) both give 5, or -1 while
    // failing.
    return Record("GetTestPlayoutLevel") ? input_level_ : -1;
  }
  bool SetLocalMonitor(bool) { return Record("SetLocalMonitor"); }
  // Returns a reference to the member, not a copy, and logs each call as well.
  const std::vector<AudioCodec>& codecs() {
    Record("codecs");
    return codecs_;
  }
  const std::vector<RtpHeaderExtension>& rtp_header_extensions() {
    Record("rtp_header_extensions");
    return rtp_header_extensions_;
  }
  void SetLogging(int, const char*) { Record("SetLogging"); }
  bool StartAecDump(rtc::PlatformFile) { return Record("StartAecDump"); }
  bool RegisterProcessor(uint32_t, VoiceProcessor*, MediaProcessorDirection) {
    return Record("RegisterProcessor");
  }
  bool UnregisterProcessor(uint32_t,
                           VoiceProcessor*,
                           MediaProcessorDirection) {
    return Record("UnregisterProcessor");
  }

  void set_recording_device(const Device& device) {
    recording_device_ = device;
  }
  void set_input_level(int level) { input_level_ = level; }
  int delay_offset() const { return delay_offset_; }
  const std::string& in_device() const { return in_device_; }
  const std::string& out_device() const { return out_device_; }
  const std::string& voice_file() const { return voice_file_; }
  // Every channel made; the caller owns them.
  const std::vector<FakeVoiceMediaChannel*>& channels() const {
    // Entries are never taken out, so a pointer may be followed only while its channel is still
    // alive; the size still tells how many were made.
    return channels_;
  }

 private:
  std::vector<AudioCodec> codecs_;
  std::vector<RtpHeaderExtension> rtp_header_extensions_;
  std::vector<FakeVoiceMediaChannel*> channels_;
  AudioOptions options_;
  Device recording_device_;
  int delay_offset_ = 0;
  int output_volume_ = 0;
  int input_volume_ = 0;
  int input_level_ = 0;
  std::string in_device_;
  std::string out_device_;
  std::string voice_file_;
};

// The video counterpart, with its own log and switch. Its codec list can change after
// construction, through SetDefaultEncoderConfig or set_codecs, and a reference obtained earlier
// from codecs() shows the change.
class FakeVideoEngine : public FakeEngineBase {
 public:
  // The voice engine is only stored and handed back by voice(); it is not called or deleted here,
  // and may be null.
  explicit FakeVideoEngine(FakeVoiceEngine* voice = nullptr) : voice_(voice) {
    codecs_.push_back(VideoCodec(100, "VP8", 640, 480, 30, 0));
    codecs_.push_back(VideoCodec(107, "H264", 640, 480, 30, 0));
    rtp_header_extensions_.push_back(
        RtpHeaderExtension("urn:ietf:params:rtp-hdrext:toffset", 2));
  }

  bool Init() {
    // Set even when Init is told to fail, so initialized() means that Init was called, not that it
    // succeeded.
    initialized_ = true;
    return Record("Init");
  }
  int GetCapabilities() {
    Record("GetCapabilities");
    return MediaEngineInterface::VIDEO_SEND | MediaEngineInterface::VIDEO_RECV;
  }
  VideoMediaChannel* CreateChannel(const VideoOptions& options,
                                   VoiceMediaChannel* voice_channel) {
    if (!Record("CreateChannel"))
      return nullptr;
    FakeVideoMediaChannel* channel =
        new FakeVideoMediaChannel(options, voice_channel);
    channels_.push_back(channel);
    return channel;
  }
  // As the video engine does: the codec of that name takes the size and
  // frame rate.
  bool SetDefaultEncoderConfig(const VideoEncoderConfig& config) {
    // The failure switch has no say here; the result depends only on whether a codec matches.
    Record("SetDefaultEncoderConfig");
    for (VideoCodec& codec : codecs_) {
      // Only the first match is changed. With the default list, a "VP8" config of 1280x720 at 15
      // turns entry 100 from 640x480 at 30 into that and leaves "H264" alone; an unknown name
      // changes nothing and returns false.
      if (CodecNamesEq(codec.name, config.max_codec.name)) {
        codec.width = config.max_codec.width;
        codec.height = config.max_codec.height;
        codec.framerate = config.max_codec.framerate;
        return true;
      }
    }
    return false;
  }
  const std::vector<VideoCodec>& codecs() {
    Record("codecs");
    return codecs_;
  }
  const std::vector<RtpHeaderExtension>& rtp_header_extensions() {
    Record("rtp_header_extensions");
    return rtp_header_extensions_;
  }
  void SetLogging(int, const char*) { Record("SetLogging"); }

  bool initialized() const { return initialized_; }
  // Replaces the whole list, including sizes set earlier through SetDefaultEncoderConfig, and is
  // not logged.
  void set_codecs(const std::vector<VideoCodec>& codecs) { codecs_ = codecs; }
  FakeVoiceEngine* voice() const { return voice_; }
  const std::vector<FakeVideoMediaChannel*>& channels() const {
    return channels_;
  }

 private:
  FakeVoiceEngine* voice_;
  bool initialized_ = false;
  std::vector<VideoCodec> codecs_;
  std::vector<RtpHeaderExtension> rtp_header_extensions_;
  std::vector<FakeVideoMediaChannel*> channels_;
};

// Exposes the two engines that the composite base works with, so a test can flip switches and read
// logs on the same objects that receive the calls.
class FakeMediaEngine
    : public CompositeMediaEngine<FakeVoiceEngine, FakeVideoEngine> {
 public:
  FakeVoiceEngine* voice() { return &voice_; }
  FakeVideoEngine* video() { return &video_; }
};

// A data engine serving one channel kind with one codec.
class FakeDataEngine : public DataEngineInterface {
 public:
  FakeDataEngine(DataChannelType type, const DataCodec& codec) : type_(type) {
    codecs_.push_back(codec);
  }

  DataMediaChannel* CreateChannel(DataChannelType type) override {
    // Counted before the type check, so refused requests count too: one matching and one other
    // type give create_calls() of 2 but a single channel.
    ++create_calls_;
    if (type != type_)
      return nullptr;
    FakeDataMediaChannel* channel = new FakeDataMediaChannel(type);
    channels_.push_back(channel);
    return channel;
  }
  const std::vector<DataCodec>& data_codecs() override { return codecs_; }

  int create_calls() const { return create_calls_; }
  // Holds raw pointers that this engine never deletes or removes.
  const std::vector<FakeDataMediaChannel*>& channels() const {
    return channels_;
  }

 private:
  DataChannelType type_;
  std::vector<DataCodec> codecs_;
  std::vector<FakeDataMediaChannel*> channels_;
  int create_calls_ = 0;
};

}  // namespace cricket
