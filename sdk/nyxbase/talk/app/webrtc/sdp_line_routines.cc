/*
 * Turns codec, attribute and SSRC data into SDP lines and reads the numbers found in such lines.
 * The Append functions taking a string wrap it in an SdpLineBuilder and call the overload that
 * does the work, so a caller writing many lines can share one builder. Numbers go from
 * ParseSdpValue through ParseNumber and ReadDecimal to ReadMagnitude, which holds the digit loop;
 * the layers above add the range of the type and the error text.
 */
#include "talk/app/webrtc/sdp_line_routines.h"

#include <stdint.h>

#include "talk/app/webrtc/sdp_fmtp.h"
#include "talk/app/webrtc/sdp_line_builder.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "webrtc/base/helpers.h"

namespace webrtc {

namespace {

const char kDefaultMsid[] = "default";
const size_t kMsidAppdataLength = 8;

// The sign and magnitude of the number at the start of |s|; false without
// a digit or with a magnitude above |limit|.
bool ReadMagnitude(std::string_view s,
                   uint64_t limit,
                   bool* negative,
                   uint64_t* magnitude) {
  size_t i = 0;
  // Skips a blank and the characters from tab to carriage return, the white space a stream skips
  // in the C locale.
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
    ++i;
  *negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    *negative = s[i] == '-';
    ++i;
  }
  const size_t first_digit = i;
  uint64_t result = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    result = result * 10 + static_cast<uint64_t>(s[i] - '0');
    // Holding the result at limit + 1 keeps the next multiplication far from the end of 64 bits,
    // however many digits follow. With limit 4294967295, "99999999999" passes the limit at the
    // tenth digit, is set to 4294967296, and passes it again at the eleventh.
    if (result > limit) {
      // Keep consuming digits like a stream does, but the number fails.
      overflow = true;
      result = limit + 1;
    }
  }
  // Refuses an empty text, a lone sign and a text that starts with a letter. What follows the
  // digits is not looked at, so "12abc" gives 12.
  if (i == first_digit || overflow)
    return false;
  *magnitude = result;
  return true;
}

template <class T>
bool ParseNumber(std::string_view line,
                 std::string_view s,
                 T* value,
                 SdpErrorInfo* error) {
  if (!ReadDecimal(s, value)) {
    return ParseFailed(line, 0, "Invalid value: " + std::string(s) + ".",
                       error);
  }
  return true;
}

// The last index of the table below, which has 19 rows; the two must change together, as this is
// the bound checked before the table is read.
const int kMaxStaticPayloadType = 18;

// Static RTP payload types of audio (RFC 3551 table 4).
struct StaticPayload {
  const char* name;
  int clockrate;
  int channels;
};
// Indexed by payload type, so the position of a row is its number, and the reserved rows must stay
// to keep the later ones in place: PCMA is row 8.
const StaticPayload kStaticPayloadAudioCodecs[] = {
    {"PCMU", 8000, 1},  {"reserved", 0, 0}, {"reserved", 0, 0},
    {"GSM", 8000, 1},   {"G723", 8000, 1},  {"DVI4", 8000, 1},
    {"DVI4", 16000, 1}, {"LPC", 8000, 1},   {"PCMA", 8000, 1},
    {"G722", 8000, 1},  {"L16", 44100, 2},  {"L16", 44100, 1},
    {"QCELP", 8000, 1}, {"CN", 8000, 1},    {"MPA", 90000, 1},
    {"G728", 8000, 1},  {"DVI4", 11025, 1}, {"DVI4", 22050, 1},
    {"G729", 8000, 1},
};

}  // namespace

SsrcInfo::SsrcInfo() : SsrcInfo(0) {}

SsrcInfo::SsrcInfo(uint32_t ssrc)
    : ssrc_id(ssrc),
      msid_identifier(kDefaultMsid),
      msid_appdata(rtc::CreateRandomString(kMsidAppdataLength)) {}

// Leaves msid_appdata empty and only sets the flag, which saves making a random string that a
// later set_msid_appdata would replace.
SsrcInfo::SsrcInfo(uint32_t ssrc, Deferred)
    : ssrc_id(ssrc),
      msid_identifier(kDefaultMsid),
      msid_appdata_deferred(true) {}

SsrcInfo SsrcInfo::WithAppdataDeferred(uint32_t ssrc) {
  return SsrcInfo(ssrc, Deferred());
}

// While deferred, the random text is made anew on each call and is not stored, so a caller that
// needs the same text twice has to keep it.
std::string SsrcInfo::MsidAppdata() const {
  return msid_appdata_deferred ? rtc::CreateRandomString(kMsidAppdataLength)
                               : msid_appdata;
}

void SsrcInfo::set_msid_appdata(const std::string& appdata) {
  msid_appdata = appdata;
  // Without this, MsidAppdata would go on returning random text instead of the stored one.
  msid_appdata_deferred = false;
}

