// One table of the engine's interface operations against the engine's
// state: not initialised (8026 before anything else, the channel not even
// looked up), initialised with an unknown channel (8002), and a channel
// that exists (the operation's own answer). Each row says which of the
// first two checks the operation makes; argument checks and device answers
// have their own tables beside the interfaces' other tests.

#include <math.h>
#include <stdio.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/voice/include/voe_audio_processing.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_dtmf.h"
#include "webrtc/voice/include/voe_external_media.h"
#include "webrtc/voice/include/voe_file.h"
#include "webrtc/voice/include/voe_hardware.h"
#include "webrtc/voice/include/voe_neteq_stats.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_rtp_rtcp.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/include/voe_volume_control.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

// The interfaces of one engine, released with it.
struct Interfaces {
  // Taking an interface needs an engine but not Init: the not-initialised test builds this struct
  // on a fixture whose Init is never called, the other tests after Init.
  explicit Interfaces(VoiceEngine* e)
      : apm(VoEAudioProcessing::GetInterface(e)),
        codec(VoECodec::GetInterface(e)),
        dtmf(VoEDtmf::GetInterface(e)),
        media(VoEExternalMedia::GetInterface(e)),
        file(VoEFile::GetInterface(e)),
        hw(VoEHardware::GetInterface(e)),
        neteq(VoENetEqStats::GetInterface(e)),
        network(VoENetwork::GetInterface(e)),
        rtp(VoERTP_RTCP::GetInterface(e)),
        sync(VoEVideoSync::GetInterface(e)),
        volume(VoEVolumeControl::GetInterface(e)) {}
  // One Release for each GetInterface of the constructor. The tests declare this struct after the
  // fixture, so it is destroyed first and the references go back while the fixture still stands.
  // Rows take the struct by reference, since a copy would release every interface a second time.
  ~Interfaces() {
    apm->Release();
    codec->Release();
    dtmf->Release();
    media->Release();
    file->Release();
    hw->Release();
    neteq->Release();
    network->Release();
    rtp->Release();
    sync->Release();
    volume->Release();
  }
  // The pointers are const so that the destructor releases exactly what the constructor took. A
  // new interface needs a member here, an initialiser in the same order and a Release.
  VoEAudioProcessing* const apm;
  VoECodec* const codec;
  VoEDtmf* const dtmf;
  VoEExternalMedia* const media;
  VoEFile* const file;
  VoEHardware* const hw;
  VoENetEqStats* const neteq;
  VoENetwork* const network;
  VoERTP_RTCP* const rtp;
  VoEVideoSync* const sync;
  VoEVolumeControl* const volume;
};

// Bit flags, tested with &. A kBoth row gives 3 & kInit = 1 and 3 & kChannel = 2, so both refusal
// tests run it; a kInit row gives 1 & kChannel = 0 and is left out of the unknown-channel test. A
// further check would need the value 4.
enum Checks { kNone = 0, kInit = 1, kChannel = 2, kBoth = 3 };

// One operation and its expected answers. The three tests below share the table: the two refusal
// tests use only the name, the checks and the call, and expect -1 with a fixed code; result and
// error count only for the test with an existing channel.
struct Row {
  const char* name;
  // A flag that is not set only leaves the row out of that test. Nothing then proves that the
  // operation lacks the check, so a row marked too weakly still passes.
  Checks checks;
  // Result and last error on an existing, idle channel (0 when none).
  int result;
  // Compared after success as well as after failure, since the two are independent:
  // StopPlayingFileLocally answers 0 and still records VE_INVALID_OPERATION, while
  // StopRecordingPlayout answers -1 and records nothing.
  int error;
  // The tests pass channel 0 before Init, 7 as the unknown channel, and otherwise a channel just
  // made. Engine-wide operations leave the parameter unnamed and ignore it.
  std::function<int(Interfaces&, int channel)> call;
};

