/*
 * Lets the pusher be tested without a server or a real encoder. The session turns each call into a
 * PushCall in a vector the test owns and returns preset results; the transcoder only counts input
 * bytes and hands the same frame to its callback whenever enough have come in. Neither takes a
 * lock, so a test must not read the vectors while another thread is still calling.
 */
#pragma once

// A push session that records what the pusher hands it and answers from a
// script, and a transcoder that makes one fixed ADTS frame per N bytes.

#include <deque>
#include <string>
#include <vector>

#include "audiocrate/audiotranscoder.h"
#include "recbox/rtmppush.h"

namespace recbox_testing {

struct PushCall {
  std::string op;  // connect reconnect closed h264 sets aac
  uint64_t ts = 0;
  bool key = false;
  bool force = false;
  std::vector<uint8_t> data;
  std::vector<uint8_t> pps;
};

class ScriptedRtmpPush : public RtmpPush {
 public:
  int32_t connect_result = 0;
  int32_t reconnect_result = 0;
  // Results of the next sendH264Frame calls; 0 when empty.
  std::deque<int32_t> h264_results;
  // Owned by the test and never null, since Add writes through it. Being outside the session, the
  // record can still be read after the session is deleted.
  std::vector<PushCall>* calls;

  explicit ScriptedRtmpPush(std::vector<PushCall>* record) : calls(record) {}
  // Runs before the base class's destructor, which therefore finds session null.
  ~ScriptedRtmpPush() override { session = nullptr; }

  int32_t connect(const std::string& u) override {
    // The URL is kept as the bytes of data.
    Add("connect").data.assign(u.begin(), u.end());
    return connect_result;
  }
  int32_t reconnect() override {
    Add("reconnect");
    return reconnect_result;
  }
  void closed() override { Add("closed"); }
  int32_t sendH264Frame(const uint8_t* data,
                        uint32_t length,
                        bool bkey,
                        uint64_t ts) override {
    PushCall& c = Add("h264");
    c.data.assign(data, data + length);
    c.key = bkey;
    c.ts = ts;
    int32_t rv = 0;
    // With results {-1, 5} the first frame gets -1, the second 5 and later ones 0. The frame is
    // recorded whatever the answer.
    if (!h264_results.empty()) {
      rv = h264_results.front();
      h264_results.pop_front();
    }
    return rv;
  }
  int32_t sendSpsAndPps(const uint8_t* sps,
                        int32_t spsLen,
                        const uint8_t* pps,
                        int32_t ppsLen,
                        uint64_t ts,
                        bool force) override {
    PushCall& c = Add("sets");
    c.data.assign(sps, sps + spsLen);
    c.pps.assign(pps, pps + ppsLen);
    c.ts = ts;
    c.force = force;
    return 0;
  }
  int32_t sendAacFrame(const uint8_t* data,
                       uint32_t length,
                       uint64_t ts) override {
    PushCall& c = Add("aac");
    c.data.assign(data, data + length);
    c.ts = ts;
    return 0;
  }

 private:
  // The reference holds only until the next Add, which may move the vector's elements, so callers
  // fill the entry at once.
  PushCall& Add(const char* op) {
    calls->push_back(PushCall());
    calls->back().op = op;
    return calls->back();
  }
};

class FakeTranscoder : public vexo::AudioTranscoder {
 public:
  // One 9-byte ADTS frame per |bytes_per_frame| input bytes.
  FakeTranscoder(uint32_t bytes_per_frame, std::vector<uint32_t>* fed)
      : bytes_per_frame_(bytes_per_frame), fed_(fed) {}
  void SetOutputCallback(OutputCallback callback) override {
    callback_ = std::move(callback);
  }
  // Bytes short of a frame carry over to the next call. With 100 bytes per frame, an input of 250
  // gives 2 frames and leaves 50; another 50 gives 1 and leaves 0. Frames carry the value of the
  // call that completed them, and the count is returned even with no callback set. bytes_per_frame
  // must be above 0, or the loop would not end.
  int32_t Transcode(uint32_t value, const uint8_t*, uint32_t length) override {
    if (fed_)
      fed_->push_back(length);
    pending_ += length;
    int32_t frames = 0;
    static const uint8_t kFrame[9] = {0xFF, 0xF1, 0x50, 0x80, 0x01, 0x3F,
                                      0xFC, 0x21, 0x00};
    while (pending_ >= bytes_per_frame_) {
      pending_ -= bytes_per_frame_;
      if (callback_)
        callback_(kFrame, sizeof(kFrame), value);
      ++frames;
    }
    return frames;
  }

 private:
  uint32_t bytes_per_frame_;
  uint32_t pending_ = 0;
  std::vector<uint32_t>* fed_;
  OutputCallback callback_;
};

}  // namespace recbox_testing
