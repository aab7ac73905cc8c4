/*
 * SameDescription is the entry point: it walks both descriptions in step and returns at the first
 * difference, naming the place where it was found. For each pair of contents it calls SameMedia,
 * which instead gathers the differences of that pair into one message. SameMedia passes the codec
 * lists through CarriedCodecs first, so parameters dropped there cannot cause a mismatch.
 * Contents, groups and transports are matched by position, so the same items in another order
 * count as a difference.
 */
#pragma once

// Compares two JSEP descriptions in everything the SDP text carries, for
// round-trip tests. Codec parameters that the text does not carry (those
// outside the fmtp list) are left out of the comparison. Header-only.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_fmtp.h"
#include "talk/session/media/mediacontentdescription.h"

namespace webrtc {
namespace testing {

// Works on a copy, so the caller's list keeps its parameters. Only the parameter map of a codec is
// cut down; its other fields still take part in the comparison.
template <class C>
std::vector<C> CarriedCodecs(const std::vector<C>& codecs) {
  std::vector<C> out = codecs;
  for (C& codec : out) {
    // Kept entries go into a new map, since erasing from the map being walked would invalidate the
    // loop's iterator.
    cricket::CodecParameterMap carried;
    for (const auto& param : codec.params) {
      // The three literal names are let through beside those IsFmtpParam accepts, so two codecs
      // that differ only in ptime still compare as unequal.
      if (IsFmtpParam(param.first) || param.first == "ptime" ||
          param.first == "maxptime" || param.first == "x-google-port") {
        carried.insert(param);
      }
    }
    codec.params = carried;
  }
  return out;
}

inline ::testing::AssertionResult SameMedia(
    const cricket::MediaContentDescription& a,
    const cricket::MediaContentDescription& b) {
  // Each difference is appended with a leading space and no early return, so one failure can read
  // "media differs: rtcp_mux codecs". An empty string at the end therefore means that the two are
  // equal.
  std::ostringstream diff;
  if (a.type() != b.type())
    diff << " type";
  if (a.protocol() != b.protocol())
    diff << " protocol " << a.protocol() << "/" << b.protocol();
  if (a.rtcp_mux() != b.rtcp_mux())
    diff << " rtcp_mux";
  if (a.bandwidth() != b.bandwidth())
    diff << " bandwidth " << a.bandwidth() << "/" << b.bandwidth();
  if (a.direction() != b.direction())
    diff << " direction " << a.direction() << "/" << b.direction();
  if (a.conference_mode() != b.conference_mode())
    diff << " conference_mode";
  if (a.buffered_mode_latency() != b.buffered_mode_latency())
    diff << " buffered_mode_latency";
  if (a.rtp_header_extensions() != b.rtp_header_extensions())
    diff << " extensions";
  if (a.streams() != b.streams())
    diff << " streams";
  // The counts are compared first because the loop below indexes both lists with the same i.
  if (a.cryptos().size() != b.cryptos().size()) {
    diff << " crypto count";
  } else {
    for (size_t i = 0; i < a.cryptos().size(); ++i) {
      const auto& ca = a.cryptos()[i];
      const auto& cb = b.cryptos()[i];
      if (ca.tag != cb.tag || ca.cipher_suite != cb.cipher_suite ||
          ca.key_params != cb.key_params ||
          ca.session_params != cb.session_params) {
        diff << " crypto " << i;
      }
    }
  }
  bool codecs_equal = true;
  switch (a.type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      codecs_equal =
          CarriedCodecs(static_cast<const cricket::AudioContentDescription&>(a)
                            .codecs()) ==
          CarriedCodecs(
              static_cast<const cricket::AudioContentDescription&>(b).codecs());
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      codecs_equal =
          CarriedCodecs(static_cast<const cricket::VideoContentDescription&>(a)
                            .codecs()) ==
          CarriedCodecs(
              static_cast<const cricket::VideoContentDescription&>(b).codecs());
      break;
    case cricket::MEDIA_TYPE_DATA: {
      auto ca = CarriedCodecs(
          static_cast<const cricket::DataContentDescription&>(a).codecs());
      auto cb = CarriedCodecs(
          static_cast<const cricket::DataContentDescription&>(b).codecs());
      // Equal sizes are required before the loop, which reads cb at indexes taken from ca. The
      // loop ends at the first unequal pair.
      codecs_equal = ca.size() == cb.size();
      for (size_t i = 0; codecs_equal && i < ca.size(); ++i)
        codecs_equal = ca[i] == cb[i];
      break;
    }
  }
  if (!codecs_equal)
    diff << " codecs";
  if (diff.str().empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "media differs:" << diff.str();
}

// The checks run from cheap and general to detailed, and each count check guards the indexed loop
// after it. The offer or answer type of the two descriptions is not compared.
inline ::testing::AssertionResult SameDescription(
    const SdpSessionDescription& a,
    const SdpSessionDescription& b) {
  if (a.session_id() != b.session_id() ||
      a.session_version() != b.session_version()) {
    return ::testing::AssertionFailure() << "session id or version";
  }
  // A missing description is a failure even when both sides lack it, so two empty objects never
  // pass as equal.
  if (!a.description() || !b.description())
    return ::testing::AssertionFailure() << "no description";
  const cricket::SessionDescription& da = *a.description();
  const cricket::SessionDescription& db = *b.description();
  if (da.contents().size() != db.contents().size())
    return ::testing::AssertionFailure() << "content count";
  for (size_t i = 0; i < da.contents().size(); ++i) {
    const cricket::ContentInfo& ca = da.contents()[i];
    const cricket::ContentInfo& cb = db.contents()[i];
    if (ca.name != cb.name || ca.type != cb.type || ca.rejected != cb.rejected)
      return ::testing::AssertionFailure() << "content " << ca.name;
    // Each content must hold a non-null media description: the cast is unchecked and both pointers
    // are dereferenced in the next call.
    auto* ma =
        static_cast<const cricket::MediaContentDescription*>(ca.description);
    auto* mb =
        static_cast<const cricket::MediaContentDescription*>(cb.description);
    ::testing::AssertionResult media = SameMedia(*ma, *mb);
    // The content name is added to the message SameMedia made, for example "media differs: streams
    // in content video".
    if (!media)
      return media << " in content " << ca.name;
  }
  if (da.groups().size() != db.groups().size())
    return ::testing::AssertionFailure() << "group count";
  for (size_t i = 0; i < da.groups().size(); ++i) {
    if (da.groups()[i].semantics() != db.groups()[i].semantics() ||
        da.groups()[i].content_names() != db.groups()[i].content_names())
      return ::testing::AssertionFailure() << "group " << i;
  }
  if (da.transport_infos().size() != db.transport_infos().size())
    return ::testing::AssertionFailure() << "transport count";
  for (size_t i = 0; i < da.transport_infos().size(); ++i) {
    const auto& ta = da.transport_infos()[i];
    const auto& tb = db.transport_infos()[i];
    const auto& ea = ta.description;
    const auto& eb = tb.description;
    // Fingerprints are held by pointer, so their values are compared, not their addresses. Both
    // absent counts as equal; one present and one absent does not.
    const bool fp_equal =
        (!ea.identity_fingerprint && !eb.identity_fingerprint) ||
        (ea.identity_fingerprint && eb.identity_fingerprint &&
         *ea.identity_fingerprint == *eb.identity_fingerprint);
    if (ta.content_name != tb.content_name || ea.ice_ufrag != eb.ice_ufrag ||
        ea.ice_pwd != eb.ice_pwd || ea.ice_mode != eb.ice_mode ||
        ea.transport_options != eb.transport_options ||
        ea.connection_role != eb.connection_role || !fp_equal) {
      return ::testing::AssertionFailure() << "transport " << ta.content_name;
    }
  }
  // Equal counts ensure that the loop below asks both sides only for m-lines they have.
  if (a.number_of_mediasections() != b.number_of_mediasections())
    return ::testing::AssertionFailure() << "m-line count";
  for (size_t i = 0; i < a.number_of_mediasections(); ++i) {
    const IceCandidateCollection* la = a.candidates(i);
    const IceCandidateCollection* lb = b.candidates(i);
    if (la->count() != lb->count())
      return ::testing::AssertionFailure() << "candidate count of m-line " << i;
    for (size_t j = 0; j < la->count(); ++j) {
      // HasCandidate looks through the whole collection, while priority and tcptype are compared
      // at the same index. Two candidates with different priorities therefore fail the test when
      // their order is swapped.
      if (!lb->HasCandidate(la->at(j)) ||
          la->at(j)->candidate().priority() !=
              lb->at(j)->candidate().priority() ||
          la->at(j)->candidate().tcptype() != lb->at(j)->candidate().tcptype())
        return ::testing::AssertionFailure()
               << "candidate " << j << " of m-line " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing
}  // namespace webrtc