// Out-values of the operations, not looked at.
struct Scratch {
  // These values live in one object shared by all rows and are never reset, so a row may meet what
  // an earlier row wrote. That matters only where an operation also reads its argument; such a row
  // has to set the value first, as GetRecPayloadType does, or accept whatever is there.
  int i = 0, j = 0, k = 0, l = 0;
  uint32_t u = 0, v = 0, w = 0, x = 0;
  unsigned int ui = 0;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  // Two flags, because GetVADStatus and GetDtmfFeedbackStatus each fill two in one call.
  bool b = false, c = false;
  float f = 0, g = 0;
  // Shared by the device names, which take 128 bytes, and by GetRTCP_CNAME. It must stay large
  // enough for the larger need of the two.
  char name[256] = {0};
  char guid[128] = {0};
  NsModes ns = kNsUnchanged;
  AgcModes agc = kAgcUnchanged;
  EcModes ec = kEcUnchanged;
  AecmModes aecm = kAecmEarpiece;
  VadModes vad = kVadConventional;
  // Input as well as output: the SetAgcConfig and SetRxAgcConfig rows pass it in, and the matching
  // Get rows are handed the same object to fill. It therefore has to start with values the setters
  // accept.
  AgcConfig agc_config = {3, 9, true};
  // Starts as a consistent PCMU description: 160 samples at 8000 Hz are 20 ms, and 8000 samples of
  // 8 bits are 64000 bits per second.
  CodecInst codec = {0, "PCMU", 8000, 160, 1, 64000};
  CallStatistics call_stats;
  NetworkStatistics network_stats;
  AudioDecodingCallStats decoding_stats;
  std::vector<ReportBlock> blocks;
  // Filled by the GetRtpRtcp row and not followed afterwards. By the next row the fixture that
  // gave these pointers is gone, so they must not be used outside the call that sets them.
  ModuleRtpRtcpImpl* rtp = nullptr;
  RtpReceiver* receiver = nullptr;
  AudioFrame frame;
};
// At namespace scope so that the rows' lambdas reach it without a capture, and so that it outlives
// every Rows() table and every fixture.
Scratch s;

// Leaves the samples as they are. The single instance has static lifetime because the row that
// registers it never takes it back, so it must still exist when that row's engine is torn down.
struct NullProcessor : ExternalMediaProcessor {
  void Process(int, int, int16_t[], size_t, int, bool) override {}
} processor;

// Static for the same reason as the processor above: its row registers it and ends without
// dropping it. The DeRegisterRxVadObserver row runs on an engine of its own in the
// existing-channel test and so finds no observer there.
struct NullVad : RxVadObserver {
  void OnRxVad(int, int) override {}
} vad_observer;

