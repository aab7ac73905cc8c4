#include "talk/session/media/mediasession.h"

namespace cricket {

const char CN_AUDIO[] = "audio";
const char CN_VIDEO[] = "video";
const char CN_DATA[] = "data";
const char NS_JINGLE_RTP[] = "urn:xmpp:jingle:apps:rtp:1";
const char NS_JINGLE_DRAFT_SCTP[] = "google:jingle:sctp";
const char GROUP_TYPE_BUNDLE[] = "BUNDLE";

const char kMediaProtocolAvpf[] = "RTP/AVPF";
const char kMediaProtocolSavpf[] = "RTP/SAVPF";
const char kMediaProtocolDtlsSavpf[] = "UDP/TLS/RTP/SAVPF";
const char kMediaProtocolRtpPrefix[] = "RTP/";
const char kMediaProtocolSctp[] = "SCTP";
const char kMediaProtocolDtlsSctp[] = "DTLS/SCTP";

const char CS_AES_CM_128_HMAC_SHA1_80[] = "AES_CM_128_HMAC_SHA1_80";
const char CS_AES_CM_128_HMAC_SHA1_32[] = "AES_CM_128_HMAC_SHA1_32";

namespace {

const MediaContentDescription* MediaDescription(const ContentInfo* content) {
  // Media contents carry media descriptions: the content type says so.
  return static_cast<const MediaContentDescription*>(content->description);
}

bool IsMediaContentOfType(const ContentInfo* content, MediaType type) {
  if (!IsMediaContent(content))
    return false;
  const MediaContentDescription* desc = MediaDescription(content);
  return desc && desc->type() == type;
}

}  // namespace

bool IsMediaContent(const ContentInfo* content) {
  return content &&
         (content->type == NS_JINGLE_RTP || content->type == NS_JINGLE_DRAFT_SCTP);
}

bool IsAudioContent(const ContentInfo* content) {
  return IsMediaContentOfType(content, MEDIA_TYPE_AUDIO);
}

bool IsVideoContent(const ContentInfo* content) {
  return IsMediaContentOfType(content, MEDIA_TYPE_VIDEO);
}

bool IsDataContent(const ContentInfo* content) {
  return IsMediaContentOfType(content, MEDIA_TYPE_DATA);
}

const ContentInfo* GetFirstMediaContent(const SessionDescription* sdesc,
                                        MediaType media_type) {
  if (!sdesc)
    return nullptr;
  for (const ContentInfo& content : sdesc->contents()) {
    if (IsMediaContentOfType(&content, media_type))
      return &content;
  }
  return nullptr;
}

const ContentInfo* GetFirstAudioContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_AUDIO);
}

const ContentInfo* GetFirstVideoContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_VIDEO);
}

const ContentInfo* GetFirstDataContent(const SessionDescription* sdesc) {
  return GetFirstMediaContent(sdesc, MEDIA_TYPE_DATA);
}

bool IsRtpContent(SessionDescription* sdesc, const std::string& content_name) {
  if (!sdesc)
    return false;
  const ContentInfo* content = sdesc->GetContentByName(content_name);
  if (!IsMediaContent(content))
    return false;
  const MediaContentDescription* desc = MediaDescription(content);
  if (!desc)
    return false;
  std::string protocol = desc->protocol();
  return protocol.empty() || protocol.compare(0, 4, kMediaProtocolRtpPrefix) == 0;
}

bool IsSctpProtocol(const MediaContentDescription* desc) {
  if (!desc)
    return false;
  std::string protocol = desc->protocol();
  return protocol == kMediaProtocolSctp || protocol == kMediaProtocolDtlsSctp;
}

std::string MediaTypeToString(MediaType type) {
  switch (type) {
    case MEDIA_TYPE_AUDIO:
      return CN_AUDIO;
    case MEDIA_TYPE_VIDEO:
      return CN_VIDEO;
    case MEDIA_TYPE_DATA:
      return CN_DATA;
  }
  return std::string();
}

void GetSupportedAudioCryptoSuites(std::vector<std::string>* crypto_suites) {
  crypto_suites->push_back(CS_AES_CM_128_HMAC_SHA1_32);
  crypto_suites->push_back(CS_AES_CM_128_HMAC_SHA1_80);
}

void GetSupportedVideoCryptoSuites(std::vector<std::string>* crypto_suites) {
  crypto_suites->push_back(CS_AES_CM_128_HMAC_SHA1_80);
}

void GetSupportedDataCryptoSuites(std::vector<std::string>* crypto_suites) {
  crypto_suites->push_back(CS_AES_CM_128_HMAC_SHA1_80);
}

}  // namespace cricket
