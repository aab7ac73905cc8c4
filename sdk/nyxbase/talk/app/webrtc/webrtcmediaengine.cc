#include "talk/app/webrtc/webrtcmediaengine.h"

#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvoe.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/logging.h"

namespace cricket {

WebRtcMediaEngine::WebRtcMediaEngine()
    : voice_(new WebRtcVoiceEngine()),
      video_(new WebRtcVideoEngine2(voice_->voe()->engine())) {}

WebRtcMediaEngine::~WebRtcMediaEngine() {
  video_.reset();
  voice_.reset();
}

bool WebRtcMediaEngine::Init(rtc::Thread* worker_thread) {
  if (!voice_->Init(worker_thread))
    return false;
  video_->Init();
  return true;
}

void WebRtcMediaEngine::Terminate() { voice_->Terminate(); }

int WebRtcMediaEngine::GetCapabilities() {
  return voice_->GetCapabilities() | VIDEO_SEND | VIDEO_RECV;
}

VoiceMediaChannel* WebRtcMediaEngine::CreateChannel(
    const AudioOptions& options) {
  return voice_->CreateChannel(options);
}

VideoMediaChannel* WebRtcMediaEngine::CreateVideoChannel(
    const VideoOptions& options,
    VoiceMediaChannel* channel) {
  return video_->CreateChannel(options, channel);
}

AudioOptions WebRtcMediaEngine::GetAudioOptions() const {
  return voice_->GetOptions();
}

Device WebRtcMediaEngine::GetRecordingDevice() {
  return voice_->GetRecordingDevice();
}

bool WebRtcMediaEngine::SetAudioOptions(const AudioOptions& options) {
  return voice_->SetOptions(options);
}

bool WebRtcMediaEngine::SetAudioDelayOffset(int offset) {
  return voice_->SetDelayOffset(offset);
}

// The size and frame rate land in the engine's codec list, from which new
// channels take their receive codecs.
bool WebRtcMediaEngine::SetDefaultVideoEncoderConfig(
    const VideoEncoderConfig& config) {
  for (VideoCodec& codec : *video_->mutable_codecs()) {
    if (CodecNamesEq(codec.name, config.max_codec.name)) {
      codec.width = config.max_codec.width;
      codec.height = config.max_codec.height;
      codec.framerate = config.max_codec.framerate;
      return true;
    }
  }
  LOG(LS_WARNING) << "SetDefaultEncoderConfig, codec not supported: "
                  << config.max_codec.ToString();
  return false;
}

bool WebRtcMediaEngine::SetSoundDevices(const Device* in_device,
                                        const Device* out_device) {
  return voice_->SetDevices(in_device, out_device);
}

bool WebRtcMediaEngine::GetOutputVolume(int* level) {
  return voice_->GetOutputVolume(level);
}

bool WebRtcMediaEngine::SetOutputVolume(int level) {
  return voice_->SetOutputVolume(level);
}

bool WebRtcMediaEngine::GetInputVolume(int* level) {
  return voice_->GetInputVolume(level);
}

bool WebRtcMediaEngine::SetInputVolume(int level) {
  return voice_->SetInputVolume(level);
}

bool WebRtcMediaEngine::StartRecordPlayTest() {
  return voice_->StartRecordPlayTest();
}

bool WebRtcMediaEngine::StopRecordPlayTest() {
  return voice_->StopRecordPlayTest();
}

bool WebRtcMediaEngine::PlayVoiceFile(const std::string& file_path,
                                      bool loop,
                                      int file_format) {
  return voice_->PlayVoiceFile(file_path, loop, file_format);
}

bool WebRtcMediaEngine::StopVoiceFile() { return voice_->StopVoiceFile(); }

bool WebRtcMediaEngine::IsPlayingVoiceFile() {
  return voice_->IsPlayingVoiceFile();
}

int WebRtcMediaEngine::StartRemoteAudioFrameCallback(
    int channel,
    webrtc::AudioFrameOutStream* callback) {
  return voice_->StartRemoteAudioFrameCallback(channel, callback);
}

int WebRtcMediaEngine::StopRemoteAudioFrameCallback(
    int channel,
    webrtc::AudioFrameOutStream* callback) {
  return voice_->StopRemoteAudioFrameCallback(channel, callback);
}

int WebRtcMediaEngine::StartLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  return voice_->StartLocalAudioFrameCallback(callback);
}

int WebRtcMediaEngine::StopLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  return voice_->StopLocalAudioFrameCallback(callback);
}

bool WebRtcMediaEngine::SetSpeakerLoopback(bool enable, bool value) {
  return voice_->SetSpeakerLoopback(enable, value);
}

int WebRtcMediaEngine::GetInputLevel() { return voice_->GetInputLevel(); }

int WebRtcMediaEngine::GetTestPlayoutLevel() {
  return voice_->GetTestPlayoutLevel();
}

bool WebRtcMediaEngine::SetLocalMonitor(bool enable) {
  return voice_->SetLocalMonitor(enable);
}

const std::vector<AudioCodec>& WebRtcMediaEngine::audio_codecs() {
  return voice_->codecs();
}

const std::vector<RtpHeaderExtension>&
WebRtcMediaEngine::audio_rtp_header_extensions() {
  return voice_->rtp_header_extensions();
}

const std::vector<VideoCodec>& WebRtcMediaEngine::video_codecs() {
  return video_->codecs();
}

const std::vector<RtpHeaderExtension>&
WebRtcMediaEngine::video_rtp_header_extensions() {
  return video_->rtp_header_extensions();
}

void WebRtcMediaEngine::SetVoiceLogging(int min_sev, const char* filter) {
  voice_->SetLogging(min_sev, filter);
}

// The video engine logs through the runtime base's log sinks only, so the
// request is only recorded.
void WebRtcMediaEngine::SetVideoLogging(int min_sev, const char* filter) {
  LOG(LS_VERBOSE) << "SetLogging: " << min_sev << '"'
                  << (filter ? filter : "") << '"';
}

bool WebRtcMediaEngine::StartAecDump(rtc::PlatformFile file) {
  return voice_->StartAecDump(file);
}

bool WebRtcMediaEngine::RegisterVoiceProcessor(
    uint32_t ssrc,
    VoiceProcessor* processor,
    MediaProcessorDirection direction) {
  return voice_->RegisterProcessor(ssrc, processor, direction);
}

bool WebRtcMediaEngine::UnregisterVoiceProcessor(
    uint32_t ssrc,
    VoiceProcessor* processor,
    MediaProcessorDirection direction) {
  return voice_->UnregisterProcessor(ssrc, processor, direction);
}

MediaEngineInterface* CreateMediaEngine(
    webrtc::AudioDeviceModule* adm,
    WebRtcVideoEncoderFactory* encoder_factory,
    WebRtcVideoDecoderFactory* decoder_factory) {
  WebRtcMediaEngine* engine = new WebRtcMediaEngine();
  engine->voice()->SetAudioDeviceModule(adm);
  engine->video()->SetExternalDecoderFactory(decoder_factory);
  engine->video()->SetExternalEncoderFactory(encoder_factory);
  return engine;
}

}  // namespace cricket
