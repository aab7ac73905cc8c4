/*
 * Rewrites parsed session descriptions in place, and converts between ssrc lines and stream
 * records. The setters reach their target through Contents, MediaContent or ForEachTransport, so a
 * null description or a missing section makes them do nothing. Codec and crypto lists are copied
 * out, changed and set back, while transports and streams are changed where they are.
 * setServerTransport checks all of its input before it calls the narrower setters, which report no
 * failure themselves. The SDES key is shared by all callers under a mutex, and changing it does
 * not touch descriptions already written.
 */
#include "src/nyxbase/peerconnection/sdputils.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace rtcimp {

namespace {

const char kDigestAlgorithm[] = "sha-1";
const size_t kSha1Size = 20;
const size_t kSdesKeyLength = 40;

// A function-local static is built on first use, and the language makes that safe between threads,
// so the order in which globals are initialized does not matter.
std::mutex& SdesKeyMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a reference to the shared string, so the caller must hold SdesKeyMutex for as long as
// it reads or assigns it.
std::string& SdesKeyValue() {
  static std::string key = SDPUtils::kDefaultSdesKey;
  return key;
}

// Padding with '=' is not accepted and not needed: 40 characters of 6 bits are 240 bits, exactly
// 30 bytes.
bool IsBase64Key(const std::string& key) {
  if (key.size() != kSdesKeyLength)
    return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    // isalnum is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    return isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
  });
}

cricket::SessionDescription* Contents(
    webrtc::SessionDescriptionInterface* desc) {
  return desc ? desc->description() : nullptr;
}

// Runs |f| on the transport description of every transport info.
template <class F>
void ForEachTransport(webrtc::SessionDescriptionInterface* desc, F f) {
  cricket::SessionDescription* contents = Contents(desc);
  if (!contents)
    return;
  // The list is only read here; the lookup by name gives the entry that may be changed. The name
  // comes from the list itself, so the result is used without a null check.
  for (const cricket::TransportInfo& info : contents->transport_infos())
    f(&contents->GetTransportInfoByName(info.content_name)->description);
}

// The content named |name| when it holds the media type |D| describes.
template <class D>
D* MediaContent(webrtc::SessionDescriptionInterface* desc,
                const std::string& name,
                cricket::MediaType type) {
  cricket::SessionDescription* contents = Contents(desc);
  if (!contents)
    return nullptr;
  auto* media = static_cast<cricket::MediaContentDescription*>(
      contents->GetContentDescriptionByName(name));
  // The casts are static and check nothing themselves. This test is what makes the last one valid:
  // a section named "video" that holds audio gives null.
  if (!media || media->type() != type)
    return nullptr;
  return static_cast<D*>(media);
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// A SHA-1 fingerprint of |digest|, or null when it is not one.
std::unique_ptr<rtc::SSLFingerprint> Sha1Fingerprint(
    const std::string& digest) {
  std::unique_ptr<rtc::SSLFingerprint> fingerprint(
      rtc::SSLFingerprint::CreateFromRfc4572(kDigestAlgorithm, digest));
  // Well-formed hexadecimal of another length is turned away here, such as the 32 pairs of a
  // SHA-256 digest.
  if (fingerprint && fingerprint->digest.size() != kSha1Size)
    fingerprint.reset();
  return fingerprint;
}

// Trickled candidate texts come without "a=".
bool HasSecretAttribute(const std::string& sdp, size_t pos) {
  // The view avoids a copy for each line. It runs on to the end of the whole text, which does no
  // harm because only prefixes are compared. The position is clamped because removing more than
  // the view holds is undefined.
  std::string_view line(sdp);
  line.remove_prefix(std::min(pos, sdp.size()));
  if (line.substr(0, 2) == "a=")
    line.remove_prefix(2);
  // Most lines are settled by their first letter.
  if (line.empty() || (line[0] != 'i' && line[0] != 'c'))
    return false;
  // "a=candidate:1" and "candidate:1" both match. "a=ice-ufrag" and "c=IN" pass the first-letter
  // test but fail here. A line shorter than a prefix simply compares unequal.
  return line.substr(0, 7) == "ice-pwd" || line.substr(0, 6) == "crypto" ||
         line.substr(0, 9) == "candidate";
}

}  // namespace

