// The SDP reader: the session section, then the media sections, stopping
// at the first error with a report that names the failing line. Nothing of
// a failed read survives.

#include <stdint.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>
#include <utility>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_attribute_readers.h"
#include "talk/app/webrtc/sdp_candidate_line.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "talk/app/webrtc/sdp_text_lines.h"
#include "talk/app/webrtc/sdp_vocabulary.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/stringutils.h"

namespace webrtc {

namespace {

// Held against b=AS of data sections that run over RTP; data over SCTP is not limited by it.
const int kMaxRtpDataBandwidthKbps = 30;

// The candidates of the whole text in one list, handed to the description
// once the whole text has read, and the stretch of it each media section
// read. A deque, one candidate a block: a candidate is large, so that room
// for several in one vector is a block big enough to make the allocator
// sort all its free lists first, and growing a vector copies them.
struct SectionCandidates {
  // The content name of the section, from a=mid or else the default name of its media type.
  std::string sdp_mid;
  // Counts every m-line of the text, also one of an unsupported type that adds no content, so it
  // can run ahead of |content_index|.
  int sdp_mline_index;
  size_t content_index;
  // Half-open range [begin, end) into Candidates::all. Indices stay valid because that list is
  // only appended to during the read.
  size_t begin;
  size_t end;
};
struct Candidates {
  std::deque<cricket::Candidate> all;
  std::vector<SectionCandidates> sections;
};

// What each read candidate starts from; its id is replaced (see
// DeserializeSessionDescription), so one made once serves every read.
const cricket::Candidate& BlankCandidate() {
  // Made at the first call and kept for the life of the process. The length of its id also tells
  // DeserializeSessionDescription how long each new id has to be.
  static const cricket::Candidate blank;
  return blank;
}

// What the session section gives every media section.
struct SessionState {
  // Starting values for the transport of each media section, whose own attributes then replace or
  // extend them.
  cricket::TransportDescription transport;
  // Copied to every RTP section; a section that also has extmaps of its own makes the read fail.
  cricket::RtpHeaderExtensions extmaps;
  // Set by an a=msid-semantic line that mentions WMS. ParseMediaDescription then takes a sendrecv
  // section without streams as receive-only.
  bool msid_supported = false;
};

bool ParseGroupAttribute(std::string_view line,
                         cricket::SessionDescription* desc,
                         SdpErrorInfo* error) {
  // The "a=" is cut off first, so "a=group:BUNDLE audio video" splits into "group:BUNDLE", "audio"
  // and "video". The first field yields the semantics and the others are content names. The names
  // are not checked against the sections, which have not been read yet.
  const LineFields fields(std::string_view(line).substr(2), ' ');
  std::string_view semantics;
  if (!GetValue(fields[0], "group", &semantics, error))
    return false;
  cricket::ContentGroup group{std::string(semantics)};
  for (size_t i = 1; i < fields.size(); ++i)
    group.AddContentName(std::string(fields[i]));
  desc->AddGroup(group);
  return true;
}

// The transport attributes that stand at session and media level alike.
// Answers whether |line| is one of them; |*ok| is false when it is and does
// not parse. A second fingerprint is refused at session level only.
bool ParseTransportAttribute(std::string_view line,
                             bool session_level,
                             cricket::TransportDescription* transport,
                             bool* ok,
                             SdpErrorInfo* error) {
  *ok = true;
  if (HasAttribute(line, "ice-ufrag")) {
    *ok = GetValue(line, "ice-ufrag", &transport->ice_ufrag, error);
  } else if (HasAttribute(line, "ice-pwd")) {
    *ok = GetValue(line, "ice-pwd", &transport->ice_pwd, error);
  } else if (HasAttribute(line, "ice-lite")) {
    // A bare flag without a value, so there is nothing that could fail to parse.
    transport->ice_mode = cricket::ICE_MODE_LITE;
  } else if (HasAttribute(line, "ice-options")) {
    std::string_view options;
    *ok = GetValue(std::string_view(line), "ice-options", &options, error);
    if (*ok) {
      // Options are added one by one: "trickle ice2" gives two. At media level they join those
      // inherited from the session instead of replacing them.
      const LineFields fields(options, ' ');
      for (size_t i = 0; i < fields.size(); ++i)
        transport->AddOption(std::string(fields[i]));
    }
  } else if (HasAttribute(line, "fingerprint")) {
    // A media section starts with a copy of the session's fingerprint, so there the test would
    // refuse a section that only overrides it. At media level the later fingerprint simply wins.
    if (session_level && transport->identity_fingerprint) {
      *ok = ParseFailed(
          line, 0,
          "Can't have multiple fingerprint attributes at the same level.",
          error);
      return true;
    }
    // Parsed into a fresh object, so the transport's present fingerprint is replaced only by one
    // that parsed.
    std::unique_ptr<rtc::SSLFingerprint> fp;
    *ok = ParseFingerprintAttribute(line, &fp, error);
    if (*ok)
      transport->identity_fingerprint = std::move(fp);
  } else if (HasAttribute(line, "setup")) {
    *ok = ParseDtlsSetup(line, &transport->connection_role, error);
  } else {
    // Not a transport attribute: |*ok| is still true and the caller goes on to try its other
    // names.
    return false;
  }
  return true;
}

bool ParseSessionDescription(std::string_view message,
                             size_t* pos,
                             std::string* session_id,
                             std::string* session_version,
                             SessionState* session,
                             cricket::SessionDescription* desc,
                             SdpErrorInfo* error) {
  std::string_view line;
  // The v=, o= and s= lines are required, in this order. Each GetLineWithType call consumes a line
  // only when it has the wanted type, so |*pos| is still at the offending line when the failure is
  // reported.
  if (!GetLineWithType(message, pos, &line, 'v'))
    return ParseFailedExpectLine(message, *pos, 'v', std::string(), error);
  if (!GetLineWithType(message, pos, &line, 'o'))
    return ParseFailedExpectLine(message, *pos, 'o', std::string(), error);
  const LineFields fields(std::string_view(line).substr(2), ' ');
  if (fields.size() != 6)
    return ParseFailedExpectFieldNum(line, 6, error);
  session_id->assign(fields[1].data(), fields[1].size());
  session_version->assign(fields[2].data(), fields[2].size());
  if (!GetLineWithType(message, pos, &line, 's'))
    return ParseFailedExpectLine(message, *pos, 's', std::string(), error);

  // Optional lines the session does not use.
  for (char type : {'i', 'u', 'e', 'p', 'c'})
    GetLineWithType(message, pos, &line, type);
  // Unlike the types above, b= may come any number of times; bandwidth at session level is read
  // over and has no effect.
  while (GetLineWithType(message, pos, &line, 'b')) {
  }
  if (!GetLineWithType(message, pos, &line, 't'))
    return ParseFailedExpectLine(message, *pos, 't', std::string(), error);
  // At least one t= line is required; more may follow, each with any number of r= lines behind it.
  do {
    while (GetLineWithType(message, pos, &line, 'r')) {
    }
  } while (GetLineWithType(message, pos, &line, 't'));
  GetLineWithType(message, pos, &line, 'z');
  GetLineWithType(message, pos, &line, 'k');

  // Ends at the first line that is not a=, normally the first m= line. Attributes that no branch
  // knows are passed over without an error.
  while (GetLineWithType(message, pos, &line, 'a')) {
    bool ok = true;
    if (HasAttribute(line, "group")) {
      if (!ParseGroupAttribute(line, desc, error))
        return false;
    } else if (ParseTransportAttribute(line, true, &session->transport, &ok,
                                       error)) {
      if (!ok)
        return false;
    } else if (HasAttribute(line, "msid-semantic")) {
      // Compared in lower case, so "WMS" and "wms" both count. The last such line decides.
      std::string lower(line);
      LowerAscii(&lower);
      session->msid_supported = lower.find("wms") != std::string::npos;
    } else if (IsExtmapAllowMixed(line)) {
      // Not an extmap: without this test its name would make it one.
    } else if (HasAttribute(line, "extmap")) {
      cricket::RtpHeaderExtension extmap;
      if (!ParseExtmap(line, &extmap, error))
        return false;
      session->extmaps.push_back(extmap);
    }
  }
  return true;
}

bool ParseBandwidth(std::string_view line,
                    const SectionState& section,
                    cricket::MediaContentDescription* media,
                    SdpErrorInfo* error) {
  std::string_view bandwidth_text;
  if (!GetValue(std::string_view(line), "AS", &bandwidth_text, error))
    return false;
  // The figure is in kilobits per second and is stored in bits: "b=AS:50" becomes 50000.
  int bandwidth = 0;
  if (!ParseSdpValue(line, bandwidth_text, &bandwidth, error))
    return false;
  // 30 still passes and 31 is refused, but only for data over RTP.
  if (section.media_type == cricket::MEDIA_TYPE_DATA &&
      IsRtpProtocol(section.protocol) && bandwidth > kMaxRtpDataBandwidthKbps) {
    std::ostringstream description;
    description << "RTP-based data channels may not send more than "
                << kMaxRtpDataBandwidthKbps << "kbps.";
    return ParseFailed(line, 0, description.str(), error);
  }
  // Kept within int: a larger figure is as good as unlimited anyway.
  if (bandwidth > INT32_MAX / 1000)
    bandwidth = INT32_MAX / 1000;
  else if (bandwidth < INT32_MIN / 1000)
    bandwidth = INT32_MIN / 1000;
  media->set_bandwidth(bandwidth * 1000);
  return true;
}

// One a= line of an RTP section, after the attributes every section reads.
bool ParseRtpAttribute(std::string_view line,
                       SectionState* section,
                       cricket::MediaContentDescription* media,
                       SdpErrorInfo* error) {
  // The order of the tests matters where one name begins another: ssrc-group is tried before ssrc,
  // and extmap-allow-mixed before extmap. An attribute that no branch knows is accepted and
  // ignored.
  if (HasAttribute(line, "rtcp-mux")) {
    media->set_rtcp_mux(true);
  } else if (line.size() >= 7 && memcmp(line.data(), "a=msid:", 7) == 0) {
    // In place: the library's compare is a call for every RTP attribute.
    const LineFields fields(std::string_view(line).substr(7), ' ');
    // "a=msid:s t" gives stream "s" and track "t"; "a=msid:s" gives a stream alone. An empty
    // stream name and a third field are refused.
    if (fields.size() < 1 || fields.size() > 2 || fields[0].empty()) {
      return ParseFailed(
          line, 0, "Expected format \"msid:<stream>[ <track>]\".", error);
    }
    section->msid_stream.assign(fields[0].data(), fields[0].size());
    // Cleared first, so that a second a=msid line with no track does not keep the track of the one
    // before.
    section->msid_track.clear();
    if (fields.size() == 2)
      section->msid_track.assign(fields[1].data(), fields[1].size());
  } else if (HasAttribute(line, "ssrc-group")) {
    // Groups and SSRC records are only collected here. BuildStreams joins them once the section is
    // complete, so these lines may come in any order.
    return ParseSsrcGroupAttribute(line, &section->ssrc_groups, error);
  } else if (HasAttribute(line, "ssrc")) {
    return ParseSsrcAttribute(line, &section->ssrc_infos, error);
  } else if (HasAttribute(line, "crypto")) {
    return ParseCryptoAttribute(line, media, error);
  } else if (HasAttribute(line, "rtpmap")) {
    return ParseRtpmapAttribute(line, section, media, error);
  } else if (HasAttribute(line, "maxptime")) {
    // Kept in the section until its end, because the codecs it applies to may still be added by
    // later lines.
    return GetValue(line, "maxptime", &section->maxptime, error);
  } else if (HasAttribute(line, "rtcp-fb")) {
    return ParseRtcpFbAttribute(line, *section, media, error);
  } else if (HasAttribute(line, "ptime")) {
    return GetValue(line, "ptime", &section->ptime, error);
  } else if (HasAttribute(line, "sendonly")) {
    media->set_direction(cricket::MD_SENDONLY);
  } else if (HasAttribute(line, "recvonly")) {
    media->set_direction(cricket::MD_RECVONLY);
  } else if (HasAttribute(line, "inactive")) {
    media->set_direction(cricket::MD_INACTIVE);
  } else if (HasAttribute(line, "sendrecv")) {
    media->set_direction(cricket::MD_SENDRECV);
  } else if (IsExtmapAllowMixed(line)) {
  } else if (HasAttribute(line, "extmap")) {
    cricket::RtpHeaderExtension extmap;
    if (!ParseExtmap(line, &extmap, error))
      return false;
    media->AddRtpHeaderExtension(extmap);
  } else if (HasAttribute(line, "x-google-flag")) {
    std::string_view flag;
    if (!GetValue(std::string_view(line), "x-google-flag", &flag, error))
      return false;
    // Other values of the flag are accepted without effect.
    if (flag == "conference")
      media->set_conference_mode(true);
  } else if (HasAttribute(line, "x-google-buffer-latency")) {
    std::string_view latency_text;
    if (!GetValue(std::string_view(line), "x-google-buffer-latency",
                  &latency_text, error))
      return false;
    int latency = 0;
    if (!ParseSdpValue(line, latency_text, &latency, error))
      return false;
    if (latency < 0)
      return ParseFailed(line, 0, "Buffer latency less than 0.", error);
    media->set_buffered_mode_latency(latency);
  }
  return true;
}

// Streams from the SSRC records: one per track id.
void BuildStreams(const SectionState& section,
                  cricket::MediaContentDescription* media) {
  // Works in three steps that depend on their order: SSRC records are gathered by track id,
  // streams that a group ties together are merged, and only then are the groups attached to the
  // streams that remain.
  cricket::StreamParamsVec streams;
  // Outside the loop because |track_id| may point at it; it has to live until the record has been
  // filed.
  std::string drawn_appdata;
  for (const SsrcInfo& info : section.ssrc_infos) {
    // No cname, no stream: an SSRC known only from a group or from other attributes is not enough
    // to make one.
    if (info.cname.empty())
      continue;
    const std::string* sync_label;
    const std::string* track_id;
    // The names are taken from the first source that has them: the record's own mslabel and label,
    // then the section's a=msid, then the msid of the SSRC line itself. Pointers avoid copying the
    // strings for each record.
    if (info.msid_identifier == "default" && !info.mslabel.empty()) {
      sync_label = &info.mslabel;
      track_id = &info.label;
    } else if (info.msid_identifier == "default" &&
               info.msid_appdata_deferred && !section.msid_track.empty()) {
      // Named by the section only: its track id must be the same in every
      // description of the peer, or each renegotiation would swap the
      // remote track for a new one under a random id, and whoever renders
      // the first gets no more frames.
      sync_label = &section.msid_stream;
      track_id = &section.msid_track;
    } else {
      sync_label = &info.msid_identifier;
      if (info.msid_appdata_deferred) {
        // Gives the record an id of its own, so such SSRCs start as separate streams until a group
        // merges them below.
        drawn_appdata = info.MsidAppdata();
        track_id = &drawn_appdata;
      } else {
        track_id = &info.msid_appdata;
      }
    }
    if (sync_label->empty() || track_id->empty())
      continue;
    // Linear search, which also keeps the streams in the order in which their tracks first appear.
    auto it = std::find_if(streams.begin(), streams.end(),
                           [track_id](const cricket::StreamParams& stream) {
                             return stream.id == *track_id;
                           });
    if (it == streams.end()) {
      streams.emplace_back();
      // Taken anew after the insertion, since growth of the vector invalidates |it|.
      it = streams.end() - 1;
    }
    // Records with the same track id add up in one stream; the cname and label of the last one
    // stay.
    it->add_ssrc(info.ssrc_id);
    it->cname = info.cname;
    it->sync_label = *sync_label;
    it->id = *track_id;
  }
  // A group's later SSRCs (retransmission, FEC) belong to the stream of its
  // first one even when no SSRC line names their track: a peer that names
  // its track once for the section (a=msid) leaves each SSRC with a track
  // of its own otherwise, and the retransmission SSRC then looks like a
  // second stream.
  for (const cricket::SsrcGroup& group : section.ssrc_groups) {
    // Starts at 1 because entry 0 is the primary SSRC. With streams {1} and {2} and the group "1
    // 2", |primary| is 0 and |alone| is 1; SSRC 2 moves over and the stream list ends as {1, 2}.
    for (size_t i = 1; i < group.ssrcs.size(); ++i) {
      const uint32_t ssrc = group.ssrcs[i];
      // The list size stands for "not found". Both are looked up afresh for each SSRC, because the
      // erase below shifts the later streams.
      size_t primary = streams.size();
      size_t alone = streams.size();
      for (size_t k = 0; k < streams.size(); ++k) {
        if (streams[k].has_ssrc(group.ssrcs[0]))
          primary = k;
        else if (streams[k].ssrcs.size() == 1 && streams[k].ssrcs[0] == ssrc)
          alone = k;
      }
      // Nothing to merge: the primary has no stream, or |ssrc| already belongs to it, has no
      // stream, or shares one with other SSRCs. Streams of several SSRCs are never taken apart.
      if (primary == streams.size() || alone == streams.size())
        continue;
      streams[primary].add_ssrc(ssrc);
      streams.erase(streams.begin() + alone);
    }
  }
  // A separate pass after all merging, so that no group is attached to a stream that is then
  // erased.
  for (const cricket::SsrcGroup& group : section.ssrc_groups) {
    if (group.ssrcs.empty())
      continue;
    for (cricket::StreamParams& stream : streams) {
      if (stream.has_ssrc(group.ssrcs[0]))
        stream.ssrc_groups.push_back(group);
    }
  }
  for (cricket::StreamParams& stream : streams)
    media->AddStream(std::move(stream));
}

// A codec without a name means that the section referred to a payload type it never described.
template <class D>
bool AllCodecsNamed(const D& desc) {
  for (const auto& codec : desc.codecs()) {
    if (codec.name.empty())
      return false;
  }
  return true;
}

bool ParseContent(std::string_view message,
                  size_t* pos,
                  SectionState* section,
                  cricket::MediaContentDescription* media,
                  std::deque<cricket::Candidate>* candidates,
                  SdpErrorInfo* error) {
  // Most formats get a codec: room for them spares the list its growth.
  if (section->media_type == cricket::MEDIA_TYPE_AUDIO) {
    static_cast<cricket::AudioContentDescription*>(media)
        ->mutable_codecs()
        ->reserve(section->formats.size());
  } else if (section->media_type == cricket::MEDIA_TYPE_VIDEO) {
    static_cast<cricket::VideoContentDescription*>(media)
        ->mutable_codecs()
        ->reserve(section->formats.size());
  }
  if (section->media_type == cricket::MEDIA_TYPE_AUDIO) {
    // Before any attribute is read, so codecs that need no rtpmap line are in place when fmtp or
    // rtcp-fb lines refer to them.
    AddStaticPayloadAudioCodecs(
        section->formats,
        static_cast<cricket::AudioContentDescription*>(media));
  }
  const bool is_rtp = IsRtpProtocol(section->protocol);
  const bool is_sctp = IsDtlsSctpProtocol(section->protocol);
  std::string_view line;
  // Leaves |*pos| on the next m= line for ParseMediaDescription, or at the end of the text.
  while (!IsLineType(message, 'm', *pos)) {
    // GetLine also fails at the plain end of the text, which is a normal end of the section; a
    // failure before that is a malformed line.
    if (!GetLine(message, pos, &line)) {
      if (*pos >= message.size())
        break;
      return ParseFailed(message, *pos, "Invalid SDP line.", error);
    }
    if (IsLineType(line, 'b', 0) && HasAttribute(line, "AS")) {
      if (!ParseBandwidth(line, *section, media, error))
        return false;
      continue;
    }
    // Other line types, such as c= and i=, are logged and skipped; b= lines other than AS are
    // skipped silently.
    if (!IsLineType(line, 'a', 0)) {
      if (!IsLineType(line, 'b', 0))
        LOG(LS_INFO) << "Ignored line: " << MaskSdpSecrets(line);
      continue;
    }

    bool transport_ok = true;
    // These attributes are read for every protocol. Those of ParseRtpAttribute come last and only
    // for RTP sections.
    if (HasAttribute(line, "mid")) {
      // Replaces the default name set from the media type. The content, its transport and its
      // candidates are all filed under the result.
      if (!GetValue(line, "mid", &section->content_name, error))
        return false;
    } else if (HasAttribute(line, "candidate")) {
      // Added first and parsed in place, which saves copying a large object. A candidate that
      // fails stays in the list, but the whole read fails with it and the list is dropped.
      candidates->push_back(BlankCandidate());
      if (!ParseCandidate(line, &candidates->back(), error, false))
        return false;
    } else if (ParseTransportAttribute(line, false, &section->transport,
                                       &transport_ok, error)) {
      if (!transport_ok)
        return false;
    } else if (HasAttribute(line, "fmtp")) {
      if (!ParseFmtpAttributes(line, *section, media, error))
        return false;
    } else if (is_sctp && HasAttribute(line, "sctp-port")) {
      int sctp_port = 0;
      if (!ParseSctpPort(line, &sctp_port, error))
        return false;
      // Only a data section has a place for the port.
      if (section->media_type != cricket::MEDIA_TYPE_DATA) {
        LOG(LS_INFO) << "Ignored line: " << line;
      } else if (!AddSctpDataCodec(
                     static_cast<cricket::DataContentDescription*>(media),
                     sctp_port)) {
        return false;
      }
    } else if (!is_rtp) {
      LOG(LS_INFO) << "Ignored line: " << MaskSdpSecrets(line);
    } else if (!ParseRtpAttribute(line, section, media, error)) {
      return false;
    }
  }

  // Only now, because an a=msid line may come after the a=ssrc lines that need its names.
  BuildStreams(*section, media);

  if (section->media_type == cricket::MEDIA_TYPE_AUDIO) {
    auto* audio = static_cast<cricket::AudioContentDescription*>(media);
    // After the last line, so that feedback meant for all payload types also reaches codecs whose
    // rtpmap came later than it.
    ApplyWildcardFeedback(audio);
    if (!AllCodecsNamed(*audio))
      return ParseFailed("", 0, "Failed to parse audio codecs correctly.",
                         error);
    // Applied to the finished codec list, for the same reason as the feedback above.
    SetAudioCodecParameter("maxptime", section->maxptime, audio);
    SetAudioCodecParameter("ptime", section->ptime, audio);
  } else if (section->media_type == cricket::MEDIA_TYPE_VIDEO) {
    auto* video = static_cast<cricket::VideoContentDescription*>(media);
    ApplyWildcardFeedback(video);
    if (!AllCodecsNamed(*video))
      return ParseFailed("", 0, "Failed to parse video codecs correctly.",
                         error);
  }
  return true;
}

// The caller owns the result. Everything that is not audio or video becomes a data description,
// and ParseMediaDescription has turned away unknown types before calling.
cricket::MediaContentDescription* NewDescription(cricket::MediaType type) {
  switch (type) {
    case cricket::MEDIA_TYPE_AUDIO:
      return new cricket::AudioContentDescription();
    case cricket::MEDIA_TYPE_VIDEO:
      return new cricket::VideoContentDescription();
    default:
      return new cricket::DataContentDescription();
  }
}

// The sort works on the concrete description with its own codec type, so the type has to be
// resolved here first.
void SortCodecs(cricket::MediaContentDescription* media) {
  switch (media->type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      SortCodecsByPreference(
          static_cast<cricket::AudioContentDescription*>(media));
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      SortCodecsByPreference(
          static_cast<cricket::VideoContentDescription*>(media));
      break;
    case cricket::MEDIA_TYPE_DATA:
      SortCodecsByPreference(
          static_cast<cricket::DataContentDescription*>(media));
      break;
  }
}

bool ParseMediaDescription(std::string_view message,
                           const SessionState& session,
                           size_t* pos,
                           cricket::SessionDescription* desc,
                           Candidates* candidates,
                           SdpErrorInfo* error) {
  std::string_view line;
  int mline_index = -1;
  // One object serves all sections, so the buffers of its strings and lists can be used again; the
  // Reset below keeps anything of one section from reaching the next.
  SectionState section;
  while (GetLineWithType(message, pos, &line, 'm')) {
    ++mline_index;
    const LineFields fields(std::string_view(line).substr(2), ' ');
    // Media, port, protocol and at least one format: "m=video 9 RTP/SAVPF 100" has exactly four
    // fields.
    if (fields.size() < 4)
      return ParseFailedExpectMinFieldNum(line, 4, error);
    // Port 0 marks a section as refused. It is still read and added, so that the sections of offer
    // and answer keep matching by position.
    const bool rejected = fields[1] == "0";

    section.Reset();
    section.protocol.assign(fields[2].data(), fields[2].size());
    if (IsRtpProtocol(section.protocol)) {
      // The first three fields are no formats: of the six in "m=audio 9 RTP/SAVPF 111 0 8", three
      // are payload types. Other protocols skip this, as their formats need not be numbers.
      section.formats.reserve(fields.size() - 3);
      for (size_t j = 3; j < fields.size(); ++j) {
        // A trailing blank leaves an empty last field.
        if (j == fields.size() - 1 && fields[j].empty())
          continue;
        int payload_type = 0;
        if (!GetPayloadTypeFromString(line, fields[j], &payload_type, error))
          return false;
        section.formats.push_back(payload_type);
      }
    }
    // Starts from what the session section gave. The attributes of the media section are read on
    // top of this copy, so the session's values stay intact for the next section.
    section.transport = cricket::TransportDescription(
        cricket::NS_JINGLE_ICE_UDP, session.transport.transport_options,
        session.transport.ice_ufrag, session.transport.ice_pwd,
        session.transport.ice_mode, session.transport.connection_role,
        session.transport.identity_fingerprint.get(), cricket::Candidates());

    const std::string_view media_text = std::string_view(line).substr(2);
    if (media_text.compare(0, 5, "video") == 0) {
      section.media_type = cricket::MEDIA_TYPE_VIDEO;
      section.content_name = cricket::CN_VIDEO;
    } else if (media_text.compare(0, 5, "audio") == 0) {
      section.media_type = cricket::MEDIA_TYPE_AUDIO;
      section.content_name = cricket::CN_AUDIO;
    } else if (media_text.compare(0, 11, "application") == 0) {
      section.media_type = cricket::MEDIA_TYPE_DATA;
      section.content_name = cricket::CN_DATA;
    } else {
      LOG(LS_WARNING) << "Unsupported media type: " << line;
      continue;
    }

    // Held here until AddContent takes it over, so each early return frees it.
    std::unique_ptr<cricket::MediaContentDescription> media(
        NewDescription(section.media_type));
    const size_t candidates_begin = candidates->all.size();
    if (!ParseContent(message, pos, &section, media.get(), &candidates->all,
                      error))
      return false;
    SortCodecs(media.get());

    if (section.media_type == cricket::MEDIA_TYPE_DATA &&
        IsDtlsSctpProtocol(section.protocol)) {
      // The older form names the port in the m-line, as in "DTLS/SCTP 5000"; the newer one has a
      // word there and an a=sctp-port line. A section that gives a numeric port in both places is
      // refused, because the codec is already there.
      int port = 0;
      if (FieldNumber(fields[3], &port) &&
          !AddSctpDataCodec(
              static_cast<cricket::DataContentDescription*>(media.get()),
              port)) {
        return false;
      }
    }

    if (IsRtpProtocol(section.protocol)) {
      // The peer names its tracks, yet names none here, so it has nothing to send in this section.
      // Without msid support the absence of streams says nothing, and the direction stays.
      if (session.msid_supported && media->streams().empty() &&
          media->direction() == cricket::MD_SENDRECV) {
        media->set_direction(cricket::MD_RECVONLY);
      }
      if (!session.extmaps.empty() && !media->rtp_header_extensions().empty()) {
        return ParseFailed(
            "", 0,
            "The a=extmap MUST be either all session level or all media level.",
            error);
      }
      for (const cricket::RtpHeaderExtension& ext : session.extmaps)
        media->AddRtpHeaderExtension(ext);
    }

    media->set_protocol(section.protocol);
    // The description takes ownership of the media object here; |media| is empty afterwards.
    desc->AddContent(section.content_name,
                     IsDtlsSctpProtocol(section.protocol)
                         ? cricket::NS_JINGLE_DRAFT_SCTP
                         : cricket::NS_JINGLE_RTP,
                     rejected, media.release());
    // The section's credentials are the candidates' own.
    const size_t candidates_end = candidates->all.size();
    // Done after the section has been read, since its ice-ufrag and ice-pwd lines may follow the
    // candidate lines. Session-level credentials are covered as well, because the section's
    // transport began with them.
    for (size_t i = candidates_begin; i < candidates_end; ++i) {
      candidates->all[i].set_username(section.transport.ice_ufrag);
      candidates->all[i].set_password(section.transport.ice_pwd);
    }
    if (candidates_end != candidates_begin) {
      // The content was added just above, so it is the last one and its index is the size less
      // one.
      candidates->sections.push_back(SectionCandidates{
          section.content_name, mline_index, desc->contents().size() - 1,
          candidates_begin, candidates_end});
    }
    cricket::TransportInfo transport_info;
    transport_info.content_name = section.content_name;
    // Moved, so |section.transport| must not be read after this; the candidates took their
    // credentials from it above.
    transport_info.description = std::move(section.transport);
    // Fails for a name that already has a transport, which is how two sections with the same mid
    // are refused.
    if (!desc->AddTransportInfo(std::move(transport_info))) {
      return ParseFailed("", 0,
                         "Failed to AddTransportInfo with content name: " +
                             section.content_name,
                         error);
    }
  }

  // Something follows the session section but is no m-line. A text that ends right after its
  // session section is accepted and gives a description without contents.
  if (mline_index == -1 && *pos < message.size())
    return ParseFailed(message, *pos, "Expects m line.", error);
  return true;
}

}  // namespace

bool DeserializeSessionDescription(const std::string& message,
                                   SdpSessionDescription* jdesc,
                                   SdpErrorInfo* error) {
  std::string session_id;
  std::string session_version;
  SessionState session;
  session.transport.transport_type = cricket::NS_JINGLE_ICE_UDP;
  // Everything is read into local objects. A failure in either part returns before |jdesc| is
  // touched, and the half-built description is freed.
  std::unique_ptr<cricket::SessionDescription> desc(
      new cricket::SessionDescription());
  Candidates candidates;
  size_t pos = 0;

  if (!ParseSessionDescription(message, &pos, &session_id, &session_version,
                               &session, desc.get(), error) ||
      !ParseMediaDescription(message, session, &pos, desc.get(), &candidates,
                             error)) {
    return false;
  }

  // Has to precede the candidates below, which are filed under contents that |jdesc| must already
  // hold. Ownership of the description passes with the call.
  jdesc->Initialize(desc.release(), session_id, session_version);
  // Every candidate gets its own random id, as a new candidate would, but
  // from one draw for all: a draw costs far more than its bytes, and the
  // slices of one random text are as random as separate texts.
  const size_t count = candidates.all.size();
  const size_t id_length = BlankCandidate().id().size();
  // With ids of 8 characters and 3 candidates this draws 24, and the slices start at 0, 8 and 16.
  // Nothing is drawn when there are no candidates.
  const std::string ids =
      count == 0 ? std::string() : rtc::CreateRandomString(id_length * count);
  size_t id_pos = 0;
  for (const SectionCandidates& section : candidates.sections) {
    for (size_t i = section.begin; i < section.end; ++i) {
      cricket::Candidate& read = candidates.all[i];
      // A failed draw leaves the ids empty, as it would a new candidate's.
      read.set_id(id_pos < ids.size() ? ids.substr(id_pos, id_length)
                                      : std::string());
      id_pos += id_length;
      // A named section is the content added with it (names are unique,
      // as their transports are); an unnamed one goes by its m-line.
      if (section.sdp_mid.empty()) {
        jdesc->AddCandidate(section.sdp_mid, section.sdp_mline_index,
                            std::move(read));
      } else {
        jdesc->AddCandidateAt(section.content_index, section.sdp_mid,
                              std::move(read));
      }
    }
  }
  return true;
}

bool DeserializeCandidate(const std::string& message,
                          SdpIceCandidate* jcandidate,
                          SdpErrorInfo* error) {
  // A local object, so that |jcandidate| changes only after the whole text has parsed.
  cricket::Candidate candidate;
  if (!ParseCandidate(message, &candidate, error, true))
    return false;
  jcandidate->SetCandidate(candidate);
  return true;
}

bool AddSctpDataCodec(cricket::DataContentDescription* media_desc, int port) {
  // The fixed codec id acts as the mark that a port is set. This covers both sources of a port,
  // the m-line and a=sctp-port, in whichever order they are read.
  if (media_desc->HasCodec(kGoogleSctpDataCodecId)) {
    return ParseFailed("", 0, "Can't have multiple sctp port attributes.",
                       nullptr);
  }
  cricket::DataCodec codec(kGoogleSctpDataCodecId, kGoogleSctpDataCodecName, 0);
  codec.SetParam(kCodecParamPort, port);
  LOG(LS_INFO) << "AddSctpDataCodec: Got SCTP Port Number " << port;
  media_desc->AddCodec(codec);
  return true;
}

}  // namespace webrtc
