#pragma once

// The vocabulary in which the description factory and the channels speak
// of contents: names, types, protocols, SDES suites, and the queries that
// find a content of one kind in a description.

#include <string>
#include <vector>

#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/ice/base/sessiondescription.h"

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

}  // namespace cricket