// Builds a new table on each call; a range-for over the result keeps the temporary alive until the
// loop ends. Each entry gives name, checks, result, error and call, in the order of Row's fields.
// A new operation needs only an entry here to be taken up by the tests its flags choose.
std::vector<Row> Rows() {
  return {
      // Audio processing: the near-end settings check the engine only.
      {"SetNsStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->SetNsStatus(true, kNsDefault); }},
      {"GetNsStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetNsStatus(s.b, s.ns); }},
      {"SetAgcStatus", kInit, 0, 0,
       [](Interfaces& i, int) {
         return i.apm->SetAgcStatus(true, kAgcAdaptiveDigital);
       }},
      {"GetAgcStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetAgcStatus(s.b, s.agc); }},
      {"SetAgcConfig", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->SetAgcConfig(s.agc_config); }},
      {"GetAgcConfig", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetAgcConfig(s.agc_config); }},
      {"SetEcStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->SetEcStatus(true, kEcAec); }},
      {"GetEcStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetEcStatus(s.b, s.ec); }},
      // Not supported.
      {"EnableDriftCompensation", kInit, -1, VE_AUDIO_PROCESSING_ERROR,
       [](Interfaces& i, int) { return i.apm->EnableDriftCompensation(true); }},
      {"SetAecmMode", kInit, 0, 0,
       [](Interfaces& i, int) {
         return i.apm->SetAecmMode(kAecmEarpiece, true);
       }},
      {"GetAecmMode", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetAecmMode(s.aecm, s.b); }},
      {"SetRxNsStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // The receive-side settings belong to one channel, so unlike the near-end rows above
         // these pass the number on and must refuse an unknown one.
         return i.apm->SetRxNsStatus(c, true, kNsHighSuppression);
       }},
      {"GetRxNsStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.apm->GetRxNsStatus(c, s.b, s.ns); }},
      {"SetRxAgcStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.apm->SetRxAgcStatus(c, true, kAgcAdaptiveDigital);
       }},
      {"GetRxAgcStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.apm->GetRxAgcStatus(c, s.b, s.agc);
       }},
      {"SetRxAgcConfig", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.apm->SetRxAgcConfig(c, s.agc_config);
       }},
      {"GetRxAgcConfig", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.apm->GetRxAgcConfig(c, s.agc_config);
       }},
      {"RegisterRxVadObserver", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.apm->RegisterRxVadObserver(c, vad_observer);
       }},
      // Nothing to drop: a warning code, and success.
      {"DeRegisterRxVadObserver", kBoth, 0, VE_INVALID_OPERATION,
       [](Interfaces& i, int c) { return i.apm->DeRegisterRxVadObserver(c); }},
      // Nothing encoded yet: no speech.
      {"VoiceActivityIndicator", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.apm->VoiceActivityIndicator(c); }},
      {"SetEcMetricsStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->SetEcMetricsStatus(true); }},
      {"GetEcMetricsStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetEcMetricsStatus(s.b); }},
      // The echo canceller is off after Init.
      {"GetEchoMetrics", kInit, -1, VE_AUDIO_PROCESSING_ERROR,
       [](Interfaces& i, int) {
         // The SetEcStatus row above turns the canceller on for its own engine only. This row
         // starts from a fresh Init, so the metrics are refused whatever the order of the table.
         return i.apm->GetEchoMetrics(s.i, s.j, s.k, s.l);
       }},
      {"GetEcDelayMetrics", kInit, -1, VE_AUDIO_PROCESSING_ERROR,
       [](Interfaces& i, int) {
         return i.apm->GetEcDelayMetrics(s.i, s.j, s.f);
       }},
      {"SetTypingDetectionStatus", kInit, 0, 0,
       [](Interfaces& i, int) {
         // Succeeds, yet the TimeSinceLastTyping row below still expects VE_FEATURE_NOT_ENABLED:
         // it runs on an engine where this call was never made.
         return i.apm->SetTypingDetectionStatus(true);
       }},
      {"GetTypingDetectionStatus", kInit, 0, 0,
       [](Interfaces& i, int) { return i.apm->GetTypingDetectionStatus(s.b); }},
      // Voice detection is off after Init.
      {"TimeSinceLastTyping", kInit, -1, VE_FEATURE_NOT_ENABLED,
       [](Interfaces& i, int) { return i.apm->TimeSinceLastTyping(s.i); }},
      {"SetTypingDetectionParameters", kInit, 0, 0,
       [](Interfaces& i, int) {
         return i.apm->SetTypingDetectionParameters(10, 100, 300, 1, 2);
       }},
      // Codec: the list needs no engine.
      {"NumOfCodecs > 0", kNone, 1, 0,
       [](Interfaces& i, int) { return i.codec->NumOfCodecs() > 0 ? 1 : 0; }},
      {"GetCodec", kNone, 0, 0,
       [](Interfaces& i, int) { return i.codec->GetCodec(0, s.codec); }},
      {"SetSendCodec", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // Written out here instead of taken from the shared scratch codec, which GetCodec, the
         // row just before, may have filled with another codec.
         const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
         return i.codec->SetSendCodec(c, pcmu);
       }},
      {"GetSendCodec", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.codec->GetSendCodec(c, s.codec); }},
      {"SetBitRate", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.codec->SetBitRate(c, 32000); }},
      // Nothing received yet.
      {"GetRecCodec", kBoth, -1, VE_GET_RECEIVE_CODEC_FAILED,
       [](Interfaces& i, int c) { return i.codec->GetRecCodec(c, s.codec); }},
      {"SetRecPayloadType", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // 8 is the static RTP payload type of PCMA, as 0 is that of PCMU.
         const CodecInst pcma = {8, "PCMA", 8000, 160, 1, 64000};
         return i.codec->SetRecPayloadType(c, pcma);
       }},
      {"GetRecPayloadType", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // The call reads the codec to learn which payload type is asked for. GetCodec,
         // GetSendCodec and GetRecCodec were handed the same object earlier, so without this line
         // the question would depend on what they left in it.
         s.codec = {0, "PCMU", 8000, 160, 1, 64000};
         return i.codec->GetRecPayloadType(c, s.codec);
       }},
      {"SetSendCNPayloadType", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // Both values are accepted: the argument table further down has types 95 and 128 refused,
         // and the rate 8000 refused as well.
         return i.codec->SetSendCNPayloadType(c, 105, 16000);
       }},
      {"SetFECStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.codec->SetFECStatus(c, false); }},
      {"GetFECStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.codec->GetFECStatus(c, s.b); }},
      {"SetVADStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.codec->SetVADStatus(c, true, kVadAggressiveMid, false);
       }},
      {"GetVADStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.codec->GetVADStatus(c, s.b, s.vad, s.c);
       }},
      // DTMF: a channel that does not send refuses events.
      {"SendTelephoneEvent", kBoth, -1, VE_SENDING_NOT_ACTIVE,
       [](Interfaces& i, int c) {
         return i.dtmf->SendTelephoneEvent(c, 5, true, 160, 10);
       }},
      {"SetSendTelephoneEventPayloadType", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // 110 lies in RTP's dynamic payload range, 96..127.
         return i.dtmf->SetSendTelephoneEventPayloadType(c, 110);
       }},
      {"GetSendTelephoneEventPayloadType", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.dtmf->GetSendTelephoneEventPayloadType(c, s.u8);
       }},
      {"SetDtmfFeedbackStatus", kNone, 0, 0,
       [](Interfaces& i, int) {
         // With kNone only the existing-channel test runs this row, so the table does not show
         // that the switch also works before Init.
         return i.dtmf->SetDtmfFeedbackStatus(true, false);
       }},
      {"GetDtmfFeedbackStatus", kNone, 0, 0,
       [](Interfaces& i, int) {
         return i.dtmf->GetDtmfFeedbackStatus(s.b, s.c);
       }},
      // Nothing plays.
      {"PlayDtmfTone", kInit, -1, VE_NO_PLAYING_CHANNEL,
       [](Interfaces& i, int) { return i.dtmf->PlayDtmfTone(3, 200, 10); }},
      // External media.
      {"RegisterExternalMediaProcessing", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.media->RegisterExternalMediaProcessing(c, kPlaybackPerChannel,
                                                         processor);
       }},
      {"DeRegisterExternalMediaProcessing", kBoth, 0, VE_INVALID_OPERATION,
       [](Interfaces& i, int c) {
         // Nothing is registered on this row's engine; the row above used another one. Dropping
         // nothing therefore answers 0 and leaves the warning code, as for the voice activity
         // observer.
         return i.media->DeRegisterExternalMediaProcessing(
             c, kRecordingPerChannel);
       }},
      // Not mixed externally.
      {"GetAudioFrame", kBoth, -1, VE_INVALID_OPERATION,
       [](Interfaces& i, int c) {
         return i.media->GetAudioFrame(c, 16000, &s.frame);
       }},
      {"SetExternalMixing", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.media->SetExternalMixing(c, true);
       }},
      // Files.
      {"StopPlayingFileLocally", kBoth, 0, VE_INVALID_OPERATION,
       [](Interfaces& i, int c) { return i.file->StopPlayingFileLocally(c); }},
      {"IsPlayingFileLocally", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.file->IsPlayingFileLocally(c); }},
      {"StopPlayingFileAsMicrophone", kBoth, 0, VE_INVALID_OPERATION,
       [](Interfaces& i, int c) {
         return i.file->StopPlayingFileAsMicrophone(c);
       }},
      {"IsPlayingFileAsMicrophone", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.file->IsPlayingFileAsMicrophone(c);
       }},
      // Not recording: refused without a code.
      {"StopRecordingPlayout", kBoth, -1, 0,
       [](Interfaces& i, int c) { return i.file->StopRecordingPlayout(c); }},
      {"StopRecordingMicrophone", kInit, 0, 0,
       [](Interfaces& i, int) { return i.file->StopRecordingMicrophone(); }},
      // Hardware.
      {"GetNumOfRecordingDevices", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->GetNumOfRecordingDevices(s.i); }},
      {"GetNumOfPlayoutDevices", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->GetNumOfPlayoutDevices(s.i); }},
      {"GetRecordingDeviceName", kInit, 0, 0,
       [](Interfaces& i, int) {
         // The scripted module has a device 1, named "mic 1". A negative index would ask for the
         // recording device in use instead.
         return i.hw->GetRecordingDeviceName(1, s.name, s.guid);
       }},
      {"GetPlayoutDeviceName", kInit, 0, 0,
       [](Interfaces& i, int) {
         // The guid may be null when the caller does not want it. A null name is another matter:
         // the hardware tests have it refused for a recording device.
         return i.hw->GetPlayoutDeviceName(1, s.name, nullptr);
       }},
      {"SetRecordingDevice", kInit, 0, 0,
       [](Interfaces& i, int) {
         return i.hw->SetRecordingDevice(1, kStereoBoth);
       }},
      {"SetPlayoutDevice", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->SetPlayoutDevice(1); }},
      {"SetRecordingSampleRate", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->SetRecordingSampleRate(16000); }},
      {"RecordingSampleRate", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->RecordingSampleRate(&s.ui); }},
      {"SetPlayoutSampleRate", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->SetPlayoutSampleRate(16000); }},
      {"PlayoutSampleRate", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->PlayoutSampleRate(&s.ui); }},
      {"EnableBuiltInAec", kInit, 0, 0,
       [](Interfaces& i, int) { return i.hw->EnableBuiltInAec(true); }},
      // Jitter-buffer statistics.
      {"GetNetworkStatistics", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // Answers 0 although the channel has received nothing, unlike GetRecCodec, which needs a
         // received codec to report.
         return i.neteq->GetNetworkStatistics(c, s.network_stats);
       }},
      {"GetDecodingCallStatistics", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.neteq->GetDecodingCallStatistics(c, &s.decoding_stats);
       }},
      // RTP/RTCP.
      {"SetLocalSSRC", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetLocalSSRC(c, 0x1234); }},
      {"GetLocalSSRC", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->GetLocalSSRC(c, s.u); }},
      {"GetRemoteSSRC", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->GetRemoteSSRC(c, s.u); }},
      {"SetSendAudioLevelIndicationStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->SetSendAudioLevelIndicationStatus(c, true, 1);
       }},
      {"SetReceiveAudioLevelIndicationStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->SetReceiveAudioLevelIndicationStatus(c, true, 2);
       }},
      {"SetSendAbsoluteSenderTimeStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->SetSendAbsoluteSenderTimeStatus(c, true, 3);
       }},
      {"SetReceiveAbsoluteSenderTimeStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // 14 is the highest id accepted when enabling; the argument table has 15 refused.
         return i.rtp->SetReceiveAbsoluteSenderTimeStatus(c, true, 14);
       }},
      {"SetRTCPStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetRTCPStatus(c, true); }},
      {"GetRTCPStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->GetRTCPStatus(c, s.b); }},
      {"SetRTCP_CNAME", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetRTCP_CNAME(c, "corvala"); }},
      // Not supported, whatever the state: no code either.
      {"GetRTCP_CNAME", kNone, -1, 0,
       [](Interfaces& i, int c) { return i.rtp->GetRTCP_CNAME(c, s.name); }},
      {"GetRTPStatistics", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->GetRTPStatistics(c, s.u, s.v, s.w);
       }},
      {"GetRemoteRTCPReportBlocks", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->GetRemoteRTCPReportBlocks(c, &s.blocks);
       }},
      {"SetREDStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetREDStatus(c, false, -1); }},
      {"GetREDStatus", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->GetREDStatus(c, s.b, s.i); }},
      {"SetFECStatus (RED)", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetFECStatus(c, false, -1); }},
      {"GetFECStatus (RED)", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->GetFECStatus(c, s.b, s.i); }},
      // No init check; an unknown channel is still refused.
      {"SetNACKStatus", kChannel, 0, 0,
       [](Interfaces& i, int c) { return i.rtp->SetNACKStatus(c, true, 250); }},
      // Volume.
      {"SetSpeakerVolume", kInit, 0, 0,
       [](Interfaces& i, int) { return i.volume->SetSpeakerVolume(100); }},
      {"GetSpeakerVolume", kInit, 0, 0,
       [](Interfaces& i, int) { return i.volume->GetSpeakerVolume(s.ui); }},
      {"SetMicVolume", kInit, 0, 0,
       [](Interfaces& i, int) { return i.volume->SetMicVolume(100); }},
      {"GetMicVolume", kInit, 0, 0,
       [](Interfaces& i, int) { return i.volume->GetMicVolume(s.ui); }},
      {"SetInputMute", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.volume->SetInputMute(c, true); }},
      {"GetInputMute", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.volume->GetInputMute(c, s.b); }},
      {"GetSpeechInputLevel", kInit, 0, 0,
       [](Interfaces& i, int) { return i.volume->GetSpeechInputLevel(s.ui); }},
      {"GetSpeechOutputLevel", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.volume->GetSpeechOutputLevel(c, s.ui);
       }},
      {"GetSpeechInputLevelFullRange", kInit, 0, 0,
       [](Interfaces& i, int) {
         return i.volume->GetSpeechInputLevelFullRange(s.ui);
       }},
      {"GetSpeechOutputLevelFullRange", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.volume->GetSpeechOutputLevelFullRange(c, s.ui);
       }},
      {"SetChannelOutputVolumeScaling", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // 2.5 lies within the accepted 0..10; a factor above 1 is allowed, so this setting can
         // amplify as well as attenuate.
         return i.volume->SetChannelOutputVolumeScaling(c, 2.5f);
       }},
      {"GetChannelOutputVolumeScaling", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.volume->GetChannelOutputVolumeScaling(c, s.f);
       }},
      {"SetOutputVolumePan", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         // Expects success only because the scripted device plays stereo unless told otherwise.
         // With stereo playout unavailable the pan operations answer
         // VE_STEREO_PLAYOUT_NOT_SUPPORTED instead.
         return i.volume->SetOutputVolumePan(c, 0.5f, 1.0f);
       }},
      {"GetOutputVolumePan", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.volume->GetOutputVolumePan(c, s.f, s.g);
       }},
      // Video sync.
      {"GetPlayoutBufferSize", kInit, 0, 0,
       [](Interfaces& i, int) { return i.sync->GetPlayoutBufferSize(s.i); }},
      {"SetMinimumPlayoutDelay", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.sync->SetMinimumPlayoutDelay(c, 100);
       }},
      {"SetInitialPlayoutDelay", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.sync->SetInitialPlayoutDelay(c, 100);
       }},
      // No estimate before any packet: -1 without a code.
      {"GetDelayEstimate", kBoth, -1, 0,
       [](Interfaces& i, int c) {
         return i.sync->GetDelayEstimate(c, &s.i, &s.j);
       }},
      {"GetLeastRequiredDelayMs", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->GetLeastRequiredDelayMs(c); }},
      {"SetInitTimestamp", kBoth, 0, 0,
       [](Interfaces& i, int c) { return i.sync->SetInitTimestamp(c, 1234); }},
      {"SetInitSequenceNumber", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.sync->SetInitSequenceNumber(c, 77);
       }},
      // Nothing played yet.
      {"GetPlayoutTimestamp", kBoth, -1, VE_CANNOT_RETRIEVE_VALUE,
       [](Interfaces& i, int c) {
         return i.sync->GetPlayoutTimestamp(c, s.u);
       }},
      {"GetRtpRtcp", kBoth, 0, 0,
       [](Interfaces& i, int c) {
         return i.sync->GetRtpRtcp(c, &s.rtp, &s.receiver);
       }},
      // Network: refusals are logged, never recorded.
      {"RegisterExternalTransport", kNone, 0, 0,
       [](Interfaces& i, int c) {
         // Static because the row registers the transport and never takes it back: a plain local
         // would be gone when the lambda returns, while the channel could still refer to it. All
         // calls of the row share this one object.
         static struct : Transport {
           // Answers the full length, so to the caller the whole packet has gone out, though
           // nothing is sent.
           int SendPacket(int, const void*, size_t len) override {
             return static_cast<int>(len);
           }
           int SendRTCPPacket(int, const void*, size_t len) override {
             return static_cast<int>(len);
           }
         } transport;
         return i.network->RegisterExternalTransport(c, transport);
       }},
  };
}

