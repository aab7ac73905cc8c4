// The SDP writer: session section, then one media section per content, in
// the line order our peers and the media server expect.

#include <stdint.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_candidate_line.h"
#include "talk/app/webrtc/sdp_line_builder.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_vocabulary.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/sslfingerprint.h"

namespace webrtc {

namespace {

const char kMediaPortRejected[] = "0";
// Goes into the rtpmap line of each video codec in place of a rate taken from the codec.
const int kVideoClockrate = 90000;
const int kSctpStreamCount = 1024;

// Null when the content has no description or one that is not of a media kind; both callers then
// skip the content.
const cricket::MediaContentDescription* MediaDescription(
    const cricket::ContentInfo& content) {
  return dynamic_cast<const cricket::MediaContentDescription*>(
      content.description);
}

const char* MediaTypeText(cricket::MediaType type) {
  switch (type) {
    case cricket::MEDIA_TYPE_AUDIO:
      return "audio";
    case cricket::MEDIA_TYPE_VIDEO:
      return "video";
    default:
      return "application";
  }
}

const char* DirectionText(cricket::MediaContentDirection direction) {
  switch (direction) {
    case cricket::MD_INACTIVE:
      return "inactive";
    case cricket::MD_SENDONLY:
      return "sendonly";
    case cricket::MD_RECVONLY:
      return "recvonly";
    default:
      return "sendrecv";
  }
}

// The port in the "x-google-port" parameter of the first SCTP pseudo-codec
// that has a readable one, else the default.
int SctpPort(const cricket::DataContentDescription& data) {
  for (const cricket::DataCodec& codec : data.codecs()) {
    int port = 0;
    if (codec.id == kGoogleSctpDataCodecId &&
        codec.GetParam(kCodecParamPort, &port)) {
      return port;
    }
  }
  return kDefaultSctpPort;
}

// The first content of |type|'s sync labels.
void AddSyncLabels(const cricket::SessionDescription& desc,
                   cricket::MediaType type,
                   std::set<std::string>* labels) {
  // The loop stops at the first content of |type| even if it has no streams, so a later one of the
  // same type doesn't add its labels. The set drops a label that audio and video share.
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = MediaDescription(content);
    if (!media || media->type() != type)
      continue;
    for (const cricket::StreamParams& stream : media->streams())
      labels->insert(stream.sync_label);
    return;
  }
}

// A codec parameter read as a number the way Codec::GetParam reads one,
// without building a stream per lookup.
bool NumberParam(const cricket::Codec& codec,
                 const std::string& name,
                 int* value) {
  // False both for a codec without the parameter and for one whose text ReadDecimal refuses, so
  // callers treat the two alike.
  const auto it = codec.params.find(name);
  return it != codec.params.end() && ReadDecimal(it->second, value);
}

// The rtpmap, rtcp-fb and fmtp lines belong to one codec, but maxptime and ptime hold for the
// whole section. Their values are therefore gathered over all codecs and written once after the
// last. With ptime 20 and maxptime 40 on one codec, and ptime 60 and minptime 30 on another, the
// section gets maxptime 40 and ptime 30.
void BuildAudioCodecLines(const cricket::AudioContentDescription& audio,
                          SdpLineBuilder* os) {
  static const std::string kMinPtime = "minptime";
  static const std::string kMaxPtime = "maxptime";
  static const std::string kPtime = "ptime";
  int max_minptime = 0;
  // Starting at the largest int lets the first value found win the min. It also means that without
  // any maxptime the cap on ptime below has no effect.
  int min_maxptime = std::numeric_limits<int>::max();
  int min_ptime = std::numeric_limits<int>::max();
  // The flags tell a value that was found from the starting value, which must not reach the text.
  bool has_maxptime = false;
  bool has_ptime = false;
  for (const cricket::AudioCodec& codec : audio.codecs()) {
    *os << "a=rtpmap:" << codec.id << ' ' << codec.name << '/'
        << codec.clockrate;
    // One channel is what an rtpmap line means when it names none, so only other counts are
    // written: "opus/48000/2" but "PCMU/8000".
    if (codec.channels != 1)
      *os << '/' << codec.channels;
    os->End();
    AppendRtcpFbLines(codec, os);
    AppendFmtpLine(codec, os);
    int value = 0;
    if (NumberParam(codec, kMinPtime, &value))
      max_minptime = std::max(max_minptime, value);
    if (NumberParam(codec, kMaxPtime, &value)) {
      has_maxptime = true;
      min_maxptime = std::min(min_maxptime, value);
    }
    if (NumberParam(codec, kPtime, &value)) {
      has_ptime = true;
      min_ptime = std::min(min_ptime, value);
    }
  }
  if (has_maxptime)
    AppendAttributeLine(kMaxPtime, min_maxptime, os);
  if (has_ptime) {
    // The cap by maxptime comes first and the raise to minptime last, so minptime wins when the
    // two conflict: ptime 20, maxptime 40 and minptime 60 give 60. Swapping the two steps would
    // give 40.
    int ptime = std::min(min_ptime, min_maxptime);
    ptime = std::max(ptime, max_minptime);
    AppendAttributeLine(kPtime, ptime, os);
  }
}

// The casts here are unchecked and rely on type() naming the real class of |media|.
// BuildMediaSection gets here for RTP protocols only, by way of BuildRtpContentAttributes.
void BuildCodecLines(const cricket::MediaContentDescription& media,
                     SdpLineBuilder* os) {
  switch (media.type()) {
    case cricket::MEDIA_TYPE_VIDEO: {
      const auto& video =
          static_cast<const cricket::VideoContentDescription&>(media);
      for (const cricket::VideoCodec& codec : video.codecs()) {
        // The wildcard entry stands for all payload types and not for a codec, so it has no name
        // or rate to map. Its feedback lines are still written, as "a=rtcp-fb:* nack" for example.
        if (codec.id != kWildcardPayloadType) {
          *os << "a=rtpmap:" << codec.id << ' ' << codec.name << '/'
              << kVideoClockrate;
          os->End();
        }
        AppendRtcpFbLines(codec, os);
        AppendFmtpLine(codec, os);
      }
      break;
    }
    case cricket::MEDIA_TYPE_AUDIO:
      BuildAudioCodecLines(
          static_cast<const cricket::AudioContentDescription&>(media), os);
      break;
    // Data codecs get their rtpmap line alone; feedback and format parameters are not written for
    // them.
    case cricket::MEDIA_TYPE_DATA: {
      const auto& data =
          static_cast<const cricket::DataContentDescription&>(media);
      for (const cricket::DataCodec& codec : data.codecs()) {
        *os << "a=rtpmap:" << codec.id << ' ' << codec.name << '/'
            << codec.clockrate;
        os->End();
      }
      break;
    }
  }
}

void BuildStreamLines(const cricket::MediaContentDescription& media,
                      SdpLineBuilder* os) {
  for (const cricket::StreamParams& stream : media.streams()) {
    // Without a sync label there is nothing to put into the msid and mslabel lines, so the stream
    // leaves no trace in the text. It still counts as a stream when BuildRtpContentAttributes
    // settles the direction.
    if (stream.sync_label.empty())
      continue;
    // Groups go before the ssrc lines they refer to, and an empty group is dropped because the
    // line would name no ssrc.
    for (const cricket::SsrcGroup& group : stream.ssrc_groups) {
      if (group.ssrcs.empty())
        continue;
      *os << "a=ssrc-group:" << group.semantics;
      for (uint32_t ssrc : group.ssrcs)
        *os << ' ' << ssrc;
      os->End();
    }
    // Each ssrc gets four lines. The msid line carries the stream label and the track id together,
    // and mslabel and label repeat them one at a time. An ssrc in a group, such as the 2002 of
    // "FID 2001 2002", gets its own four only if it is in |ssrcs| too.
    for (uint32_t ssrc : stream.ssrcs) {
      *os << "a=ssrc:" << ssrc << " cname:" << stream.cname;
      os->End();
      *os << "a=ssrc:" << ssrc << " msid:" << stream.sync_label << ' '
          << stream.id;
      os->End();
      *os << "a=ssrc:" << ssrc << " mslabel:" << stream.sync_label;
      os->End();
      *os << "a=ssrc:" << ssrc << " label:" << stream.id;
      os->End();
    }
  }
}

void BuildRtpContentAttributes(const cricket::MediaContentDescription& media,
                               SdpLineBuilder* os) {
  for (const cricket::RtpHeaderExtension& ext : media.rtp_header_extensions()) {
    *os << "a=extmap:" << ext.id << ' ' << ext.uri;
    os->End();
  }
  // Sending without a stream to send is receiving only.
  cricket::MediaContentDirection direction = media.direction();
  // Only sendrecv is changed. A content set to sendonly is written as sendonly even when it has no
  // streams.
  if (direction == cricket::MD_SENDRECV && media.streams().empty())
    direction = cricket::MD_RECVONLY;
  *os << "a=" << DirectionText(direction);
  os->End();
  if (media.rtcp_mux()) {
    *os << "a=rtcp-mux";
    os->End();
  }
  for (const cricket::CryptoParams& crypto : media.cryptos()) {
    *os << "a=crypto:" << crypto.tag << ' ' << crypto.cipher_suite << ' '
        << crypto.key_params;
    if (!crypto.session_params.empty())
      *os << ' ' << crypto.session_params;
    os->End();
  }
  BuildCodecLines(media, os);
  // Zero stands for no latency set, and then no line is written.
  if (media.buffered_mode_latency() != 0) {
    AppendAttributeLine("x-google-buffer-latency",
                        media.buffered_mode_latency(), os);
  }
  BuildStreamLines(media, os);
}

// The digest as RFC 4572 writes it: upper-case hex pairs between colons.
void AppendFingerprintDigest(const rtc::SSLFingerprint& fingerprint,
                             SdpLineBuilder* os) {
  static const char kHex[] = "0123456789ABCDEF";
  const uint8_t* digest = fingerprint.digest.data();
  // Written in chunks of whole pairs: a digest read from a peer may be of
  // any length.
  char chunk[3 * 32];
  size_t used = 0;
  for (size_t i = 0; i < fingerprint.digest.size(); ++i) {
    // The first pair takes two characters and each later one three, so the first chunk is full at
    // 2 + 31 * 3 = 95 of its 96 bytes, after 32 pairs. Later chunks hold 32 pairs in exactly 96. A
    // 64-byte digest is thus passed on once in the loop and once after it.
    if (used + 3 > sizeof(chunk)) {
      *os << std::string_view(chunk, used);
      used = 0;
    }
    // The test is on |i| and not on |used|, so a chunk that follows another begins with its colon
    // and the pairs stay separated across the join.
    if (i > 0)
      chunk[used++] = ':';
    chunk[used++] = kHex[digest[i] >> 4];
    chunk[used++] = kHex[digest[i] & 0xf];
  }
  *os << std::string_view(chunk, used);
}

// The ufrag and pwd lines are written even when empty; the others depend on what the transport
// holds. The a=setup line sits inside the fingerprint branch, because the role concerns the DTLS
// handshake that the fingerprint belongs to.
void BuildTransportLines(const cricket::TransportInfo& transport_info,
                         SdpLineBuilder* os) {
  const cricket::TransportDescription& transport = transport_info.description;
  *os << "a=ice-ufrag:" << transport.ice_ufrag;
  os->End();
  *os << "a=ice-pwd:" << transport.ice_pwd;
  os->End();
  if (transport.ice_mode == cricket::ICE_MODE_LITE) {
    *os << "a=ice-lite";
    os->End();
  }
  if (!transport.transport_options.empty()) {
    *os << "a=ice-options:";
    for (size_t i = 0; i < transport.transport_options.size(); ++i) {
      if (i > 0)
        *os << ' ';
      *os << transport.transport_options[i];
    }
    os->End();
  }
  if (transport.identity_fingerprint) {
    *os << "a=fingerprint:" << transport.identity_fingerprint->algorithm
        << ' ';
    AppendFingerprintDigest(*transport.identity_fingerprint, os);
    os->End();
    std::string role;
    // A role of none, or one that has no text form, leaves the line out and does not write an
    // empty value.
    if (transport.connection_role != cricket::CONNECTIONROLE_NONE &&
        cricket::ConnectionRoleToString(transport.connection_role, &role)) {
      *os << "a=setup:" << role;
      os->End();
    }
  }
}

// |D| must be the class that media.type() stands for, since the cast is not checked.
template <class D>
void AppendPayloadTypes(const cricket::MediaContentDescription& media,
                        SdpLineBuilder* os) {
  const auto& codecs = static_cast<const D&>(media).codecs();
  // An m= line needs at least one format, so a section without codecs names format 0.
  if (codecs.empty())
    *os << " 0";
  for (const auto& codec : codecs)
    *os << ' ' << codec.id;
}

// Writes one section from its m= line down. The protocol, more than the media type, decides which
// lines follow: SCTP gets a=sctpmap, RTP gets a=rtcp and the RTP attributes, and any other
// protocol ends at a=mid. |transport_info| may be null and |candidates| empty.
void BuildMediaSection(const cricket::ContentInfo& content,
                       const cricket::MediaContentDescription& media,
                       const cricket::TransportInfo* transport_info,
                       const std::vector<const cricket::Candidate*>& candidates,
                       SdpLineBuilder* os) {
  const std::string& protocol = media.protocol();
  const bool is_sctp = IsDtlsSctpProtocol(protocol);
  const bool is_rtp = IsRtpProtocol(protocol);

  // Chosen once and used for both the port in the m= line and the address in the c= line, so that
  // the two name the same candidate.
  const Destination rtp_destination =
      DefaultDestination(candidates, cricket::ICE_CANDIDATE_COMPONENT_RTP);
  *os << "m=" << MediaTypeText(media.type()) << ' ';
  // Port 0 is how SDP marks a rejected section, and it goes before any candidate's port. Port 9,
  // the discard port, stands in when no candidate offers a default destination; the c= line then
  // reads 0.0.0.0.
  if (content.rejected) {
    *os << kMediaPortRejected;
  } else if (rtp_destination.candidate) {
    *os << rtp_destination.candidate->address().port();
  } else {
    *os << '9';
  }
  *os << ' ' << protocol;
  // Kept beyond the m= line because a=sctpmap further down has to repeat the same port.
  int sctp_port = kDefaultSctpPort;
  if (media.type() == cricket::MEDIA_TYPE_DATA && is_sctp) {
    sctp_port =
        SctpPort(static_cast<const cricket::DataContentDescription&>(media));
    *os << ' ' << sctp_port;
  } else {
    switch (media.type()) {
      case cricket::MEDIA_TYPE_AUDIO:
        AppendPayloadTypes<cricket::AudioContentDescription>(media, os);
        break;
      case cricket::MEDIA_TYPE_VIDEO:
        AppendPayloadTypes<cricket::VideoContentDescription>(media, os);
        break;
      case cricket::MEDIA_TYPE_DATA:
        AppendPayloadTypes<cricket::DataContentDescription>(media, os);
        break;
    }
  }
  os->End();
  *os << "c=";
  AppendDestination(rtp_destination, false, os);
  os->End();

  // The bandwidth is held in bits per second and b=AS counts kilobits, with the remainder dropped:
  // 64000 gives 64. Anything under 1000 would come out as 0, so 999 writes no line.
  if (media.bandwidth() >= 1000) {
    *os << "b=AS:" << media.bandwidth() / 1000;
    os->End();
  }

  if (is_rtp) {
    *os << "a=rtcp:";
    AppendDestination(
        DefaultDestination(candidates, cricket::ICE_CANDIDATE_COMPONENT_RTCP),
        true, os);
    os->End();
  }

  for (const cricket::Candidate* candidate : candidates)
    BuildCandidateLine(*candidate, os);
  // Null when no transport goes by the content's name; the section then has no ICE or DTLS lines.
  if (transport_info)
    BuildTransportLines(*transport_info, os);
  *os << "a=mid:" << content.name;
  os->End();

  if (is_sctp) {
    *os << "a=sctpmap:" << sctp_port << " webrtc-datachannel "
        << kSctpStreamCount;
    os->End();
  } else if (is_rtp) {
    BuildRtpContentAttributes(media, os);
  }
}

}  // namespace

