/*
 * Runs the real voice engine against a fake audio library that records its calls, and checks the
 * codec list, the options, start and stop, and how engine errors reach a channel. A harness pairs
 * the fake, `voe`, with an engine built on it; a test typically calls Init, takes one step, then
 * compares recorded calls, the fake's state or captured log lines. Init makes many calls itself,
 * so tests that count calls for a later step clear the record first. Fail makes a named call fail,
 * which drives the error paths. The last test puts the engine into a composite media engine with
 * an empty video side.
 */
#include "talk/media/webrtc/webrtcvoiceengine.h"

#include <string.h>

#include "gtest/gtest.h"
#include "talk/media/base/mediaengine.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

using testing::FakeWebRtcVoiceEngine;
using testing::VoiceEngineHarness;

// Names are compared without regard to case, while clock rate and channel count must match
// exactly. The result points into the given list, so it is usable only while that vector lives and
// is not changed.
const AudioCodec* FindCodec(const std::vector<AudioCodec>& list,
                            const std::string& name,
                            int clockrate,
                            int channels) {
  for (const AudioCodec& c : list) {
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0 &&
        c.clockrate == clockrate && c.channels == channels)
      return &c;
  }
  return nullptr;
}

TEST(WebRtcVoiceEngineCodecs, ListFollowsThePreferenceTable) {
  VoiceEngineHarness h(/*with_aac=*/true);
  const std::vector<AudioCodec>& codecs = h.engine->codecs();
  // Every double codec but "L16" and the unknown "speex" is listed once.
  EXPECT_EQ(h.voe.codecs_.size() - 2, codecs.size());
  // The count above would also hold if two other codecs had been dropped, so the two absent ones
  // are looked up by name.
  EXPECT_EQ(nullptr, FindCodec(codecs, "L16", 16000, 1));
  EXPECT_EQ(nullptr, FindCodec(codecs, "speex", 16000, 1));

  ASSERT_FALSE(codecs.empty());
  // Reading index 0 instead of searching also pins opus as the codec with the highest preference.
  const AudioCodec& opus = codecs[0];
  EXPECT_EQ("opus", opus.name);
  EXPECT_EQ(111, opus.id);  // the table's type, not the engine's 120
  EXPECT_EQ(20, opus.preference);
  EXPECT_EQ(64000, opus.bitrate);
  EXPECT_EQ("10", opus.params.at("minptime"));
  EXPECT_EQ("60", opus.params.at("maxptime"));
  EXPECT_EQ("1", opus.params.at("useinbandfec"));

  // G722 is looked up at its advertised 8000 Hz; the conversion test further down gets 16000 Hz
  // back for the same codec.
  const AudioCodec* g722 = FindCodec(codecs, "G722", 8000, 1);
  ASSERT_NE(nullptr, g722);
  EXPECT_EQ(9, g722->id);

  const AudioCodec* isac = FindCodec(codecs, "ISAC", 16000, 1);
  ASSERT_NE(nullptr, isac);
  EXPECT_EQ(103, isac->id);
  // Bitrate 0 means adaptive here; converting back turns it into the engine's -1.
  EXPECT_EQ(0, isac->bitrate);

  // Sorted by preference, highest first; AAC rows close the list in the
  // table's order.
  for (size_t i = 1; i < codecs.size(); ++i)
    EXPECT_GE(codecs[i - 1].preference, codecs[i].preference);
  // Clock rate, channels and payload type in list order. The two 44100 Hz rows come after 48000 Hz
  // stereo, so the order is not simply by rate.
  const struct {
    int clockrate, channels, id;
  } aac[] = {{16000, 1, 114}, {32000, 1, 115}, {48000, 1, 116}, {16000, 2, 121},
             {32000, 2, 122}, {48000, 2, 123}, {44100, 1, 124}, {44100, 2, 125}};
  // Stops the test before the unsigned subtraction below could wrap: with fewer than eight codecs,
  // size() - 8 would be a huge index.
  ASSERT_GE(codecs.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    // Walks the last eight entries. With 20 codecs, i = 0 reads index 12 and i = 7 reads index 19.
    const AudioCodec& c = codecs[codecs.size() - 8 + i];
    EXPECT_EQ("AAC", c.name);
    EXPECT_EQ(aac[i].clockrate, c.clockrate);
    EXPECT_EQ(aac[i].channels, c.channels);
    EXPECT_EQ(aac[i].id, c.id);
  }
}

