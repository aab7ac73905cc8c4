// The recorder's encoder and decoder threads over scripted codecs: queue
// bounds, key-frame timing on the fake clock, rates, re-initialisation on
// a new size, and the decoder's backlog flush.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/screenrecorder/nyxvideodecoderimp.h"
#include "src/nyxbase/screenrecorder/nyxvideoencoderimp.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "nyx/nyx_video_frame.h"

namespace rtcimp {
namespace {

const int kWaitMs = 10000;

// What an encoder saw, kept after the recorder released and deleted it.
struct EncoderRecord {
  int32_t codec = -1;
  webrtc::VideoCodecSettings settings;
  int32_t cores = 0;
  size_t max_payload = 0;
  std::vector<std::vector<uint32_t>> rates;
  std::vector<webrtc::EncodedFrameType> requested;
  std::vector<uint32_t> rtp_times;
};

class RecordingEncoder : public webrtc::testing::FakeVideoEncoder {
 public:
  RecordingEncoder(EncoderRecord* record, rtc::Event* gate)
      : FakeVideoEncoder(webrtc::kVideoCodecH264), record_(record),
        gate_(gate) {}
  ~RecordingEncoder() override {
    record_->settings = last_settings;
    record_->cores = last_cores;
    record_->max_payload = last_max_payload;
    record_->rates = rates;
    record_->requested = requested_types;
  }
  int32_t Encode(const webrtc::VideoFrame& frame,
                 const webrtc::CodecFrameInfo* info,
                 const std::vector<webrtc::EncodedFrameType>* types) override {
    record_->rtp_times.push_back(frame.timestamp());
    if (gate_) {
      entered.Set();
      gate_->Wait(kWaitMs);
      gate_ = nullptr;
    }
    return FakeVideoEncoder::Encode(frame, info, types);
  }
  rtc::Event entered{false, false};

 private:
  EncoderRecord* const record_;
  rtc::Event* gate_;
};

class TestEncoder : public NYXVideoEncoderImp {
 public:
  ~TestEncoder() override { stop(); }
  // Each set-up's record; the encoder of the last one may still live.
  std::vector<std::unique_ptr<EncoderRecord>> records;
  // The next encoder made blocks its first Encode until this is set.
  rtc::Event* gate = nullptr;
  std::atomic<RecordingEncoder*> live{nullptr};
  std::atomic<int> made_count{0};

 protected:
  webrtc::VideoEncoder* CreateVideoEncoder(int32_t codec) override {
    if (codec != 1 && codec != 3)
      return NYXVideoEncoderImp::CreateVideoEncoder(codec);
    records.emplace_back(new EncoderRecord);
    records.back()->codec = codec;
    RecordingEncoder* made = new RecordingEncoder(records.back().get(), gate);
    gate = nullptr;
    live.store(made);
    made_count.fetch_add(1);
    return made;
  }
};

struct Encoded {
  int32_t width, height;
  bool key;
  int32_t length;
};

class EncodedSink : public vexo::nyx::INYXVideoEncoder::IListener {
 public:
  void onEncodedFrame(vexo::nyx::VideoCodec, int64_t, int32_t width,
                      int32_t height, bool keyFrame, const uint8_t*,
                      int32_t length) override {
    std::lock_guard<std::mutex> hold(lock_);
    frames_.push_back({width, height, keyFrame, length});
    arrived_.Set();
  }
  // Waits until |count| frames have arrived.
  bool WaitFor(size_t count) {
    for (int i = 0; i < 200; ++i) {
      if (size() >= count)
        return true;
      arrived_.Wait(kWaitMs / 200);
    }
    return size() >= count;
  }
  size_t size() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_.size();
  }
  std::vector<Encoded> frames() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_;
  }

 private:
  std::mutex lock_;
  std::vector<Encoded> frames_;
  rtc::Event arrived_{false, false};
};

std::unique_ptr<cricket::VideoFrame> Frame(int w, int h, int64_t ts_ns) {
  std::unique_ptr<cricket::WebRtcVideoFrame> frame(
      new cricket::WebRtcVideoFrame());
  frame->InitToBlack(w, h, 1, 1, ts_ns, ts_ns);
  return frame;
}

