/*
 * Turns single SDP attribute lines into the model objects of a session description. Most readers
 * cut the line into fields that are views into the caller's text, strip the attribute name with
 * GetValue, read the numbers, and copy into strings only what is stored. A bad line fills the
 * SdpErrorInfo and returns false. The rtpmap, fmtp and rtcp-fb readers meet in the codecs of one
 * MediaContentDescription, matched by payload type. They depend on a SectionState whose
 * media_type, and for rtpmap also formats, must be set from the m-line before these lines are
 * read.
 */
#include "talk/app/webrtc/sdp_attribute_readers.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "talk/app/webrtc/sdp_parse_failure.h"
#include "talk/app/webrtc/sdp_text_lines.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/stringutils.h"

namespace webrtc {

namespace {

const size_t kLinePrefixLength = 2;
// An rtpmap line carries no picture size or frame rate, so each video codec read from one is given
// these values.
const int kVideoMaxWidth = 3840;
const int kVideoMaxHeight = 2160;
const int kVideoMaxFramerate = 30;
const int kIsacWbDefaultRate = 32000;
const int kIsacSwbDefaultRate = 56000;
const int kIsacWbClockrate = 16000;

}  // namespace

bool FieldNumber(std::string_view s, int* value) {
  return ReadDecimal(s, value);
}

namespace {

// The text of |line| after its "x=", as a view.
std::string_view ValueView(std::string_view line) {
  // The min keeps a line shorter than two characters from throwing: substr accepts a start equal
  // to the size, so "a" gives an empty view, but not one past it. The result points into the
  // line's memory and must not outlive it.
  return std::string_view(line).substr(
      std::min(kLinePrefixLength, line.size()));
}

}  // namespace

// "a=extmap-allow-mixed" (RFC 8285), which every current browser sends at
// session level; its name begins with "extmap", but it carries no
// extension and is ignored like any attribute we do not use.
bool IsExtmapAllowMixed(std::string_view line) {
  return HasAttribute(line, "extmap-allow-mixed");
}

// Every field of the struct has its line here, and the media type repeats the default from the
// declaration. A field added to the struct needs a line too, or its value from one section would
// carry over into the next.
void SectionState::Reset() {
  media_type = cricket::MEDIA_TYPE_AUDIO;
  protocol.clear();
  formats.clear();
  transport = cricket::TransportDescription();
  content_name.clear();
  ssrc_infos.clear();
  ssrc_groups.clear();
  msid_stream.clear();
  msid_track.clear();
  maxptime.clear();
  ptime.clear();
}

bool ParseFingerprintAttribute(std::string_view line,
                               std::unique_ptr<rtc::SSLFingerprint>* fp,
                               SdpErrorInfo* error) {
  if (!IsLineType(line, 'a', 0) || !HasAttribute(line, "fingerprint"))
    return ParseFailedExpectLine(line, 0, 'a', "fingerprint", error);
  // "fingerprint:sha-256 AB:CD" gives exactly two fields. The colons within the digest do no harm,
  // because only spaces divide the line here.
  const LineFields fields(ValueView(line), ' ');
  if (fields.size() != 2)
    return ParseFailedExpectFieldNum(line, 2, error);
  std::string_view algorithm_view;
  if (!GetValue(fields[0], "fingerprint", &algorithm_view, error))
    return false;
  // The name is copied and lowered so that "SHA-256" and "sha-256" reach CreateFromRfc4572 as the
  // same text.
  std::string algorithm(algorithm_view);
  LowerAscii(&algorithm);
  fp->reset(
      rtc::SSLFingerprint::CreateFromRfc4572(algorithm, std::string(fields[1])));
  // The reset has already dropped any fingerprint held before, so after this failure the caller's
  // pointer is null and not the old value.
  if (!*fp) {
    return ParseFailed(line, 0, "Failed to create fingerprint from the digest.",
                       error);
  }
  return true;
}

bool ParseDtlsSetup(std::string_view line,
                    cricket::ConnectionRole* role,
                    SdpErrorInfo* error) {
  // The split is at the colon, so "setup:actpass" gives the name and the role. The role is written
  // only on a match, and a failed line leaves the caller's value alone.
  const LineFields fields(ValueView(line), ':');
  if (fields.size() != 2)
    return ParseFailedExpectFieldNum(line, 2, error);
  // The roles' names, in any case.
  static const std::vector<std::string> kRoles = [] {
    std::vector<std::string> names;
    for (int r = cricket::CONNECTIONROLE_ACTIVE;
         r <= cricket::CONNECTIONROLE_HOLDCONN; ++r) {
      std::string name;
      cricket::ConnectionRoleToString(static_cast<cricket::ConnectionRole>(r),
                                      &name);
      names.push_back(name);
    }
    return names;
  }();
  for (size_t i = 0; i < kRoles.size(); ++i) {
    if (EqualsIgnoringAsciiCase(fields[1], kRoles[i])) {
      *role = static_cast<cricket::ConnectionRole>(
          cricket::CONNECTIONROLE_ACTIVE + static_cast<int>(i));
      return true;
    }
  }
  return ParseFailed(line, 0, "Invalid attribute value.", error);
}

bool ParseExtmap(std::string_view line,
                 cricket::RtpHeaderExtension* extmap,
                 SdpErrorInfo* error) {
  // Fields after the second, the extension's own attributes, are accepted and dropped.
  const LineFields fields(ValueView(line), ' ');
  if (fields.size() < 2)
    return ParseFailedExpectMinFieldNum(line, 2, error);
  std::string_view value_direction;
  if (!GetValue(fields[0], "extmap", &value_direction, error))
    return false;
  // The direction after a slash is not kept.
  const std::string_view id_text =
      value_direction.substr(0, value_direction.find('/'));
  int id = 0;
  // For "extmap:3/sendonly <uri>" the text read here is "3". Without a slash, find gives npos and
  // substr takes the whole value.
  if (!ParseSdpValue(line, id_text, &id, error))
    return false;
  *extmap = cricket::RtpHeaderExtension(std::string(fields[1]), id);
  return true;
}

bool ParseCryptoAttribute(std::string_view line,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error) {
  const LineFields fields(ValueView(line), ' ');
  if (fields.size() < 3)
    return ParseFailedExpectMinFieldNum(line, 3, error);
  std::string_view tag_value;
  if (!GetValue(fields[0], "crypto", &tag_value, error))
    return false;
  int tag = 0;
  if (!ParseSdpValue(line, tag_value, &tag, error))
    return false;
  // The session parameters are optional: a line of three fields stores an empty text for them, and
  // fields after the fourth are ignored.
  const std::string_view session_params =
      fields.size() > 3 ? fields[3] : std::string_view();
  // Reached only when the tag has been read, so a failed line adds nothing to the media
  // description.
  media->AddCrypto(cricket::CryptoParams(tag, std::string(fields[1]),
                                         std::string(fields[2]),
                                         std::string(session_params)));
  return true;
}

bool ParseSsrcGroupAttribute(std::string_view line,
                             std::vector<cricket::SsrcGroup>* groups,
                             SdpErrorInfo* error) {
  const LineFields fields(ValueView(line), ' ');
  if (fields.size() < 2)
    return ParseFailedExpectMinFieldNum(line, 2, error);
  std::string_view semantics;
  if (!GetValue(fields[0], "ssrc-group", &semantics, error))
    return false;
  // The numbers are gathered here first, so one bad SSRC fails the line without leaving a partial
  // group in the caller's list. "ssrc-group:FID 11 12" becomes semantics "FID" with the SSRCs 11
  // and 12.
  std::vector<uint32_t> ssrcs;
  ssrcs.reserve(fields.size() - 1);
  for (size_t i = 1; i < fields.size(); ++i) {
    uint32_t ssrc = 0;
    if (!ParseSdpValue(line, fields[i], &ssrc, error))
      return false;
    ssrcs.push_back(ssrc);
  }
  groups->push_back(cricket::SsrcGroup(std::string(semantics), ssrcs));
  return true;
}

bool ParseSsrcAttribute(std::string_view line,
                        SsrcInfoVec* ssrc_infos,
                        SdpErrorInfo* error) {
  std::string_view field1, field2;
  // Only the first space divides the line: "ssrc:11 msid:stream track" gives "ssrc:11" and
  // "msid:stream track". The rest has to stay whole because an msid value may itself hold a space.
  if (!TokenizeFirst(ValueView(line), ' ', &field1, &field2))
    return ParseFailedExpectFieldNum(line, 2, error);
  std::string_view ssrc_text;
  if (!GetValue(field1, "ssrc", &ssrc_text, error))
    return false;
  uint32_t ssrc_id = 0;
  if (!ParseSdpValue(line, ssrc_text, &ssrc_id, error))
    return false;

  std::string_view attribute, value;
  if (!TokenizeFirst(field2, ':', &attribute, &value)) {
    return ParseFailed(line, 0,
                       "Failed to get the ssrc attribute value from " +
                           std::string(field2) +
                           ". Expected format <attribute>:<value>.",
                       error);
  }

  // One SSRC is usually described by several lines, such as a cname and an msid line. They are
  // merged into one entry by id, whatever lines stand between them, and entries keep the order in
  // which their ids first appeared.
  auto it = std::find_if(
      ssrc_infos->begin(), ssrc_infos->end(),
      [ssrc_id](const SsrcInfo& info) { return info.ssrc_id == ssrc_id; });
  if (it == ssrc_infos->end()) {
    ssrc_infos->push_back(SsrcInfo::WithAppdataDeferred(ssrc_id));
    // push_back may move the vector's storage, which makes the old iterator invalid, so it is
    // taken again from the end.
    it = ssrc_infos->end() - 1;
  }
  SsrcInfo& info = *it;
  // An attribute with none of these names changes no field and is no failure, though the entry for
  // its SSRC exists from here on.
  if (attribute == "cname") {
    info.cname.assign(value.data(), value.size());
  } else if (attribute == "msid") {
    const LineFields fields(value, ' ');
    if (fields.size() < 1 || fields.size() > 2) {
      return ParseFailed(
          line, 0, "Expected format \"msid:<identifier>[ <appdata>]\".", error);
    }
    info.msid_identifier.assign(fields[0].data(), fields[0].size());
    // With the identifier alone, the entry's appdata is left as it stands and is not set to an
    // empty text.
    if (fields.size() == 2)
      info.set_msid_appdata(std::string(fields[1]));
  } else if (attribute == "mslabel") {
    info.mslabel.assign(value.data(), value.size());
  } else if (attribute == "label") {
    info.label.assign(value.data(), value.size());
  }
  return true;
}

bool ParseRtpmapAttribute(std::string_view line,
                          SectionState* section,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error) {
  const LineFields fields(line, ' ');
  if (fields.size() < 2)
    return ParseFailedExpectMinFieldNum(line, 2, error);
  std::string_view rtpmap;
  if (!GetValue(fields[0], "rtpmap", &rtpmap, error))
    return false;
  int payload_type = 0;
  if (!GetPayloadTypeFromString(line, rtpmap, &payload_type, error))
    return false;
  // Only payload types listed on the m-line get a codec here. The position found also decides the
  // codec's preference.
  auto it =
      std::find(section->formats.begin(), section->formats.end(), payload_type);
  if (it == section->formats.end()) {
    LOG(LS_WARNING) << "Ignore rtpmap line that did not appear in the "
                    << "<fmt> of the m-line: " << line;
    return true;
  }
  // The first format is preferred most.
  const int preference = static_cast<int>(section->formats.end() - it);

  const LineFields codec_params(fields[1], '/');
  if (codec_params.size() < 2 || codec_params.size() > 3) {
    return ParseFailed(line, 0,
                       "Expected format \"<encoding name>/<clock rate>"
                       "[/<encodingparameters>]\".",
                       error);
  }
  const std::string_view encoding_name = codec_params[0];
  int clock_rate = 0;
  // Read for each media type, so a bad clock rate fails a video or data line too, although only
  // the audio branch stores the number.
  if (!ParseSdpValue(line, codec_params[1], &clock_rate, error))
    return false;

  switch (section->media_type) {
    case cricket::MEDIA_TYPE_VIDEO: {
      // The cast is unchecked: the media object must really be of the kind that media_type names.
      // The same holds for the audio and data branches.
      auto* video = static_cast<cricket::VideoContentDescription*>(media);
      cricket::VideoCodec& codec = *FindOrAddCodec(video, payload_type);
      codec.name.assign(encoding_name.data(), encoding_name.size());
      codec.width = kVideoMaxWidth;
      codec.height = kVideoMaxHeight;
      codec.framerate = kVideoMaxFramerate;
      codec.preference = preference;
      break;
    }
    case cricket::MEDIA_TYPE_AUDIO: {
      auto* audio = static_cast<cricket::AudioContentDescription*>(media);
      // "opus/48000/2" gives two channels, while "PCMU/8000" leaves out the third part and gets
      // one. The count is read before the codec is looked up, so a bad count neither adds nor
      // changes a codec.
      int channels = 1;
      if (codec_params.size() == 3 &&
          !ParseSdpValue(line, codec_params[2], &channels, error)) {
        return false;
      }
      int bitrate = 0;
      // Compared as a C string would be: up to a NUL the line may carry.
      const std::string_view name_text =
          encoding_name.substr(0, encoding_name.find('\0'));
      // The length test comes first because strncasecmp reads four characters and a view has no
      // terminator to stop it. At a clock rate of 16000 ISAC gets a bitrate of 32000, at 32000 it
      // gets 56000, and codecs of other names keep 0.
      if (name_text.size() == 4 &&
          strncasecmp(name_text.data(), "ISAC", 4) == 0) {
        bitrate = clock_rate <= kIsacWbClockrate ? kIsacWbDefaultRate
                                                 : kIsacSwbDefaultRate;
      }
      cricket::AudioCodec& codec = *FindOrAddCodec(audio, payload_type);
      codec.name.assign(encoding_name.data(), encoding_name.size());
      codec.clockrate = clock_rate;
      codec.bitrate = bitrate;
      codec.channels = channels;
      codec.preference = preference;
      break;
    }
    case cricket::MEDIA_TYPE_DATA: {
      auto* data = static_cast<cricket::DataContentDescription*>(media);
      data->AddCodec(cricket::DataCodec(payload_type, std::string(encoding_name),
                                        preference));
      break;
    }
  }
  return true;
}

namespace {

// rtc::string_trim on a view.
std::string_view Trim(std::string_view s) {
  static const char kWhitespace[] = " \n\r\t";
  // A text of whitespace alone has no first character to keep and ends in the empty view. Past
  // that check the second search cannot fail.
  const size_t first = s.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos)
    return std::string_view();
  const size_t last = s.find_last_not_of(kWhitespace);
  return s.substr(first, last - first + 1);
}

}  // namespace