TEST(WebRtcVoiceEngineCodecs, NoAacWithoutTheEnginesAac) {
  VoiceEngineHarness h(/*with_aac=*/false);
  for (const AudioCodec& c : h.engine->codecs())
    EXPECT_NE("AAC", c.name);
  // The gap is still two, as it is with AAC, so the shorter list comes from the fake having fewer
  // codecs and not from extra filtering.
  EXPECT_EQ(h.voe.codecs_.size() - 2, h.engine->codecs().size());
}

TEST(WebRtcVoiceEngineCodecs, StableSortKeepsEngineOrderAmongEquals) {
  // Two engine entries that map onto the same row keep their order.
  FakeWebRtcVoiceEngine voe;
  // Copied into a local first, because push_back may move the vector's storage. The index depends
  // on the order of the fake's own list.
  webrtc::CodecInst second = voe.codecs_[4];  // PCMU
  // Name, clock rate and channels stay equal, so the rate is the one thing that tells the two
  // entries apart afterwards.
  second.rate = 32000;
  voe.codecs_.push_back(second);
  // Built only after the extra entry is in the fake's list. The codecs are then read without any
  // Init.
  WebRtcVoiceEngine engine(voe.NewWrapper(), voe.NewTracing());
  std::vector<int> pcmu_rates;
  for (const AudioCodec& c : engine.codecs()) {
    if (c.name == "PCMU")
      pcmu_rates.push_back(c.bitrate);
  }
  ASSERT_EQ(2u, pcmu_rates.size());
  // The fake's own entry at index 4 has rate 64000 and comes before the appended copy with 32000;
  // a sort that is not stable could swap them.
  EXPECT_EQ(64000, pcmu_rates[0]);
  EXPECT_EQ(32000, pcmu_rates[1]);
}

TEST(WebRtcVoiceEngineCodecs, FindVoiceEngineCodecConvertsBack) {
  VoiceEngineHarness h;
  webrtc::CodecInst out;
  // G.722 is advertised at 8000 Hz and handed back at 16000.
  ASSERT_TRUE(h.engine->FindVoiceEngineCodec(AudioCodec(9, "G722", 8000, 0, 1, 0),
                                             &out));
  EXPECT_EQ(16000, out.plfreq);
  EXPECT_EQ(9, out.pltype);
  // iSAC: bitrate 0 is the adaptive -1, a given rate is kept.
  ASSERT_TRUE(h.engine->FindVoiceEngineCodec(
      AudioCodec(103, "ISAC", 16000, 0, 1, 0), &out));
  EXPECT_EQ(-1, out.rate);
  ASSERT_TRUE(h.engine->FindVoiceEngineCodec(
      AudioCodec(103, "ISAC", 16000, 32000, 1, 0), &out));
  EXPECT_EQ(32000, out.rate);
  // Opus at the offered dynamic type; unset rate keeps the engine's.
  ASSERT_TRUE(h.engine->FindVoiceEngineCodec(
      AudioCodec(111, "opus", 48000, 0, 2, 0), &out));
  EXPECT_EQ(111, out.pltype);
  EXPECT_EQ(64000, out.rate);
  EXPECT_FALSE(h.engine->FindVoiceEngineCodec(
      AudioCodec(102, "ILBC", 8000, 0, 1, 0), nullptr));
}

TEST(WebRtcVoiceEngineOptions, ToStringOfSetFieldsOnly) {
  AudioOptions options;
  EXPECT_EQ("AudioOptions {}", options.ToString());
  options.echo_cancellation.Set(true);
  options.audio_jitter_buffer_max_packets.Set(50);
  // Each field that is set is followed by a comma and a space, so the last one leaves ", " in
  // front of the closing brace.
  EXPECT_EQ("AudioOptions {aec: true, audio_jitter_buffer_max_packets: 50, }",
            options.ToString());
}

