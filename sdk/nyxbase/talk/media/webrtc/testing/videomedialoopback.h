#pragma once

// Two video media channels joined in memory over their real calls, on
// simulated time: frames go from the sending channel's capturer (numbered
// raw frames, or encoded frames handed in as they are) through the encoder,
// the pacer and the link to the receiving channel's renderer. Decoding and
// rendering run on the test's thread after every simulated millisecond, so
// every run is the same. Either link can write what it delivers to a pcap.
//
//   VideoMediaLoopback loop(MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"));
//   for (uint32_t n = 1; n <= 30; ++n) {
//     ASSERT_TRUE(loop.CaptureAndWaitForEncoding(n));
//     loop.Step(33);
//   }
//   loop.Step(500);
//   loop.reader()->numbers();  // 1..30

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "talk/media/base/constants.h"
#include "talk/media/base/videorenderer.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/media/webrtc/testing/steppedcall.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/video/video_encoder_fallback.h"

namespace cricket {
namespace testing {

// The built-in encoders, lent to the channel through its external factory,
// counting the frames they have finished: an encoder hands a frame to the
// send path from within Encode (the encoded-frame observer hears of it
// before that), so once Encode has returned the frame's packets wait in the
// pacer and stepping time sends them.
class CountingEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  CountingEncoderFactory() {
    codecs_.push_back(VideoCodec(webrtc::kVideoCodecVP8, "VP8", 1280, 720, 30));
    codecs_.push_back(
        VideoCodec(webrtc::kVideoCodecH264, "H264", 1280, 720, 30));
    codecs_.push_back(
        VideoCodec(webrtc::kVideoCodecH265, "H265", 1280, 720, 30));
  }
  webrtc::VideoEncoder* CreateVideoEncoder(
      webrtc::VideoCodecType type) override {
    webrtc::VideoEncoder* encoder =
        webrtc::VideoEncoder::Create(webrtc::EncoderTypeOf(type));
    return encoder ? new Counting(encoder, this) : nullptr;
  }
  const std::vector<VideoCodec>& codecs() const override { return codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    delete encoder;
  }
  bool SupportsNativeTextures() const override { return false; }

  int finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }
  // Waits, bounded by wall time, for the encoder thread.
  bool WaitForFinished(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return finished_ >= count; });
  }

 private:
  class Counting : public webrtc::VideoEncoder {
   public:
    Counting(webrtc::VideoEncoder* encoder, CountingEncoderFactory* factory)
        : encoder_(encoder), factory_(factory) {}
    int32_t InitEncode(const webrtc::VideoCodecSettings* settings,
                       int32_t cores, size_t max_payload) override {
      return encoder_->InitEncode(settings, cores, max_payload);
    }
    int32_t RegisterEncodedImageCallback(
        webrtc::EncodedImageCallback* callback) override {
      return encoder_->RegisterEncodedImageCallback(callback);
    }
    int32_t Release() override { return encoder_->Release(); }
    int32_t Encode(const webrtc::VideoFrame& frame,
                   const webrtc::CodecFrameInfo* info,
                   const std::vector<webrtc::EncodedFrameType>* types)
        override {
      const int32_t result = encoder_->Encode(frame, info, types);
      std::lock_guard<std::mutex> lock(factory_->mutex_);
      ++factory_->finished_;
      factory_->cond_.notify_all();
      return result;
    }
    int32_t SetChannelConditions(uint32_t loss, int64_t rtt) override {
      return encoder_->SetChannelConditions(loss, rtt);
    }
    int32_t SetRates(uint32_t bitrate, uint32_t framerate) override {
      return encoder_->SetRates(bitrate, framerate);
    }

   private:
    const std::unique_ptr<webrtc::VideoEncoder> encoder_;
    CountingEncoderFactory* const factory_;
  };

  std::vector<VideoCodec> codecs_;
  std::mutex mutex_;
  std::condition_variable cond_;
  int finished_ = 0;
};

