// The media server never sends a description: the session answers its own
// offer with this fixed text, carrying the server's ICE and DTLS values
// once they are written over the placeholders. The text stays byte for
// byte as the servers have always been negotiated against, the double
// blank of its BUNDLE line included.

#include <string>

#include "src/nyxbase/peerconnection/sdputils.h"

namespace rtcimp {

namespace {

// Builds the loopback description from string literals that the compiler joins when they stand
// side by side. The placeholders are macros so that the same literal goes into the text and into
// the public constants below; a change here reaches both, and code that compares a description
// with those constants keeps matching.
#define NYX_LOOPBACK_UFRAG "Lb7Qm2Xc9Rk4Tz8N"
#define NYX_LOOPBACK_PWD "Hq3Wd8Ns5Vf1Jy6Pk9Cz2Rt4"
#define NYX_LOOPBACK_DIGEST \
  "5A:1C:9E:32:7B:D4:08:F6:63:AE:21:C7:4D:90:B8:3F:E5:12:6A:CB"

// Used once in the audio section and once in the video section, so both carry the same ICE
// placeholders and a rewrite has to replace them in both.
#define NYX_LOOPBACK_TRANSPORT       \
  "c=IN IP4 127.0.0.1\r\n"           \
  "a=rtcp:7000 IN IP4 127.0.0.1\r\n" \
  "a=ice-ufrag:" NYX_LOOPBACK_UFRAG  \
  "\r\n"                             \
  "a=ice-pwd:" NYX_LOOPBACK_PWD      \
  "\r\n"                             \
  "a=ice-lite\r\n"
// Kept out of the transport block because only one of the two variants has it.
#define NYX_LOOPBACK_FINGERPRINT \
  "a=fingerprint:sha-1 " NYX_LOOPBACK_DIGEST "\r\n"
#define NYX_LOOPBACK_DIRECTION \
  "a=sendrecv\r\n"             \
  "a=rtcp-mux\r\n"             \
  "a=setup:active\r\n"

// Ends with the audio m= line and its transport lines, so whatever is joined after it falls into
// the audio section.
#define NYX_LOOPBACK_HEAD           \
  "v=0\r\n"                         \
  "o=- 0 0 IN IP4 127.0.0.1\r\n"    \
  "s=-\r\n"                         \
  "t=0 0\r\n"                       \
  "a=group:BUNDLE  video audio\r\n" \
  "a=msid-semantic: WMS\r\n"        \
  "m=audio 1 RTP/SAVPF 103 102 111 125 0 8 9\r\n" NYX_LOOPBACK_TRANSPORT

#define NYX_LOOPBACK_AUDIO_HEAD                                \
  NYX_LOOPBACK_DIRECTION                                       \
  "a=mid:audio\r\n"                                            \
  "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n" \
  "a=rtcp-mux\r\n"                                             \
  "a=rtpmap:102 ILBC/8000\r\n"                                 \
  "a=rtpmap:103 ISAC/16000\r\n"                                \
  "a=rtcp-fb:103 nack\r\n"

// AAC and telephone-event have their own macros because the two variants put them in opposite
// order.
#define NYX_LOOPBACK_AAC "a=rtpmap:125 AAC/44100/2\r\n"
#define NYX_LOOPBACK_DTMF "a=rtpmap:126 telephone-event/8000\r\n"

// The last line here opens the video section. Attributes joined after this macro therefore belong
// to video, which is why the second fingerprint follows it.
#define NYX_LOOPBACK_AUDIO_TAIL               \
  "a=rtpmap:111 opus/48000/2\r\n"             \
  "a=rtcp-fb:111 nack\r\n"                    \
  "a=rtpmap:0 PCMU/8000\r\n"                  \
  "a=rtpmap:8 PCMA/8000/1\r\n"                \
  "a=rtpmap:9 G722/16000/1\r\n"               \
  "a=fmtp:111 minptime=10;useinbandfec=1\r\n" \
  "a=maxptime:60\r\n"                         \
  "m=video 1 RTP/SAVPF 100 120 119 116 117\r\n" NYX_LOOPBACK_TRANSPORT

// The argument must be a quoted literal, since it is joined with its neighbours: "120" yields
// "a=rtcp-fb:120 ccm fir" and three more lines for the same payload type.
#define NYX_LOOPBACK_FEEDBACK(pt) \
  "a=rtcp-fb:" pt                 \
  " ccm fir\r\n"                  \
  "a=rtcp-fb:" pt                 \
  " nack\r\n"                     \
  "a=rtcp-fb:" pt                 \
  " nack pli\r\n"                 \
  "a=rtcp-fb:" pt " goog-remb\r\n"

#define NYX_LOOPBACK_VIDEO \
  NYX_LOOPBACK_DIRECTION   \
  "a=mid:video\r\n"                                          \
  "a=extmap:7 urn:vexa:video-svc-layer\r\n"                  \
  "a=rtcp-mux\r\n"                                           \
  "a=rtpmap:100 VP8/90000\r\n" NYX_LOOPBACK_FEEDBACK("100") \
  "a=rtpmap:120 H264/90000\r\n" NYX_LOOPBACK_FEEDBACK("120") \
  "a=maxptime:60\r\n"

// Appended to both variants once the servers learnt H.265.
#define NYX_LOOPBACK_H265 \
  "a=rtpmap:119 H265/90000\r\n" NYX_LOOPBACK_FEEDBACK("119")

// The fingerprint appears twice, after the audio head and after the audio tail, which puts one in
// each media section.
const char kWithFingerprint[] = NYX_LOOPBACK_HEAD NYX_LOOPBACK_FINGERPRINT
    NYX_LOOPBACK_AUDIO_HEAD NYX_LOOPBACK_AAC NYX_LOOPBACK_DTMF
        NYX_LOOPBACK_AUDIO_TAIL NYX_LOOPBACK_FINGERPRINT NYX_LOOPBACK_VIDEO;

// Besides lacking the fingerprints, this variant has telephone-event before AAC. The integration
// test checks both orders.
const char kWithoutFingerprint[] =
    NYX_LOOPBACK_HEAD NYX_LOOPBACK_AUDIO_HEAD NYX_LOOPBACK_DTMF NYX_LOOPBACK_AAC
        NYX_LOOPBACK_AUDIO_TAIL NYX_LOOPBACK_VIDEO;

const char kH265[] = NYX_LOOPBACK_H265;

}  // namespace

const char SDPUtils::kLoopbackIceUfrag[] = NYX_LOOPBACK_UFRAG;
const char SDPUtils::kLoopbackIcePwd[] = NYX_LOOPBACK_PWD;
const char SDPUtils::kLoopbackDigest[] = NYX_LOOPBACK_DIGEST;

// Returns a fresh string on each call, so callers may edit it. The H.265 lines can simply be added
// at the end because video is the last section and its m= line already lists 119; a section added
// after video would capture them instead.
std::string SDPUtils::getLoopbackSdp(bool withFingerprint) {
  std::string sdp = withFingerprint ? kWithFingerprint : kWithoutFingerprint;
  sdp += kH265;
  return sdp;
}

}  // namespace rtcimp
