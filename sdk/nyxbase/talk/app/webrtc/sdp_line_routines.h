#pragma once

// The small routines under the SDP writer and reader: appending lines,
// writing a codec's fmtp and rtcp-fb lines, reading a number with the
// reader's failure report, and the codec bookkeeping of the reader (update
// by payload type, the wildcard codec's feedback, per-SSRC records).

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "talk/media/base/codec.h"
#include "talk/session/media/mediacontentdescription.h"

namespace webrtc {

// The payload type of the codec that carries feedback for every codec.
const int kWildcardPayloadType = -1;

// What the reader gathers from the a=ssrc lines of one SSRC.
struct SsrcInfo {
  SsrcInfo();
  explicit SsrcInfo(uint32_t ssrc);

  uint32_t ssrc_id;
  std::string cname;
  std::string msid_identifier;  // "default" until an msid line names one.
  std::string msid_appdata;     // Random 8 characters until named.
  std::string label;
  std::string mslabel;
};
typedef std::vector<SsrcInfo> SsrcInfoVec;

// Appends |line| and CR LF; false, and nothing written, for a null text.
bool AppendSdpLine(const std::string& line, std::string* message);
// "a=" attribute ":" value.
void AppendAttributeLine(const std::string& attribute,
                         int value,
                         std::string* message);
// The codec's fmtp line; nothing when no parameter belongs on it.
void AppendFmtpLine(const cricket::Codec& codec, std::string* message);
// One rtcp-fb line per feedback parameter, in order.
void AppendRtcpFbLines(const cricket::Codec& codec, std::string* message);

// Reads a decimal number from the start of |s| exactly as an input stream
// extracts one (leading white space, an optional sign, at least one digit;
// the rest is left; out of range fails; a negative text wraps for the
// unsigned form), without the cost of a stream. False, with |*value|
// untouched, when no number is there.
bool ReadDecimal(const std::string& s, int* value);
bool ReadDecimal(const std::string& s, uint32_t* value);

// Reads |s| the way an input stream extracts the number (trailing text is
// left; "12x" gives 12). On failure reports "Invalid value: " s "." for
// |line| and answers false.
bool ParseSdpValue(const std::string& line,
                   const std::string& s,
                   int* value,
                   SdpErrorInfo* error);
bool ParseSdpValue(const std::string& line,
                   const std::string& s,
                   uint32_t* value,
                   SdpErrorInfo* error);

// Moves the first codec of payload type -1 out of |codecs|.
template <class C>
bool TakeWildcardCodec(std::vector<C>* codecs, C* wildcard_codec) {
  auto it = std::find_if(codecs->begin(), codecs->end(), [](const C& codec) {
    return codec.id == kWildcardPayloadType;
  });
  if (it == codecs->end())
    return false;
  *wildcard_codec = *it;
  codecs->erase(it);
  return true;
}

// Gives the wildcard codec's feedback to every other codec and drops it;
// leaves a description without one alone.
template <class D>
void ApplyWildcardFeedback(D* desc) {
  std::vector<typename D::CodecType> codecs = desc->codecs();
  typename D::CodecType wildcard;
  if (!TakeWildcardCodec(&codecs, &wildcard))
    return;
  for (auto& codec : codecs) {
    for (const cricket::FeedbackParam& param :
         wildcard.feedback_params.params())
      codec.AddFeedbackParam(param);
  }
  desc->set_codecs(codecs);
}

// Replaces the codec of the same payload type, or appends.
template <class D, class C>
void AddOrReplaceCodec(D* desc, const C& codec) {
  std::vector<C> codecs = desc->codecs();
  for (auto& existing : codecs) {
    if (existing.id == codec.id) {
      existing = codec;
      desc->set_codecs(codecs);
      return;
    }
  }
  desc->AddCodec(codec);
}

void AddCodecParameters(const cricket::CodecParameterMap& parameters,
                        cricket::Codec* codec);

// The codec of |payload_type| in |desc|, or a new one with only the id.
template <class D>
typename D::CodecType GetCodecOrDefault(const D& desc, int payload_type) {
  for (const auto& codec : desc.codecs()) {
    if (codec.id == payload_type)
      return codec;
  }
  typename D::CodecType codec;
  codec.id = payload_type;
  return codec;
}

template <class D>
void UpdateCodecParameters(D* desc,
                           int payload_type,
                           const cricket::CodecParameterMap& parameters) {
  typename D::CodecType codec = GetCodecOrDefault(*desc, payload_type);
  AddCodecParameters(parameters, &codec);
  AddOrReplaceCodec(desc, codec);
}

template <class D>
void UpdateCodecFeedback(D* desc,
                         int payload_type,
                         const cricket::FeedbackParam& feedback_param) {
  typename D::CodecType codec = GetCodecOrDefault(*desc, payload_type);
  codec.AddFeedbackParam(feedback_param);
  AddOrReplaceCodec(desc, codec);
}

// Sets |name| to |value| on every audio codec; an empty value changes
// nothing.
void SetAudioCodecParameter(const std::string& name,
                            const std::string& value,
                            cricket::AudioContentDescription* desc);

// Highest preference first; equal preferences keep their order.
template <class D>
void SortCodecsByPreference(D* desc) {
  std::vector<typename D::CodecType> codecs = desc->codecs();
  std::stable_sort(codecs.begin(), codecs.end(),
                   [](const cricket::Codec& a, const cricket::Codec& b) {
                     return a.preference > b.preference;
                   });
  desc->set_codecs(codecs);
}

}  // namespace webrtc