std::string SerializeSessionDescription(const SdpSessionDescription& jdesc) {
  const cricket::SessionDescription* desc = jdesc.description();
  // A model without a description gives an empty text, while one with a description but no
  // contents still gets its session lines.
  if (!desc)
    return std::string();

  std::string message;
  // About a kilobyte a section and a little more a candidate: the text is
  // seldom moved to a larger buffer while it grows, each move a copy of
  // all of it so far.
  size_t room = 512 + 1024 * desc->contents().size();
  for (size_t i = 0; i < jdesc.number_of_mediasections(); ++i) {
    if (const IceCandidateCollection* candidates = jdesc.candidates(i))
      room += 128 * candidates->count();
  }
  // An estimate, not a limit: three sections with nine candidates reserve 512 + 3 * 1024 + 9 * 128
  // = 4736 bytes, and a longer text just makes the string grow.
  message.reserve(room);
  SdpLineBuilder os(&message);
  os << "v=0";
  os.End();
  // An empty id or version is written as 0 below, since the o= line has a fixed number of fields
  // and leaving one blank would shift the meaning of the rest.
  const std::string session_id = jdesc.session_id();
  const std::string session_version = jdesc.session_version();
  os << "o=- " << (session_id.empty() ? std::string_view("0") : session_id)
     << ' '
     << (session_version.empty() ? std::string_view("0") : session_version)
     << " IN IP4 127.0.0.1";
  os.End();
  os << "s=-";
  os.End();
  os << "t=0 0";
  os.End();

  if (const cricket::ContentGroup* group =
          desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE)) {
    os << "a=group:BUNDLE";
    for (const std::string& name : group->content_names())
      os << ' ' << name;
    os.End();
  }

  // A set, so the labels come out sorted and once each; a stream with both audio and video is
  // listed a single time.
  std::set<std::string> labels;
  AddSyncLabels(*desc, cricket::MEDIA_TYPE_AUDIO, &labels);
  AddSyncLabels(*desc, cricket::MEDIA_TYPE_VIDEO, &labels);
  os << "a=msid-semantic: WMS";
  for (const std::string& label : labels)
    os << ' ' << label;
  os.End();

  // Counts every content, including those skipped for not being media. The increment therefore
  // stands before that check; after it, later sections would take the candidates of the wrong
  // index.
  size_t mline_index = 0;
  // Refilled for each section to reuse its storage. The pointers lead into the collections of
  // |jdesc|, so they hold only as long as |jdesc| is left unchanged.
  std::vector<const cricket::Candidate*> candidates;
  for (const cricket::ContentInfo& content : desc->contents()) {
    candidates.clear();
    if (const IceCandidateCollection* collection =
            jdesc.candidates(mline_index)) {
      for (size_t i = 0; i < collection->count(); ++i)
        candidates.push_back(&collection->at(i)->candidate());
    }
    ++mline_index;
    const cricket::MediaContentDescription* media = MediaDescription(content);
    if (!media)
      continue;
    BuildMediaSection(content, *media,
                      desc->GetTransportInfoByName(content.name), candidates,
                      &os);
  }
  // The builder writes to |message| through a pointer, so it must be flushed before the string is
  // returned.
  os.Flush();
  return message;
}

