#pragma once

// The small routines under the SDP writer and reader: appending lines,
// writing a codec's fmtp and rtcp-fb lines, reading a number with the
// reader's failure report, and the codec bookkeeping of the reader (update
// by payload type, the wildcard codec's feedback, per-SSRC records).

#include <stdint.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "talk/media/base/codec.h"
#include "talk/session/media/mediacontentdescription.h"

namespace webrtc {

class SdpLineBuilder;

// The payload type of the codec that carries feedback for every codec.
const int kWildcardPayloadType = -1;

// What the reader gathers from the a=ssrc lines of one SSRC.
struct SsrcInfo {
  SsrcInfo();
  explicit SsrcInfo(uint32_t ssrc);
  // A record whose random appdata is drawn only when MsidAppdata() asks for
  // it: the reader makes one per SSRC, most streams name their own, and a
  // draw costs more than reading the line.
  static SsrcInfo WithAppdataDeferred(uint32_t ssrc);

  // The appdata; a deferred one is drawn now, afresh on every call.
  std::string MsidAppdata() const;
  void set_msid_appdata(const std::string& appdata);

  uint32_t ssrc_id;
  std::string cname;
  std::string msid_identifier;  // "default" until an msid line names one.
  std::string msid_appdata;     // Random 8 characters until named.
  std::string label;
  std::string mslabel;
  bool msid_appdata_deferred = false;

 private:
  struct Deferred {};
  SsrcInfo(uint32_t ssrc, Deferred);
};
typedef std::vector<SsrcInfo> SsrcInfoVec;

// Appends |line| and CR LF; false, and nothing written, for a null text.
bool AppendSdpLine(std::string_view line, std::string* message);
// "a=" attribute ":" value.
void AppendAttributeLine(const std::string& attribute,
                         int value,
                         std::string* message);
void AppendAttributeLine(const std::string& attribute,
                         int value,
                         SdpLineBuilder* os);
// The codec's fmtp line; nothing when no parameter belongs on it.
void AppendFmtpLine(const cricket::Codec& codec, std::string* message);
void AppendFmtpLine(const cricket::Codec& codec, SdpLineBuilder* os);
// One rtcp-fb line per feedback parameter, in order.
void AppendRtcpFbLines(const cricket::Codec& codec, std::string* message);
void AppendRtcpFbLines(const cricket::Codec& codec, SdpLineBuilder* os);

// Reads a decimal number from the start of |s| exactly as an input stream
// extracts one (leading white space, an optional sign, at least one digit;
// the rest is left; out of range fails; a negative text wraps for the
// unsigned form), without the cost of a stream. False, with |*value|
// untouched, when no number is there.
bool ReadDecimal(std::string_view s, int* value);
bool ReadDecimal(std::string_view s, uint32_t* value);

// Reads |s| the way an input stream extracts the number (trailing text is
// left; "12x" gives 12). On failure reports "Invalid value: " s "." for
// |line| and answers false.
bool ParseSdpValue(std::string_view line,
                   std::string_view s,
                   int* value,
                   SdpErrorInfo* error);
bool ParseSdpValue(std::string_view line,
                   std::string_view s,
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
  std::vector<typename D::CodecType>* codecs = desc->mutable_codecs();
  typename D::CodecType wildcard;
  if (!TakeWildcardCodec(codecs, &wildcard))
    return;
  for (auto& codec : *codecs) {
    for (const cricket::FeedbackParam& param :
         wildcard.feedback_params.params())
      codec.AddFeedbackParam(param);
  }
}

// The codec of |payload_type| in |desc|, appended with only the id when the
// list has none; the list is changed in place.
template <class D>
typename D::CodecType* FindOrAddCodec(D* desc, int payload_type) {
  std::vector<typename D::CodecType>* codecs = desc->mutable_codecs();
  for (auto& codec : *codecs) {
    if (codec.id == payload_type)
      return &codec;
  }
  codecs->emplace_back();
  codecs->back().id = payload_type;
  return &codecs->back();
}

// Replaces the codec of the same payload type, or appends.
template <class D, class C>
void AddOrReplaceCodec(D* desc, const C& codec) {
  *FindOrAddCodec(desc, codec.id) = codec;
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
  AddCodecParameters(parameters, FindOrAddCodec(desc, payload_type));
}

template <class D>
void UpdateCodecFeedback(D* desc,
                         int payload_type,
                         const cricket::FeedbackParam& feedback_param) {
  FindOrAddCodec(desc, payload_type)->AddFeedbackParam(feedback_param);
}

// Sets |name| to |value| on every audio codec; an empty value changes
// nothing.
void SetAudioCodecParameter(const std::string& name,
                            const std::string& value,
                            cricket::AudioContentDescription* desc);

// Adds an audio codec for every static payload type (0 to 18) of
// |formats| that |audio| lacks, preference falling from the list's length
// in list order, and sorts the codecs when one was added.
void AddStaticPayloadAudioCodecs(const std::vector<int>& formats,
                                 cricket::AudioContentDescription* audio);

// Highest preference first; equal preferences keep their order.
template <class D>
void SortCodecsByPreference(D* desc) {
  std::vector<typename D::CodecType>* codecs = desc->mutable_codecs();
  const auto higher = [](const cricket::Codec& a, const cricket::Codec& b) {
    return a.preference > b.preference;
  };
  // Lists usually come in order already; a stable sort of those would only
  // move every codec through a buffer and back.
  if (std::is_sorted(codecs->begin(), codecs->end(), higher))
    return;
  // A section's few codecs are sorted in place, each moved in front of the
  // first that it outranks (so that equals keep their order, as a stable
  // sort keeps them), without the buffer that a stable sort allocates.
  const size_t kInPlaceLimit = 32;
  if (codecs->size() > kInPlaceLimit) {
    std::stable_sort(codecs->begin(), codecs->end(), higher);
    return;
  }
  for (auto next = codecs->begin() + 1; next != codecs->end(); ++next) {
    if (!higher(*next, *(next - 1)))
      continue;
    const auto place = std::upper_bound(codecs->begin(), next, *next, higher);
    std::rotate(place, next, next + 1);
  }
}

}  // namespace webrtc
