/*
 * Wraps WebRTC's Base64 coder and accepts a text for decoding only when the strict decoder used
 * all of it.
 */
#include "src/nyxbase/rtbase64.h"

#include "webrtc/base/base64.h"

namespace rtcbase {

std::string RtBase64::encode(const std::string& data) {
  return rtc::Base64::Encode(data);
}

bool RtBase64::decode(const std::string& text, std::string* out) {
  size_t used = 0;
  // used counts the characters consumed, so a decode that stops early, leaving used below
  // text.size(), is refused like a failed one.
  if (!rtc::Base64::Decode(text, rtc::Base64::DO_STRICT, out, &used) ||
      used != text.size()) {
    out->clear();
    return false;
  }
  return true;
}

std::string RtBase64::decode(const std::string& text) {
  std::string out;
  decode(text, &out);
  return out;
}

bool RtBase64::isBase64(const std::string& text) {
  return rtc::Base64::IsBase64Encoded(text);
}

}  // namespace rtcbase