class VideoEncoderThreadTest : public ::testing::Test {
 protected:
  VideoEncoderThreadTest() { encoder_.setListener(&sink_); }
  // Feeds one 64x36 frame and waits for its encoded image.
  void EncodeOne(int64_t ts_ns) {
    const size_t before = sink_.size();
    encoder_.inputFrame(Frame(64, 36, ts_ns).get());
    ASSERT_TRUE(sink_.WaitFor(before + 1));
  }

  // Feeds a 64x36 frame stamped |ts_ns| that sets up a new encoder whose
  // first Encode waits for |gate|; returns it once it waits.
  RecordingEncoder* HoldNextEncoder(rtc::Event* gate, int64_t ts_ns) {
    const int before = encoder_.made_count.load();
    encoder_.gate = gate;
    encoder_.inputFrame(Frame(64, 36, ts_ns).get());
    RecordingEncoder* held = nullptr;
    // Polls the set-up that happens on the encoder's thread.
    for (int i = 0; i < 5000 && !held; ++i) {
      if (encoder_.made_count.load() != before)
        held = encoder_.live.load();
      else
        rtc::Thread::SleepMs(1);
    }
    if (!held || !held->entered.Wait(kWaitMs))
      return nullptr;
    return held;
  }

  rtc::ScopedFakeClock clock_{50000};
  EncodedSink sink_;
  TestEncoder encoder_;
};

TEST_F(VideoEncoderThreadTest, AppliesTheBitrateInKbitAndItsBounds) {
  EXPECT_EQ(0, encoder_.setBitrate(2457600));
  EXPECT_EQ(0, encoder_.setFrameRate(20));
  ASSERT_EQ(0, encoder_.start());
  EXPECT_EQ(0, encoder_.stop());
  ASSERT_EQ(1u, encoder_.records.size());
  const EncoderRecord& r = *encoder_.records[0];
  ASSERT_EQ(1u, r.rates.size());
  EXPECT_EQ((std::vector<uint32_t>{2400, 20}), r.rates[0]);
  EXPECT_EQ(2400u, r.settings.startBitrate);
  EXPECT_EQ(2400u, r.settings.targetBitrate);
  EXPECT_EQ(4800u, r.settings.maxBitrate);
  EXPECT_EQ(1200u, r.settings.minBitrate);
  EXPECT_EQ(20, r.settings.maxFramerate);
  EXPECT_EQ(30u, r.settings.qpMax);
  EXPECT_EQ(webrtc::kScreensharing, r.settings.mode);
  EXPECT_EQ(1920, r.settings.width);
  EXPECT_EQ(1080, r.settings.simulcastStream[0].height);
  EXPECT_EQ(2, r.cores);
  EXPECT_EQ(1440u, r.max_payload);
}

TEST_F(VideoEncoderThreadTest, KeyFramesFollowTheClockAndResume) {
  ASSERT_EQ(0, encoder_.start());
  EncodeOne(1);      // first after start: key
  clock_.AdvanceMs(1000);
  EncodeOne(2);      // delta
  clock_.AdvanceMs(2000);
  EncodeOne(3);      // 3000 ms on: key
  clock_.AdvanceMs(2999);
  EncodeOne(4);      // delta
  EXPECT_EQ(0, encoder_.pause(true));
  encoder_.inputFrame(Frame(64, 36, 5).get());  // dropped while paused
  EXPECT_EQ(0u, encoder_.queued_for_testing());
  EXPECT_EQ(0, encoder_.pause(false));
  EncodeOne(6);      // first after resuming: key
  encoder_.stop();
  std::vector<webrtc::EncodedFrameType> requested;
  for (const auto& r : encoder_.records)
    requested.insert(requested.end(), r->requested.begin(),
                     r->requested.end());
  EXPECT_EQ((std::vector<webrtc::EncodedFrameType>{
                webrtc::kKeyFrame, webrtc::kDeltaFrame, webrtc::kKeyFrame,
                webrtc::kDeltaFrame, webrtc::kKeyFrame}),
            requested);
}

