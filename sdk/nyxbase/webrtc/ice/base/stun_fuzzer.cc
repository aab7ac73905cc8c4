// Parses the bytes as a connectivity-check message and checks its integrity
// and fingerprint. A message that parses must write back and parse again to
// the same bytes, up to padding, which writing zeroes.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/checks.h"
#include "webrtc/ice/base/stun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  cricket::StunMessage::ValidateFingerprint(bytes, size);
  cricket::StunMessage::ValidateMessageIntegrity(bytes, size, "password");

  cricket::IceStunMessage msg;
  rtc::ByteBuffer in(bytes, size);
  if (!msg.Read(&in))
    return 0;
  rtc::ByteBuffer out;
  if (!msg.Write(&out))
    return 0;  // an XOR address without a usable id, for one
  cricket::IceStunMessage again;
  rtc::ByteBuffer reread(out.Data(), out.Length());
  RTC_CHECK(again.Read(&reread));
  RTC_CHECK(again.type() == msg.type());
  RTC_CHECK(again.transaction_id() == msg.transaction_id());
  rtc::ByteBuffer out2;
  RTC_CHECK(again.Write(&out2));
  RTC_CHECK(out2.Length() == out.Length());
  RTC_CHECK(std::string(out2.Data(), out2.Length()) ==
            std::string(out.Data(), out.Length()));
  return 0;
}