// Init is never called, and channel 0 does not exist either. An operation that looked the channel
// up first would answer 8002, so getting 8026 proves the order of the two checks. One engine can
// serve all the rows, since each is expected to be refused.
TEST(VoEInterfacesTest,
     NotInitialisedRefusesWith8026BeforeLookingUpTheChannel) {
  VoiceEngineFixture f;
  Interfaces i(f.engine());
  for (const Row& row : Rows()) {
    if (!(row.checks & kInit))
      continue;
    SCOPED_TRACE(row.name);
    // Without this the 8026 left by the row before would satisfy the check below, even for an
    // operation that recorded no code itself.
    f.ClearError();
    EXPECT_EQ(-1, row.call(i, 0));
    EXPECT_EQ(VE_NOT_INITIALIZED, f.LastError());
  }
}

// The engine is initialised but no channel is ever made, so the lookup is the first check left
// that can fail. Rows without kChannel are skipped: they would succeed or fail for reasons of
// their own.
TEST(VoEInterfacesTest, UnknownChannelIsRefusedWith8002) {
  VoiceEngineFixture f;
  ASSERT_EQ(0, f.Init());
  Interfaces i(f.engine());
  for (const Row& row : Rows()) {
    if (!(row.checks & kChannel))
      continue;
    SCOPED_TRACE(row.name);
    f.ClearError();
    // 7 and not -1: for mute, pan and files -1 addresses the engine-wide side and is no unknown
    // channel.
    EXPECT_EQ(-1, row.call(i, 7));
    EXPECT_EQ(VE_CHANNEL_NOT_FOUND, f.LastError());
  }
}

