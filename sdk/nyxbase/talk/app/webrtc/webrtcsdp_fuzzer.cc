// SDP text from a peer or the media server: the reader must refuse or
// accept it without crashing, and whatever it accepts must write and read
// again without crashing.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  webrtc::SdpSessionDescription jdesc(
      webrtc::SessionDescriptionInterface::kOffer);
  webrtc::SdpErrorInfo error;
  if (!webrtc::DeserializeSessionDescription(text, &jdesc, &error)) {
    RTC_CHECK(!error.description.empty() || jdesc.description() == nullptr);
    return 0;
  }
  RTC_CHECK(jdesc.description() != nullptr);
  const std::string written = webrtc::SerializeSessionDescription(jdesc);
  RTC_CHECK(!written.empty());
  webrtc::SdpSessionDescription again(
      webrtc::SessionDescriptionInterface::kOffer);
  webrtc::DeserializeSessionDescription(written, &again, nullptr);
  return 0;
}