// An idle encoder waits out 1000 / rate ms at most: a frame that comes
// meanwhile is encoded as it comes, not at the end of the wait.
TEST_F(VideoEncoderThreadTest, AFrameQueuedWhileIdleIsEncodedAsItComes) {
  ASSERT_EQ(0, encoder_.setFrameRate(1));
  ASSERT_EQ(0, encoder_.start());
  EncodeOne(1);  // the thread now finds its queue empty and waits
  const auto queued = std::chrono::steady_clock::now();
  EncodeOne(2);
  EXPECT_LT(std::chrono::steady_clock::now() - queued,
            std::chrono::milliseconds(500));
}

TEST_F(VideoEncoderThreadTest, SeventhWaitingFrameDropsTheOldest) {
  rtc::Event gate(true, false);
  ASSERT_EQ(0, encoder_.start());
  // The first 64x36 frame sets an encoder up for its size; that encoder
  // holds its first Encode until the others are queued.
  RecordingEncoder* blocked = HoldNextEncoder(&gate, 1000000000);
  ASSERT_TRUE(blocked);
  for (int i = 2; i <= 8; ++i)
    encoder_.inputFrame(Frame(64, 36, i * 1000000000LL).get());
  EXPECT_EQ(6u, encoder_.queued_for_testing());
  gate.Set();
  ASSERT_TRUE(sink_.WaitFor(7));
  encoder_.stop();
  // Frame 2 was pushed out; RTP times are the frame times at 90 kHz.
  ASSERT_EQ(2u, encoder_.records.size());
  EXPECT_EQ((std::vector<uint32_t>{90000, 270000, 360000, 450000, 540000,
                                   630000, 720000}),
            encoder_.records[1]->rtp_times);
}

TEST_F(VideoEncoderThreadTest, ANewSizeSetsTheEncoderUpAgainAndEmptiesTheQueue) {
  rtc::Event gate(true, false);
  ASSERT_EQ(0, encoder_.start());
  ASSERT_TRUE(HoldNextEncoder(&gate, 1));
  // Three frames of a new size wait behind the held one.
  encoder_.inputFrame(Frame(32, 18, 3).get());
  encoder_.inputFrame(Frame(32, 18, 4).get());
  encoder_.inputFrame(Frame(32, 18, 5).get());
  rtc::LogCapture log;
  gate.Set();
  ASSERT_TRUE(sink_.WaitFor(2));
  encoder_.stop();
  // The first 32x18 frame set up an encoder of its size, and the two
  // behind it went with the set-up.
  ASSERT_EQ(3u, encoder_.records.size());
  EXPECT_EQ(32, encoder_.records[2]->settings.width);
  EXPECT_EQ(18, encoder_.records[2]->settings.simulcastStream[0].height);
  EXPECT_TRUE(log.Contains("Has some screen frame don't encode. size = 2"));
  const std::vector<Encoded> frames = sink_.frames();
  ASSERT_EQ(2u, frames.size());
  EXPECT_EQ(64, frames[0].width);
  EXPECT_EQ(32, frames[1].width);
  EXPECT_EQ(18, frames[1].height);
}