// Each row on a fresh engine, so no row sees what an earlier one set.
TEST(VoEInterfacesTest, ExistingChannelGivesTheOperationsOwnAnswer) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    VoiceEngineFixture f;
    // A failed ASSERT leaves the whole test, not just this row, so the remaining rows do not run.
    // The EXPECTs below let the loop go on to the next operation.
    ASSERT_EQ(0, f.Init());
    Interfaces i(f.engine());
    const int channel = f.NewChannel();
    // A negative number would mean that no channel was made, and -1 would even be accepted by some
    // rows as the engine-wide side, which would hide the failure.
    ASSERT_GE(channel, 0);
    // Drops any code left by the setup, so that the last line sees only what the row's own call
    // recorded.
    f.ClearError();
    EXPECT_EQ(row.result, row.call(i, channel));
    EXPECT_EQ(row.error, f.LastError());
  }
}

// Arguments the interface itself checks, in the order it checks them: an
// argument refused before the channel is looked up gives its own code even
// for a channel that does not exist (7), and one refused after gives 8002
// there. |existing| is the answer on a channel that exists.
struct ArgumentRow {
  const char* name;
  // VE_CHANNEL_NOT_FOUND here means that the arguments passed every check made before the lookup.
  // 0 means a refusal that records no code. There is no field for the result, since the test
  // expects -1 on the unknown channel from every row.
  int unknown_channel_error;
  int existing_result;
  int existing_error;
  // Called twice on the same engine, first with 7 and then with a channel that exists. The first
  // call is expected to be refused, so the second starts from the settings Init left.
  std::function<int(Interfaces&, int channel)> call;
};