TEST(WebRtcVoiceEngineOptions, InitAppliesDefaultsInOrderAndLogsThem) {
  rtc::LogCapture log(rtc::LS_INFO);
  VoiceEngineHarness h;
  // Drops what building the engine recorded, so the calls compared below are Init's alone.
  h.voe.ClearCalls();
  ASSERT_TRUE(h.Init());
  // The seventeen steps, in their order (only the calls the defaults make).
  std::vector<std::string> expected = {
      "SetEcStatus(1, 2)",      "SetEcMetricsStatus(1)",
      "SetAgcStatus(1, 2)",     "SetNsStatus(1, 5)",
      "EnableHighPassFilter(1)", "EnableStereoChannelSwapping(0)",
      "SetTypingDetectionStatus(1)", "SetAgcConfig(3, 9, 1)"};
  // Keeps the recorded order and ignores calls outside the expected list. A missing, swapped or
  // repeated expected call makes the two lists differ.
  std::vector<std::string> seen;
  for (const std::string& c : h.voe.calls()) {
    for (const std::string& e : expected) {
      if (c == e)
        seen.push_back(c);
    }
  }
  EXPECT_EQ(expected, seen);
  EXPECT_TRUE(log.Contains(
      "Applying audio options: AudioOptions {aec: true, agc: true, ns: true, "
      "hf: true, swap: false, audio_jitter_buffer_max_packets: 50, "
      "audio_jitter_buffer_fast_accelerate: false, typing: true, "
      "conference: false, agc_delta: 0, experimental_agc: false, "
      "extended_filter_aec: false, delay_agnostic_aec: false, "
      "experimental_ns: false, aec_dump: false, } ==> modes: ec 2,agc 2,ns "
      "5,aecm 3,aecm_comfort_noise 0"));
  EXPECT_TRUE(log.Contains("WebRtcVoiceEngine::Init Done!"));
  // This is the default audio_jitter_buffer_max_packets from the log line above, now in the config
  // that new engine channels are created with.
  EXPECT_EQ(50, h.engine->voe_config().neteq_capacity);
  // DTMF feedback off, the version logged line by line.
  EXPECT_EQ(1, h.voe.CountOf("SetDtmfFeedbackStatus(0, 0)"));
  EXPECT_TRUE(log.Contains("FakeVoiceEngine 1.0"));
  EXPECT_TRUE(log.Contains("built for tests"));
}

TEST(WebRtcVoiceEngineOptions, InitRaisesTraceFilterOnlyWhileTheEngineStarts) {
  VoiceEngineHarness h;
  h.voe.ClearCalls();
  ASSERT_TRUE(h.Init());
  std::vector<std::string> filters = h.voe.CallsOf("SetTraceFilter");
  ASSERT_GE(filters.size(), 2u);
  // 0x300F already holds each bit of 0x200E, so the first call reads SetTraceFilter(12303) and the
  // last SetTraceFilter(8206).
  EXPECT_EQ("SetTraceFilter(" + std::to_string(0x200E | 0x300F) + ")",
            filters[0]);
  EXPECT_EQ("SetTraceFilter(" + std::to_string(0x200E) + ")", filters.back());
}

TEST(WebRtcVoiceEngineOptions, NoiseSuppressionModeFollowsTheSdkLevel) {
  // Levels 0 to 3 give modes 3 to 6. The out-of-range 7 gives 5, the same mode that plain defaults
  // give in the Init test.
  const struct {
    int level;
    int mode;
  } cases[] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {7, 5}};
  for (const auto& c : cases) {
    // A lambda without captures can read a static variable but not the loop's own `c`. The value
    // is assigned on a separate line because a static's initializer would run only once.
    static int level;
    level = c.level;
    // Installed before the harness, so the reader is in place when Init picks the mode.
    WebRtcVoiceEngine::SetNoiseSuppressionLevelReader([] { return level; });
    VoiceEngineHarness h;
    ASSERT_TRUE(h.Init());
    EXPECT_EQ(c.mode, h.voe.ns_mode_) << "level " << c.level;
  }
  // The reader is static state shared by all engines; left in place it would feed level 7 to later
  // tests.
  WebRtcVoiceEngine::SetNoiseSuppressionLevelReader(nullptr);
}

