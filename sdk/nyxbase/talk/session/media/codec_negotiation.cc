/*
 * Builds the codec and header extension lists for offers and works out the common ones for
 * answers. An offer starts from the current description, whose entries claim their ids first, and
 * then gains the reference entries that are new. One id set is passed through all these steps, so
 * the order of the calls decides who keeps a contested id. An answer follows the local order but
 * takes its ids from the offer. Rtx codecs get separate care, because their "apt" parameter names
 * another codec's payload type and has to follow when that number changes.
 */
#include "talk/session/media/codec_negotiation.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <map>

#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"

namespace cricket {

const char kComfortNoiseCodecName[] = "CN";

namespace {

// FilterDataCodecs tells the two data transports apart by these ids alone, so a data codec with
// another id is kept either way.
const int32_t kRtpDataCodecId = 101;
const int32_t kSctpDataCodecId = 108;

template <class C>
bool MatchesAny(const C& codec, const std::vector<C>& codecs) {
  for (const C& other : codecs) {
    if (codec.Matches(other))
      return true;
  }
  return false;
}

// Whole-text decimal integer; a missing or malformed "apt" names no codec.
bool ParseInt(const std::string& text, int* value) {
  // strtol reads an empty text as 0 and stops at its end, so without this test a blank "apt" would
  // pass as payload type 0.
  if (text.empty())
    return false;
  char* end = nullptr;
  long parsed = strtol(text.c_str(), &end, 10);
  // A stop before the end means trailing text: "100x" is refused and "100" passes. The range test
  // keeps the cast to int from changing the value.
  if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
    return false;
  *value = static_cast<int>(parsed);
  return true;
}

// Returns the first match, or null. The pointer leads into |codecs| and lasts only until that
// vector changes.
template <class C>
const C* FindCodecById(const std::vector<C>& codecs, int id) {
  for (const C& codec : codecs) {
    if (codec.id == id)
      return &codec;
  }
  return nullptr;
}

// Claims the ids in list order. The set gets a pointer to the id and may change it in place, so
// the caller's list holds the final numbers; false means an id could not be claimed.
template <class C>
bool RecordCodecs(std::vector<C>* codecs, UsedIdSet* used_ids) {
  for (C& codec : *codecs) {
    if (!used_ids->FindAndSetIdUsed(&codec.id))
      return false;
  }
  return true;
}

// Without such a content the list stays as it was, which is empty for the caller here. The cast is
// unchecked, so C must be the codec type of that content.
template <class C>
void CopyCodecsOf(const ContentInfo* content, std::vector<C>* codecs) {
  if (!content)
    return;
  *codecs = static_cast<const MediaContentDescriptionImpl<C>*>(
                content->description)
                ->codecs();
}

const RtpHeaderExtension* FindHeaderExtension(
    const RtpHeaderExtensions& extensions,
    const std::string& uri) {
  for (const RtpHeaderExtension& extension : extensions) {
    if (extension.uri == uri)
      return &extension;
  }
  return nullptr;
}

// A missing content counts as success and leaves the list alone. The extensions are copied first,
// so a changed id stays out of the current description.
bool RecordHeaderExtensionsOf(const ContentInfo* content,
                              RtpHeaderExtensions* extensions,
                              UsedIdSet* used_ids) {
  if (!content)
    return true;
  *extensions = static_cast<const MediaContentDescription*>(content->description)
                    ->rtp_header_extensions();
  for (RtpHeaderExtension& extension : *extensions) {
    if (!used_ids->FindAndSetIdUsed(&extension.id))
      return false;
  }
  return true;
}

}  // namespace

bool IsRtxCodec(const Codec& codec) {
  return CodecNamesEq(codec.name, kRtxCodecName);
}

// Works in three passes: set the new rtx codecs aside, add the other codecs while correcting the
// rtx that point at them, then add the rtx. For example, if VP8 is 100 in the reference and has to
// move to 120, the rtx with "apt" 100 goes out with "apt" 120. False means an id could not be
// claimed, and |offered_codecs| may then be partly extended.
template <class C>
bool MergeCodecsToOffer(const std::vector<C>& reference_codecs,
                        std::vector<C>* offered_codecs,
                        UsedIdSet* used_ids) {
  // Matching is against what was offered before this merge, so that two
  // reference codecs of one name (profiles of one format) both go out.
  const std::vector<C> already_offered = *offered_codecs;
  // Keyed by the payload type in the reference list, before any renumbering. insert keeps the
  // first of two rtx codecs that share a key.
  std::map<int, C> rtx_by_apt;
  for (const C& codec : reference_codecs) {
    if (!IsRtxCodec(codec) || MatchesAny(codec, already_offered))
      continue;
    C rtx = codec;
    std::string apt;
    int key = 0;
    if (!rtx.GetParam(kCodecParamAssociatedPayloadType, &apt))
      rtx.SetParam(kCodecParamAssociatedPayloadType, "");
    else if (!ParseInt(apt, &key))
      key = 0;
    rtx_by_apt.insert(std::make_pair(key, rtx));
  }
  for (const C& codec : reference_codecs) {
    if (IsRtxCodec(codec) || MatchesAny(codec, already_offered))
      continue;
    C copy = codec;
    // Kept because the next call may change copy.id, while rtx_by_apt is keyed by the old number.
    int32_t original_id = copy.id;
    if (!used_ids->FindAndSetIdUsed(&copy.id))
      return false;
    offered_codecs->push_back(copy);
    auto rtx = rtx_by_apt.find(original_id);
    if (rtx != rtx_by_apt.end())
      rtx->second.SetParam(kCodecParamAssociatedPayloadType, copy.id);
  }
  // The rtx codecs go last, when the ids their "apt" values refer to are settled and the main
  // codecs have had first claim on the numbers.
  for (auto& entry : rtx_by_apt) {
    if (!used_ids->FindAndSetIdUsed(&entry.second.id))
      return false;
    offered_codecs->push_back(entry.second);
  }
  return true;
}

// Compares the codecs behind the numbers, since each side numbers its own list. Local "apt" 100
// and offered "apt" 120 agree if both lead to matching VP8 entries; an unreadable number or an
// unknown id is no match.
template <class C>
bool RtxTargetsMatch(const std::vector<C>& local_codecs,
                     const std::string& local_apt,
                     const std::vector<C>& offered_codecs,
                     const std::string& offered_apt) {
  int local_pt = 0;
  int offered_pt = 0;
  if (!ParseInt(local_apt, &local_pt) || !ParseInt(offered_apt, &offered_pt))
    return false;
  const C* local = FindCodecById(local_codecs, local_pt);
  const C* offered = FindCodecById(offered_codecs, offered_pt);
  return local && offered && local->Matches(*offered);
}

// Appends without clearing. The result follows the local order, and a local codec that matches
// several offered ones is added once for each.
template <class C>
void NegotiateCodecs(const std::vector<C>& local_codecs,
                     const std::vector<C>& offered_codecs,
                     std::vector<C>* negotiated_codecs) {
  for (const C& local : local_codecs) {
    for (const C& offered : offered_codecs) {
      if (!local.Matches(offered))
        continue;
      C negotiated = local;
      // The other parameters stay local; the feedback parameters are cut to those both sides
      // share.
      negotiated.IntersectFeedbackParams(offered);
      if (IsRtxCodec(negotiated)) {
        std::string local_apt;
        std::string offered_apt;
        if (!local.GetParam(kCodecParamAssociatedPayloadType, &local_apt) ||
            !offered.GetParam(kCodecParamAssociatedPayloadType,
                              &offered_apt)) {
          LOG(LS_WARNING) << "RTX missing associated payload type.";
          continue;
        }
        if (!RtxTargetsMatch(local_codecs, local_apt, offered_codecs,
                             offered_apt)) {
          LOG(LS_WARNING) << "RTX associated codecs don't match.";
          continue;
        }
        // The entry takes the offer's id below, so its "apt" must use the offer's numbers too.
        // Local rtx 96 for 100 against offered 97 for 120 gives 97 for 120.
        negotiated.SetParam(kCodecParamAssociatedPayloadType, offered_apt);
      }
      negotiated.id = offered.id;
      negotiated.preference = offered.preference;
      negotiated_codecs->push_back(negotiated);
    }
  }
}

bool CollectCodecsToOffer(const SessionDescription* current_description,
                          const AudioCodecs& reference_audio,
                          const VideoCodecs& reference_video,
                          const DataCodecs& reference_data,
                          AudioCodecs* audio_codecs,
                          VideoCodecs* video_codecs,
                          DataCodecs* data_codecs) {
  // One set serves audio, video and data, so that a payload type is not given out twice across the
  // three lists.
  UsedIdSet used_ids = UsedIdSet::PayloadTypes();
  audio_codecs->clear();
  video_codecs->clear();
  data_codecs->clear();
  if (current_description) {
    CopyCodecsOf(GetFirstAudioContent(current_description), audio_codecs);
    if (!RecordCodecs(audio_codecs, &used_ids))
      return false;
    CopyCodecsOf(GetFirstVideoContent(current_description), video_codecs);
    if (!RecordCodecs(video_codecs, &used_ids))
      return false;
    CopyCodecsOf(GetFirstDataContent(current_description), data_codecs);
    if (!RecordCodecs(data_codecs, &used_ids))
      return false;
  }
  // The reference codecs come after all three current lists, so a new codec is the one to move
  // when numbers clash. The chain stops at the first failure, leaving the later lists unmerged.
  return MergeCodecsToOffer(reference_audio, audio_codecs, &used_ids) &&
         MergeCodecsToOffer(reference_video, video_codecs, &used_ids) &&
         MergeCodecsToOffer(reference_data, data_codecs, &used_ids);
}

bool MergeHeaderExtensionsToOffer(const RtpHeaderExtensions& reference,
                                  RtpHeaderExtensions* offered,
                                  const RtpHeaderExtensions& other,
                                  UsedIdSet* used_ids) {
  for (const RtpHeaderExtension& extension : reference) {
    if (FindHeaderExtension(*offered, extension.uri))
      continue;
    const RtpHeaderExtension* shared =
        FindHeaderExtension(other, extension.uri);
    // An extension the other medium already offers is copied with its id and claims no new one, so
    // one URI has one id in both. If video has it as 3, audio offers 3 as well.
    if (shared) {
      offered->push_back(*shared);
      continue;
    }
    RtpHeaderExtension copy = extension;
    if (!used_ids->FindAndSetIdUsed(&copy.id))
      return false;
    offered->push_back(copy);
  }
  return true;
}

bool CollectHeaderExtensionsToOffer(
    const SessionDescription* current_description,
    const RtpHeaderExtensions& reference_audio,
    const RtpHeaderExtensions& reference_video,
    RtpHeaderExtensions* audio_extensions,
    RtpHeaderExtensions* video_extensions) {
  // Extension ids are numbered apart from payload types, so they have their own set.
  UsedIdSet used_ids = UsedIdSet::HeaderExtensionIds();
  audio_extensions->clear();
  video_extensions->clear();
  if (current_description) {
    if (!RecordHeaderExtensionsOf(GetFirstAudioContent(current_description),
                                  audio_extensions, &used_ids) ||
        !RecordHeaderExtensionsOf(GetFirstVideoContent(current_description),
                                  video_extensions, &used_ids)) {
      return false;
    }
  }
  // Audio is merged first. The second call reads |audio_extensions| by reference, so video also
  // reuses the ids that audio has just been given.
  return MergeHeaderExtensionsToOffer(reference_audio, audio_extensions,
                                      *video_extensions, &used_ids) &&
         MergeHeaderExtensionsToOffer(reference_video, video_extensions,
                                      *audio_extensions, &used_ids);
}

// Keeps the local order but copies the offered entry, so the answer uses the offer's ids. Matches
// are appended to whatever |negotiated| already holds.
void NegotiateHeaderExtensions(const RtpHeaderExtensions& local,
                               const RtpHeaderExtensions& offered,
                               RtpHeaderExtensions* negotiated) {
  for (const RtpHeaderExtension& extension : local) {
    const RtpHeaderExtension* match = FindHeaderExtension(offered, extension.uri);
    if (match)
      negotiated->push_back(*match);
  }
}

void RemoveComfortNoiseCodecs(AudioCodecs* codecs) {
  codecs->erase(std::remove_if(codecs->begin(), codecs->end(),
                               [](const AudioCodec& codec) {
                                 return CodecNamesEq(codec.name,
                                                     kComfortNoiseCodecName);
                               }),
                codecs->end());
}

// With |sctp| set, 101 is removed and 108 stays; without it, the reverse. The order of the rest is
// kept.
void FilterDataCodecs(DataCodecs* codecs, bool sctp) {
  const int32_t unwanted = sctp ? kRtpDataCodecId : kSctpDataCodecId;
  codecs->erase(std::remove_if(codecs->begin(), codecs->end(),
                               [unwanted](const DataCodec& codec) {
                                 return codec.id == unwanted;
                               }),
                codecs->end());
}

// The template bodies are in this source file, so other files can link only against the types
// instantiated here. A new codec type needs its own line below.
#define NYX_INSTANTIATE_CODEC_NEGOTIATION(C)                                  \
  template bool MergeCodecsToOffer<C>(const std::vector<C>&,                  \
                                      std::vector<C>*, UsedIdSet*);           \
  template void NegotiateCodecs<C>(const std::vector<C>&,                     \
                                   const std::vector<C>&, std::vector<C>*);   \
  template bool RtxTargetsMatch<C>(const std::vector<C>&, const std::string&, \
                                   const std::vector<C>&, const std::string&);
NYX_INSTANTIATE_CODEC_NEGOTIATION(AudioCodec)
NYX_INSTANTIATE_CODEC_NEGOTIATION(VideoCodec)
NYX_INSTANTIATE_CODEC_NEGOTIATION(DataCodec)
#undef NYX_INSTANTIATE_CODEC_NEGOTIATION

}  // namespace cricket
