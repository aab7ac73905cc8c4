#include "talk/app/webrtc/sdp_line_routines.h"

#include <sstream>

#include "talk/app/webrtc/sdp_fmtp.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "webrtc/base/helpers.h"

namespace webrtc {

namespace {

const char kDefaultMsid[] = "default";
const size_t kMsidAppdataLength = 8;

template <class T>
bool ParseNumber(const std::string& line,
                 const std::string& s,
                 T* value,
                 SdpErrorInfo* error) {
  std::istringstream is(s);
  T parsed;
  if (!(is >> parsed))
    return ParseFailed(line, 0, "Invalid value: " + s + ".", error);
  *value = parsed;
  return true;
}

}  // namespace

SsrcInfo::SsrcInfo() : SsrcInfo(0) {}

SsrcInfo::SsrcInfo(uint32_t ssrc)
    : ssrc_id(ssrc),
      msid_identifier(kDefaultMsid),
      msid_appdata(rtc::CreateRandomString(kMsidAppdataLength)) {}

bool AppendSdpLine(const std::string& line, std::string* message) {
  if (!message)
    return false;
  message->append(line);
  message->append("\r\n");
  return true;
}

void AppendAttributeLine(const std::string& attribute,
                         int value,
                         std::string* message) {
  std::ostringstream os;
  os << "a=" << attribute << ":" << value;
  AppendSdpLine(os.str(), message);
}

void AppendFmtpLine(const cricket::Codec& codec, std::string* message) {
  cricket::CodecParameterMap fmtp_parameters;
  GetFmtpParams(codec.params, &fmtp_parameters);
  if (fmtp_parameters.empty())
    return;
  std::ostringstream os;
  WriteFmtpHeader(codec.id, &os);
  WriteFmtpParameters(fmtp_parameters, &os);
  AppendSdpLine(os.str(), message);
}

void AppendRtcpFbLines(const cricket::Codec& codec, std::string* message) {
  for (const cricket::FeedbackParam& param : codec.feedback_params.params()) {
    std::ostringstream os;
    WriteRtcpFbHeader(codec.id, &os);
    os << " " << param.id();
    if (!param.param().empty())
      os << " " << param.param();
    AppendSdpLine(os.str(), message);
  }
}

bool ParseSdpValue(const std::string& line,
                   const std::string& s,
                   int* value,
                   SdpErrorInfo* error) {
  return ParseNumber(line, s, value, error);
}

bool ParseSdpValue(const std::string& line,
                   const std::string& s,
                   uint32_t* value,
                   SdpErrorInfo* error) {
  return ParseNumber(line, s, value, error);
}

void AddCodecParameters(const cricket::CodecParameterMap& parameters,
                        cricket::Codec* codec) {
  for (const auto& param : parameters)
    codec->SetParam(param.first, param.second);
}

void SetAudioCodecParameter(const std::string& name,
                            const std::string& value,
                            cricket::AudioContentDescription* desc) {
  if (value.empty())
    return;
  std::vector<cricket::AudioCodec> codecs = desc->codecs();
  for (auto& codec : codecs)
    codec.SetParam(name, value);
  desc->set_codecs(codecs);
}

}  // namespace webrtc
