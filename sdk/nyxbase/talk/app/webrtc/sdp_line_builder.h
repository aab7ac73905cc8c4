#pragma once

// Writes one SDP line from texts and numbers straight onto the end of the
// output text: no stream and no text of its own per line.

#include <stdint.h>
#include <string.h>

#include <charconv>
#include <string>
#include <string_view>

namespace webrtc {

class SdpLineBuilder {
 public:
  explicit SdpLineBuilder(std::string* out) : out_(out) {}
  SdpLineBuilder(const SdpLineBuilder&) = delete;
  SdpLineBuilder& operator=(const SdpLineBuilder&) = delete;

  SdpLineBuilder& operator<<(std::string_view s) {
    out_->append(s.data(), s.size());
    return *this;
  }
  SdpLineBuilder& operator<<(const std::string& s) {
    out_->append(s);
    return *this;
  }
  SdpLineBuilder& operator<<(const char* s) {
    out_->append(s, strlen(s));
    return *this;
  }
  SdpLineBuilder& operator<<(char c) {
    out_->push_back(c);
    return *this;
  }
  SdpLineBuilder& operator<<(int32_t v) { return Number(v); }
  SdpLineBuilder& operator<<(uint32_t v) { return Number(v); }
  SdpLineBuilder& operator<<(uint16_t v) { return Number(v); }

  // Ends the line with CR LF.
  void End() { out_->append("\r\n", 2); }

 private:
  template <class T>
  SdpLineBuilder& Number(T v) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), v);
    out_->append(digits, result.ptr - digits);
    return *this;
  }

  std::string* out_;
};

}  // namespace webrtc
