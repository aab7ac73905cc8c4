#pragma once

// The edits a stream session makes to the descriptions its peer connection
// produces and consumes: the media server's fixed answer, per-stream
// sections built from announced ssrc lines, codec preferences and rate
// hints, and the transport values (ICE credentials, DTLS digest and role,
// SDES key) the server or the peer supplied. Stateless but for the SDES key
// setting; every operation runs on the caller's thread.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "nyx/nyx_video_options.h"
#include "src/nyxbase/peerconnection/splitbydelimiter.h"

namespace cricket {
class AudioContentDescription;
class MediaContentDescription;
struct StreamParams;
class VideoContentDescription;
}  // namespace cricket

namespace webrtc {
class SessionDescriptionInterface;
struct SsrcInfo;
}  // namespace webrtc

namespace rtcimp {

struct SDPUtilsPeer;

class SDPUtils {
 public:
  // Media kinds the attribute parsers take.
  enum MediaKind { kAudio = 0, kVideo = 1, kData = 2 };

  // The answer a media-server session negotiates against. Its ICE
  // credentials and digest are placeholders that must be overwritten with
  // the server's before the text is applied (see setServerTransport).
  static std::string getLoopbackSdp(bool withFingerprint);
  static const char kLoopbackIceUfrag[];
  static const char kLoopbackIcePwd[];
  static const char kLoopbackDigest[];

  // New sections the caller owns.
  static cricket::AudioContentDescription* createDefaultAudioContent();
  static cricket::VideoContentDescription* createDefaultVideoContent();

  // Adds the streams that the a=ssrc and a=ssrc-group lines of |lines|
  // describe to |content|; the first ssrc read goes to |firstSsrc|. A line
  // that does not parse leaves |content| as it was and answers false.
  static bool addStreamsFromSsrcLines(cricket::MediaContentDescription* content,
                                      std::string lines,
                                      uint32_t* firstSsrc);
  // Appends the ssrc lines of the streams of |content| whose sync label or
  // id is |label|: what addStreamsFromSsrcLines reads back.
  static bool buildStreamSsrcLines(
      const cricket::MediaContentDescription* content,
      std::string label,
      std::string* out);

  // Moves |codecName| (upper case) to the front of the video codecs and
  // gives it the capture size and the x-google rates in kbit/s.
  static void preferredVideoCodec(webrtc::SessionDescriptionInterface* desc,
                                  std::string codecName,
                                  int startKbps,
                                  int maxKbps,
                                  int minKbps,
                                  const vexo::nyx::CameraCapability& cap);
  // Moves |codecName| (lower case) to the front of the audio codecs; opus
  // moved there is sent in stereo.
  static void preferredAudioCodec(webrtc::SessionDescriptionInterface* desc,
                                  std::string codecName);
  static void setStreamPayload(webrtc::SessionDescriptionInterface* desc,
                               const std::string& streamId,
                               int payload);
  // Sets each video stream's send payload to |payloadOf| its id; a stream
  // for which it gives 0 or less keeps its own.
  static void setStreamPayloads(
      webrtc::SessionDescriptionInterface* desc,
      const std::function<int(const std::string& streamId)>& payloadOf);

  // Writes the configured SDES key into every crypto line.
  static void setCryptoKey(webrtc::SessionDescriptionInterface* desc);
  // The same with |key|, the key a session took at its start.
  static void setCryptoKey(webrtc::SessionDescriptionInterface* desc,
                           const std::string& key);
  static void setIceCredentials(webrtc::SessionDescriptionInterface* desc,
                                const std::string& ufrag,
                                const std::string& pwd);
  // |digest|: the SHA-1 digest as colon-separated hexadecimal pairs.
  static void setFingerprint(webrtc::SessionDescriptionInterface* desc,
                             const std::string& digest);
  // "active" makes this end the DTLS client; anything else passive.
  static void setConnectionRole(webrtc::SessionDescriptionInterface* desc,
                                const std::string& setup);

  // Puts the transport values of the far end into |desc| (the loopback
  // answer). A description carrying the loopback text's own placeholders
  // would be negotiated against keys nobody holds, so a missing ICE
  // credential, or a missing or malformed digest while DTLS is used, logs
  // a warning and answers false with |desc| unchanged.
  static bool setServerTransport(webrtc::SessionDescriptionInterface* desc,
                                 const std::string& ufrag,
                                 const std::string& pwd,
                                 const std::string& digest,
                                 bool useDtls);
  // Whether some transport of |desc| still holds a placeholder of the
  // loopback text.
  static bool hasLoopbackPlaceholders(
      const webrtc::SessionDescriptionInterface* desc);

  // The SDES key both ends of a session use when DTLS is off: 40 Base64
  // characters (30 bytes of SRTP master key and salt). A key of another
  // form is refused and the current one kept.
  static bool setSdesKey(const std::string& key);
  static std::string sdesKey();
  static bool isSdesKey(const std::string& key);
  static const char kDefaultSdesKey[];

  // |sdp| with the values of a=ice-pwd and a=crypto lines (and candidate
  // passwords) written as "***": the only form in which SDP text may reach
  // a log line or a report.
  static std::string maskSecrets(const std::string& sdp);

 private:
  friend struct SDPUtilsPeer;
  typedef webrtc::SsrcInfo SsrcAttributes;
  struct SsrcGroupRecord {
    std::string semantics;
    std::vector<uint32_t> ssrcs;
  };

  static bool readLine(const std::string& text, size_t* pos, std::string* line);
  static bool parseSsrcLine(const std::string& line,
                            std::vector<SsrcAttributes>* records);
  static bool parseSsrcGroupLine(const std::string& line,
                                 std::vector<SsrcGroupRecord>* groups);
  static bool parseSsrcLines(const std::string& text,
                             std::vector<SsrcAttributes>* records,
                             std::vector<SsrcGroupRecord>* groups);
  static bool parseRtpmapLine(const std::string& line,
                              int kind,
                              const std::vector<int>& payloadTypes,
                              cricket::MediaContentDescription* content);
  static bool parseFmtpLine(const std::string& line,
                            int kind,
                            cricket::MediaContentDescription* content);
  static bool parseRtcpFbLine(const std::string& line,
                              int kind,
                              cricket::MediaContentDescription* content);
  static void tracksFromSsrcAttributes(
      const std::vector<SsrcAttributes>& records,
      std::vector<cricket::StreamParams>* streams);
  static void addStaticAudioCodecs(const std::vector<int>& payloadTypes,
                                   cricket::AudioContentDescription* content);
  static void setParamOnAllCodecs(const std::string& name,
                                  const std::string& value,
                                  cricket::MediaContentDescription* content);
};

}  // namespace rtcimp