// Calls on the simulated clock whose receive streams decode and render
// when the test steps them.
class SteppedCallFactory : public WebRtcCallFactory {
 public:
  SteppedCallFactory(webrtc::testing::SimulatedClockPair* clocks,
                     webrtc::ProcessThread* stepper)
      : clocks_(clocks), stepper_(stepper) {}
  webrtc::Call* CreateCall(const webrtc::Call::Config& config) override {
    calls_.push_back(new SteppedCall(
        webrtc::Call::Create(config, clocks_->clock(), stepper_, stepper_)));
    return calls_.back();
  }
  // Only while the channels that own the calls live.
  void StepCalls() {
    for (SteppedCall* call : calls_)
      call->Step();
  }

 private:
  webrtc::testing::SimulatedClockPair* const clocks_;
  webrtc::ProcessThread* const stepper_;
  std::vector<SteppedCall*> calls_;
};

// One direction of the link. Every |drop_every|th RTP packet is lost, and
// one frame can be lost for good, its retransmissions included (they keep
// its RTP timestamp, also on RTX). With a pcap, what is delivered goes
// into it from |port| to |port| ^ 1 (RTP), and from |port| + 2 to
// |port| ^ 1 + 2 (RTCP), so that tshark tells the two apart by port.
class VideoLink : public MediaChannel::NetworkInterface {
 public:
  VideoLink(int drop_every, rtc::testing::PcapWriter* pcap, int port,
            webrtc::Clock* clock)
      : drop_every_(drop_every), pcap_(pcap), port_(port), clock_(clock) {}
  bool SendPacket(rtc::Buffer* packet, int /*dscp*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++rtp_sent_;
    // Retransmissions (also on RTX) keep the RTP timestamp.
    const uint32_t timestamp =
        packet->size() >= 12 ? (static_cast<uint32_t>(packet->data()[4]) << 24 |
                                packet->data()[5] << 16 |
                                packet->data()[6] << 8 | packet->data()[7])
                             : 0;
    if (rtp_sent_ == 1 || timestamp != last_timestamp_) {
      // A new frame (retransmissions come later, but never first).
      if (seen_timestamps_.insert(timestamp).second &&
          static_cast<int>(seen_timestamps_.size()) == frame_to_lose_)
        lost_timestamp_ = timestamp;
      last_timestamp_ = timestamp;
    }
    if ((frame_to_lose_ > 0 && timestamp == lost_timestamp_) ||
        (drop_every_ > 0 && rtp_sent_ % drop_every_ == 0)) {
      ++dropped_;
      return true;
    }
    Queue(false, packet);
    return true;
  }
  bool SendRtcp(rtc::Buffer* packet, int /*dscp*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* p = packet->data();
    // Count picture loss indications (PT 206, FMT 1) on the way.
    for (size_t off = 0; off + 4 <= packet->size();) {
      if (p[off + 1] == 206 && (p[off] & 0x1f) == 1)
        ++plis_;
      off += 4 * ((static_cast<size_t>(p[off + 2]) << 8 | p[off + 3]) + 1);
    }
    Queue(true, packet);
    return true;
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

  void DeliverTo(MediaChannel* channel) {
    std::deque<std::pair<bool, rtc::Buffer>> packets;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      packets.swap(queue_);
    }
    for (auto& packet : packets) {
      if (packet.first)
        channel->OnRtcpReceived(&packet.second, rtc::PacketTime());
      else
        channel->OnPacketReceived(&packet.second, rtc::PacketTime());
    }
  }
  // Stops writing to the pcap.
  void ClosePcap() {
    std::lock_guard<std::mutex> lock(mutex_);
    pcap_ = nullptr;
  }
  // Loses the |index|th frame (from 1, in the order frames first appear on
  // the link) for good: every packet with its RTP timestamp.
  void LoseFrameForGood(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_to_lose_ = index;
  }
  int dropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }
  int plis() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plis_;
  }
  // Datagrams passed on (and written to the pcap).
  int rtp_passed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_passed_;
  }
  int rtcp_passed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtcp_passed_;
  }

 private:
  void Queue(bool rtcp, rtc::Buffer* packet) {
    ++(rtcp ? rtcp_passed_ : rtp_passed_);
    if (pcap_) {
      const int offset = rtcp ? 2 : 0;
      pcap_->WriteUdp(rtc::SocketAddress("127.0.0.1", port_ + offset),
                      rtc::SocketAddress("127.0.0.1", (port_ ^ 1) + offset),
                      packet->data(), packet->size(),
                      clock_->TimeInMicroseconds());
    }
    queue_.push_back(
        std::make_pair(rtcp, rtc::Buffer(packet->data(), packet->size())));
  }

  const int drop_every_;
  rtc::testing::PcapWriter* pcap_;
  const int port_;
  webrtc::Clock* const clock_;
  std::mutex mutex_;
  std::deque<std::pair<bool, rtc::Buffer>> queue_;
  int frame_to_lose_ = 0;
  std::set<uint32_t> seen_timestamps_;
  uint32_t last_timestamp_ = 0;
  uint32_t lost_timestamp_ = 0;
  int rtp_sent_ = 0;
  int dropped_ = 0;
  int plis_ = 0;
  int rtp_passed_ = 0;
  int rtcp_passed_ = 0;
};

// Encoded frames of the sending stream, as the encoder made them.
class EncodedFrameLog : public webrtc::EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const webrtc::EncodedFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    key_.push_back(frame.frame_type_ == webrtc::kVideoFrameKey);
    cond_.notify_all();
  }
  // Waits, bounded by wall time, for the encoder thread.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(10),
                          [&] { return key_.size() >= count; });
  }
  // Per encoded frame, in order: whether it was a key frame.
  std::vector<bool> key_frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<bool> key_;
};

// What the receiving channel shows: the drawn numbers, their PSNR and, when
// asked, the pictures themselves (I420, planes without padding).
class NumberReader : public VideoRenderer {
 public:
  explicit NumberReader(bool keep_pictures = false)
      : keep_pictures_(keep_pictures) {}
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const VideoFrame* frame) override {
    const uint32_t number = FrameNumberCapturer::ReadNumber(*frame);
    const double psnr = FrameNumberCapturer::LumaPsnr(*frame, number);
    std::vector<uint8_t> picture;
    if (keep_pictures_) {
      const int w = static_cast<int>(frame->GetWidth());
      const int h = static_cast<int>(frame->GetHeight());
      Append(frame->GetYPlane(), frame->GetYPitch(), w, h, &picture);
      Append(frame->GetUPlane(), frame->GetUPitch(), (w + 1) / 2, (h + 1) / 2,
             &picture);
      Append(frame->GetVPlane(), frame->GetVPitch(), (w + 1) / 2, (h + 1) / 2,
             &picture);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    numbers_.push_back(number);
    psnrs_.push_back(psnr);
    pictures_.push_back(std::move(picture));
    return true;
  }
  std::vector<uint32_t> numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return numbers_;
  }
  std::vector<double> psnrs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return psnrs_;
  }
  std::vector<std::vector<uint8_t>> pictures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
  }

 private:
  static void Append(const uint8_t* plane, int pitch, int width, int height,
                     std::vector<uint8_t>* out) {
    for (int y = 0; y < height; ++y)
      out->insert(out->end(), plane + y * pitch, plane + y * pitch + width);
  }

  const bool keep_pictures_;
  std::mutex mutex_;
  std::vector<uint32_t> numbers_;
  std::vector<double> psnrs_;
  std::vector<std::vector<uint8_t>> pictures_;
};

class VideoMediaLoopback {
 public:
  static const uint32_t kSsrc = 0x1000;
  static const uint32_t kRtxSsrc = 0x1001;
  static const int kWidth = 320;
  static const int kHeight = 240;
  // The pcap's ports: the sender's RTP and RTCP, the receiver's are ^ 1.
  static const int kRtpPort = 40000;

  struct Options {
    // RTX for VP8 (payload type 100) only.
    bool rtx = true;
    int drop_every = 0;
    // Empty: no pcap.
    std::string pcap_path;
    bool keep_pictures = false;
  };

  VideoMediaLoopback(const VideoCodec& codec, const Options& options)
      // The render queue times frames by the tick, the call by the clock:
      // both start at the same reading.
      : clocks_(100000000, 100000000),
        stepper_(&clocks_),
        call_factory_(&clocks_, &stepper_),
        pcap_(options.pcap_path.empty()
                  ? nullptr
                  : new rtc::testing::PcapWriter(options.pcap_path)),
        forward_(options.drop_every, pcap_.get(), kRtpPort, clocks_.clock()),
        backward_(0, pcap_.get(), kRtpPort ^ 1, clocks_.clock()),
        reader_(options.keep_pictures),
        capturer_(new rtc::RefCountedObject<FrameNumberCapturer>()) {
    engine_.SetCallFactory(&call_factory_);
    engine_.SetExternalEncoderFactory(&encoder_factory_);
    sender_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    receiver_.reset(engine_.CreateChannel(VideoOptions(), nullptr));
    stepper_.Start();
    sender_->SetInterface(&forward_);
    receiver_->SetInterface(&backward_);
    sender_->OnReadyToSend(true);
    receiver_->OnReadyToSend(true);

    std::vector<VideoCodec> codecs = {codec};
    StreamParams sp = StreamParams::CreateLegacy(kSsrc);
    if (options.rtx && codec.id == 100) {
      codecs.push_back(VideoCodec::CreateRtxCodec(96, 100));
      sp.AddFidSsrc(kSsrc, kRtxSsrc);
    }
    sp.cname = "loopback";
    ok_ = sender_->SetSendCodecs(codecs) && sender_->AddSendStream(sp) &&
          receiver_->SetSendCodecs(codecs) && receiver_->AddRecvStream(sp) &&
          receiver_->SetRenderer(kSsrc, &reader_) &&
          sender_->SetEccodedFrameCallback(kSsrc, &encoded_, true);

    const VideoFormat format(kWidth, kHeight, 33333333, FOURCC_I420);
    capturer_->ResetSupportedFormats({format});
    ok_ = ok_ && capturer_->StartCapturing(format) &&
          sender_->SetCapturer(kSsrc, capturer_.get()) &&
          sender_->SetSend(true);
  }

  ~VideoMediaLoopback() {
    sender_->SetCapturer(kSsrc, nullptr);
    capturer_->Stop();
    sender_->SetInterface(nullptr);
    receiver_->SetInterface(nullptr);
    stepper_.Stop();
    sender_.reset();
    receiver_.reset();
  }

  // Whether the channels took the codecs, streams, renderer and capturer.
  bool ok() const { return ok_; }

  // Captures frame |number| and waits (bounded by wall time) until the
  // capture thread has had it encoded and handed on.
  bool CaptureAndWaitForEncoding(uint32_t number) {
    const int before = encoder_factory_.finished();
    return capturer_->CaptureNumberedFrame(number, kWidth, kHeight,
                                           number * 33333333LL) &&
           encoder_factory_.WaitForFinished(before + 1);
  }

  // Moves time |ms| milliseconds, one at a time: delivers what each link
  // carries, runs the due modules, then decodes and renders.
  void Step(int ms) {
    for (int i = 0; i < ms; ++i) {
      forward_.DeliverTo(receiver_.get());
      backward_.DeliverTo(sender_.get());
      stepper_.AdvanceTimeMilliseconds(1);
      call_factory_.StepCalls();
    }
  }

  // Ends the pcap file (flushed and closed) so that tools can read it.
  void ClosePcap() {
    forward_.ClosePcap();
    backward_.ClosePcap();
    pcap_.reset();
  }

  webrtc::Clock* clock() { return clocks_.clock(); }
  FrameNumberCapturer* capturer() { return capturer_.get(); }
  WebRtcVideoChannel2* sender() { return sender_.get(); }
  WebRtcVideoChannel2* receiver() { return receiver_.get(); }
  VideoLink* forward() { return &forward_; }
  VideoLink* backward() { return &backward_; }
  NumberReader* reader() { return &reader_; }
  EncodedFrameLog* encoded() { return &encoded_; }

 private:
  webrtc::testing::SimulatedClockPair clocks_;
  webrtc::testing::ManualProcessStepper stepper_;
  SteppedCallFactory call_factory_;
  std::unique_ptr<rtc::testing::PcapWriter> pcap_;
  VideoLink forward_;
  VideoLink backward_;
  // The call's threads report into these until the channels are gone.
  NumberReader reader_;
  EncodedFrameLog encoded_;
  rtc::scoped_refptr<FrameNumberCapturer> capturer_;
  CountingEncoderFactory encoder_factory_;
  WebRtcVideoEngine2 engine_;
  std::unique_ptr<WebRtcVideoChannel2> sender_;
  std::unique_ptr<WebRtcVideoChannel2> receiver_;
  bool ok_ = false;
};

}  // namespace testing
}  // namespace cricket