TEST(WebRtcVoiceEngineOptions, EachFailingStepStopsWithItsFailureLog) {
  // Each row pairs the call that is made to fail with its warning. The logged name may differ from
  // the call's: EnableHighPassFilter is reported as SetHighpassFilterStatus.
  const struct {
    const char* call;
    const char* log;
  } cases[] = {
      {"SetEcStatus", "SetEcStatus(1, 2) failed, err=8002"},
      {"SetEcMetricsStatus", "SetEcMetricsStatus(1) failed, err=8002"},
      {"SetAgcStatus", "SetAgcStatus(1, 2) failed, err=8002"},
      {"SetNsStatus", "SetNsStatus(1, 5) failed, err=8002"},
      {"EnableHighPassFilter", "SetHighpassFilterStatus(1) failed, err=8002"},
      {"SetAgcConfig", "SetAgcConfig(9) failed, err=8002"},
  };
  for (const auto& c : cases) {
    VoiceEngineHarness h;
    // Init has to succeed before the failure is switched on, since it makes these same calls and
    // also reads the default AGC target.
    ASSERT_TRUE(h.Init());
    AudioOptions before = h.engine->GetAudioOptions();
    h.voe.Fail(c.call);
    rtc::LogCapture log(rtc::LS_WARNING);
    AudioOptions options;
    options.echo_cancellation.Set(true);
    options.auto_gain_control.Set(true);
    options.noise_suppression.Set(true);
    options.highpass_filter.Set(true);
    // The target is stored as a positive number of dB below full scale, so a delta of -6 on the
    // default 3 gives 3 - (-6) = 9, the number in the SetAgcConfig row.
    options.adjust_agc_delta.Set(-6);
    options.conference_mode.Set(true);
    EXPECT_FALSE(h.engine->SetAudioOptions(options)) << c.call;
    EXPECT_TRUE(log.Contains(c.log)) << c.call << "\n" << log.Text();
    // A failed call leaves the stored options untouched, even the fields whose own steps had
    // already gone through.
    EXPECT_EQ(before, h.engine->GetAudioOptions());
  }
}

TEST(WebRtcVoiceEngineOptions, StereoSwappingThatDoesNotTakeFails) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  h.voe.swap_sticks_ = false;
  AudioOptions options;
  options.stereo_swapping.Set(true);
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h.engine->SetAudioOptions(options));
  EXPECT_TRUE(log.Contains("EnableStereoChannelSwapping(1) failed"));
}

TEST(WebRtcVoiceEngineOptions, TypingAndSampleRateFailuresOnlyLog) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  // Both calls fail, yet SetAudioOptions returns true and the playout rate is still applied.
  h.voe.Fail("SetTypingDetectionStatus");
  h.voe.Fail("SetRecordingSampleRate");
  AudioOptions options;
  options.typing_detection.Set(false);
  options.recording_sample_rate.Set(44100);
  options.playout_sample_rate.Set(48000);
  EXPECT_TRUE(h.engine->SetAudioOptions(options));
  EXPECT_EQ(1, h.voe.CountOf("SetPlayoutSampleRate(48000)"));
}

TEST(WebRtcVoiceEngineOptions, AgcDeltaShiftsFromTheStoredDefault) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());  // reads target 3
  rtc::LogCapture log(rtc::LS_INFO);
  AudioOptions options;
  options.adjust_agc_delta.Set(-6);
  ASSERT_TRUE(h.engine->SetAudioOptions(options));
  EXPECT_EQ(9, h.voe.agc_config_.targetLeveldBOv);
  EXPECT_TRUE(log.Contains("Adjusting AGC level from default -3dB to -9dB"));
  // Again: the default stays 3, so the same target.
  ASSERT_TRUE(h.engine->SetAudioOptions(options));
  EXPECT_EQ(9, h.voe.agc_config_.targetLeveldBOv);
  // Explicit tx settings overwrite the stored default.
  AudioOptions tx;
  tx.tx_agc_target_dbov.Set(5);
  ASSERT_TRUE(h.engine->SetAudioOptions(tx));
  EXPECT_EQ(5, h.engine->default_agc_config().targetLeveldBOv);
  // Only the target was given in `tx`, so the gain keeps the 9 that Init worked with.
  EXPECT_EQ(9, h.engine->default_agc_config().digitalCompressionGaindB);
}

TEST(WebRtcVoiceEngineOptions, BuiltInEchoCancellerReplacesSoftware) {
  VoiceEngineHarness h;
  // Set before Init, because Init already chooses between the two cancellers when it applies the
  // defaults.
  h.voe.built_in_aec_available_ = true;
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_TRUE(h.Init());
  EXPECT_EQ(1, h.voe.CountOf("EnableBuiltInAec(1)"));
  EXPECT_EQ(1, h.voe.CountOf("SetEcStatus(0, 2)"));
  EXPECT_TRUE(log.Contains("Disabling EC since built-in EC will be used instead"));
  // Delay-agnostic echo cancellation keeps the software canceller.
  AudioOptions options;
  options.delay_agnostic_aec.Set(true);
  h.voe.ClearCalls();
  ASSERT_TRUE(h.engine->SetAudioOptions(options));
  EXPECT_EQ(1, h.voe.CountOf("EnableBuiltInAec(0)"));
  EXPECT_EQ(1, h.voe.CountOf("SetEcStatus(1, 2)"));
}

