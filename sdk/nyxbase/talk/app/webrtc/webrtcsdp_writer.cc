// The SDP writer: session section, then one media section per content, in
// the line order our peers and the media server expect.

#include <stdint.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_candidate_line.h"
#include "talk/app/webrtc/sdp_line_builder.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_vocabulary.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"

namespace webrtc {

namespace {

const char kMediaPortRejected[] = "0";
const int kVideoClockrate = 90000;
const int kSctpStreamCount = 1024;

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
  for (const cricket::ContentInfo& content : desc.contents()) {
    const cricket::MediaContentDescription* media = MediaDescription(content);
    if (!media || media->type() != type)
      continue;
    for (const cricket::StreamParams& stream : media->streams())
      labels->insert(stream.sync_label);
    return;
  }
}

void BuildAudioCodecLines(const cricket::AudioContentDescription& audio,
                          std::string* message) {
  int max_minptime = 0;
  int min_maxptime = std::numeric_limits<int>::max();
  int min_ptime = std::numeric_limits<int>::max();
  bool has_maxptime = false;
  bool has_ptime = false;
  for (const cricket::AudioCodec& codec : audio.codecs()) {
    SdpLineBuilder os;
    os << "a=rtpmap:" << codec.id << " " << codec.name << "/"
       << codec.clockrate;
    if (codec.channels != 1)
      os << "/" << codec.channels;
    AppendSdpLine(os.str(), message);
    AppendRtcpFbLines(codec, message);
    AppendFmtpLine(codec, message);
    int value = 0;
    if (codec.GetParam("minptime", &value))
      max_minptime = std::max(max_minptime, value);
    if (codec.GetParam("maxptime", &value)) {
      has_maxptime = true;
      min_maxptime = std::min(min_maxptime, value);
    }
    if (codec.GetParam("ptime", &value)) {
      has_ptime = true;
      min_ptime = std::min(min_ptime, value);
    }
  }
  if (has_maxptime)
    AppendAttributeLine("maxptime", min_maxptime, message);
  if (has_ptime) {
    int ptime = std::min(min_ptime, min_maxptime);
    ptime = std::max(ptime, max_minptime);
    AppendAttributeLine("ptime", ptime, message);
  }
}

void BuildCodecLines(const cricket::MediaContentDescription& media,
                     std::string* message) {
  switch (media.type()) {
    case cricket::MEDIA_TYPE_VIDEO: {
      const auto& video =
          static_cast<const cricket::VideoContentDescription&>(media);
      for (const cricket::VideoCodec& codec : video.codecs()) {
        if (codec.id != kWildcardPayloadType) {
          SdpLineBuilder os;
          os << "a=rtpmap:" << codec.id << " " << codec.name << "/"
             << kVideoClockrate;
          AppendSdpLine(os.str(), message);
        }
        AppendRtcpFbLines(codec, message);
        AppendFmtpLine(codec, message);
      }
      break;
    }
    case cricket::MEDIA_TYPE_AUDIO:
      BuildAudioCodecLines(
          static_cast<const cricket::AudioContentDescription&>(media), message);
      break;
    case cricket::MEDIA_TYPE_DATA: {
      const auto& data =
          static_cast<const cricket::DataContentDescription&>(media);
      for (const cricket::DataCodec& codec : data.codecs()) {
        SdpLineBuilder os;
        os << "a=rtpmap:" << codec.id << " " << codec.name << "/"
           << codec.clockrate;
        AppendSdpLine(os.str(), message);
      }
      break;
    }
  }
}

void BuildStreamLines(const cricket::MediaContentDescription& media,
                      std::string* message) {
  for (const cricket::StreamParams& stream : media.streams()) {
    if (stream.sync_label.empty())
      continue;
    for (const cricket::SsrcGroup& group : stream.ssrc_groups) {
      if (group.ssrcs.empty())
        continue;
      SdpLineBuilder os;
      os << "a=ssrc-group:" << group.semantics;
      for (uint32_t ssrc : group.ssrcs)
        os << " " << ssrc;
      AppendSdpLine(os.str(), message);
    }
    for (uint32_t ssrc : stream.ssrcs) {
      SdpLineBuilder prefix;
      prefix << "a=ssrc:" << ssrc << " ";
      AppendSdpLine(prefix.str() + "cname:" + stream.cname, message);
      AppendSdpLine(
          prefix.str() + "msid:" + stream.sync_label + " " + stream.id,
          message);
      AppendSdpLine(prefix.str() + "mslabel:" + stream.sync_label, message);
      AppendSdpLine(prefix.str() + "label:" + stream.id, message);
    }
  }
}

void BuildRtpContentAttributes(const cricket::MediaContentDescription& media,
                               std::string* message) {
  for (const cricket::RtpHeaderExtension& ext : media.rtp_header_extensions()) {
    SdpLineBuilder os;
    os << "a=extmap:" << ext.id << " " << ext.uri;
    AppendSdpLine(os.str(), message);
  }
  // Sending without a stream to send is receiving only.
  cricket::MediaContentDirection direction = media.direction();
  if (direction == cricket::MD_SENDRECV && media.streams().empty())
    direction = cricket::MD_RECVONLY;
  AppendSdpLine(std::string("a=") + DirectionText(direction), message);
  if (media.rtcp_mux())
    AppendSdpLine("a=rtcp-mux", message);
  for (const cricket::CryptoParams& crypto : media.cryptos()) {
    SdpLineBuilder os;
    os << "a=crypto:" << crypto.tag << " " << crypto.cipher_suite << " "
       << crypto.key_params;
    if (!crypto.session_params.empty())
      os << " " << crypto.session_params;
    AppendSdpLine(os.str(), message);
  }
  BuildCodecLines(media, message);
  if (media.buffered_mode_latency() != 0) {
    AppendAttributeLine("x-google-buffer-latency",
                        media.buffered_mode_latency(), message);
  }
  BuildStreamLines(media, message);
}

void BuildTransportLines(const cricket::TransportInfo& transport_info,
                         std::string* message) {
  const cricket::TransportDescription& transport = transport_info.description;
  AppendSdpLine("a=ice-ufrag:" + transport.ice_ufrag, message);
  AppendSdpLine("a=ice-pwd:" + transport.ice_pwd, message);
  if (transport.ice_mode == cricket::ICE_MODE_LITE)
    AppendSdpLine("a=ice-lite", message);
  if (!transport.transport_options.empty()) {
    std::string line = "a=ice-options:";
    for (size_t i = 0; i < transport.transport_options.size(); ++i) {
      if (i > 0)
        line += " ";
      line += transport.transport_options[i];
    }
    AppendSdpLine(line, message);
  }
  if (transport.identity_fingerprint) {
    AppendSdpLine("a=fingerprint:" + transport.identity_fingerprint->algorithm +
                      " " +
                      transport.identity_fingerprint->GetRfc4572Fingerprint(),
                  message);
    std::string role;
    if (transport.connection_role != cricket::CONNECTIONROLE_NONE &&
        cricket::ConnectionRoleToString(transport.connection_role, &role)) {
      AppendSdpLine("a=setup:" + role, message);
    }
  }
}

void BuildMediaSection(const cricket::ContentInfo& content,
                       const cricket::MediaContentDescription& media,
                       const cricket::TransportInfo* transport_info,
                       const std::vector<cricket::Candidate>& candidates,
                       std::string* message) {
  const std::string protocol = media.protocol();
  const bool is_sctp = IsDtlsSctpProtocol(protocol);
  const bool is_rtp = IsRtpProtocol(protocol);

  SdpLineBuilder formats;
  int sctp_port = kDefaultSctpPort;
  if (media.type() == cricket::MEDIA_TYPE_DATA && is_sctp) {
    sctp_port =
        SctpPort(static_cast<const cricket::DataContentDescription&>(media));
    formats << " " << sctp_port;
  } else {
    std::vector<int> ids;
    switch (media.type()) {
      case cricket::MEDIA_TYPE_AUDIO:
        for (const auto& codec :
             static_cast<const cricket::AudioContentDescription&>(media)
                 .codecs())
          ids.push_back(codec.id);
        break;
      case cricket::MEDIA_TYPE_VIDEO:
        for (const auto& codec :
             static_cast<const cricket::VideoContentDescription&>(media)
                 .codecs())
          ids.push_back(codec.id);
        break;
      case cricket::MEDIA_TYPE_DATA:
        for (const auto& codec :
             static_cast<const cricket::DataContentDescription&>(media)
                 .codecs())
          ids.push_back(codec.id);
        break;
    }
    if (ids.empty())
      formats << " 0";
    for (int id : ids)
      formats << " " << id;
  }

  std::string port, ip, addr_type;
  GetDefaultDestination(candidates, cricket::ICE_CANDIDATE_COMPONENT_RTP, &port,
                        &ip, &addr_type);
  AppendSdpLine(std::string("m=") + MediaTypeText(media.type()) + " " +
                    (content.rejected ? kMediaPortRejected : port.c_str()) +
                    " " + protocol + formats.str(),
                message);
  AppendSdpLine("c=IN " + addr_type + " " + ip, message);

  if (media.bandwidth() >= 1000) {
    SdpLineBuilder os;
    os << "b=AS:" << media.bandwidth() / 1000;
    AppendSdpLine(os.str(), message);
  }

  if (is_rtp) {
    GetDefaultDestination(candidates, cricket::ICE_CANDIDATE_COMPONENT_RTCP,
                          &port, &ip, &addr_type);
    AppendSdpLine("a=rtcp:" + port + " IN " + addr_type + " " + ip, message);
  }

  BuildCandidateLines(candidates, message);
  if (transport_info)
    BuildTransportLines(*transport_info, message);
  AppendSdpLine("a=mid:" + content.name, message);

  if (is_sctp) {
    SdpLineBuilder os;
    os << "a=sctpmap:" << sctp_port << " webrtc-datachannel "
       << kSctpStreamCount;
    AppendSdpLine(os.str(), message);
  } else if (is_rtp) {
    BuildRtpContentAttributes(media, message);
  }
}

}  // namespace

