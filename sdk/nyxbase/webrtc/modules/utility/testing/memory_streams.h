#pragma once

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {
namespace testing {

// Bytes to read as a media stream; rewinds only when asked to loop, as a
// file opened without looping does.
class MemoryInStream : public InStream {
 public:
  explicit MemoryInStream(std::vector<uint8_t> bytes, bool loop = false)
      : bytes_(std::move(bytes)), loop_(loop) {}
  int Read(void* buf, size_t len) override {
    const size_t n = std::min(len, bytes_.size() - pos_);
    if (n > 0)
      memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  int Rewind() override {
    if (!loop_)
      return -1;
    pos_ = 0;
    ++rewinds_;
    return 0;
  }
  int rewinds() const { return rewinds_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool loop_;
  int rewinds_ = 0;
};

// A media output that keeps what is written; Rewind goes back to the start
// and later writes overwrite, as on a file.
class MemoryOutStream : public OutStream {
 public:
  bool Write(const void* buf, size_t len) override {
    if (fail_after_ >= 0 && bytes_.size() + len > static_cast<size_t>(fail_after_))
      return false;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    for (size_t i = 0; i < len; ++i, ++pos_) {
      if (pos_ < bytes_.size())
        bytes_[pos_] = p[i];
      else
        bytes_.push_back(p[i]);
    }
    return true;
  }
  int Rewind() override {
    pos_ = 0;
    return 0;
  }
  // Writes that would take the stream past |bytes| fail.
  void FailAfter(int bytes) { fail_after_ = bytes; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  int fail_after_ = -1;
};

// A WAV file's bytes with the chunks the caller asks for.
class WavBuilder {
 public:
  WavBuilder& Fmt(uint16_t tag,
                  uint16_t channels,
                  uint32_t rate,
                  uint16_t bits,
                  uint32_t chunk_size = 16) {
    Chunk("fmt ", chunk_size);
    U16(tag);
    U16(channels);
    U32(rate * channels * bits / 8);
    U32(rate);
    // The fields go in file order: rate, then bytes per second.
    const size_t at = body_.size() - 8;
    PutU32(at, rate);
    PutU32(at + 4, rate * channels * bits / 8);
    U16(static_cast<uint16_t>(channels * bits / 8));
    U16(bits);
    for (uint32_t i = 16; i < chunk_size; ++i)
      body_.push_back(0);
    return *this;
  }
  // A chunk of |size| zero bytes (plus its pad byte when odd).
  WavBuilder& Other(const char* id, uint32_t size) {
    Chunk(id, size);
    body_.insert(body_.end(), size + (size & 1), 0);
    return *this;
  }
  WavBuilder& Data(const std::vector<uint8_t>& data) {
    Chunk("data", static_cast<uint32_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
  }
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    const uint32_t riff = static_cast<uint32_t>(4 + body_.size());
    for (int i = 0; i < 4; ++i)
      out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  void Chunk(const char* id, uint32_t size) {
    body_.insert(body_.end(), id, id + 4);
    U32(size);
  }
  void U16(uint16_t v) {
    body_.push_back(static_cast<uint8_t>(v));
    body_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
      body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void PutU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      body_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> body_;
};

}  // namespace testing
}  // namespace webrtc
