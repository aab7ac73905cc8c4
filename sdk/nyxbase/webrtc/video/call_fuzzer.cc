// Feeds a call a series of datagrams as the media engine would hand them
// over, each as two length bytes, one byte naming the media type (any,
// audio, video), then the datagram. The call has an audio receive stream
// with the absolute send time, a video receive stream with RED/ULPFEC and
// RTX, and a send stream that takes RTCP; nothing is stepped, so the work
// is the routing and each stream's parsing.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video/call.h"
#include "webrtc/video/video_receive_stream_impl.h"

namespace {

class NullTransport : public webrtc::newapi::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// A call per input: one kept for the whole run gathers every input's
// state, and the leak checks between inputs scan all of it.
struct Fixture {
  Fixture() : stepper(&clocks), encoder(webrtc::kVideoCodecVP8) {
    webrtc::Call::Config config;
    config.send_transport = &transport;
    call.reset(webrtc::Call::Create(config, clocks.clock(), &stepper, &stepper));

    webrtc::AudioReceiveStream::Config audio;
    audio.rtp.remote_ssrc = 0x11111111;
    audio.rtp.extensions.push_back(
        webrtc::RtpExtension(webrtc::RtpExtension::kAbsSendTime, 3));
    audio_stream = call->CreateAudioReceiveStream(audio);

    webrtc::VideoReceiveStream::Config video;
    webrtc::VideoReceiveStream::Decoder d;
    d.decoder = &decoder;
    d.payload_type = 100;
    d.payload_name = "VP8";
    video.decoders.push_back(d);
    video.rtp.remote_ssrc = 0x22222222;
    video.rtp.local_ssrc = 0x22222223;
    video.rtp.nack.rtp_history_ms = 1000;
    video.rtp.fec.red_payload_type = 116;
    video.rtp.fec.ulpfec_payload_type = 117;
    video.rtp.rtx[100] = {0x33333333, 98};
    video.rtp.remb = true;
    video.rtp.extensions.push_back(
        webrtc::RtpExtension(webrtc::RtpExtension::kAbsSendTime, 3));
    video_stream = call->CreateVideoReceiveStream(video);
    static_cast<webrtc::internal::VideoReceiveStream*>(video_stream)
        ->StartStepped();

    webrtc::VideoSendStream::Config send;
    send.encoder_settings.payload_name = "VP8";
    send.encoder_settings.payload_type = 100;
    send.encoder_settings.encoder = &encoder;
    send.rtp.ssrcs = {0x44444444};
    webrtc::VideoEncoderConfig encoder_config;
    webrtc::VideoStream stream;
    stream.width = 160;
    stream.height = 120;
    stream.max_framerate = 30;
    stream.min_bitrate_bps = 30000;
    stream.target_bitrate_bps = 100000;
    stream.max_bitrate_bps = 200000;
    stream.max_qp = 56;
    encoder_config.streams.push_back(stream);
    send_stream = call->CreateVideoSendStream(send, encoder_config);
    send_stream->Start();
  }
  ~Fixture() {
    send_stream->Stop();
    call->DestroyVideoSendStream(send_stream);
    video_stream->Stop();
    call->DestroyVideoReceiveStream(video_stream);
    call->DestroyAudioReceiveStream(audio_stream);
  }

  webrtc::testing::SimulatedClockPair clocks;
  webrtc::testing::ManualProcessStepper stepper;
  NullTransport transport;
  webrtc::testing::FakeVideoDecoder decoder;
  webrtc::testing::FakeVideoEncoder encoder;
  std::unique_ptr<webrtc::Call> call;
  webrtc::AudioReceiveStream* audio_stream = nullptr;
  webrtc::VideoReceiveStream* video_stream = nullptr;
  webrtc::VideoSendStream* send_stream = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Fixture> fixture(new Fixture());
  size_t offset = 0;
  while (size - offset >= 3) {
    const size_t length = (data[offset] << 8) | data[offset + 1];
    const webrtc::DeliveryMediaType type =
        static_cast<webrtc::DeliveryMediaType>(data[offset + 2] % 3);
    offset += 3;
    const size_t take = length < size - offset ? length : size - offset;
    fixture->call->Receiver()->DeliverPacket(type, data + offset, take);
    offset += take;
  }
  return 0;
}