std::string SerializeSessionDescription(const SdpSessionDescription& jdesc) {
  const cricket::SessionDescription* desc = jdesc.description();
  if (!desc)
    return std::string();

  std::string message;
  AppendSdpLine("v=0", &message);
  const std::string session_id =
      jdesc.session_id().empty() ? "0" : jdesc.session_id();
  const std::string session_version =
      jdesc.session_version().empty() ? "0" : jdesc.session_version();
  AppendSdpLine(
      "o=- " + session_id + " " + session_version + " IN IP4 127.0.0.1",
      &message);
  AppendSdpLine("s=-", &message);
  AppendSdpLine("t=0 0", &message);

  if (const cricket::ContentGroup* group =
          desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE)) {
    std::string line = "a=group:BUNDLE";
    for (const std::string& name : group->content_names())
      line += " " + name;
    AppendSdpLine(line, &message);
  }

  std::set<std::string> labels;
  AddSyncLabels(*desc, cricket::MEDIA_TYPE_AUDIO, &labels);
  AddSyncLabels(*desc, cricket::MEDIA_TYPE_VIDEO, &labels);
  std::string msid_semantic = "a=msid-semantic: WMS";
  for (const std::string& label : labels)
    msid_semantic += " " + label;
  AppendSdpLine(msid_semantic, &message);

  size_t mline_index = 0;
  for (const cricket::ContentInfo& content : desc->contents()) {
    std::vector<cricket::Candidate> candidates;
    if (const IceCandidateCollection* collection =
            jdesc.candidates(mline_index)) {
      for (size_t i = 0; i < collection->count(); ++i)
        candidates.push_back(collection->at(i)->candidate());
    }
    ++mline_index;
    const cricket::MediaContentDescription* media = MediaDescription(content);
    if (!media)
      continue;
    BuildMediaSection(content, *media,
                      desc->GetTransportInfoByName(content.name), candidates,
                      &message);
  }
  return message;
}

std::string SerializeCandidate(const IceCandidateInterface& candidate) {
  std::string message;
  BuildCandidateLines({candidate.candidate()}, &message);
  if (message.size() < 4)
    return std::string();
  // Without "a=" and the line break.
  return message.substr(2, message.size() - 4);
}

void UpdateVideoBitrateParams(SdpSessionDescription* jdesc,
                              int min_bitrate,
                              int max_bitrate) {
  if (!jdesc || !jdesc->description())
    return;
  auto* video = dynamic_cast<cricket::VideoContentDescription*>(
      jdesc->description()->GetContentDescriptionByName(cricket::CN_VIDEO));
  if (!video)
    return;
  const std::string min_text = std::to_string(min_bitrate);
  const std::string max_text = std::to_string(max_bitrate);
  std::vector<cricket::VideoCodec> codecs = video->codecs();
  for (cricket::VideoCodec& codec : codecs) {
    std::string value;
    if (codec.GetParam("x-google-max-bitrate", &value))
      codec.SetParam("x-google-max-bitrate", max_text);
    if (codec.GetParam("x-google-min-bitrate", &value))
      codec.SetParam("x-google-min-bitrate", min_text);
  }
  video->set_codecs(codecs);
}

}  // namespace webrtc