bool ParseFmtpAttributes(std::string_view line,
                         const SectionState& section,
                         cricket::MediaContentDescription* media,
                         SdpErrorInfo* error) {
  if (section.media_type != cricket::MEDIA_TYPE_AUDIO &&
      section.media_type != cricket::MEDIA_TYPE_VIDEO) {
    return true;
  }
  std::string_view line_payload, line_params;
  if (!TokenizeFirst(ValueView(line), ' ', &line_payload, &line_params))
    return ParseFailedExpectMinFieldNum(line, 2, error);
  std::string_view payload_text;
  if (!GetValue(line_payload, "fmtp", &payload_text, error))
    return false;
  int payload_type = 0;
  if (!GetPayloadTypeFromString(line, payload_text, &payload_type, error))
    return false;

  // Straight into the codec's map: a later piece of the same name wins, as
  // it would in a map built first.
  cricket::Codec* codec =
      section.media_type == cricket::MEDIA_TYPE_AUDIO
          ? static_cast<cricket::Codec*>(FindOrAddCodec(
                static_cast<cricket::AudioContentDescription*>(media),
                payload_type))
          : static_cast<cricket::Codec*>(FindOrAddCodec(
                static_cast<cricket::VideoContentDescription*>(media),
                payload_type));
  const LineFields pieces(line_params, ';');
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    // A piece without an equals sign, such as the empty one after a closing semicolon, is skipped
    // and does not fail the line.
    if (piece.find('=') == std::string_view::npos)
      continue;
    std::string_view name, value;
    // Trimming first removes the space usually written after a semicolon: "minptime=10;
    // useinbandfec=1" stores "useinbandfec" and not " useinbandfec". Only the outer ends are
    // trimmed.
    if (!TokenizeFirst(Trim(piece), '=', &name, &value))
      continue;
    codec->params[std::string(name)].assign(value.data(), value.size());
  }
  return true;
}