std::string SerializeCandidate(const IceCandidateInterface& candidate) {
  std::string message;
  BuildCandidateLine(candidate.candidate(), &message);
  // Four is "a=" plus CR and LF. A shorter text would make size() - 4 wrap around, and substr
  // would then not cut off the end.
  if (message.size() < 4)
    return std::string();
  // Without "a=" and the line break.
  return message.substr(2, message.size() - 4);
}

// Changes the two limits only on codecs that already carry them and adds neither to the rest. A
// null |jdesc|, a missing description and a missing video content all leave things as they are.
void UpdateVideoBitrateParams(SdpSessionDescription* jdesc,
                              int min_bitrate,
                              int max_bitrate) {
  if (!jdesc || !jdesc->description())
    return;
  // The content is looked up by its name, not its type. The cast gives null both for a name not
  // found and for a content of another kind, so one check covers the two.
  auto* video = dynamic_cast<cricket::VideoContentDescription*>(
      jdesc->description()->GetContentDescriptionByName(cricket::CN_VIDEO));
  if (!video)
    return;
  const std::string min_text = std::to_string(min_bitrate);
  const std::string max_text = std::to_string(max_bitrate);
  // The codecs are edited in a copy, which has no effect on the description until set_codecs puts
  // it back.
  std::vector<cricket::VideoCodec> codecs = video->codecs();
  for (cricket::VideoCodec& codec : codecs) {
    std::string value;
    // GetParam serves only to ask whether the parameter is there; the old value is not used.
    if (codec.GetParam("x-google-max-bitrate", &value))
      codec.SetParam("x-google-max-bitrate", max_text);
    if (codec.GetParam("x-google-min-bitrate", &value))
      codec.SetParam("x-google-min-bitrate", min_text);
  }
  video->set_codecs(codecs);
}

}  // namespace webrtc
