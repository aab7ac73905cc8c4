#pragma once

// Builds one SDP line from texts and numbers by appending, without the
// cost of a stream per line.

#include <stdint.h>

#include <string>

namespace webrtc {

class SdpLineBuilder {
 public:
  SdpLineBuilder& operator<<(const std::string& s) {
    text_ += s;
    return *this;
  }
  SdpLineBuilder& operator<<(const char* s) {
    text_ += s;
    return *this;
  }
  SdpLineBuilder& operator<<(char c) {
    text_ += c;
    return *this;
  }
  SdpLineBuilder& operator<<(int32_t v) {
    text_ += std::to_string(v);
    return *this;
  }
  SdpLineBuilder& operator<<(uint32_t v) {
    text_ += std::to_string(v);
    return *this;
  }
  SdpLineBuilder& operator<<(uint16_t v) {
    text_ += std::to_string(v);
    return *this;
  }

  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

}  // namespace webrtc
