#pragma once

// The codec and header-extension steps of offers and answers: lists to
// offer merged into what an earlier negotiation fixed (retransmission
// codecs kept pointing at the payload type they protect), and the
// intersection an answer makes with an offer.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/codec.h"
#include "talk/media/base/constants.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/session/media/used_id_set.h"

namespace cricket {

class SessionDescription;

typedef std::vector<AudioCodec> AudioCodecs;
typedef std::vector<VideoCodec> VideoCodecs;
typedef std::vector<DataCodec> DataCodecs;

extern const char kComfortNoiseCodecName[];

bool IsRtxCodec(const Codec& codec);

template <class C>
bool HasRtxCodec(const std::vector<C>& codecs) {
  for (const C& codec : codecs) {
    if (IsRtxCodec(codec))
      return true;
  }
  return false;
}

// Appends to |offered| every reference codec it lacks, with payload types
// made unique by |used_ids|: ordinary codecs first in reference order, then
// the retransmission codecs by the payload type they protect, their "apt"
// naming the protected codec's offered payload type. False when the
// payload types ran out.
template <class C>
bool MergeCodecsToOffer(const std::vector<C>& reference_codecs,
                        std::vector<C>* offered_codecs,
                        UsedIdSet* used_ids);

// The local codecs that the offer also has, under the offer's payload
// types and preferences, with feedback both sides support; a
// retransmission codec only when both protect matching codecs.
template <class C>
void NegotiateCodecs(const std::vector<C>& local_codecs,
                     const std::vector<C>& offered_codecs,
                     std::vector<C>* negotiated_codecs);

// Whether the local codec of payload type |local_apt| matches the offered
// codec of payload type |offered_apt|.
template <class C>
bool RtxTargetsMatch(const std::vector<C>& local_codecs,
                     const std::string& local_apt,
                     const std::vector<C>& offered_codecs,
                     const std::string& offered_apt);

// The codecs of the current description's first content of each kind,
// then the factory's codecs merged in, one payload-type set for all three.
bool CollectCodecsToOffer(const SessionDescription* current_description,
                          const AudioCodecs& reference_audio,
                          const VideoCodecs& reference_video,
                          const DataCodecs& reference_data,
                          AudioCodecs* audio_codecs,
                          VideoCodecs* video_codecs,
                          DataCodecs* data_codecs);

// Appends the reference extensions whose URI |offered| lacks; a URI the
// other media already offers keeps its id there.
bool MergeHeaderExtensionsToOffer(const RtpHeaderExtensions& reference,
                                  RtpHeaderExtensions* offered,
                                  const RtpHeaderExtensions& other,
                                  UsedIdSet* used_ids);
bool CollectHeaderExtensionsToOffer(
    const SessionDescription* current_description,
    const RtpHeaderExtensions& reference_audio,
    const RtpHeaderExtensions& reference_video,
    RtpHeaderExtensions* audio_extensions,
    RtpHeaderExtensions* video_extensions);
// The offered extensions whose URI the local list has, in local order.
void NegotiateHeaderExtensions(const RtpHeaderExtensions& local,
                               const RtpHeaderExtensions& offered,
                               RtpHeaderExtensions* negotiated);

// Drops every codec named "CN" in any case.
void RemoveComfortNoiseCodecs(AudioCodecs* codecs);
// Drops the data codec of the kind not wanted: RTP data (101) when SCTP is
// wanted, SCTP data (108) otherwise.
void FilterDataCodecs(DataCodecs* codecs, bool sctp);

}  // namespace cricket
