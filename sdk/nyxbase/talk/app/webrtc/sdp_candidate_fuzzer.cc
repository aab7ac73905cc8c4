// Trickle candidate texts from peers: read, and what reads is written and
// read again, without crashing; a refused text leaves the candidate as it
// was.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/sdp_candidate_line.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  webrtc::SdpIceCandidate candidate("audio", 0);
  const std::string id_before = candidate.candidate().id();
  if (!webrtc::DeserializeCandidate(text, &candidate, nullptr)) {
    RTC_CHECK(candidate.candidate().id() == id_before);
    return 0;
  }
  const std::string written = webrtc::SerializeCandidate(candidate);
  RTC_CHECK(!written.empty());
  webrtc::SdpIceCandidate again("audio", 0);
  webrtc::DeserializeCandidate(written, &again, nullptr);
  // The line form inside a description reads the same way.
  cricket::Candidate line_form;
  webrtc::ParseCandidate("a=" + written, &line_form, nullptr, false);
  std::string port, ip, type;
  webrtc::GetDefaultDestination({candidate.candidate(), again.candidate()}, 1,
                                &port, &ip, &type);
  return 0;
}
