#pragma once

// For tests and benchmarks: a real encoder's output for generated frames,
// packetised by a sending video channel, as the RTP datagrams it sent.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace testing {

class EncodedRtpStream {
 public:
  struct Options {
    VideoCodecType codec = kVideoCodecVP8;
    int width = 320;
    int height = 240;
    int bitrate_kbps = 400;
    int frames = 30;
    uint8_t payload_type = 100;
    uint32_t ssrc = 0x1000;
  };

  // The settings the stream was encoded with, for the receiving side.
  static VideoCodecSettings Codec(const Options& options) {
    VideoCodecSettings codec;
    VideoCodingModule::DefaultCodecSettings(options.codec, &codec);
    codec.plType = options.payload_type;
    codec.width = static_cast<unsigned short>(options.width);
    codec.height = static_cast<unsigned short>(options.height);
    codec.startBitrate = codec.maxBitrate = options.bitrate_kbps;
    codec.minBitrate = options.bitrate_kbps / 4;
    codec.numberOfSimulcastStreams = 0;
    return codec;
  }

  // One encoded image as the encoder gave it.
  struct Image {
    std::vector<uint8_t> data;
    EncodedFrameType type;
    uint32_t timestamp;
  };

  // The datagrams, in sending order. |frame_of| (optional) gets the
  // captured frame number of each, |images| (optional) the encoded images.
  static std::vector<std::vector<uint8_t>> Encode(
      const Options& options, std::vector<int>* frame_of = nullptr,
      std::vector<Image>* images = nullptr) {
    SimulatedClockPair clocks;
    ManualProcessStepper process(&clocks);
    PacedPacketRouter packet_router;
    Collector collector;
    ViEChannel sender(1, 0, 1, &collector, &process, nullptr, nullptr,
                      nullptr, nullptr, nullptr, &packet_router, true, true,
                      clocks.clock());
    sender.Init();
    const VideoCodecSettings codec = Codec(options);
    sender.SetSendCodec(codec);
    sender.SetSSRC(options.ssrc, kViEStreamTypeNormal, 0);
    sender.StartSend();

    VideoCodingModule* encoder =
        VideoCodingModule::Create(clocks.clock(), nullptr, nullptr);
    Sink sink(sender.send_payload_router().get(), images);
    encoder->SetSendCodec(&codec, 1,
                          sender.send_payload_router()->MaxPayloadLength());
    encoder->SetPayloadSink(&sink);
    encoder->EnableFrameDropper(false);
    encoder->SetSendConditions(options.bitrate_kbps * 1000, 0, 20);
    test::FrameGenerator generator(options.width, options.height);
    for (int i = 0; i < options.frames; ++i) {
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clocks.TimeInMilliseconds());
      encoder->AddFrame(frame);
      collector.frame = i;
      clocks.AdvanceTimeMilliseconds(33);
    }
    VideoCodingModule::Destroy(encoder);
    if (frame_of)
      *frame_of = collector.frame_of;
    return collector.packets;
  }

 private:
  class Collector : public Transport {
   public:
    int SendPacket(int, const void* data, size_t len) override {
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      packets.emplace_back(bytes, bytes + len);
      frame_of.push_back(frame);
      return static_cast<int>(len);
    }
    int SendRTCPPacket(int, const void*, size_t len) override {
      return static_cast<int>(len);
    }
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int> frame_of;
    int frame = 0;
  };

  class Sink : public VCMEncodedPayloadSink {
   public:
    Sink(SimulcastPayloadRouter* router, std::vector<Image>* images)
        : router_(router), images_(images) {}
    int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                     const RTPFragmentationHeader& fragmentation,
                     const RtpVideoHeader* header) override {
      if (images_) {
        images_->push_back(Image{
            std::vector<uint8_t>(image._buffer, image._buffer + image._length),
            image._frameType, image._timeStamp});
      }
      return router_->RoutePayload(ToPacketFrameType(image._frameType),
                                   payload_type, image._timeStamp,
                                   image.capture_time_ms_, image._buffer,
                                   image._length,
                                   fragmentation.fragmentationVectorSize
                                       ? &fragmentation
                                       : nullptr,
                                   header)
                 ? 0
                 : -1;
    }

   private:
    SimulcastPayloadRouter* const router_;
    std::vector<Image>* const images_;
  };
};

}  // namespace testing
}  // namespace webrtc