bool ReadDecimal(std::string_view s, int* value) {
  bool negative = false;
  uint64_t magnitude = 0;
  // A stream reads a long and refuses what an int cannot hold.
  if (!ReadMagnitude(s, 0x80000000ull, &negative, &magnitude))
    return false;
  // The limit above is one too high for positive numbers, to let "-2147483648" through;
  // "2147483648" is refused here. The negation below is done in 64 bits because that magnitude
  // does not fit an int.
  if (!negative && magnitude > 0x7fffffffull)
    return false;
  *value = negative ? static_cast<int>(-static_cast<int64_t>(magnitude))
                    : static_cast<int>(magnitude);
  return true;
}

bool ReadDecimal(std::string_view s, uint32_t* value) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ReadMagnitude(s, 0xffffffffull, &negative, &magnitude))
    return false;
  // A minus sign wraps around modulo 2^32 instead of failing: "-1" gives 4294967295.
  const uint32_t result = static_cast<uint32_t>(magnitude);
  *value = negative ? 0u - result : result;
  return true;
}

bool AppendSdpLine(std::string_view line, std::string* message) {
  if (!message)
    return false;
  message->append(line);
  message->append("\r\n", 2);
  return true;
}

void AppendAttributeLine(const std::string& attribute,
                         int value,
                         std::string* message) {
  SdpLineBuilder os(message);
  AppendAttributeLine(attribute, value, &os);
}

void AppendAttributeLine(const std::string& attribute,
                         int value,
                         SdpLineBuilder* os) {
  *os << "a=" << attribute << ':' << value;
  os->End();
}

void AppendFmtpLine(const cricket::Codec& codec, std::string* message) {
  SdpLineBuilder os(message);
  AppendFmtpLine(codec, &os);
}

void AppendFmtpLine(const cricket::Codec& codec, SdpLineBuilder* os) {
  // The parameter map is ordered by name, so the parameters that belong on
  // the line come out in name order. The header is written with the first
  // of them: a codec without one has no line.
  bool first = true;
  for (const auto& param : codec.params) {
    if (!IsFmtpParam(param.first))
      continue;
    if (first) {
      *os << "a=fmtp:" << codec.id << ' ';
      first = false;
    } else {
      *os << "; ";
    }
    *os << param.first << '=' << param.second;
  }
  // Still true when no parameter was written; then there is no header to end, and ending the line
  // would leave an empty one in the description.
  if (!first)
    os->End();
}

void AppendRtcpFbLines(const cricket::Codec& codec, std::string* message) {
  SdpLineBuilder os(message);
  AppendRtcpFbLines(codec, &os);
}

void AppendRtcpFbLines(const cricket::Codec& codec, SdpLineBuilder* os) {
  // One line per feedback parameter, all with the same payload type; a codec without feedback adds
  // nothing.
  for (const cricket::FeedbackParam& param : codec.feedback_params.params()) {
    *os << "a=rtcp-fb:";
    if (codec.id == kWildcardPayloadType)
      *os << '*';
    else
      *os << codec.id;
    *os << ' ' << param.id();
    // The second part is optional; testing it avoids a trailing blank after the id.
    if (!param.param().empty())
      *os << ' ' << param.param();
    os->End();
  }
}

bool ParseSdpValue(std::string_view line,
                   std::string_view s,
                   int* value,
                   SdpErrorInfo* error) {
  return ParseNumber(line, s, value, error);
}

bool ParseSdpValue(std::string_view line,
                   std::string_view s,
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
  // An empty value means not given: the codecs keep what they have.
  if (value.empty())
    return;
  for (auto& codec : *desc->mutable_codecs())
    codec.SetParam(name, value);
}

void AddStaticPayloadAudioCodecs(const std::vector<int>& formats,
                                 cricket::AudioContentDescription* audio) {
  bool added = false;
  // Earlier formats get the higher preference, counting down from the size of the list to 1.
  int preference = static_cast<int>(formats.size());
  for (int id : formats) {
    if (id >= 0 && id <= kMaxStaticPayloadType && !audio->HasCodec(id)) {
      const StaticPayload& payload = kStaticPayloadAudioCodecs[id];
      audio->AddCodec(cricket::AudioCodec(id, payload.name, payload.clockrate,
                                          0, payload.channels, preference));
      added = true;
    }
    // Counts skipped formats as well, so a preference mirrors the place in the list: for {0, 96,
    // 8}, type 0 gets 3, 96 is passed over, and 8 gets 1.
    --preference;
  }
  // Codecs already in the description may have a lower preference than the ones appended behind
  // them, so the list is put in order once at the end.
  if (added)
    SortCodecsByPreference(audio);
}

}  // namespace webrtc
