/*
 * Decides which codec parameters belong on an fmtp line by looking them up in a fixed list, and
 * writes the pieces of fmtp and rtcp-fb lines to a stream. The writers add no line end and do not
 * filter, so a caller passes parameters through GetFmtpParams first.
 */
#include "talk/app/webrtc/sdp_fmtp.h"

#include <string.h>
#include <strings.h>

#include <string_view>

namespace webrtc {

namespace {

constexpr std::string_view kFmtpParams[] = {
    "minptime",
    "sprop-stereo",
    "stereo",
    "useinbandfec",
    "usedtx",
    "x-google-start-bitrate",
    "x-google-max-bitrate",
    "x-google-min-bitrate",
    "x-google-max-quantization",
    "protocol",
    "streams",
    "maxaveragebitrate",
    "maxplaybackrate",
    "apt",
};

const int kWildcardPayloadType = -1;

}  // namespace

bool IsFmtpParam(const std::string& name) {
  // Compared as C strings, up to a NUL the name may carry; the lengths
  // first, since most names differ in length from most of the list.
  const size_t length = strlen(name.c_str());
  for (const std::string_view param : kFmtpParams) {
    // Equal lengths make the bounded comparison a full one: "stereo" cannot match "sprop-stereo",
    // and "APT" matches "apt".
    if (param.size() == length &&
        strncasecmp(param.data(), name.c_str(), length) == 0) {
      return true;
    }
  }
  return false;
}

void GetFmtpParams(const cricket::CodecParameterMap& params,
                   cricket::CodecParameterMap* fmtp_parameters) {
  // Adds to the output map without clearing it; an entry of the same name is overwritten.
  for (const auto& param : params) {
    if (IsFmtpParam(param.first))
      (*fmtp_parameters)[param.first] = param.second;
  }
}

void WriteFmtpHeader(int payload_type, std::ostream* os) {
  *os << "a=fmtp:" << payload_type;
}

void WriteFmtpParameters(const cricket::CodecParameterMap& parameters,
                         std::ostream* os) {
  // Picks the separator; an empty map writes nothing at all.
  bool first = true;
  for (const auto& param : parameters) {
    *os << (first ? " " : "; ") << param.first << "=" << param.second;
    first = false;
  }
}

void WriteRtcpFbHeader(int payload_type, std::ostream* os) {
  *os << "a=rtcp-fb:";
  if (payload_type == kWildcardPayloadType)
    *os << "*";
  else
    *os << payload_type;
}

}  // namespace webrtc