bool ParseRtcpFbAttribute(std::string_view line,
                          const SectionState& section,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error) {
  if (section.media_type != cricket::MEDIA_TYPE_AUDIO &&
      section.media_type != cricket::MEDIA_TYPE_VIDEO) {
    return true;
  }
  const LineFields fields(line, ' ');
  if (fields.size() < 2)
    return ParseFailedGetValue(line, "rtcp-fb", error);
  std::string_view payload_text;
  if (!GetValue(fields[0], "rtcp-fb", &payload_text, error))
    return false;
  // The payload type "*" stands for all codecs of the section and keeps the wildcard value.
  // Anything else must read as a payload type.
  int payload_type = kWildcardPayloadType;
  if (payload_text != "*" &&
      !GetPayloadTypeFromString(line, payload_text, &payload_type, error)) {
    return false;
  }
  std::string param;
  // For "rtcp-fb:96 nack pli" the feedback id is "nack" and the parameter "pli". With "nack" alone
  // the loop does not run and the parameter stays empty.
  for (size_t i = 2; i < fields.size(); ++i)
    param.append(fields[i].data(), fields[i].size());
  const cricket::FeedbackParam feedback(std::string(fields[1]), param);
  if (section.media_type == cricket::MEDIA_TYPE_AUDIO) {
    UpdateCodecFeedback(static_cast<cricket::AudioContentDescription*>(media),
                        payload_type, feedback);
  } else {
    UpdateCodecFeedback(static_cast<cricket::VideoContentDescription*>(media),
                        payload_type, feedback);
  }
  return true;
}

bool ParseSctpPort(std::string_view line, int* port, SdpErrorInfo* error) {
  const LineFields fields(ValueView(line), ' ');
  std::string_view port_text;
  // The form with a space is tried first, so "sctp-port: 5000" is read here too, from its second
  // field. Only a line of one field goes on to the colon form.
  if (fields.size() >= 2) {
    port_text = fields[1];
  } else if (fields[0].find(':') != std::string_view::npos) {
    // "a=sctp-port:5000", the form current peers send.
    if (!GetValue(fields[0], "sctp-port", &port_text, error))
      return false;
  } else {
    return ParseFailedExpectMinFieldNum(line, 2, error);
  }
  // FieldNumber reports nothing itself, so the failure for the line is made here.
  if (!FieldNumber(port_text, port))
    return ParseFailed(line, 0, "Invalid sctp port value.", error);
  return true;
}

}  // namespace webrtc
