/*
 * Builds the codec list the voice engine can offer, brings the engine up and down, and turns audio
 * options into calls on its processing and hardware interfaces. The constructors register the
 * trace and error observers and fill the codec list; Init then starts the engine, reads its gain
 * control configuration and applies the default options. Later option changes go through
 * ApplyOptions, and the new set is stored after it succeeds. Media channels use FindWebRtcCodec to
 * turn a negotiated codec into an engine record, and engine errors are routed back to the channel
 * that owns the failing number.
 */
#include "talk/media/webrtc/webrtcvoiceengine.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sstream>

#include "talk/media/base/mediaengine.h"
#include "talk/media/webrtc/loopbacktransport.h"
#include "talk/media/webrtc/voicediscardsink.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/stringutils.h"
#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/modules/include/module_common_types.h"

namespace cricket {

// Row order is the preference order: ConstructCodecs gives a row the preference 20 minus its
// index, so opus gets 20 and the last aac row gets 1. Moving a row therefore reorders the codec
// list. The payload types here replace the engine's own and must stay distinct. Unused packet size
// slots are filled with zeros.
const VoiceCodecPref kVoiceCodecPrefs[20] = {
    {"opus", 48000, 2, 111, true, {10, 20, 40, 60}},
    {"isac", 16000, 1, 103, true, {30, 60}},
    {"isac", 32000, 1, 104, true, {30}},
    {"g722", 8000, 1, 9, false, {10, 20, 30, 40, 50, 60}},
    {"ilbc", 8000, 1, 102, false, {20, 30, 40, 60}},
    {"pcmu", 8000, 1, 0, false, {10, 20, 30, 40, 50, 60}},
    {"pcma", 8000, 1, 8, false, {10, 20, 30, 40, 50, 60}},
    {"cn", 32000, 1, 106, false, {}},
    {"cn", 16000, 1, 105, false, {}},
    {"cn", 8000, 1, 13, false, {}},
    {"red", 8000, 1, 127, false, {}},
    {"telephone-event", 8000, 1, 126, false, {}},
    {"aac", 16000, 1, 114, true, {10}},
    {"aac", 32000, 1, 115, true, {10}},
    {"aac", 48000, 1, 116, true, {10}},
    {"aac", 16000, 2, 121, true, {10}},
    {"aac", 32000, 2, 122, true, {10}},
    {"aac", 48000, 2, 123, true, {10}},
    {"aac", 44100, 1, 124, true, {10}},
    {"aac", 44100, 2, 125, true, {10}},
};

namespace {

const int kDefaultLogSeverity = rtc::LS_WARNING;
// OR-ed into the current filter while the engine starts, so it can add trace levels but not remove
// them. The default warning filter 0x200E becomes 0x300F.
const int kElevatedTraceFilter = 0x300F;
const char kAecDumpByAudioOptionFilename[] = "audio.aecdump";
const int kEcModeHigh = webrtc::kEcConference;  // 2
const int kAgcModeAnalog = webrtc::kAgcAdaptiveAnalog;  // 2
const int kAecmMode = 3;

// Process-wide hooks shared by all engines, hence atomic: a reader can be installed while an
// engine on another thread is loading it.
std::atomic<int (*)()> g_ns_level_reader(nullptr);
std::atomic<std::string (*)()> g_log_folder_reader(nullptr);

int SeverityToFilter(int severity) {
  switch (severity) {
    case rtc::LS_VERBOSE:
      return 0xFFFF;
    case rtc::LS_INFO:
      return 0x300F;
    case rtc::LS_WARNING:
      return 0x200E;
    case rtc::LS_ERROR:
      return 0x000C;
    // A severity outside the four cases gives an empty filter.
    default:
      return 0;
  }
}

bool NameEq(const char* a, const std::string& b) {
  return strcasecmp(a, b.c_str()) == 0;
}

}  // namespace

std::string VoeCodecText(const webrtc::CodecInst& codec) {
  std::ostringstream os;
  os << codec.plname << "/" << codec.plfreq << "/" << codec.channels << " ("
     << codec.pltype << ")";
  return os.str();
}

// An opus codec from the table reads "opus/48000/2 (111)".
std::string AudioCodecText(const AudioCodec& codec) {
  std::ostringstream os;
  os << codec.name << "/" << codec.clockrate << "/" << codec.channels << " ("
     << codec.id << ")";
  return os.str();
}

void WebRtcVoiceEngine::SetNoiseSuppressionLevelReader(int (*reader)()) {
  g_ns_level_reader.store(reader);
}

void WebRtcVoiceEngine::SetLogFolderReader(std::string (*reader)()) {
  g_log_folder_reader.store(reader);
}

// Loads the pointer once and tests and calls that copy, so a reader being cleared at the same
// moment can't turn the call into one through null. With no reader the folder is empty.
std::string WebRtcVoiceEngine::DefaultLogFolder() {
  std::string (*reader)() = g_log_folder_reader.load();
  return reader ? reader() : std::string();
}

WebRtcVoiceEngine::WebRtcVoiceEngine()
    : WebRtcVoiceEngine(new VoEWrapper(), new VoETraceWrapper()) {}

// Takes ownership of both pointers. Member values are set before Construct runs, since that hands
// this object to the engine as a callback. The -1 channel numbers mean that no test channel exists
// yet.
WebRtcVoiceEngine::WebRtcVoiceEngine(VoEWrapper* voe, VoETraceWrapper* tracing)
    : voe_wrapper_(voe),
      tracing_(tracing),
      adm_(nullptr),
      log_filter_(SeverityToFilter(kDefaultLogSeverity)),
      is_dumping_aec_(false),
      desired_local_monitor_enable_(false),
      initialized_(false),
      tx_processor_ssrc_(0),
      rx_processor_ssrc_(0),
      record_play_channel_(-1),
      voice_file_channel_(-1) {
  Construct();
}

// Does the setup that needs no running engine. A failed registration is logged and construction
// goes on, as a constructor has no result to return; an engine that can't run shows up when Init
// fails.
void WebRtcVoiceEngine::Construct() {
  tracing_->SetTraceFilter(log_filter_);
  initialized_ = false;
  LOG(LS_VERBOSE) << "WebRtcVoiceEngine::WebRtcVoiceEngine";
  ApplyLogging("");
  if (tracing_->SetTraceCallback(this) == -1)
    LOG_RTCERR0(SetTraceCallback, voe_wrapper_->error());
  if (!voe_wrapper_->base() ||
      voe_wrapper_->base()->RegisterVoiceEngineObserver(*this) == -1)
    LOG_RTCERR0(RegisterVoiceEngineObserver, voe_wrapper_->error());
  // Holds zeros until InitInternal reads the real configuration from the engine.
  memset(&default_agc_config_, 0, sizeof(default_agc_config_));
  ConstructCodecs();
  rtp_header_extensions_.push_back(
      RtpHeaderExtension("urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1));
  rtp_header_extensions_.push_back(RtpHeaderExtension(
      "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3));
  options_ = DefaultAudioOptions();
}

// Keeps the engine codecs that have a row in the preference table with the same name, clock rate
// and channel count. Name and rate come from the engine, payload type and preference from the
// table. A null codec interface leaves the list empty.
void WebRtcVoiceEngine::ConstructCodecs() {
  LOG(LS_INFO) << "WebRtc VoiceEngine codecs:";
  webrtc::VoECodec* vc = voe_wrapper_->codec();
  const int ncodecs = vc ? vc->NumOfCodecs() : 0;
  for (int i = 0; i < ncodecs; ++i) {
    webrtc::CodecInst voe_codec;
    if (vc->GetCodec(i, voe_codec) == -1)
      continue;
    // G.722 samples at 16000 Hz, but its RTP clock rate is 8000 by convention, and the table lists
    // it that way. Without this the lookup below would find no row for a record carrying 16000.
    if (strcasecmp(voe_codec.plname, "g722") == 0)
      voe_codec.plfreq = 8000;
    // Raw L16 has no row in the table; skipping it here avoids an "Unexpected codec" warning for
    // each of its variants.
    if (strcasecmp(voe_codec.plname, "l16") == 0)
      continue;
    int row = -1;
    for (int r = 0; r < kNumVoiceCodecPrefs; ++r) {
      const VoiceCodecPref& pref = kVoiceCodecPrefs[r];
      if (strcasecmp(pref.name, voe_codec.plname) == 0 &&
          pref.clockrate == voe_codec.plfreq &&
          pref.channels == voe_codec.channels) {
        row = r;
        break;
      }
    }
    if (row < 0) {
      LOG(LS_WARNING) << "Unexpected codec: " << VoeCodecText(voe_codec);
      continue;
    }
    AudioCodec codec(kVoiceCodecPrefs[row].payload_type, voe_codec.plname,
                     voe_codec.plfreq, voe_codec.rate, voe_codec.channels,
                     kNumVoiceCodecPrefs - row);
    LOG(LS_INFO) << AudioCodecText(codec);
    // iSAC adapts its rate, so no fixed one is advertised. FindWebRtcCodec turns a zero coming
    // back into -1.
    if (NameEq("isac", codec.name))
      codec.bitrate = 0;
    if (NameEq("opus", codec.name)) {
      codec.params["minptime"] = "10";
      codec.params["maxptime"] = "60";
      codec.SetParam("useinbandfec", 1);
    }
    codecs_.push_back(codec);
  }
  // Highest preference first. The engine enumerates in its own order, so the table's order has to
  // be restored here; records that share a row keep their engine order.
  std::stable_sort(codecs_.begin(), codecs_.end(),
                   [](const AudioCodec& a, const AudioCodec& b) {
                     return a.preference > b.preference;
                   });
}

WebRtcVoiceEngine::~WebRtcVoiceEngine() {
  LOG(LS_VERBOSE) << "WebRtcVoiceEngine::~WebRtcVoiceEngine";
  if (voe_wrapper_->base() &&
      voe_wrapper_->base()->DeRegisterVoiceEngineObserver() == -1)
    LOG_RTCERR0(DeRegisterVoiceEngineObserver, voe_wrapper_->error());
  // The loop-back thread hands packets to the engine: it goes first.
  loopback_.reset();
  // The engine was given the raw module pointer in Init, so it must be gone before the module's
  // reference is dropped. In this case the later reset of voe_wrapper_ does nothing.
  if (adm_) {
    voe_wrapper_.reset();
    adm_->Release();
    adm_ = nullptr;
  }
  tracing_->SetTraceCallback(nullptr);
  monitor_.reset();
  voe_wrapper_.reset();
}

AudioOptions WebRtcVoiceEngine::DefaultAudioOptions() {
  AudioOptions options;
  options.echo_cancellation.Set(true);
  options.auto_gain_control.Set(true);
  options.noise_suppression.Set(true);
  options.highpass_filter.Set(true);
  options.stereo_swapping.Set(false);
  options.audio_jitter_buffer_max_packets.Set(50);
  options.audio_jitter_buffer_fast_accelerate.Set(false);
  options.typing_detection.Set(true);
  options.conference_mode.Set(false);
  options.adjust_agc_delta.Set(0);
  options.experimental_agc.Set(false);
  options.extended_filter_aec.Set(false);
  options.delay_agnostic_aec.Set(false);
  options.experimental_ns.Set(false);
  options.aec_dump.Set(false);
  return options;
}

// Holds one reference to the module until it is replaced or this object is destroyed; null clears
// it. The module is refused while initialized because base->Init has already received the earlier
// pointer. Terminate clears that flag, so a module can be set again before the next Init.
bool WebRtcVoiceEngine::SetAudioDeviceModule(webrtc::AudioDeviceModule* adm) {
  if (initialized_) {
    LOG(LS_WARNING) << "SetAudioDeviceModule can not be called after Init.";
    return false;
  }
  if (adm_) {
    adm_->Release();
    adm_ = nullptr;
  }
  if (adm) {
    adm_ = adm;
    adm_->AddRef();
  }
  return true;
}

bool WebRtcVoiceEngine::Init(rtc::Thread* /*worker_thread*/) {
  LOG(LS_INFO) << "WebRtcVoiceEngine::Init";
  bool res = InitInternal();
  if (res) {
    LOG(LS_INFO) << "WebRtcVoiceEngine::Init Done!";
  } else {
    LOG(LS_ERROR) << "WebRtcVoiceEngine::Init failed";
    // InitInternal can fail after the engine has started, for instance when reading the gain
    // control configuration, so the partial start is undone here.
    Terminate();
  }
  return res;
}

// Raises the trace filter around the engine's start to capture its startup messages, and puts the
// old filter back on both outcomes. The initialized flag is set last, so a failure at any earlier
// step leaves it false.
bool WebRtcVoiceEngine::InitInternal() {
  const int old_filter = log_filter_;
  log_filter_ = old_filter | kElevatedTraceFilter;
  tracing_->SetTraceFilter(log_filter_);
  ApplyLogging("");
  webrtc::VoEBase* base = voe_wrapper_->base();
  if (!base || base->Init(adm_) == -1) {
    LOG_RTCERR0(Init, voe_wrapper_->error());
    log_filter_ = old_filter;
    tracing_->SetTraceFilter(log_filter_);
    return false;
  }
  log_filter_ = old_filter;
  tracing_->SetTraceFilter(log_filter_);
  ApplyLogging(log_options_);

  char buffer[1024] = "";
  base->GetVersion(buffer);
  buffer[sizeof(buffer) - 1] = 0;
  LOG(LS_INFO) << "WebRtc VoiceEngine Version:";
  {
    std::string text(buffer);
    size_t start = 0;
    // Logs the version text line by line and skips empty pieces. For "a\r\nb" it logs "a", finds
    // nothing between the two break characters, then logs "b". The last piece sets start to size +
    // 1, which ends the loop.
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos)
        end = text.size();
      if (end > start)
        LOG(LS_INFO) << text.substr(start, end - start);
      start = end + 1;
    }
  }

  // Must come before ApplyOptions. The defaults include a gain delta of 0, which writes this
  // configuration back to the engine; still zeroed, it would overwrite the engine's real values.
  if (!voe_wrapper_->processing() ||
      voe_wrapper_->processing()->GetAgcConfig(default_agc_config_) == -1) {
    LOG_RTCERR0(GetAgcConfig, voe_wrapper_->error());
    return false;
  }
  if (!ApplyOptions(DefaultAudioOptions()))
    return false;
  // Options stored before Init are replaced by the defaults and have to be set again afterwards.
  options_ = DefaultAudioOptions();

  LOG(LS_INFO) << "WebRtc VoiceEngine codecs:";
  for (const AudioCodec& codec : codecs_)
    LOG(LS_INFO) << AudioCodecText(codec);

  // Not essential for a call: a failure is logged and Init still succeeds.
  if (!voe_wrapper_->dtmf() ||
      voe_wrapper_->dtmf()->SetDtmfFeedbackStatus(false, false) == -1)
    LOG_RTCERR1(SetDtmfFeedbackStatus, false, voe_wrapper_->error());

  initialized_ = true;
  return true;
}

// Also runs after a failed Init, so it has to cope with an engine that never started or has no
// base interface. The dump and the test file are stopped first, while the engine is still up.
void WebRtcVoiceEngine::Terminate() {
  LOG(LS_INFO) << "WebRtcVoiceEngine::Terminate";
  initialized_ = false;
  StopAecDump();
  StopVoiceFile();
  if (voe_wrapper_->base())
    voe_wrapper_->base()->Terminate();
  desired_local_monitor_enable_ = false;
}

int WebRtcVoiceEngine::GetCapabilities() {
  return MediaEngineInterface::AUDIO_SEND | MediaEngineInterface::AUDIO_RECV;
}

// The caller owns the returned channel. An invalid channel is deleted and gives null, while
// rejected options just log a warning and the channel is still returned.
WebRtcVoiceMediaChannel* WebRtcVoiceEngine::CreateChannel(
    const AudioOptions& options) {
  WebRtcVoiceMediaChannel* ch = new WebRtcVoiceMediaChannel(this);
  if (!ch->valid()) {
    delete ch;
    return nullptr;
  }
  if (!ch->SetOptions(options))
    LOG(LS_WARNING) << "Failed to set options while creating channel.";
  return ch;
}

bool WebRtcVoiceEngine::SetAudioOptions(const AudioOptions& options) {
  if (!ApplyOptions(options))
    return false;
  options_ = options;
  return true;
}

// Lays the overrides over the stored options and applies the result, without changing options_
// itself. That keeps the base set available for ResetOptionOverrides. On failure the previously
// recorded overrides stay.
bool WebRtcVoiceEngine::SetOptionOverrides(const AudioOptions& overrides) {
  LOG(LS_INFO) << "Setting option overrides: " << overrides.ToString();
  AudioOptions options = options_;
  options.SetAll(overrides);
  if (!ApplyOptions(options))
    return false;
  option_overrides_ = overrides;
  return true;
}

bool WebRtcVoiceEngine::ResetOptionOverrides() {
  LOG(LS_INFO) << "Clearing option overrides.";
  // With no overrides recorded there is nothing to undo, so the engine calls are skipped.
  if (option_overrides_ == AudioOptions())
    return true;
  if (!ApplyOptions(options_))
    return false;
  option_overrides_ = AudioOptions();
  return true;
}

// Works on a copy, so adjustments made here don't reach the caller's options. An unset option
// skips its block and leaves the current setting alone. Steps run in order and the first essential
// failure returns false, with earlier steps still in effect; typing detection and sample rate
// failures are just logged.
bool WebRtcVoiceEngine::ApplyOptions(const AudioOptions& options_in) {
  AudioOptions options = options_in;
  webrtc::VoEAudioProcessing* voep = voe_wrapper_->processing();
  if (!voep)
    return false;

  // Read on each call, so a changed level takes effect the next time options are applied. Without
  // a reader the level is 2, which falls to the default case, as does an out-of-range value such
  // as 7.
  int (*reader)() = g_ns_level_reader.load();
  const int ns_level = reader ? reader() : 2;
  webrtc::NsModes ns_mode;
  switch (ns_level) {
    case 0:
      ns_mode = webrtc::kNsLowSuppression;
      break;
    case 1:
      ns_mode = webrtc::kNsModerateSuppression;
      break;
    case 3:
      ns_mode = webrtc::kNsVeryHighSuppression;
      break;
    default:
      ns_mode = webrtc::kNsHighSuppression;
      break;
  }
  bool comfort_noise = false;
  if (options.aecm_generate_comfort_noise.Get(&comfort_noise)) {
    LOG(LS_VERBOSE) << "Comfort noise explicitly set to " << comfort_noise
                    << " (default is false).";
  }
  bool use_delay_agnostic_aec = false;
  // Delay-agnostic cancellation is part of the software canceller, so asking for it turns echo
  // cancellation on even if the caller set it to false, and brings the extended filter with it.
  if (options.delay_agnostic_aec.Get(&use_delay_agnostic_aec) &&
      use_delay_agnostic_aec) {
    options.echo_cancellation.Set(true);
    options.extended_filter_aec.Set(true);
  }
  LOG(LS_INFO) << "Applying audio options: " << options.ToString()
               << " ==> modes: ec " << kEcModeHigh << ",agc "
               << kAgcModeAnalog << ",ns " << static_cast<int>(ns_mode)
               << ",aecm " << kAecmMode << ",aecm_comfort_noise "
               << comfort_noise;

  bool echo_cancellation = false;
  if (options.echo_cancellation.Get(&echo_cancellation)) {
    webrtc::VoEHardware* hw = voe_wrapper_->hw();
    if (hw && hw->BuiltInAecIsAvailable()) {
      // Uses one canceller at a time. With cancellation on and a built-in one available, enabling
      // the built-in succeeds and the software one is switched off below. If enabling fails, or
      // the delay-agnostic mode is wanted, the software one stays on.
      const bool enable_built_in = echo_cancellation && !use_delay_agnostic_aec;
      if (hw->EnableBuiltInAec(enable_built_in) == 0 && enable_built_in) {
        echo_cancellation = false;
        LOG(LS_INFO) << "Disabling EC since built-in EC will be used instead";
      }
    }
    if (voep->SetEcStatus(echo_cancellation,
                          static_cast<webrtc::EcModes>(kEcModeHigh)) == -1) {
      LOG_RTCERR2(SetEcStatus, echo_cancellation, kEcModeHigh,
                  voe_wrapper_->error());
      return false;
    }
    LOG(LS_VERBOSE) << "Echo control set to " << echo_cancellation
                    << " with mode " << kEcModeHigh;
    if (voep->SetEcMetricsStatus(echo_cancellation) == -1) {
      LOG_RTCERR1(SetEcMetricsStatus, echo_cancellation,
                  voe_wrapper_->error());
      return false;
    }
  }

  bool auto_gain_control = false;
  if (options.auto_gain_control.Get(&auto_gain_control)) {
    if (voep->SetAgcStatus(auto_gain_control,
                           static_cast<webrtc::AgcModes>(kAgcModeAnalog)) ==
        -1) {
      LOG_RTCERR2(SetAgcStatus, auto_gain_control, kAgcModeAnalog,
                  voe_wrapper_->error());
      return false;
    }
    LOG(LS_VERBOSE) << "Auto gain set to " << auto_gain_control
                    << " with mode " << kAgcModeAnalog;
  }

  if (options.tx_agc_target_dbov.IsSet() ||
      options.tx_agc_digital_compression_gain.IsSet() ||
      options.tx_agc_limiter.IsSet()) {
    // Relies on Get leaving its target untouched when an option is unset, so a single given value
    // changes one field and keeps the other two. The result becomes the new default, which is why
    // this block precedes the gain delta step that starts from it.
    options.tx_agc_target_dbov.Get(&default_agc_config_.targetLeveldBOv);
    options.tx_agc_digital_compression_gain.Get(
        &default_agc_config_.digitalCompressionGaindB);
    options.tx_agc_limiter.Get(&default_agc_config_.limiterEnable);
    if (voep->SetAgcConfig(default_agc_config_) == -1) {
      LOG_RTCERR3(SetAgcConfig, default_agc_config_.targetLeveldBOv,
                  default_agc_config_.digitalCompressionGaindB,
                  default_agc_config_.limiterEnable, voe_wrapper_->error());
      return false;
    }
  }

  bool noise_suppression = false;
  if (options.noise_suppression.Get(&noise_suppression)) {
    if (voep->SetNsStatus(noise_suppression, ns_mode) == -1) {
      LOG_RTCERR2(SetNsStatus, noise_suppression, static_cast<int>(ns_mode),
                  voe_wrapper_->error());
      return false;
    }
    LOG(LS_VERBOSE) << "Noise suppression set to " << noise_suppression
                    << " with mode " << static_cast<int>(ns_mode);
  }

  bool highpass_filter = false;
  if (options.highpass_filter.Get(&highpass_filter)) {
    LOG(LS_INFO) << "High pass filter enabled? " << highpass_filter;
    if (voep->EnableHighPassFilter(highpass_filter) == -1) {
      LOG_RTCERR1(SetHighpassFilterStatus, highpass_filter,
                  voe_wrapper_->error());
      return false;
    }
  }

  bool stereo_swapping = false;
  if (options.stereo_swapping.Get(&stereo_swapping)) {
    LOG(LS_INFO) << "Stereo swapping enabled? " << stereo_swapping;
    voep->EnableStereoChannelSwapping(stereo_swapping);
    // The setting is read back to detect failure, since the call's own result is not used.
    if (voep->IsStereoChannelSwappingEnabled() != stereo_swapping) {
      LOG_RTCERR1(EnableStereoChannelSwapping, stereo_swapping,
                  voe_wrapper_->error());
      return false;
    }
  }

  int audio_jitter_buffer_max_packets = 0;
  if (options.audio_jitter_buffer_max_packets.Get(
          &audio_jitter_buffer_max_packets)) {
    LOG(LS_INFO) << "NetEq capacity is " << audio_jitter_buffer_max_packets;
    // Stored without an engine call; channels pick up this and the fast-accelerate flag through
    // voe_config().
    voe_config_.neteq_capacity = audio_jitter_buffer_max_packets;
  }
  bool audio_jitter_buffer_fast_accelerate = false;
  if (options.audio_jitter_buffer_fast_accelerate.Get(
          &audio_jitter_buffer_fast_accelerate)) {
    LOG(LS_INFO) << "NetEq fast mode? " << audio_jitter_buffer_fast_accelerate;
    voe_config_.neteq_fast_accelerate = audio_jitter_buffer_fast_accelerate;
  }

  bool typing_detection = false;
  if (options.typing_detection.Get(&typing_detection)) {
    LOG(LS_INFO) << "Typing detection is enabled? " << typing_detection;
    if (voep->SetTypingDetectionStatus(typing_detection) == -1)
      LOG_RTCERR1(SetTypingDetectionStatus, typing_detection,
                  voe_wrapper_->error());
  }

  int adjust_agc_delta = 0;
  if (options.adjust_agc_delta.Get(&adjust_agc_delta)) {
    LOG(LS_INFO) << "Adjust agc delta is " << adjust_agc_delta;
    if (!AdjustAgcLevel(adjust_agc_delta))
      return false;
  }

  bool aec_dump = false;
  if (options.aec_dump.Get(&aec_dump)) {
    LOG(LS_INFO) << "Aec dump is enabled? " << aec_dump;
    // An explicit false stops a running dump, whereas an unset option leaves it running.
    if (aec_dump)
      StartAecDumpNamed(kAecDumpByAudioOptionFilename);
    else
      StopAecDump();
  }

  // The audio-processing adapter takes none of these three switches: they
  // are kept sticky and logged so that a later adapter can be handed them.
  bool value = false;
  if (options.delay_agnostic_aec.Get(&value))
    delay_agnostic_aec_.Set(value);
  if (delay_agnostic_aec_.Get(&value)) {
    LOG(LS_INFO) << "Delay agnostic aec is enabled? " << value;
  }
  if (options.extended_filter_aec.Get(&value))
    extended_filter_aec_.Set(value);
  if (extended_filter_aec_.Get(&value)) {
    LOG(LS_INFO) << "Extended filter aec is enabled? " << value;
  }
  if (options.experimental_ns.Get(&value))
    experimental_ns_.Set(value);
  if (experimental_ns_.Get(&value)) {
    LOG(LS_INFO) << "Experimental ns is enabled? " << value;
  }

  uint32_t recording_sample_rate = 0;
  if (options.recording_sample_rate.Get(&recording_sample_rate)) {
    LOG(LS_INFO) << "Recording sample rate is " << recording_sample_rate;
    if (!voe_wrapper_->hw() ||
        voe_wrapper_->hw()->SetRecordingSampleRate(recording_sample_rate))
      LOG_RTCERR1(SetRecordingSampleRate, recording_sample_rate,
                  voe_wrapper_->error());
  }
  uint32_t playout_sample_rate = 0;
  if (options.playout_sample_rate.Get(&playout_sample_rate)) {
    LOG(LS_INFO) << "Playout sample rate is " << playout_sample_rate;
    if (!voe_wrapper_->hw() ||
        voe_wrapper_->hw()->SetPlayoutSampleRate(playout_sample_rate))
      LOG_RTCERR1(SetPlayoutSampleRate, playout_sample_rate,
                  voe_wrapper_->error());
  }
  return true;
}

// Subtracts delta from the default target, which is a level below full scale: a default of 3 and a
// delta of 1 give 2, moving from -3dB to -2dB, which is louder. The result isn't stored, so
// repeated calls don't add up. ApplyOptions has already checked that processing() is not null.
bool WebRtcVoiceEngine::AdjustAgcLevel(int delta) {
  webrtc::AgcConfig config = default_agc_config_;
  config.targetLeveldBOv =
      static_cast<uint16_t>(config.targetLeveldBOv - delta);
  LOG(LS_INFO) << "Adjusting AGC level from default -"
               << default_agc_config_.targetLeveldBOv << "dB to -"
               << config.targetLeveldBOv << "dB";
  if (voe_wrapper_->processing()->SetAgcConfig(config) == -1) {
    LOG_RTCERR1(SetAgcConfig, config.targetLeveldBOv, voe_wrapper_->error());
    return false;
  }
  return true;
}

// Ignores the channel count, which works because table rows sharing a name and clock rate also
// share this flag. A g722 record at 16000 matches no row and gets false, the same as its row says.
bool WebRtcVoiceEngine::IsVariableRateCodec(const webrtc::CodecInst& codec) {
  for (const VoiceCodecPref& pref : kVoiceCodecPrefs) {
    if (strcasecmp(pref.name, codec.plname) == 0 &&
        pref.clockrate == codec.plfreq)
      return pref.is_multi_rate;
  }
  return false;
}

// Compares the engine's codecs with the negotiated one and takes the first match. A null out just
// asks whether the codec is supported; on false, out is left untouched.
bool WebRtcVoiceEngine::FindWebRtcCodec(const AudioCodec& in,
                                        webrtc::CodecInst* out) {
  webrtc::VoECodec* vc = voe_wrapper_->codec();
  if (!vc)
    return false;
  const int ncodecs = vc->NumOfCodecs();
  for (int i = 0; i < ncodecs; ++i) {
    webrtc::CodecInst voe_codec;
    if (vc->GetCodec(i, voe_codec) == -1)
      continue;
    const bool g722 = strcasecmp(voe_codec.plname, "g722") == 0;
    AudioCodec codec(voe_codec.pltype, voe_codec.plname,
                     g722 ? 8000 : voe_codec.plfreq, voe_codec.rate,
                     voe_codec.channels, 0);
    const bool multi_rate = IsVariableRateCodec(voe_codec);
    // Cleared before Matches, so the engine's default rate for a multi-rate codec isn't what the
    // negotiated codec is compared with.
    if (multi_rate)
      codec.bitrate = 0;
    if (!codec.Matches(in))
      continue;
    if (out) {
      *out = voe_codec;
      // The negotiated payload type wins over the engine's own number for this codec.
      out->pltype = in.id;
      if (multi_rate)
        out->rate = in.bitrate != 0 ? in.bitrate : voe_codec.rate;
      // The comparison used the 8000 RTP clock; the engine's record needs the true sampling rate
      // again.
      if (g722)
        out->plfreq = 16000;
      // Overrides the multi-rate choice above. A negotiated rate of 32000 is kept, while 0 becomes
      // -1, which asks iSAC to adapt its rate.
      if (NameEq("isac", in.name))
        out->rate = in.bitrate > 0 ? in.bitrate : -1;
    }
    return true;
  }
  return false;
}

void WebRtcVoiceEngine::RegisterChannel(WebRtcVoiceMediaChannel* channel) {
  rtc::CritScope lock(&channels_cs_);
  channels_.push_back(channel);
}

// Waits for an OnError in progress, as both take the same lock, so a channel isn't removed while
// its error is being delivered. A channel that isn't listed is ignored.
void WebRtcVoiceEngine::UnregisterChannel(WebRtcVoiceMediaChannel* channel) {
  rtc::CritScope lock(&channels_cs_);
  auto it = std::find(channels_.begin(), channels_.end(), channel);
  if (it != channels_.end())
    channels_.erase(it);
}

// Called from engine threads. Asks each registered channel whether it owns the engine's channel
// number and delivers the error, with the matching SSRC, to the first that does. The lock stays
// held during that delivery, so the receiver must not wait for another thread that needs the
// channel list.
void WebRtcVoiceEngine::OnError(int channel_num, int err_code) {
  rtc::CritScope lock(&channels_cs_);
  LOG(LS_WARNING) << "VoiceEngine error " << err_code << " reported on channel "
                  << channel_num << ".";
  for (WebRtcVoiceMediaChannel* channel : channels_) {
    uint32_t ssrc = 0;
    if (channel->FindSsrc(channel_num, &ssrc)) {
      channel->OnError(ssrc, err_code);
      return;
    }
  }
  LOG(LS_ERROR) << "VoiceEngine channel " << channel_num
                << " could not be found in channel list when error reported.";
}

}  // namespace cricket