TEST_F(VideoEncoderThreadTest, RefusesRawFramesAndWorksWithoutAnEncoder) {
  EXPECT_EQ(1004, encoder_.inputFrameData(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(0, encoder_.setVideoCodec(static_cast<vexo::nyx::VideoCodec>(4)));
  EXPECT_EQ(1015, encoder_.start());

  rtc::LogCapture log;
  EXPECT_EQ(0, encoder_.setVideoCodec(vexo::nyx::codec_vp8));
  EXPECT_EQ(0, encoder_.start());
  EXPECT_TRUE(log.Contains("has no H264 encode, cann't start publish."));
  encoder_.inputFrame(Frame(64, 36, 1).get());
  // Switching back to H.264 while running takes effect between frames.
  EXPECT_EQ(0, encoder_.setVideoCodec(vexo::nyx::codec_h264));
  EncodeOne(2);
  EXPECT_EQ(0, encoder_.setVideoCodec(vexo::nyx::codec_h265));
  EncodeOne(3);
  encoder_.stop();
  ASSERT_FALSE(encoder_.records.empty());
  EXPECT_EQ(3, encoder_.records.back()->codec);
  EXPECT_EQ(webrtc::kVideoCodecH265, encoder_.records.back()->settings.codecType);
}

TEST(VideoEncoderRtpTime, IsTheFrameTimeIn90kHzUnits) {
  struct Case {
    int64_t ns;
    uint32_t rtp;
  } cases[] = {{0, 0},
               {11111, 0},
               {1000000000, 90000},
               {5000000000LL, 450000},  // past the 4.3 s of 32-bit ns
               {47721858845000LL, 0}};  // 2^32 ticks: wraps to 0
  for (const Case& c : cases)
    EXPECT_EQ(c.rtp, NYXVideoEncoderImp::RtpTimeStamp(c.ns)) << c.ns;
}

// Decoder.

class TestDecoder : public NYXVideoDecoderImp {
 public:
  ~TestDecoder() override { stop(); }
  struct Record {
    int32_t codec;
    webrtc::VideoCodecType settings_type;
    std::vector<uint32_t> timestamps;
    std::vector<int64_t> render_times;
  };
  class Decoder : public webrtc::testing::FakeVideoDecoder {
   public:
    explicit Decoder(Record* record) : record_(record) {}
    ~Decoder() override {
      record_->settings_type = last_settings.codecType;
      record_->timestamps = timestamps;
      record_->render_times = render_times;
    }

   private:
    Record* const record_;
  };
  std::vector<std::unique_ptr<Record>> records;

 protected:
  webrtc::VideoDecoder* CreateVideoDecoder(int32_t codec) override {
    if (codec != 1 && codec != 3)
      return NYXVideoDecoderImp::CreateVideoDecoder(codec);
    records.emplace_back(new Record{codec, webrtc::kVideoCodecUnknown, {}, {}});
    return new Decoder(records.back().get());
  }
};

class DecodedSink : public vexo::nyx::INYXVideoDecoder::IListener {
 public:
  void onDecodedFrame(vexo::nyx::IVideoFrame* frame) override {
    widths.push_back(static_cast<int>(frame->GetWidth()));
    if (widths.size() == wanted)
      done.Set();
  }
  size_t wanted = 0;
  std::vector<int> widths;  // read after the decoder stopped
  rtc::Event done{false, false};
};

TEST(VideoDecoderThreadTest, AKeyFrameBehindTooLongABacklogDropsIt) {
  TestDecoder decoder;
  const uint8_t bytes[4] = {0, 0, 0, 1};
  for (int i = 0; i < 30; ++i)
    decoder.inputFrame(bytes, 4, false, i, 64, 48);
  decoder.inputFrame(bytes, 4, true, 30, 64, 48);  // 30 waiting: kept
  EXPECT_EQ(31u, decoder.queued_for_testing());
  rtc::LogCapture log;
  decoder.inputFrame(bytes, 4, true, 31, 64, 48);  // 31 waiting: dropped
  EXPECT_EQ(1u, decoder.queued_for_testing());
  EXPECT_TRUE(log.Contains("Too maney frames not be decoded. size = 31"));
  decoder.inputFrame(bytes, 4, false, 32, 64, 48);
  EXPECT_EQ(2u, decoder.queued_for_testing());
  EXPECT_EQ(1008, decoder.inputFrame(nullptr, 4, false, 0, 0, 0));
}

TEST(VideoDecoderThreadTest, DecodesOnItsThreadAndSwitchesCodec) {
  TestDecoder decoder;
  DecodedSink sink;
  decoder.setListener(&sink);
  EXPECT_EQ(0, decoder.setVideoCodec(static_cast<vexo::nyx::VideoCodec>(4)));
  EXPECT_EQ(1015, decoder.start());
  EXPECT_EQ(0, decoder.setVideoCodec(vexo::nyx::codec_h264));
  const uint8_t bytes[4] = {0, 0, 0, 1};
  decoder.inputFrame(bytes, 4, true, 7, 64, 48);  // emptied by the set-up
  ASSERT_EQ(0, decoder.start());
  EXPECT_EQ(0u, decoder.queued_for_testing());
  sink.wanted = 2;
  decoder.inputFrame(bytes, 4, true, 11, 64, 48);
  decoder.inputFrame(bytes, 4, false, 12, 64, 48);
  ASSERT_TRUE(sink.done.Wait(kWaitMs));
  decoder.stop();
  ASSERT_EQ(2u, decoder.records.size());  // set up by setVideoCodec, start
  const TestDecoder::Record& r = *decoder.records[1];
  EXPECT_EQ(webrtc::kVideoCodecH264, r.settings_type);
  EXPECT_EQ((std::vector<uint32_t>{11, 12}), r.timestamps);
  EXPECT_EQ((std::vector<int64_t>{-1, -1}), r.render_times);
  EXPECT_EQ((std::vector<int>{64, 64}), sink.widths);

  EXPECT_EQ(0, decoder.setVideoCodec(vexo::nyx::codec_h265));
  ASSERT_EQ(3u, decoder.records.size());
  EXPECT_EQ(3, decoder.records[2]->codec);
}

// The built-in H.264 codecs end to end: what the encoder hands out is an
// Annex-B stream that the decoder turns back into pictures of that size.
TEST(VideoCodecRoundTrip, EncodedAccessUnitsDecodeToTheirSize) {
  struct Unit {
    std::vector<uint8_t> bytes;
    bool key;
    int32_t width, height;
  };
  class Collect : public vexo::nyx::INYXVideoEncoder::IListener {
   public:
    void onEncodedFrame(vexo::nyx::VideoCodec codec, int64_t, int32_t width,
                        int32_t height, bool keyFrame, const uint8_t* data,
                        int32_t length) override {
      std::lock_guard<std::mutex> hold(lock);
      EXPECT_EQ(vexo::nyx::codec_h264, codec);
      units.push_back({std::vector<uint8_t>(data, data + length), keyFrame,
                       width, height});
      arrived.Set();
    }
    std::mutex lock;
    std::vector<Unit> units;
    rtc::Event arrived{false, false};
  } collect;

  vexo::nyx::INYXVideoEncoder* encoder = vexo::nyx::INYXVideoEncoder::create();
  encoder->setListener(&collect);
  ASSERT_EQ(0, encoder->start());
  const int kFrames = 4;
  for (int i = 0; i < kFrames; ++i) {
    encoder->inputFrame(Frame(320, 180, i * 66666666LL).get());
    ASSERT_TRUE(collect.arrived.Wait(kWaitMs));
  }
  encoder->stop();
  vexo::nyx::INYXVideoEncoder::destroy(encoder);
  ASSERT_EQ(static_cast<size_t>(kFrames), collect.units.size());
  EXPECT_TRUE(collect.units[0].key);
  EXPECT_FALSE(collect.units[1].key);
  for (const Unit& u : collect.units) {
    ASSERT_GE(u.bytes.size(), 4u);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1}),
              std::vector<uint8_t>(u.bytes.begin(), u.bytes.begin() + 4));
    EXPECT_EQ(320, u.width);
    EXPECT_EQ(180, u.height);
  }

  DecodedSink sink;
  sink.wanted = kFrames;
  vexo::nyx::INYXVideoDecoder* decoder = vexo::nyx::INYXVideoDecoder::create();
  decoder->setListener(&sink);
  ASSERT_EQ(0, decoder->start());
  for (size_t i = 0; i < collect.units.size(); ++i) {
    const Unit& u = collect.units[i];
    decoder->inputFrame(u.bytes.data(), static_cast<int32_t>(u.bytes.size()),
                        u.key, static_cast<uint32_t>(i * 6000), u.width,
                        u.height);
  }
  EXPECT_TRUE(sink.done.Wait(kWaitMs));
  decoder->stop();
  vexo::nyx::INYXVideoDecoder::destroy(decoder);
  EXPECT_EQ(std::vector<int>(kFrames, 320), sink.widths);
}

}  // namespace
}  // namespace rtcimp
