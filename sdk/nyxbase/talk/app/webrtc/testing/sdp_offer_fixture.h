/*
 * BuildFixtureDescription turns an OfferShape into a full description. It adds the audio, video
 * and data contents in that order, each with a transport of the same name, then the optional
 * bundle group, and finally hands the result to an SdpSessionDescription and adds candidates. The
 * shape's dtls flag is read by both the media and the transport helpers, so that keys and
 * fingerprints fit together. All values are fixed, so the same shape gives the same description on
 * each run.
 */
#pragma once

// Realistic offers and answers built by hand, the shapes the description
// factory makes: audio, video and data contents with BUNDLE, rtcp-mux, DTLS
// fingerprints or SDES keys, streams with SSRC groups and candidates of
// every type. Header-only.

#include <stdint.h>

#include <memory>
#include <string>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_vocabulary.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/ice/base/ice_types.h"

namespace webrtc {
namespace testing {

// The defaults give a DTLS offer with audio, video and SCTP data, bundled, with streams and
// candidates. A test changes only the fields it is about.
struct OfferShape {
  bool audio = true;
  bool video = true;
  // 0 none, 1 RTP data, 2 SCTP.
  int data = 2;
  bool dtls = true;  // Else SDES keys.
  bool bundle = true;
  bool streams = true;  // Send streams with SSRCs.
  bool candidates = true;
  // Changes only the rejected flag of the video content; its media, transport and candidates are
  // still built, so the m-line indexes of later contents do not move.
  bool reject_video = false;
  std::string type = SessionDescriptionInterface::kOffer;
};

// Without DTLS the role becomes NONE and no fingerprint is given, whatever role was passed in.
inline cricket::TransportDescription FixtureTransport(
    const std::string& ufrag,
    bool dtls,
    cricket::ConnectionRole role) {
  // The array must stay 32 bytes long, the size of a SHA-256 digest, to match the algorithm named
  // below.
  static const uint8_t kDigest[32] = {
      0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71, 0x82, 0x93, 0xA4,
      0xB5, 0xC6, 0xD7, 0xE8, 0xF9, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56,
      0x67, 0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0};
  rtc::SSLFingerprint fingerprint("sha-256", kDigest, sizeof(kDigest));
  // The password is built from ufrag, so each content gets its own. A five-letter content name
  // gives a ufrag of 7 characters and a password of 3 + 7 + 16 = 26, above the 22 that ICE asks
  // for.
  return cricket::TransportDescription(
      cricket::NS_JINGLE_ICE_UDP, std::vector<std::string>(), ufrag,
      "pwd" + ufrag + "0123456789abcdef", cricket::ICE_MODE_FULL,
      dtls ? role : cricket::CONNECTIONROLE_NONE, dtls ? &fingerprint : nullptr,
      cricket::Candidates());
}

// Returns a new object that the caller must take over; BuildFixtureDescription passes it straight
// to AddContent.
inline cricket::AudioContentDescription* FixtureAudio(const OfferShape& shape) {
  auto* audio = new cricket::AudioContentDescription();
  // The last constructor argument falls from 5 to 1 in the order the codecs are added, so list
  // order and preference agree. Keep both in step when adding a codec.
  cricket::AudioCodec opus(111, "opus", 48000, 0, 2, 5);
  opus.SetParam("minptime", "10");
  opus.SetParam("useinbandfec", "1");
  opus.AddFeedbackParam(cricket::FeedbackParam("transport-cc"));
  audio->AddCodec(opus);
  audio->AddCodec(cricket::AudioCodec(103, "ISAC", 16000, 32000, 1, 4));
  // RTP gives G722 a clock rate of 8000 although it samples at 16000, so this value is not a slip.
  // Payload types 9 and 0 are the static ones for G722 and PCMU.
  audio->AddCodec(cricket::AudioCodec(9, "G722", 8000, 0, 1, 3));
  audio->AddCodec(cricket::AudioCodec(0, "PCMU", 8000, 0, 1, 2));
  audio->AddCodec(cricket::AudioCodec(126, "telephone-event", 8000, 0, 1, 1));
  audio->set_protocol(shape.dtls ? cricket::kMediaProtocolDtlsSavpf
                                 : cricket::kMediaProtocolSavpf);
  audio->set_rtcp_mux(true);
  audio->AddRtpHeaderExtension(cricket::RtpHeaderExtension(
      "urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1));
  // SDES keys appear only when FixtureTransport leaves out the fingerprint, so the audio is keyed
  // in one way and not both.
  if (!shape.dtls) {
    audio->AddCrypto(cricket::CryptoParams(
        1, "AES_CM_128_HMAC_SHA1_80",
        "inline:NzB4d1BINUAvLEw6UzF3WSJ+PSdFcGdUJShpX1Zj|2^20|1:32", ""));
  }
  if (shape.streams) {
    cricket::StreamParams stream;
    stream.id = "audio_track_1";
    // The video stream uses the same sync_label and cname, which makes the two tracks parts of one
    // media stream.
    stream.sync_label = "local_stream_1";
    stream.cname = "cname_fixture";
    stream.add_ssrc(1001);
    audio->AddStream(stream);
  }
  return audio;
}

inline cricket::VideoContentDescription* FixtureVideo(const OfferShape& shape) {
  auto* video = new cricket::VideoContentDescription();
  cricket::VideoCodec vp8(100, "VP8", 3840, 2160, 30, 4);
  vp8.AddFeedbackParam(cricket::FeedbackParam("ccm", "fir"));
  vp8.AddFeedbackParam(cricket::FeedbackParam("nack"));
  vp8.AddFeedbackParam(cricket::FeedbackParam("nack", "pli"));
  vp8.AddFeedbackParam(cricket::FeedbackParam("goog-remb"));
  vp8.SetParam("x-google-min-bitrate", "50");
  vp8.SetParam("x-google-max-bitrate", "2000");
  video->AddCodec(vp8);
  video->AddCodec(cricket::VideoCodec(116, "red", 3840, 2160, 30, 3));
  video->AddCodec(cricket::VideoCodec(117, "ulpfec", 3840, 2160, 30, 2));
  cricket::VideoCodec rtx(96, "rtx", 3840, 2160, 30, 1);
  // Names the payload type that rtx repairs, so it must change together with the 100 given to VP8
  // above.
  rtx.SetParam("apt", "100");
  video->AddCodec(rtx);
  video->set_protocol(shape.dtls ? cricket::kMediaProtocolDtlsSavpf
                                 : cricket::kMediaProtocolSavpf);
  video->set_rtcp_mux(true);
  // A whole number of thousands, so a kilobit bandwidth line can hold it without rounding: 2000000
  // becomes 2000.
  video->set_bandwidth(2000000);
  video->AddRtpHeaderExtension(cricket::RtpHeaderExtension(
      "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3));
  if (!shape.dtls) {
    video->AddCrypto(cricket::CryptoParams(
        1, "AES_CM_128_HMAC_SHA1_80",
        "inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj|2^20|1:32", ""));
  }
  if (shape.streams) {
    cricket::StreamParams stream;
    stream.id = "video_track_1";
    stream.sync_label = "local_stream_1";
    stream.cname = "cname_fixture";
    stream.add_ssrc(2001);
    stream.add_ssrc(2002);
    // FID ties a retransmission SSRC to its media SSRC: 2002 repeats packets of 2001. Both must
    // also be listed in the stream through add_ssrc.
    stream.ssrc_groups.push_back(cricket::SsrcGroup("FID", {2001, 2002}));
    video->AddStream(stream);
  }
  return video;
}

inline cricket::DataContentDescription* FixtureData(const OfferShape& shape) {
  auto* data = new cricket::DataContentDescription();
  // The SCTP form has only a protocol and one codec that carries the port. Bandwidth, rtcp-mux,
  // keys and streams belong to the RTP form below.
  if (shape.data == 2) {
    data->set_protocol(cricket::kMediaProtocolDtlsSctp);
    cricket::DataCodec sctp(kGoogleSctpDataCodecId, kGoogleSctpDataCodecName,
                            0);
    sctp.SetParam(kCodecParamPort, kDefaultSctpPort);
    data->AddCodec(sctp);
  } else {
    data->set_protocol(cricket::kMediaProtocolSavpf);
    data->AddCodec(cricket::DataCodec(101, "google-data", 1));
    data->set_bandwidth(30000);
    data->set_rtcp_mux(true);
    if (!shape.dtls) {
      data->AddCrypto(cricket::CryptoParams(
          1, "AES_CM_128_HMAC_SHA1_80",
          "inline:OOaCNNVd5gBwEaZqWnwQCabVfZwKqgTcVcPyA7Dx|2^20|1:32", ""));
    }
    if (shape.streams) {
      cricket::StreamParams stream;
      stream.id = "data_channel_1";
      stream.sync_label = "data_channel_1";
      stream.cname = "cname_fixture";
      stream.add_ssrc(3001);
      data->AddStream(stream);
    }
  }
  return data;
}

inline cricket::Candidate FixtureCandidate(const std::string& type,
                                           const std::string& ip,
                                           int port,
                                           int component,
                                           const std::string& foundation) {
  // Subtracting the port gives each port its own priority: 50001 yields 2130656430, and 50002
  // yields one less. The comparison of priorities can then notice candidates that were swapped.
  cricket::Candidate c(component, "udp", rtc::SocketAddress(ip, port),
                       2130706431u - static_cast<uint32_t>(port), "", "", type,
                       0, foundation);
  // A host candidate has no related address. The others point back to the host IP, with a port
  // 1000 lower: 50002 gives 49002, so port must be at least 1000.
  if (type != cricket::LOCAL_PORT_TYPE)
    c.set_related_address(rtc::SocketAddress("192.168.1.5", port - 1000));
  return c;
}

// A description of |shape| with its candidates (host, srflx, relay for
// each content when asked).
inline std::unique_ptr<SdpSessionDescription> BuildFixtureDescription(
    const OfferShape& shape) {
  std::unique_ptr<cricket::SessionDescription> desc(
      new cricket::SessionDescription());
  cricket::ContentGroup bundle(cricket::GROUP_TYPE_BUNDLE);
  // An offer leaves the DTLS role open with actpass; any other type picks the active side.
  const cricket::ConnectionRole role =
      shape.type == SessionDescriptionInterface::kOffer
          ? cricket::CONNECTIONROLE_ACTPASS
          : cricket::CONNECTIONROLE_ACTIVE;
  // Content, transport and bundle entry are added under one name in one step, so no content can
  // end up without its transport. The group is filled in every case but joins the description only
  // when shape.bundle is set.
  auto add = [&](const std::string& name, const std::string& type,
                 bool rejected, cricket::ContentDescription* media) {
    desc->AddContent(name, type, rejected, media);
    desc->AddTransportInfo(cricket::TransportInfo(
        name, FixtureTransport(name + "Uf", shape.dtls, role)));
    bundle.AddContentName(name);
  };
  if (shape.audio)
    add(cricket::CN_AUDIO, cricket::NS_JINGLE_RTP, false, FixtureAudio(shape));
  if (shape.video) {
    add(cricket::CN_VIDEO, cricket::NS_JINGLE_RTP, shape.reject_video,
        FixtureVideo(shape));
  }
  // Values other than 1 and 2 add no data content at all.
  if (shape.data == 2) {
    add(cricket::CN_DATA, cricket::NS_JINGLE_DRAFT_SCTP, false,
        FixtureData(shape));
  } else if (shape.data == 1) {
    add(cricket::CN_DATA, cricket::NS_JINGLE_RTP, false, FixtureData(shape));
  }
  if (shape.bundle)
    desc->AddGroup(bundle);

  std::unique_ptr<SdpSessionDescription> jdesc(
      new SdpSessionDescription(shape.type));
  // The raw pointer is handed over here and desc is empty afterwards, so the code below reaches
  // the contents through jdesc.
  jdesc->Initialize(desc.release(), "5212864218370585316", "2");
  if (shape.candidates) {
    int port = 50000;
    int index = 0;
    // The port runs on across contents, three for each: the first gets 50001 to 50003, the second
    // 50004 to 50006. The port also serves as the foundation, so no two candidates share one.
    for (const cricket::ContentInfo& content :
         jdesc->description()->contents()) {
      for (const char* type :
           {cricket::LOCAL_PORT_TYPE, cricket::STUN_PORT_TYPE,
            cricket::RELAY_PORT_TYPE}) {
        // The type is a plain char pointer; wrapping the constant in std::string makes this a
        // comparison of text, not of addresses.
        const std::string ip =
            type == std::string(cricket::LOCAL_PORT_TYPE)  ? "192.168.1.5"
            : type == std::string(cricket::STUN_PORT_TYPE) ? "203.0.113.7"
                                                           : "198.51.100.9";
        ++port;
        SdpIceCandidate candidate(
            content.name, index,
            FixtureCandidate(type, ip, port, 1, std::to_string(port)));
        jdesc->AddCandidate(&candidate);
      }
      // Counts contents, not candidates, because it is the m-line index given to SdpIceCandidate.
      ++index;
    }
  }
  return jdesc;
}

}  // namespace testing
}  // namespace webrtc