TEST(WebRtcVoiceEngineOptions, DelayAgnosticForcesAndStickyFlagsStay) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  rtc::LogCapture log(rtc::LS_INFO);
  AudioOptions options;
  options.delay_agnostic_aec.Set(true);
  ASSERT_TRUE(h.engine->SetAudioOptions(options));
  // Only delay_agnostic_aec was set; the extended filter is switched on along with it.
  EXPECT_TRUE(log.Contains("extended_filter_aec: true"));
  EXPECT_TRUE(log.Contains("Extended filter aec is enabled? 1"));
  // The ternary folds any positive count to 1, so the call may occur more than once.
  EXPECT_EQ(1, h.voe.CountOf("SetEcStatus(1, 2)") > 0 ? 1 : 0);
  // The second call sets neither echo canceller field. With the log emptied, the two flags below
  // can only come from what the engine remembers.
  log.Clear();
  AudioOptions later;
  later.typing_detection.Set(true);
  ASSERT_TRUE(h.engine->SetAudioOptions(later));
  EXPECT_TRUE(log.Contains("Extended filter aec is enabled? 1"));
  EXPECT_TRUE(log.Contains("Delay agnostic aec is enabled? 1"));
  // Init's defaults set the third sticky switch to false.
  EXPECT_TRUE(log.Contains("Experimental ns is enabled? 0"));
}

TEST(WebRtcVoiceEngineOptions, OverlayAppliesAndResetsOnce) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  h.voe.ClearCalls();
  ASSERT_TRUE(h.engine->SetOptionOverrides(h.engine->GetAudioOptions()));
  // Given without arguments, the name serves as a marker: one SetEcStatus means the options were
  // applied once, and none means the call had nothing to do.
  EXPECT_EQ(1, h.voe.CountOf("SetEcStatus"));
  h.voe.ClearCalls();
  ASSERT_TRUE(h.engine->ResetOptionOverrides());
  EXPECT_EQ(1, h.voe.CountOf("SetEcStatus"));
  h.voe.ClearCalls();
  ASSERT_TRUE(h.engine->ResetOptionOverrides());
  EXPECT_EQ(0, h.voe.CountOf("SetEcStatus"));
  // A failing overlay keeps the old (empty) one.
  AudioOptions overlay;
  overlay.highpass_filter.Set(false);
  h.voe.Fail("EnableHighPassFilter");
  EXPECT_FALSE(h.engine->SetOptionOverrides(overlay));
  h.voe.Unfail("EnableHighPassFilter");
  h.voe.ClearCalls();
  ASSERT_TRUE(h.engine->ResetOptionOverrides());
  // Had the failing overlay been stored, this reset would have found something to clear and
  // applied the options again, giving 1.
  EXPECT_EQ(0, h.voe.CountOf("SetEcStatus"));
}

TEST(WebRtcVoiceEngineLifecycle, FailedInitTerminates) {
  VoiceEngineHarness h;
  h.voe.Fail("GetAgcConfig");
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h.Init());
  EXPECT_FALSE(h.engine->initialized());
  EXPECT_TRUE(log.Contains("GetAgcConfig() failed, err="));
  EXPECT_TRUE(log.Contains("WebRtcVoiceEngine::Init failed"));
  EXPECT_EQ(1, h.voe.CountOf("Terminate"));
}

TEST(WebRtcVoiceEngineLifecycle, DeviceModuleOnlyBeforeInit) {
  VoiceEngineHarness h;
  // A null module is accepted before Init, so the refusal further down is due to Init and not to
  // the null argument.
  ASSERT_TRUE(h.engine->SetAudioDeviceModule(nullptr));
  ASSERT_TRUE(h.Init());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h.engine->SetAudioDeviceModule(nullptr));
  EXPECT_TRUE(log.Contains("SetAudioDeviceModule can not be called after Init."));
}

TEST(WebRtcVoiceEngineLifecycle, DestructionDeregistersAndClearsTrace) {
  FakeWebRtcVoiceEngine voe;
  {
    // The inner scope destroys the engine while the fake is still alive, so the calls made by its
    // destructor can be read afterwards.
    WebRtcVoiceEngine engine(voe.NewWrapper(), voe.NewTracing());
    // Observer and trace callback are set by the constructor alone, without Init.
    EXPECT_NE(nullptr, voe.observer_);
    EXPECT_NE(nullptr, voe.trace_callback_);
    voe.ClearCalls();
  }
  std::vector<std::string> calls = voe.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ("DeRegisterVoiceEngineObserver()", calls.front());
  // The trace callback goes last, so it stays attached during the rest of the teardown.
  EXPECT_EQ("SetTraceCallback(null)", calls.back());
  EXPECT_EQ(nullptr, voe.observer_);
}

