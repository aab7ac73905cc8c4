#pragma once

// Writes SDP lines from texts and numbers onto the end of an output text.
// A line is gathered in a small buffer of the builder and goes out with one
// append when it ends, as an append per piece costs more than the piece.

#include <stdint.h>
#include <string.h>

#include <charconv>
#include <string>
#include <string_view>

namespace webrtc {

class SdpLineBuilder {
 public:
  explicit SdpLineBuilder(std::string* out) : out_(out) {}
  ~SdpLineBuilder() { Flush(); }
  SdpLineBuilder(const SdpLineBuilder&) = delete;
  SdpLineBuilder& operator=(const SdpLineBuilder&) = delete;

  SdpLineBuilder& operator<<(std::string_view s) {
    if (s.size() > kCapacity - size_) {
      Flush();
      if (s.size() > kCapacity) {
        out_->append(s.data(), s.size());
        return *this;
      }
    }
    memcpy(buffer_ + size_, s.data(), s.size());
    size_ += s.size();
    return *this;
  }
  SdpLineBuilder& operator<<(const std::string& s) {
    return *this << std::string_view(s);
  }
  SdpLineBuilder& operator<<(const char* s) {
    return *this << std::string_view(s, strlen(s));
  }
  SdpLineBuilder& operator<<(char c) {
    if (size_ == kCapacity)
      Flush();
    buffer_[size_++] = c;
    return *this;
  }
  SdpLineBuilder& operator<<(int32_t v) { return Number(v); }
  SdpLineBuilder& operator<<(uint32_t v) { return Number(v); }
  SdpLineBuilder& operator<<(uint16_t v) { return Number(v); }

  // Ends the line with CR LF and hands it to the output.
  void End() {
    *this << std::string_view("\r\n", 2);
    Flush();
  }
  // Hands what is gathered to the output; the output is complete only
  // after this (or End, or the builder's end).
  void Flush() {
    if (size_ > 0)
      out_->append(buffer_, size_);
    size_ = 0;
  }

 private:
  static constexpr size_t kCapacity = 256;
  static constexpr size_t kMaxDigits = 11;  // "-2147483648"

  template <class T>
  SdpLineBuilder& Number(T v) {
    if (kCapacity - size_ < kMaxDigits)
      Flush();
    const auto result =
        std::to_chars(buffer_ + size_, buffer_ + kCapacity, v);
    size_ = result.ptr - buffer_;
    return *this;
  }

  std::string* out_;
  size_t size_ = 0;
  char buffer_[kCapacity];
};

}  // namespace webrtc
