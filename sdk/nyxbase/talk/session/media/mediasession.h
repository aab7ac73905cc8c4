#pragma once

// The vocabulary in which the description factory and the channels speak
// of contents: names, types, protocols, SDES suites, and the queries that
// find a content of one kind in a description; and the factory that makes
// offers and answers from what the application wants to send and receive.

#include <string>
#include <vector>

#include "talk/session/media/codec_negotiation.h"
#include "talk/session/media/media_session_options.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/ice/base/sessiondescription.h"
#include "webrtc/ice/base/transportdescriptionfactory.h"

namespace cricket {

extern const char CN_AUDIO[];
extern const char CN_VIDEO[];
extern const char CN_DATA[];
extern const char NS_JINGLE_RTP[];
extern const char NS_JINGLE_DRAFT_SCTP[];
extern const char GROUP_TYPE_BUNDLE[];

extern const char kMediaProtocolAvpf[];
extern const char kMediaProtocolSavpf[];
extern const char kMediaProtocolDtlsSavpf[];
extern const char kMediaProtocolRtpPrefix[];
extern const char kMediaProtocolSctp[];
extern const char kMediaProtocolDtlsSctp[];

extern const char CS_AES_CM_128_HMAC_SHA1_80[];
extern const char CS_AES_CM_128_HMAC_SHA1_32[];

bool IsMediaContent(const ContentInfo* content);
bool IsAudioContent(const ContentInfo* content);
bool IsVideoContent(const ContentInfo* content);
bool IsDataContent(const ContentInfo* content);

const ContentInfo* GetFirstMediaContent(const SessionDescription* sdesc,
                                        MediaType media_type);
const ContentInfo* GetFirstAudioContent(const SessionDescription* sdesc);
const ContentInfo* GetFirstVideoContent(const SessionDescription* sdesc);
const ContentInfo* GetFirstDataContent(const SessionDescription* sdesc);

// The named content is a media content whose protocol is empty or RTP.
bool IsRtpContent(SessionDescription* sdesc, const std::string& content_name);
bool IsSctpProtocol(const MediaContentDescription* desc);

// "audio", "video", "data"; empty for anything else.
std::string MediaTypeToString(MediaType type);

// These append; the list is not cleared first.
void GetSupportedAudioCryptoSuites(std::vector<std::string>* crypto_suites);
void GetSupportedVideoCryptoSuites(std::vector<std::string>* crypto_suites);
void GetSupportedDataCryptoSuites(std::vector<std::string>* crypto_suites);

class ChannelManager;

// Makes offers and answers. A plain object on the signalling thread; the
// codec and header-extension lists are copies taken when it was made.
class MediaSessionDescriptionFactory {
 public:
  // Empty lists: the caller sets them.
  explicit MediaSessionDescriptionFactory(
      const TransportDescriptionFactory* transport_desc_factory);
  // The lists the channel manager's engines support, copied now.
  MediaSessionDescriptionFactory(
      ChannelManager* channel_manager,
      const TransportDescriptionFactory* transport_desc_factory);

  const AudioCodecs& audio_codecs() const { return audio_codecs_; }
  void set_audio_codecs(const AudioCodecs& codecs) { audio_codecs_ = codecs; }
  const RtpHeaderExtensions& audio_rtp_header_extensions() const {
    return audio_rtp_extensions_;
  }
  void set_audio_rtp_header_extensions(const RtpHeaderExtensions& extensions) {
    audio_rtp_extensions_ = extensions;
  }
  const VideoCodecs& video_codecs() const { return video_codecs_; }
  void set_video_codecs(const VideoCodecs& codecs) { video_codecs_ = codecs; }
  const RtpHeaderExtensions& video_rtp_header_extensions() const {
    return video_rtp_extensions_;
  }
  void set_video_rtp_header_extensions(const RtpHeaderExtensions& extensions) {
    video_rtp_extensions_ = extensions;
  }
  const DataCodecs& data_codecs() const { return data_codecs_; }
  void set_data_codecs(const DataCodecs& codecs) { data_codecs_ = codecs; }

  SecurePolicy secure() const { return secure_; }
  void set_secure(SecurePolicy policy) { secure_ = policy; }
  // A content gets one id-less stream when no stream at all is requested.
  bool add_legacy_streams() const { return add_legacy_; }
  void set_add_legacy_streams(bool add_legacy) { add_legacy_ = add_legacy; }
  const std::string& lang() const { return lang_; }
  void set_lang(const std::string& lang) { lang_ = lang; }

  // A new description owned by the caller, or null. |current_description|
  // is the local description in force, null for a first offer.
  SessionDescription* CreateOffer(
      const MediaSessionOptions& options,
      const SessionDescription* current_description) const;
  // A new answer owned by the caller, or null.
  SessionDescription* CreateAnswer(
      const SessionDescription* offer,
      const MediaSessionOptions& options,
      const SessionDescription* current_description) const;

 private:
  AudioCodecs audio_codecs_;
  RtpHeaderExtensions audio_rtp_extensions_;
  VideoCodecs video_codecs_;
  RtpHeaderExtensions video_rtp_extensions_;
  DataCodecs data_codecs_;
  SecurePolicy secure_ = SEC_DISABLED;
  bool add_legacy_ = true;
  std::string lang_;
  const TransportDescriptionFactory* transport_desc_factory_;
};

// "RTP/SAVPF" when |cryptos| is not empty or the transport uses DTLS, else
// "RTP/AVPF".
std::string ChooseRtpProtocol(const CryptoParamsVec& cryptos,
                              bool secure_transport);
// Whether an answer accepts the offered |protocol| for |type| over a
// transport that is (or is not) DTLS.
bool IsProtocolAcceptable(MediaType type,
                          const std::string& protocol,
                          bool secure_transport);

}  // namespace cricket