TEST(WebRtcVoiceEngineChannels, CreateChannelAndErrorRouting) {
  VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  // Declared after the harness and so destroyed before it, which matters because the channel's
  // destructor still calls into the engine.
  std::unique_ptr<WebRtcVoiceMediaChannel> ch(
      h.engine->CreateChannel(AudioOptions()));
  ASSERT_TRUE(ch);
  ASSERT_TRUE(ch->AddSendStream(StreamParams::CreateLegacy(0x1234)));
  ASSERT_TRUE(ch->AddRecvStream(StreamParams::CreateLegacy(0x5678)));
  struct Sink : public sigslot::has_slots<> {
    void On(uint32_t ssrc, VoiceMediaChannel::Error e) {
      errors.push_back({ssrc, static_cast<int>(e)});
    }
    std::vector<std::pair<uint32_t, int>> errors;
  } sink;
  ch->SignalMediaError.connect(&sink, &Sink::On);
  // Reports the error through the observer the engine registered, using the engine's channel
  // number. The channel's error table turns 9002 into 100.
  h.voe.observer_->OnError(ch->voe_channel(), 9002);
  ASSERT_EQ(1u, sink.errors.size());
  // The default channel carries both; the send stream's SSRC answers first.
  EXPECT_EQ(0x1234u, sink.errors[0].first);
  EXPECT_EQ(100, sink.errors[0].second);

  rtc::LogCapture log(rtc::LS_WARNING);
  h.voe.observer_->OnError(77, 8098);
  EXPECT_TRUE(log.Contains("VoiceEngine error 8098 reported on channel 77."));
  EXPECT_TRUE(log.Contains(
      "VoiceEngine channel 77 could not be found in channel list when error "
      "reported."));
  EXPECT_EQ(1u, sink.errors.size());

  // The media channel needs a default engine channel; when that cannot be created, the caller gets
  // null.
  h.voe.Fail("CreateChannel");
  EXPECT_EQ(nullptr, h.engine->CreateChannel(AudioOptions()));
}

// The smallest video side the composite engine takes.
class NullVideoEngine {
 public:
  explicit NullVideoEngine(WebRtcVoiceEngine*) {}
  bool Init() { return true; }
  // Adds no capability bits, so the composite reports just what the voice side can do.
  int GetCapabilities() { return 0; }
  VideoMediaChannel* CreateChannel(const VideoOptions&, VoiceMediaChannel*) {
    return nullptr;
  }
  bool SetDefaultEncoderConfig(const VideoEncoderConfig&) { return true; }
  void SetLogging(int, const char*) {}
  const std::vector<VideoCodec>& codecs() { return codecs_; }
  const std::vector<RtpHeaderExtension>& rtp_header_extensions() {
    return extensions_;
  }

 private:
  // Held as members because the accessors above return references, which must stay valid after the
  // call.
  std::vector<VideoCodec> codecs_;
  std::vector<RtpHeaderExtension> extensions_;
};

TEST(WebRtcVoiceEngineComposite, ServesTheMediaEngineInterface) {
  // A real voice engine: its codecs come from the voice engine itself.
  CompositeMediaEngine<WebRtcVoiceEngine, NullVideoEngine> engine;
  MediaEngineInterface* media = &engine;
  EXPECT_EQ(MediaEngineInterface::AUDIO_SEND | MediaEngineInterface::AUDIO_RECV,
            media->GetCapabilities());
  ASSERT_FALSE(media->audio_codecs().empty());
  EXPECT_EQ("opus", media->audio_codecs()[0].name);
  ASSERT_EQ(2u, media->audio_rtp_header_extensions().size());
  EXPECT_EQ(1, media->audio_rtp_header_extensions()[0].id);
  EXPECT_EQ(3, media->audio_rtp_header_extensions()[1].id);
  // Init was not called, so the stored options still equal the defaults.
  EXPECT_TRUE(media->GetAudioOptions() == WebRtcVoiceEngine::DefaultAudioOptions());
}

}  // namespace
}  // namespace cricket