const char SDPUtils::kDefaultSdesKey[] =
    "Vn7Yq2Lr9Kx4Ts1Wm8Pd3Hg6Jc5Zb0Fa2Ne7Qu4Q";
// sizeof counts the terminating null, hence the added one. The default never passes through
// setSdesKey, so its length is checked at compile time.
static_assert(sizeof(SDPUtils::kDefaultSdesKey) == kSdesKeyLength + 1,
              "an SDES key is 40 Base64 characters");

cricket::AudioContentDescription* SDPUtils::createDefaultAudioContent() {
  auto* audio = new cricket::AudioContentDescription();
  audio->set_rtcp_mux(true);
  audio->set_protocol("RTP/SAVPF");
  audio->set_direction(cricket::MD_SENDRECV);
  audio->AddRtpHeaderExtension(cricket::RtpHeaderExtension(
      "urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1));
  audio->AddRtpHeaderExtension(cricket::RtpHeaderExtension(
      "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3));
  // These are the same eight numbers as in the rtpmap lines below; change both lists together.
  const std::vector<int> payload_types = {111, 103, 102, 0, 8, 9, 126, 127};
  addStaticAudioCodecs(payload_types, audio);
  for (const char* line :
       {"a=rtpmap:111 opus/48000/2", "a=rtpmap:103 ISAC/16000",
        "a=rtpmap:102 ILBC/8000", "a=rtpmap:0 PCMU/8000",
        "a=rtpmap:8 PCMA/8000", "a=rtpmap:9 G722/16000",
        "a=rtpmap:126 telephone-event/8000", "a=rtpmap:127 red/8000"}) {
    parseRtpmapLine(line, kAudio, payload_types, audio);
  }
  // minptime is given for payload type 111, the opus entry, while maxptime is set without naming a
  // payload type.
  parseFmtpLine("a=fmtp:111 minptime=10", kAudio, audio);
  setParamOnAllCodecs("maxptime", "60", audio);
  return audio;
}

cricket::VideoContentDescription* SDPUtils::createDefaultVideoContent() {
  auto* video = new cricket::VideoContentDescription();
  video->set_rtcp_mux(true);
  video->set_protocol("RTP/SAVPF");
  video->set_direction(cricket::MD_SENDRECV);
  video->AddRtpHeaderExtension(
      cricket::RtpHeaderExtension("urn:ietf:params:rtp-hdrext:toffset", 2));
  video->AddRtpHeaderExtension(cricket::RtpHeaderExtension(
      "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3));
  // The feedback lines below name the same payload type, 100. A new number has to go into this
  // line, its list and all four of those.
  parseRtpmapLine("a=rtpmap:100 VP8/90000", kVideo, {100}, video);
  for (const char* line :
       {"a=rtcp-fb:100 ccm fir", "a=rtcp-fb:100 nack", "a=rtcp-fb:100 nack pli",
        "a=rtcp-fb:100 goog-remb"}) {
    parseRtcpFbLine(line, kVideo, video);
  }
  return video;
}

// Everything is read into local lists first and |content| is touched only in the last loop, which
// is why a bad line leaves it unchanged. Null |content| also answers false.
bool SDPUtils::addStreamsFromSsrcLines(
    cricket::MediaContentDescription* content,
    std::string lines,
    uint32_t* firstSsrc) {
  std::vector<SsrcAttributes> records;
  std::vector<SsrcGroupRecord> groups;
  if (!content || !parseSsrcLines(lines, &records, &groups))
    return false;
  // Without any ssrc record the caller's value stays as it was; a null |firstSsrc| is allowed.
  if (!records.empty() && firstSsrc)
    *firstSsrc = records.front().ssrc_id;
  std::vector<cricket::StreamParams> streams;
  tracksFromSsrcAttributes(records, &streams);
  // Groups are attached once all streams exist, so a group line may stand before the ssrc lines it
  // refers to.
  for (const SsrcGroupRecord& group : groups) {
    if (group.ssrcs.empty())
      continue;
    // The first ssrc decides the owner: a group of 10 and 20 goes to the stream that has 10, and
    // 20 is not looked at. A group whose first ssrc is in no stream is dropped.
    for (cricket::StreamParams& stream : streams) {
      if (stream.has_ssrc(group.ssrcs.front()))
        stream.ssrc_groups.emplace_back(group.semantics, group.ssrcs);
    }
  }
  for (cricket::StreamParams& stream : streams)
    content->AddStream(std::move(stream));
  return true;
}

bool SDPUtils::buildStreamSsrcLines(
    const cricket::MediaContentDescription* content,
    std::string label,
    std::string* out) {
  // The answer is true in every case, also for null arguments or when no stream matches, so only
  // |out| shows whether anything was written.
  if (!content || !out)
    return true;
  for (const cricket::StreamParams& stream : content->streams()) {
    // A stream without a sync label is left out even when its id matches, as its msid and mslabel
    // lines would have an empty value.
    if (stream.sync_label.empty() ||
        (stream.sync_label != label && stream.id != label)) {
      continue;
    }
    for (const cricket::SsrcGroup& group : stream.ssrc_groups) {
      if (group.ssrcs.empty())
        continue;
      *out += "a=ssrc-group:" + group.semantics;
      for (uint32_t ssrc : group.ssrcs)
        *out += " " + std::to_string(ssrc);
      *out += "\r\n";
    }
    for (uint32_t ssrc : stream.ssrcs) {
      // Every ssrc repeats the names of its stream. For ssrc 10 with sync label s and id v, the
      // msid line is "a=ssrc:10 msid:s v".
      const std::string head = "a=ssrc:" + std::to_string(ssrc);
      *out += head + " cname:" + stream.cname + "\r\n";
      *out += head + " msid:" + stream.sync_label + " " + stream.id + "\r\n";
      *out += head + " mslabel:" + stream.sync_label + "\r\n";
      *out += head + " label:" + stream.id + "\r\n";
    }
  }
  return true;
}

void SDPUtils::preferredVideoCodec(webrtc::SessionDescriptionInterface* desc,
                                   std::string codecName,
                                   int startKbps,
                                   int maxKbps,
                                   int minKbps,
                                   const vexo::nyx::CameraCapability& cap) {
  RTLOG_F(LS_INFO) << "cap.width:" << cap.width << ", cap.height:" << cap.height
                   << ", cap.maxFPS:" << cap.maxFPS;
  if (codecName.empty())
    return;
  auto* video = MediaContent<cricket::VideoContentDescription>(
      desc, "video", cricket::MEDIA_TYPE_VIDEO);
  if (!video)
    return;
  // A copy is edited and set back at the end, so none of the changes below count before
  // set_codecs.
  std::vector<cricket::VideoCodec> codecs = video->codecs();
  // Only the codec's own name is folded to upper case. "h264" as |codecName| therefore matches
  // nothing, and the list is set back as it was.
  auto match = std::find_if(
      codecs.begin(), codecs.end(),
      [&](const cricket::VideoCodec& c) { return Upper(c.name) == codecName; });
  if (match != codecs.end()) {
    // A swap, not a rotation: VP8, VP9, H264 becomes H264, VP9, VP8, so the former first codec
    // drops to the place of the match.
    if (match != codecs.begin())
      std::iter_swap(match, codecs.begin());
    // After the swap |match| points at the former first codec, so the preferred one has to be
    // taken from the front. One that was already in front gets the size and rates too.
    cricket::VideoCodec& first = codecs.front();
    first.width = cap.width;
    first.height = cap.height;
    first.framerate = cap.maxFPS;
    first.SetParam("x-google-max-bitrate", maxKbps);
    first.SetParam("x-google-start-bitrate", startKbps);
    first.SetParam("x-google-min-bitrate", minKbps);
  }
  video->set_codecs(codecs);
}

void SDPUtils::preferredAudioCodec(webrtc::SessionDescriptionInterface* desc,
                                   std::string codecName) {
  if (codecName.empty())
    return;
  auto* audio = MediaContent<cricket::AudioContentDescription>(
      desc, "audio", cricket::MEDIA_TYPE_AUDIO);
  if (!audio)
    return;
  std::vector<cricket::AudioCodec> codecs = audio->codecs();
  auto match = std::find_if(
      codecs.begin(), codecs.end(),
      [&](const cricket::AudioCodec& c) { return Lower(c.name) == codecName; });
  // A codec already in front is left entirely alone here, unlike in preferredVideoCodec, so opus
  // in first place gains no stereo parameter.
  if (match != codecs.end() && match != codecs.begin()) {
    if (match->name == "opus")
      match->SetParam("stereo", "1");
    // Must follow the stereo setting, because |match| refers to the displaced codec once the two
    // are swapped.
    std::iter_swap(match, codecs.begin());
  }
  audio->set_codecs(codecs);
}

void SDPUtils::setStreamPayload(webrtc::SessionDescriptionInterface* desc,
                                const std::string& streamId,
                                int payload) {
  auto* video = MediaContent<cricket::VideoContentDescription>(
      desc, "video", cricket::MEDIA_TYPE_VIDEO);
  if (!video)
    return;
  for (cricket::StreamParams& stream : video->mutable_streams()) {
    if (stream.id == streamId) {
      // The value is stored as given, zero and negative ones included, whereas setStreamPayloads
      // filters those. The search ends at the first stream with this id.
      stream.payload = payload;
      return;
    }
  }
}

void SDPUtils::setStreamPayloads(
    webrtc::SessionDescriptionInterface* desc,
    const std::function<int(const std::string& streamId)>& payloadOf) {
  auto* video = MediaContent<cricket::VideoContentDescription>(
      desc, "video", cricket::MEDIA_TYPE_VIDEO);
  if (!video)
    return;
  for (cricket::StreamParams& stream : video->mutable_streams()) {
    // The callback runs while the stream list is being walked, so it must not add or remove
    // streams of this description.
    const int payload = payloadOf(stream.id);
    if (payload > 0)
      stream.payload = payload;
  }
}

void SDPUtils::setCryptoKey(webrtc::SessionDescriptionInterface* desc) {
  // sdesKey returns a copy and has released the lock before the description is edited. A session
  // that must keep one key should pass it to the other overload, as setSdesKey may run between two
  // calls.
  setCryptoKey(desc, sdesKey());
}

void SDPUtils::setCryptoKey(webrtc::SessionDescriptionInterface* desc,
                            const std::string& key) {
  cricket::SessionDescription* contents = Contents(desc);
  if (!contents)
    return;
  // The key is written without a check of its form; isSdesKey is there for that.
  const std::string key_params = "inline:" + key;
  for (const cricket::ContentInfo& content : contents->contents()) {
    auto* media =
        static_cast<cricket::MediaContentDescription*>(content.description);
    if (!media)
      continue;
    // Only the key parameters change. A section without crypto entries stays without them, since
    // none are created here.
    cricket::CryptoParamsVec cryptos = media->cryptos();
    for (cricket::CryptoParams& crypto : cryptos)
      crypto.key_params = key_params;
    media->set_cryptos(cryptos);
  }
}

void SDPUtils::setIceCredentials(webrtc::SessionDescriptionInterface* desc,
                                 const std::string& ufrag,
                                 const std::string& pwd) {
  // All transports get the same pair. Empty values would be written as well; setServerTransport is
  // the one that refuses them.
  ForEachTransport(desc, [&](cricket::TransportDescription* transport) {
    transport->ice_ufrag = ufrag;
    transport->ice_pwd = pwd;
  });
}

void SDPUtils::setFingerprint(webrtc::SessionDescriptionInterface* desc,
                              const std::string& digest) {
  // The digest is parsed once, and every transport below gets its own copy. One that does not
  // parse ends the call without a message.
  std::unique_ptr<rtc::SSLFingerprint> fingerprint = Sha1Fingerprint(digest);
  if (!fingerprint)
    return;
  ForEachTransport(desc, [&](cricket::TransportDescription* transport) {
    // A transport without a fingerprint stays without one, so this call replaces digests but does
    // not introduce them.
    if (transport->identity_fingerprint)
      transport->identity_fingerprint.reset(
          new rtc::SSLFingerprint(*fingerprint));
  });
}

void SDPUtils::setConnectionRole(webrtc::SessionDescriptionInterface* desc,
                                 const std::string& setup) {
  // The comparison is exact, so "actpass" and an empty text both give the passive role.
  const cricket::ConnectionRole role = setup == "active"
                                           ? cricket::CONNECTIONROLE_ACTIVE
                                           : cricket::CONNECTIONROLE_PASSIVE;
  ForEachTransport(desc, [&](cricket::TransportDescription* transport) {
    transport->connection_role = role;
  });
}

bool SDPUtils::setServerTransport(webrtc::SessionDescriptionInterface* desc,
                                  const std::string& ufrag,
                                  const std::string& pwd,
                                  const std::string& digest,
                                  bool useDtls) {
  // All checks come before the first write, so a refusal cannot leave new credentials next to an
  // old digest.
  if (!Contents(desc))
    return false;
  if (ufrag.empty() || pwd.empty()) {
    // The log shows the user fragment as it is, but of the password only whether it is empty.
    RTLOG_F(LS_WARNING) << "no ICE credentials of the far end, ufrag="
                        << (ufrag.empty() ? "(empty)" : ufrag)
                        << " pwd=" << (pwd.empty() ? "(empty)" : "***");
    return false;
  }
  // The parsed result is thrown away and setFingerprint parses the digest again. The check is
  // needed here because that method returns nothing and would skip a bad digest silently.
  if (useDtls && !Sha1Fingerprint(digest)) {
    RTLOG_F(LS_WARNING) << "DTLS is on but the far end's sha-1 digest is "
                        << (digest.empty() ? "missing" : "malformed");
    return false;
  }
  setIceCredentials(desc, ufrag, pwd);
  // Without DTLS the digest is ignored and existing fingerprints stay. If they are the loopback
  // ones, hasLoopbackPlaceholders still answers true afterwards.
  if (useDtls)
    setFingerprint(desc, digest);
  return true;
}

bool SDPUtils::hasLoopbackPlaceholders(
    const webrtc::SessionDescriptionInterface* desc) {
  const cricket::SessionDescription* contents =
      desc ? desc->description() : nullptr;
  if (!contents)
    return false;
  // The result is dereferenced below without a null check, so kLoopbackDigest has to remain a
  // well-formed digest of 20 bytes.
  std::unique_ptr<rtc::SSLFingerprint> placeholder =
      Sha1Fingerprint(kLoopbackDigest);
  for (const cricket::TransportInfo& info : contents->transport_infos()) {
    const cricket::TransportDescription& transport = info.description;
    // One leftover value in one transport is enough, so a description that was only partly
    // rewritten is still reported.
    if (transport.ice_ufrag == kLoopbackIceUfrag ||
        transport.ice_pwd == kLoopbackIcePwd ||
        (transport.identity_fingerprint &&
         *transport.identity_fingerprint == *placeholder)) {
      return true;
    }
  }
  return false;
}

bool SDPUtils::setSdesKey(const std::string& key) {
  if (!IsBase64Key(key)) {
    // Only the length of the refused key is logged, not its text.
    RTLOG_F(LS_WARNING) << "refused an SDES key of " << key.size()
                        << " characters: 40 Base64 characters expected";
    return false;
  }
  std::lock_guard<std::mutex> lock(SdesKeyMutex());
  SdesKeyValue() = key;
  return true;
}

bool SDPUtils::isSdesKey(const std::string& key) {
  return IsBase64Key(key);
}

std::string SDPUtils::sdesKey() {
  std::lock_guard<std::mutex> lock(SdesKeyMutex());
  // The copy is made before the lock is released, so the caller's string is unaffected by a later
  // setSdesKey.
  return SdesKeyValue();
}

std::string SDPUtils::maskSecrets(const std::string& sdp) {
  std::string masked;
  masked.reserve(sdp.size());
  size_t pos = 0;
  while (pos < sdp.size()) {
    // |end| is one past the line feed, or the end of the text for a last line without one. It is
    // always beyond |pos|, so the loop advances.
    size_t end = sdp.find('\n', pos);
    end = end == std::string::npos ? sdp.size() : end + 1;
    // |text_end| excludes the line ending. For "a=ice-pwd:x\r\n" |end| is 13 and |text_end| goes
    // to 12 and then 11. The line feed has to go first, as the carriage return stands before it.
    size_t text_end = end;
    if (text_end > pos && sdp[text_end - 1] == '\n')
      --text_end;
    if (text_end > pos && sdp[text_end - 1] == '\r')
      --text_end;
    // Only these lines carry secrets; the others are copied without
    // being taken apart.
    if (HasSecretAttribute(sdp, pos))
      masked += webrtc::MaskSdpSecrets(sdp.substr(pos, text_end - pos));
    else
      masked.append(sdp, pos, text_end - pos);
    // The ending is copied as it was, whether CRLF, a bare line feed or nothing, so masking keeps
    // the line structure of the text.
    masked.append(sdp, text_end, end - text_end);
    pos = end;
  }
  return masked;
}

}  // namespace rtcimp
