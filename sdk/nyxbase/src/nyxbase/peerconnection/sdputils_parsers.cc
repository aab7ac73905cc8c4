// The attribute lines the session reads itself: ssrc lines announced by
// other publishers and the fixed codec lines of the default sections.

#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "talk/app/webrtc/sdp_text_lines.h"
#include "talk/session/media/mediacontentdescription.h"

namespace rtcimp {

namespace {

// The unit tests compare these two texts word for word with what is logged, so a change in wording
// has to be made there too.
const char kMsidFormat[] = "Expected format \"msid:<identifier>[ <appdata>]\".";
const char kEncodingFormat[] =
    "Expected format \"<encoding name>/<clock rate>[/<encodingparameters>]\".";

// The fields of |line| after "a=" (or of the whole line from |begin|).
std::vector<std::string> Fields(const std::string& line,
                                size_t begin,
                                char delimiter) {
  // Passing 2 as the start skips "a=", so "a=fmtp:111 x=1" split at blanks gives "fmtp:111" and
  // "x=1".
  std::vector<std::string> fields;
  webrtc::SplitFields(line, begin, delimiter, &fields);
  return fields;
}

// The text after the first colon of |field|, when the text before it ends
// with |attribute|; a failure names |field|.
bool ValueOfAttribute(const std::string& field,
                      const std::string& attribute,
                      std::string* value) {
  // The length test comes first because colon - attribute.size() is unsigned and would wrap for a
  // short field. For "ssrcx:1" and "ssrc" the colon is at 5, so "srcx" is compared and refused. As
  // only the ending counts, a field that still has its "a=" also passes, which parseRtcpFbLine
  // depends on.
  const size_t colon = field.find(':');
  if (colon == std::string::npos || colon < attribute.size() ||
      field.compare(colon - attribute.size(), attribute.size(), attribute) !=
          0) {
    return webrtc::ParseFailedGetValue(field, attribute, nullptr);
  }
  *value = field.substr(colon + 1);
  return true;
}

// The line is passed along only for the log; the number is read from the field. "a=ssrc:x cname:c"
// logs the full line with "Invalid value: x."
bool ReadNumber(const std::string& line,
                const std::string& field,
                uint32_t* value) {
  return webrtc::ParseSdpValue(line, field, value, nullptr);
}

// A payload type of 128 or more (or below 0) fails without a log line: it
// cannot come from our own peer connection and says nothing useful.
bool ReadPayloadType(const std::string& line,
                     const std::string& field,
                     int* payload_type) {
  // Read as a signed number so that a negative value reaches the range check. Text that is no
  // number is still logged by ParseSdpValue, and the output is written only on success.
  int value = 0;
  if (!webrtc::ParseSdpValue(line, field, &value, nullptr))
    return false;
  if (value < 0 || value > 127)
    return false;
  *payload_type = value;
  return true;
}

// The text after "a=" of an attribute line, or the whole line.
size_t AttributeStart(const std::string& line) {
  // Lets the callers accept a line with or without its "a=". An empty line gives 0.
  return line.compare(0, 2, "a=") == 0 ? 2 : 0;
}

// The cast is unchecked, so D must be the real type of the content. The callers choose it from the
// kind argument, which therefore has to agree with the section passed in.
template <class D>
void AddFeedback(cricket::MediaContentDescription* content,
                 int payload_type,
                 const cricket::FeedbackParam& param) {
  webrtc::UpdateCodecFeedback(static_cast<D*>(content), payload_type, param);
}

template <class D>
void AddParameters(cricket::MediaContentDescription* content,
                   int payload_type,
                   const cricket::CodecParameterMap& parameters) {
  webrtc::UpdateCodecParameters(static_cast<D*>(content), payload_type,
                                parameters);
}

// Sets the parameter on each codec of the section. D has to be the content's real type, which
// setParamOnAllCodecs ensures by asking the content itself.
template <class D>
void SetParamOnAll(const std::string& name,
                   const std::string& value,
                   cricket::MediaContentDescription* content) {
  for (auto& codec : *static_cast<D*>(content)->mutable_codecs())
    codec.SetParam(name, value);
}

}  // namespace

// A line that does not qualify leaves the position where it was. From position 0, "a=x\r\nb=y\n"
// gives "a=x" and moves to 5, the start of the next line.
bool SDPUtils::readLine(const std::string& text,
                        size_t* pos,
                        std::string* line) {
  return webrtc::GetLine(text, pos, line);
}

// Adds one attribute to the record of its ssrc. Several lines usually describe one ssrc, so the
// records build up over calls, and the order of the lines does not matter.
bool SDPUtils::parseSsrcLine(const std::string& line,
                             std::vector<SsrcAttributes>* records) {
  const size_t start = AttributeStart(line);
  // Only the first blank splits the line, since an msid value may hold another: "ssrc:7 msid:s t"
  // becomes "ssrc:7" and "msid:s t".
  const size_t blank = line.find(' ', start);
  if (blank == std::string::npos)
    return webrtc::ParseFailedExpectFieldNum(line, 2, nullptr);
  const std::string first = line.substr(start, blank - start);
  const std::string second = line.substr(blank + 1);

  std::string ssrc_text;
  if (!ValueOfAttribute(first, "ssrc", &ssrc_text))
    return false;
  uint32_t ssrc = 0;
  if (!ReadNumber(line, ssrc_text, &ssrc))
    return false;

  // Split at the first colon, so later colons stay part of the value.
  const size_t colon = second.find(':');
  if (colon == std::string::npos) {
    return webrtc::ParseFailed(line, 0,
                               "Failed to get the ssrc attribute value from " +
                                   second +
                                   ". Expected format <attribute>:<value>.",
                               nullptr);
  }
  const std::string attribute = second.substr(0, colon);
  const std::string value = second.substr(colon + 1);

  // The pointer is valid only until the vector grows, so it is looked up anew for each line and,
  // after an append, taken from back().
  SsrcAttributes* record = nullptr;
  for (SsrcAttributes& r : *records) {
    if (r.ssrc_id == ssrc) {
      record = &r;
      break;
    }
  }
  // The record is made before the attribute is known to be good. An ssrc with only unknown
  // attributes thus still gets one, and so does a line refused below for its msid.
  if (!record) {
    records->emplace_back(ssrc);
    record = &records->back();
  }

  if (attribute == "cname") {
    record->cname = value;
  } else if (attribute == "msid") {
    // The identifier is required and the appdata optional: "s t" sets both, "s" leaves the appdata
    // unset, and "a b c" is refused.
    const std::vector<std::string> parts = Fields(value, 0, ' ');
    if (parts.size() < 1 || parts.size() > 2)
      return webrtc::ParseFailed(line, 0, kMsidFormat, nullptr);
    record->msid_identifier = parts[0];
    if (parts.size() == 2)
      record->set_msid_appdata(parts[1]);
  } else if (attribute == "mslabel") {
    record->mslabel = value;
  } else if (attribute == "label") {
    record->label = value;
  }
  // Attributes with other names are accepted and dropped, so a publisher may announce more than is
  // read here.
  return true;
}

// The group is handed over only after its last number has been read. "ssrc-group:FID 7 z" fails
// and leaves the list unchanged.
bool SDPUtils::parseSsrcGroupLine(const std::string& line,
                                  std::vector<SsrcGroupRecord>* groups) {
  const std::vector<std::string> fields =
      Fields(line, AttributeStart(line), ' ');
  if (fields.size() < 2)
    return webrtc::ParseFailedExpectMinFieldNum(line, 2, nullptr);
  SsrcGroupRecord group;
  if (!ValueOfAttribute(fields[0], "ssrc-group", &group.semantics))
    return false;
  // Field 0 holds the semantics, so the ssrcs start at 1.
  for (size_t i = 1; i < fields.size(); ++i) {
    uint32_t ssrc = 0;
    if (!ReadNumber(line, fields[i], &ssrc))
      return false;
    group.ssrcs.push_back(ssrc);
  }
  groups->push_back(std::move(group));
  return true;
}

// Collects the ssrc lines up to the first m= line, the first line that does not qualify, or the
// end of the text; all three count as success. A malformed ssrc line fails the call, but what was
// read before it stays in the outputs.
bool SDPUtils::parseSsrcLines(const std::string& text,
                              std::vector<SsrcAttributes>* records,
                              std::vector<SsrcGroupRecord>* groups) {
  size_t pos = 0;
  std::string line;
  // At the end of the text pos equals its size, which compare() still accepts. It finds no "m=",
  // and readLine then ends the loop.
  while (text.compare(pos, 2, "m=") != 0) {
    if (!readLine(text, &pos, &line))
      break;
    // "ssrc" is a prefix of "ssrc-group": the longer name goes first.
    if (webrtc::HasAttribute(line, "ssrc-group")) {
      if (!parseSsrcGroupLine(line, groups))
        return false;
    } else if (webrtc::HasAttribute(line, "ssrc")) {
      if (!parseSsrcLine(line, records))
        return false;
    }
  }
  return true;
}

// Fills in the codec that an rtpmap line describes. The payload types must be in m= line order,
// because the preference is taken from the position there. The checks run before the section is
// touched, so a refused line leaves it as it was.
bool SDPUtils::parseRtpmapLine(const std::string& line,
                               int kind,
                               const std::vector<int>& payloadTypes,
                               cricket::MediaContentDescription* content) {
  const std::vector<std::string> fields =
      Fields(line, AttributeStart(line), ' ');
  if (fields.size() < 2)
    return webrtc::ParseFailedExpectMinFieldNum(line, 2, nullptr);
  std::string value;
  if (!ValueOfAttribute(fields[0], "rtpmap", &value))
    return false;
  int payload_type = 0;
  if (!ReadPayloadType(line, value, &payload_type))
    return false;

  size_t index = 0;
  while (index < payloadTypes.size() && payloadTypes[index] != payload_type)
    ++index;
  // An unlisted payload type is only a warning, so one extra line does not spoil the rest of the
  // description.
  if (index == payloadTypes.size()) {
    RTLOG(LS_WARNING) << "Ignore rtpmap line that did not appear in the "
                      << "<fmt> of the m-line: " << line;
    return true;
  }
  // Earlier entries get the higher preference: with 111, 103, 9 the values are 3, 2 and 1, so a
  // listed codec never gets 0.
  const int preference = static_cast<int>(payloadTypes.size() - index);

  const std::vector<std::string> pieces = Fields(fields[1], 0, '/');
  if (pieces.size() < 2 || pieces.size() > 3)
    return webrtc::ParseFailed(line, 0, kEncodingFormat, nullptr);
  const std::string& name = pieces[0];
  int clockrate = 0;
  // The clock rate is checked for each kind, though only the audio branch stores it: "VP8/fast" is
  // refused as well.
  if (!webrtc::ParseSdpValue(line, pieces[1], &clockrate, nullptr))
    return false;

  if (kind == kVideo) {
    // Finds the entry that an earlier fmtp or rtcp-fb line may have made for this payload type and
    // fills it in place. Adding a new codec instead would lose those parameters.
    cricket::VideoCodec* codec = webrtc::FindOrAddCodec(
        static_cast<cricket::VideoContentDescription*>(content), payload_type);
    codec->name = name;
    // An rtpmap line says nothing about picture size or frame rate, so every video codec read here
    // gets the same fixed values.
    codec->width = 3840;
    codec->height = 2160;
    codec->framerate = 30;
    codec->preference = preference;
  } else if (kind == kData) {
    static_cast<cricket::DataContentDescription*>(content)->AddCodec(
        cricket::DataCodec(payload_type, name, preference));
  } else {
    // A missing third part means mono: "PCMU/8000" has one channel, "opus/48000/2" has two.
    int channels = 1;
    if (pieces.size() == 3 &&
        !webrtc::ParseSdpValue(line, pieces[2], &channels, nullptr)) {
      return false;
    }
    // Only ISAC gets a bitrate here: 56000 for a 32000 clock rate, 32000 for 16000 or less. The
    // name is matched without regard to case, so "isac" counts too; other codecs keep 0.
    int bitrate = 0;
    if (cricket::CodecNamesEq(name, "ISAC"))
      bitrate = clockrate > 16000 ? 56000 : 32000;
    cricket::AudioCodec* codec = webrtc::FindOrAddCodec(
        static_cast<cricket::AudioContentDescription*>(content), payload_type);
    codec->name = name;
    codec->clockrate = clockrate;
    codec->bitrate = bitrate;
    codec->channels = channels;
    codec->preference = preference;
  }
  return true;
}

// Reads the whole line into a map first and applies it to the codec at the end, so a failure
// halfway changes nothing in the section.
bool SDPUtils::parseFmtpLine(const std::string& line,
                             int kind,
                             cricket::MediaContentDescription* content) {
  // Other kinds succeed before the line is even split, so a malformed fmtp line in a data section
  // is no failure.
  if (kind != kAudio && kind != kVideo)
    return true;
  const std::vector<std::string> fields =
      Fields(line, AttributeStart(line), ' ');
  if (fields.size() < 2)
    return webrtc::ParseFailedExpectMinFieldNum(line, 2, nullptr);
  std::string value;
  if (!ValueOfAttribute(fields[0], "fmtp", &value))
    return false;

  cricket::CodecParameterMap parameters;
  for (size_t i = 1; i < fields.size(); ++i) {
    const std::string& field = fields[i];
    // The first "=" divides name from value and further ones stay in the value. A bare word
    // without "=" is skipped.
    const size_t equals = field.find('=');
    if (equals == std::string::npos)
      continue;
    // A value with no name would file the value under "" on the codec.
    if (equals == 0) {
      return webrtc::ParseFailed(
          field, 0, "Unable to parse fmtp parameter. '=' missing.", nullptr);
    }
    // Fields are divided at blanks, so a value can still hold a semicolon and what follows it.
    // "minptime=10;useinbandfec=1" gives minptime the value 10, and the rest of that field is
    // dropped.
    std::string parameter_value = field.substr(equals + 1);
    const size_t semicolon = parameter_value.find(';');
    if (semicolon != std::string::npos)
      parameter_value.resize(semicolon);
    // A name that occurs twice on the line keeps its last value.
    parameters[field.substr(0, equals)] = parameter_value;
  }

  int payload_type = 0;
  // The payload type is read after the parameters, so on a line with both wrong it is the
  // parameter that gets logged.
  if (!ReadPayloadType(line, value, &payload_type))
    return false;
  // The codec need not exist yet: an fmtp line ahead of its rtpmap line makes the entry, and
  // parseRtpmapLine completes it later.
  if (kind == kVideo)
    AddParameters<cricket::VideoContentDescription>(content, payload_type,
                                                    parameters);
  else
    AddParameters<cricket::AudioContentDescription>(content, payload_type,
                                                    parameters);
  return true;
}

bool SDPUtils::parseRtcpFbLine(const std::string& line,
                               int kind,
                               cricket::MediaContentDescription* content) {
  if (kind != kAudio && kind != kVideo)
    return true;
  // Split from position 0, so the first field keeps its "a=" and shows it in a failure text.
  // ValueOfAttribute still accepts it because it compares only the end of the name.
  const std::vector<std::string> fields = Fields(line, 0, ' ');
  if (fields.size() < 2)
    return webrtc::ParseFailedGetValue(line, "rtcp-fb", nullptr);
  std::string value;
  if (!ValueOfAttribute(fields[0], "rtcp-fb", &value))
    return false;
  // "*" skips the number and files the feedback under the wildcard entry, which is a codec of its
  // own with id -1.
  int payload_type = webrtc::kWildcardPayloadType;
  if (value != "*" && !ReadPayloadType(line, value, &payload_type))
    return false;
  // Fields past the second are joined without a blank: "ccm fir extra" gives type ccm and
  // parameter "firextra". With a plain "nack" the parameter stays empty.
  std::string parameter;
  for (size_t i = 2; i < fields.size(); ++i)
    parameter += fields[i];
  const cricket::FeedbackParam feedback(fields[1], parameter);
  if (kind == kVideo)
    AddFeedback<cricket::VideoContentDescription>(content, payload_type,
                                                  feedback);
  else
    AddFeedback<cricket::AudioContentDescription>(content, payload_type,
                                                  feedback);
  return true;
}

// Turns the collected ssrc records into streams, one per track id. Streams already in the list
// take part in the search, so a further call can add ssrcs to them.
void SDPUtils::tracksFromSsrcAttributes(
    const std::vector<SsrcAttributes>& records,
    std::vector<cricket::StreamParams>* streams) {
  for (const SsrcAttributes& record : records) {
    // A record without a cname, such as one made by an ssrc line with an unknown attribute, yields
    // no stream.
    if (record.cname.empty())
      continue;
    std::string sync_label;
    std::string id;
    // "default" is what a record holds when no msid line was read. The labels then come from the
    // older mslabel and label lines: for mslabel:m and label:l the stream is m and the track l.
    // Without an mslabel the msid fields are used as they stand.
    if (record.msid_identifier == "default" && !record.mslabel.empty()) {
      sync_label = record.mslabel;
      id = record.label;
    } else {
      sync_label = record.msid_identifier;
      id = record.MsidAppdata();
    }
    // Both names are needed, since the id is the key of the search below and the sync label ties
    // tracks together.
    if (sync_label.empty() || id.empty())
      continue;
    cricket::StreamParams* stream = nullptr;
    // Ssrcs that share a track id go into one stream, so records 7 and 8 with the same track give
    // one entry with two ssrcs.
    for (cricket::StreamParams& s : *streams) {
      if (s.id == id) {
        stream = &s;
        break;
      }
    }
    if (!stream) {
      streams->emplace_back();
      stream = &streams->back();
    }
    stream->add_ssrc(record.ssrc_id);
    // Written again for each record, so when records of one track disagree, the last one decides
    // the cname and the sync label.
    stream->cname = record.cname;
    stream->sync_label = sync_label;
    stream->id = id;
  }
}

// Covers payload types with a fixed meaning, which an m= line may list without an rtpmap line.
void SDPUtils::addStaticAudioCodecs(const std::vector<int>& payloadTypes,
                                    cricket::AudioContentDescription* content) {
  webrtc::AddStaticPayloadAudioCodecs(payloadTypes, content);
}

void SDPUtils::setParamOnAllCodecs(const std::string& name,
                                   const std::string& value,
                                   cricket::MediaContentDescription* content) {
  // An empty value means nothing to set. It does not clear a parameter that the codecs already
  // have.
  if (value.empty())
    return;
  // The content's own type picks the cast, so unlike the line parsers this method needs no kind
  // from its caller.
  switch (content->type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      SetParamOnAll<cricket::AudioContentDescription>(name, value, content);
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      SetParamOnAll<cricket::VideoContentDescription>(name, value, content);
      break;
    case cricket::MEDIA_TYPE_DATA:
      SetParamOnAll<cricket::DataContentDescription>(name, value, content);
      break;
  }
}

}  // namespace rtcimp