CodecInst Codec(const char* name,
                int frequency,
                int packet_size,
                int channels,
                int rate) {
  // The payload type stays 0 whatever the codec; the L16 and opus rows below are accepted with it.
  CodecInst codec = {0, "", frequency, packet_size, channels, rate};
  // plname is an array inside the struct, so the name has to be copied in. snprintf cuts a name
  // that is too long and still ends it with a zero.
  snprintf(codec.plname, sizeof(codec.plname), "%s", name);
  return codec;
}

// The engine is initialised for each row, because the state check would otherwise answer before
// any argument was looked at.
TEST(VoEInterfacesTest, ArgumentChecksAndTheirOrder) {
  const ArgumentRow rows[] = {
      // Extension ids 1..14 when enabling; anything when disabling.
      {"audio level id 0", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // 0 and 15 are the nearest values outside the two ends of the accepted range.
         return i.rtp->SetSendAudioLevelIndicationStatus(c, true, 0);
       }},
      {"audio level id 15", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.rtp->SetSendAudioLevelIndicationStatus(c, true, 15);
       }},
      {"audio level id 15 off", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         // The same id 15 that was just refused: with the extension switched off the id is not
         // checked, so the call reaches the lookup and gives 8002 for channel 7, then succeeds on
         // a real channel.
         return i.rtp->SetSendAudioLevelIndicationStatus(c, false, 15);
       }},
      {"receive audio level id 14", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         return i.rtp->SetReceiveAudioLevelIndicationStatus(c, true, 14);
       }},
      {"receive audio level id 15", VE_INVALID_ARGUMENT, -1,
       VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.rtp->SetReceiveAudioLevelIndicationStatus(c, true, 15);
       }},
      {"send abs time id 0", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.rtp->SetSendAbsoluteSenderTimeStatus(c, true, 0);
       }},
      {"receive abs time id 15", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.rtp->SetReceiveAbsoluteSenderTimeStatus(c, true, 15);
       }},
      {"receive abs time id 1", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         // The lower end of the range; the row with id 14 above has the upper end accepted.
         return i.rtp->SetReceiveAbsoluteSenderTimeStatus(c, true, 1);
       }},
      // Comfort noise: type first, then frequency, both before the channel.
      {"CN type 95", VE_INVALID_PAYLOAD_TYPE, -1, VE_INVALID_PAYLOAD_TYPE,
       [](Interfaces& i, int c) {
         // The rate is one that is accepted, so only the type can be the cause of the refusal.
         return i.codec->SetSendCNPayloadType(c, 95, 16000);
       }},
      {"CN type 128 at 8 kHz", VE_INVALID_PAYLOAD_TYPE, -1,
       VE_INVALID_PAYLOAD_TYPE,
       [](Interfaces& i, int c) {
         // Both arguments are wrong here. The answer is the code for the type, which proves that
         // the type is tested before the frequency.
         return i.codec->SetSendCNPayloadType(c, 128, 8000);
       }},
      {"CN 8 kHz", VE_INVALID_PAYLOAD_FREQUENCY, -1,
       VE_INVALID_PAYLOAD_FREQUENCY,
       [](Interfaces& i, int c) {
         // Type 100 passes, so now the rate decides. In RTP, comfort noise at 8000 Hz has a static
         // type of its own, 13.
         return i.codec->SetSendCNPayloadType(c, 100, 8000);
       }},
      {"CN 127 at 32 kHz", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         return i.codec->SetSendCNPayloadType(c, 127, 32000);
       }},
      // Send codec: kinds that ride beside a codec and channel counts come
      // before the channel; the coding module's validity after it.
      {"l16 960", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // 960 samples at 32000 Hz are 30 ms. The lower-case name is refused before the lookup
         // just the same, so the name is matched whatever its case.
         return i.codec->SetSendCodec(c, Codec("l16", 32000, 960, 1, 512000));
       }},
      {"L16 320", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         // 320 samples at 32000 Hz are 10 ms, and 32000 samples of 16 bits give the rate of
         // 512000. Against the row above, the shorter packet is what lets the codec through.
         return i.codec->SetSendCodec(c, Codec("L16", 32000, 320, 1, 512000));
       }},
      {"cn", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.codec->SetSendCodec(c, Codec("cn", 8000, 240, 1, 0));
       }},
      {"telephone-event", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // Mixed case on purpose, as with "l16": the refusal must not depend on how the name is
         // spelled.
         return i.codec->SetSendCodec(c,
                                      Codec("Telephone-Event", 8000, 0, 1, 0));
       }},
      {"red", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.codec->SetSendCodec(c, Codec("red", 8000, 0, 1, 0));
       }},
      {"3 channels", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // A valid PCMU description apart from the channel count, so the count alone causes the
         // refusal. The opus row below shows that 2 is accepted.
         return i.codec->SetSendCodec(c, Codec("PCMU", 8000, 160, 3, 64000));
       }},
      {"PCMU at 16 kHz", VE_CHANNEL_NOT_FOUND, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // Shows the later of the two stages: name and channel count pass, so channel 7 gives
         // 8002; on a real channel the coding module then finds no PCMU at 16000 Hz and the answer
         // is VE_INVALID_ARGUMENT.
         return i.codec->SetSendCodec(c, Codec("PCMU", 16000, 160, 1, 64000));
       }},
      {"opus stereo", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         // 960 samples at 48000 Hz are 20 ms. The same packet size that is refused for L16 is fine
         // here, so that limit belongs to L16 and is no general one.
         return i.codec->SetSendCodec(c, Codec("opus", 48000, 960, 2, 64000));
       }},
      // Output scaling 0..10, before the channel; NaN is no number in range.
      {"scaling -0.1", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.volume->SetChannelOutputVolumeScaling(c, -0.1f);
       }},
      {"scaling 10.5", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.volume->SetChannelOutputVolumeScaling(c, 10.5f);
       }},
      {"scaling NaN", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // Every ordered comparison with NaN is false, so a test of the form v < 0 || v > 10 would
         // let it through. The check has to ask whether the value lies inside the range and refuse
         // it otherwise.
         return i.volume->SetChannelOutputVolumeScaling(c, NAN);
       }},
      {"scaling 10", VE_CHANNEL_NOT_FOUND, 0, 0,
       [](Interfaces& i, int c) {
         return i.volume->SetChannelOutputVolumeScaling(c, 10.0f);
       }},
      // Pan 0..1 per side (the scripted device plays stereo).
      {"pan 1.5", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         // Each of the two pan rows puts one side out of range and keeps the other at a valid 0,
         // so both sides are shown to be checked, one against the upper bound and one against the
         // lower.
         return i.volume->SetOutputVolumePan(c, 1.5f, 0.0f);
       }},
      {"pan -0.5", VE_INVALID_ARGUMENT, -1, VE_INVALID_ARGUMENT,
       [](Interfaces& i, int c) {
         return i.volume->SetOutputVolumePan(c, 0.0f, -0.5f);
       }},
      // Events are checked on a channel that exists: it must send first.
      {"event 16 in band", VE_CHANNEL_NOT_FOUND, -1, VE_SENDING_NOT_ACTIVE,
       [](Interfaces& i, int c) {
         // 16 is one above the sixteen DTMF events 0..15, yet the answer is not about the number:
         // channel 7 gives 8002, and a real channel is first found not to be sending.
         return i.dtmf->SendTelephoneEvent(c, 16, false, 160, 10);
       }},
      // Processing types beyond the five: refused without a code.
      {"processing type 5", 0, -1, 0,
       [](Interfaces& i, int c) {
         // The 0 expected for channel 7 is what shows the order: had the channel been looked up
         // first, 8002 would have been recorded.
         return i.media->RegisterExternalMediaProcessing(
             c, static_cast<ProcessingTypes>(5), processor);
       }},
  };
  for (const ArgumentRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh engine for each row, so that a setting accepted by one, such as an extension id or a
    // send codec, cannot change the answer of the next.
    VoiceEngineFixture f;
    ASSERT_EQ(0, f.Init());
    Interfaces i(f.engine());
    // Asked before any channel is made, so 7 is unknown whatever number NewChannel gives out.
    EXPECT_EQ(-1, row.call(i, 7));
    EXPECT_EQ(row.unknown_channel_error, f.LastError());
    const int channel = f.NewChannel();
    ASSERT_GE(channel, 0);
    EXPECT_EQ(row.existing_result, row.call(i, channel));
    EXPECT_EQ(row.existing_error, f.LastError());
  }
}

// The send codec is converted before the engine state is even checked, and
// the engine state comes before the argument checks.
TEST(VoEInterfacesTest, SendCodecNeedsTheEngineBeforeItsArguments) {
  VoiceEngineFixture f;
  Interfaces i(f.engine());
  // Wrong in several ways at once: 960 samples are refused for L16, three channels are refused for
  // any codec, and channel 0 does not exist. On an initialised engine the arguments would give
  // VE_INVALID_ARGUMENT; here the missing Init has to win.
  EXPECT_EQ(-1, i.codec->SetSendCodec(0, Codec("L16", 32000, 960, 3, 512000)));
  EXPECT_EQ(VE_NOT_INITIALIZED, f.LastError());
}

}  // namespace
}  // namespace webrtc
