// A remote offer is outside input: the bytes pick its contents (kind, name,
// protocol, rejected flag, direction), codecs (ids, names, "apt" texts),
// cryptos, header extensions, streams, transport infos and BUNDLE group.
// The factory answers it under several options, and the answer then serves
// as the description in force for a re-offer. Nothing may crash, and every
// answered content must name an offered one.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "talk/session/media/mediasession.h"
#include "talk/session/media/testing/negotiation_fixture.h"
#include "webrtc/base/checks.h"

namespace {

// Turns a byte string into a random but repeatable session offer and runs it through offer/answer
// negotiation. The entry point reads every choice from one shared cursor, so each byte consumed
// shifts the meaning of those after it. MakeMedia and FillCodecs advance that same cursor while
// building one content. The finished offer is then answered under three fixed option sets, and
// each answer that results feeds a second round.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Reads past the end give 0 and do not fail, so any input length works. Loops still end, because
  // their counts are reduced by a modulo.
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <size_t N>
  const char* Pick(const char* const (&table)[N]) {
    // With the five entries of kNames, byte 7 picks index 2, "data".
    return table[Next() % N];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// "audio" is listed twice, so bytes 0 and 4 modulo 5 both give it and repeated content names come
// up more often.
const char* const kNames[] = {"audio", "video", "data", "x", "audio"};
const char* const kProtocols[] = {"",     "RTP/AVPF",  "RTP/SAVPF",
                                  "UDP/TLS/RTP/SAVPF", "SCTP", "DTLS/SCTP",
                                  "RTP/AVP"};
const char* const kCodecNames[] = {"opus", "PCMU", "VP8",  "rtx",
                                   "RTX",  "red",  "CN",   "google-data",
                                   "google-sctp-data", "ulpfec"};
// "100", "111" and "96" can match a codec id, which is one byte. The others are empty, not a
// number, negative, or too large for 32 bits.
const char* const kApts[] = {"100", "111", "", "x", "-1", "99999999999", "96"};
const char* const kSuites[] = {"AES_CM_128_HMAC_SHA1_80",
                               "AES_CM_128_HMAC_SHA1_32", "F8_128_HMAC_SHA1_80"};
const char* const kUris[] = {cricket::testing::kAudioLevelUri,
                             cricket::testing::kAbsSendTimeUri,
                             cricket::testing::kToffsetUri, "urn:other"};

template <class Desc>
void FillCodecs(Bytes* in, Desc* desc) {
  // Zero to five codecs. Ids run from 0 to 255, beyond the 7-bit RTP payload type, and may repeat;
  // names are not matched to the media kind.
  const int count = in->Next() % 6;
  for (int i = 0; i < count; ++i) {
    typename Desc::CodecType codec;
    codec.id = in->Next();
    codec.name = in->Pick(kCodecNames);
    codec.clockrate = (in->Next() & 1) ? 90000 : 48000;
    codec.preference = in->Next() % 4;
    if (in->Next() & 1)
      codec.SetParam("apt", in->Pick(kApts));
    desc->AddCodec(codec);
  }
}

// Allocates the description with new and never deletes it; the caller passes it on to AddContent.
// Kind 3 never gets here, so the last branch means data.
cricket::ContentDescription* MakeMedia(Bytes* in, int kind) {
  cricket::MediaContentDescription* media;
  if (kind == 0) {
    auto* audio = new cricket::AudioContentDescription();
    FillCodecs(in, audio);
    media = audio;
  } else if (kind == 1) {
    auto* video = new cricket::VideoContentDescription();
    FillCodecs(in, video);
    media = video;
  } else {
    auto* data = new cricket::DataContentDescription();
    FillCodecs(in, data);
    media = data;
  }
  media->set_protocol(in->Pick(kProtocols));
  media->set_rtcp_mux(in->Next() & 1);
  media->set_direction(
      static_cast<cricket::MediaContentDirection>(in->Next() % 4));
  if (in->Next() & 1)
    media->set_crypto_required(cricket::CT_SDES);
  for (int i = in->Next() % 3; i > 0; --i) {
    media->AddCrypto(cricket::CryptoParams(in->Next(), in->Pick(kSuites),
                                           "inline:remote", ""));
  }
  for (int i = in->Next() % 3; i > 0; --i) {
    media->AddRtpHeaderExtension(
        cricket::RtpHeaderExtension(in->Pick(kUris), in->Next() % 20));
  }
  if (in->Next() & 1) {
    // Two bytes give an SSRC from 0 to 65535, zero included.
    cricket::StreamParams stream = cricket::StreamParams::CreateLegacy(
        in->Next() | (in->Next() << 8));
    // "cam" is also the id that the third option set sends, so offered and local streams can share
    // one.
    stream.id = (in->Next() & 1) ? "mic" : "cam";
    media->AddStream(stream);
  }
  return media;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  cricket::SessionDescription offer;
  const int contents = in.Next() % 5;
  for (int i = 0; i < contents; ++i) {
    const int kind = in.Next() % 4;
    const std::string name = in.Pick(kNames);
    const bool rejected = in.Next() & 1;
    // This kind carries no description at all, so negotiation also meets contents with a null one.
    if (kind == 3) {
      offer.AddContent(name, "urn:other", rejected, nullptr);
    } else {
      // The extra byte is read only for data contents, since && stops early for the other kinds.
      offer.AddContent(name,
                       kind == 2 && (in.Next() & 1)
                           ? cricket::NS_JINGLE_DRAFT_SCTP
                           : cricket::NS_JINGLE_RTP,
                       rejected, MakeMedia(&in, kind));
    }
    // An odd byte leaves the content without transport info.
    if (!(in.Next() & 1)) {
      offer.AddTransportInfo(cricket::TransportInfo(
          name, cricket::TransportDescription(
                    (in.Next() & 1) ? "urn:xmpp:jingle:transports:ice-udp:1"
                                    : "urn:other-transport",
                    "ufrag" + name, "pwd" + name)));
    }
  }
  if (in.Next() & 1) {
    cricket::ContentGroup bundle(cricket::GROUP_TYPE_BUNDLE);
    // Names come from the table, not from the contents added above, so the group can be empty,
    // repeat a name or list one the offer lacks.
    for (int i = in.Next() % 4; i > 0; --i)
      bundle.AddContentName(in.Pick(kNames));
    offer.AddGroup(bundle);
  }

  // Declared before the factory, which keeps a pointer to it, so it is destroyed after it.
  cricket::TransportDescriptionFactory tdf;
  cricket::MediaSessionDescriptionFactory factory(&tdf);
  cricket::testing::FillFactory(&factory);
  // Set after FillFactory so that the policy from the input is the one in force.
  factory.set_secure(static_cast<cricket::SecurePolicy>(in.Next() % 3));
  // Variant 0 turns VAD off, 1 refuses video, and 2 drops bundling and sends a video stream. The
  // data channel type takes the values 0, 1 and 2 in turn.
  for (int variant = 0; variant < 3; ++variant) {
    cricket::MediaSessionOptions options;
    options.receive_video = variant != 1;
    options.bundle_enabled = variant != 2;
    options.vad_enabled = variant != 0;
    options.data_channel_type =
        static_cast<cricket::DataChannelType>(variant % 3);
    if (variant == 2)
      options.AddSendStream(cricket::MEDIA_TYPE_VIDEO, "cam", "s");
    std::unique_ptr<cricket::SessionDescription> answer(
        factory.CreateAnswer(&offer, options, nullptr));
    // A null answer is an allowed outcome, not a failure.
    if (!answer)
      continue;
    for (const cricket::ContentInfo& content : answer->contents())
      RTC_CHECK(offer.GetContentByName(content.name));
    std::unique_ptr<cricket::SessionDescription> reoffer(
        factory.CreateOffer(options, answer.get()));
    if (reoffer) {
      // The result is only built and destroyed; this round looks for crashes alone.
      std::unique_ptr<cricket::SessionDescription> again(
          factory.CreateAnswer(reoffer.get(), options, answer.get()));
    }
  }
  return 0;
}
