/*
 * Builds the session descriptions of offers and answers, and tells what kind of media a content
 * holds. CreateOffer goes through the contents of the current description first and then through
 * newly wanted media, while CreateAnswer follows the order of the offer. For each content a media
 * description gets its codecs, header extensions, cryptos and streams, and a transport description
 * is made to go with it. Bundling comes last, because it rewrites ICE credentials and cryptos
 * across contents that must already be in place. A failed step gives a null result, and the partly
 * built description is destroyed.
 */
#include "talk/session/media/mediasession.h"

#include <algorithm>
#include <memory>

#include "talk/session/media/channelmanager.h"
#include "talk/session/media/sdes_negotiation.h"
#include "talk/session/media/stream_negotiation.h"
#include "webrtc/base/logging.h"

namespace cricket {

const char CN_AUDIO[] = "audio";
const char CN_VIDEO[] = "video";
const char CN_DATA[] = "data";
// The two content types that IsMediaContent accepts. Descriptions are cast to
// MediaContentDescription on the strength of them, so a content under either name must carry one.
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

// The content type has to be checked before the cast, and the description for null before its type
// is read. A null content, a foreign type and a missing description all give false.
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

// Returns a pointer into |sdesc|, valid as long as its contents are not changed, or null when
// there is no description or no content of the type. Later contents of the same type are not
// reached.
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

// An empty protocol counts as RTP, so a content that names none still takes part in the crypto
// step of bundling. A null description, an unknown name or a content that is not media gives
// false.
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

// Compares the whole text and its case, so "dtls/sctp" is not SCTP.
bool IsSctpProtocol(const MediaContentDescription* desc) {
  if (!desc)
    return false;
  std::string protocol = desc->protocol();
  return protocol == kMediaProtocolSctp || protocol == kMediaProtocolDtlsSctp;
}

// Without a default case, the compiler can warn about a media type added later. A value outside
// the enum falls through to the empty string.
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

// Audio lists the suite with the short tag first. Video and data lack that suite, so bundling
// audio with either one leaves just AES_CM_128_HMAC_SHA1_80 in common.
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


// ---------------------------------------------------------------------------
// The description factory.

namespace {

const char kAudioNotSupported[] = "Audio is not supported in the answer.";
const char kVideoNotSupported[] = "Video is not supported in the answer.";
const char kDataNotSupported[] = "Data is not supported in the answer.";

// A missing factory counts as DTLS being off.
bool IsDtlsPolicyOn(const TransportDescriptionFactory* factory) {
  return factory && factory->secure() != SEC_DISABLED;
}

// SDES is off for a content that already runs over DTLS.
SecurePolicy SdesPolicyForOffer(const std::string& content_name,
                                const SessionDescription* current_description,
                                SecurePolicy policy) {
  // The fingerprint in the current transport description is the sign of DTLS. On a first offer, or
  // for a content that is new, the given policy passes through unchanged.
  if (current_description &&
      current_description->GetContentByName(content_name)) {
    const TransportDescription* transport =
        current_description->GetTransportDescriptionByName(content_name);
    if (transport && transport->identity_fingerprint)
      return SEC_DISABLED;
  }
  return policy;
}

// Points into |current|, so the result must not outlive it. Null means that there was no such
// content, whereas an empty list means that the content had no keys.
const CryptoParamsVec* CurrentCryptos(const SessionDescription* current,
                                      MediaType type) {
  const ContentInfo* content = GetFirstMediaContent(current, type);
  if (!content)
    return nullptr;
  return &static_cast<const MediaContentDescription*>(content->description)
              ->cryptos();
}

template <class C>
void SortByPreference(std::vector<C>* codecs) {
  // Puts the highest preference first. Being stable, it leaves codecs of equal preference in the
  // order they came in.
  std::stable_sort(codecs->begin(), codecs->end(),
                   [](const C& a, const C& b) {
                     return a.preference > b.preference;
                   });
}

// Fills the parts of an offered content that the media kinds share. Protocol, bandwidth and
// direction stay with the caller. Returns false when streams or keys can't be made, or when SDES
// is required and no crypto came out of it.
template <class C>
bool BuildOfferContent(const MediaSessionOptions& options,
                       const std::vector<C>& codecs,
                       SecurePolicy sdes_policy,
                       const CryptoParamsVec* current_cryptos,
                       const std::vector<std::string>& crypto_suites,
                       const RtpHeaderExtensions& rtp_extensions,
                       bool add_legacy_stream,
                       StreamParamsVec* current_streams,
                       MediaContentDescriptionImpl<C>* offer) {
  std::vector<C> sorted = codecs;
  SortByPreference(&sorted);
  offer->set_codecs(sorted);
  if (sdes_policy == SEC_REQUIRED)
    offer->set_crypto_required(CT_SDES);
  offer->set_rtcp_mux(options.rtcp_mux_enabled);
  offer->set_multistream(options.multi_user);
  offer->set_rtp_header_extensions(rtp_extensions);
  // The codecs must be set by now, since the check for an RTX codec reads them from |offer|.
  if (!AddStreamsToContent(offer->type(), options.streams,
                           HasRtxCodec(offer->codecs()), current_streams,
                           offer, add_legacy_stream)) {
    return false;
  }
  if (sdes_policy != SEC_DISABLED) {
    // Keys in use are offered again, so a renegotiation does not change them. New ones are made
    // when there were none to keep, as on the first offer.
    if (current_cryptos) {
      for (const CryptoParams& crypto : *current_cryptos)
        offer->AddCrypto(crypto);
    }
    if (offer->cryptos().empty() && !AddNewCryptos(crypto_suites, offer))
      return false;
  }
  // With SDES required, an offer without keys would leave the media unprotected, so it fails
  // instead.
  return !(offer->crypto_required() == CT_SDES && offer->cryptos().empty());
}

// Fills an answered content from what the offer and the local side have in common. Returns false
// when streams can't be added, or when SDES is required by either side and no offered crypto was
// usable.
template <class C>
bool BuildAnswerContent(const MediaContentDescriptionImpl<C>* offer,
                        const MediaSessionOptions& options,
                        const std::vector<C>& local_codecs,
                        SecurePolicy sdes_policy,
                        const CryptoParamsVec* current_cryptos,
                        const RtpHeaderExtensions& local_rtp_extensions,
                        StreamParamsVec* current_streams,
                        bool add_legacy_stream,
                        bool bundle,
                        MediaContentDescriptionImpl<C>* answer) {
  std::vector<C> negotiated;
  NegotiateCodecs(local_codecs, offer->codecs(), &negotiated);
  SortByPreference(&negotiated);
  answer->set_codecs(negotiated);
  // The answer repeats the protocol text of the offer; whether it is acceptable is judged
  // afterwards by AddMediaToAnswer.
  answer->set_protocol(offer->protocol());
  RtpHeaderExtensions extensions;
  NegotiateHeaderExtensions(local_rtp_extensions,
                            offer->rtp_header_extensions(), &extensions);
  answer->set_rtp_header_extensions(extensions);
  // RTCP shares the RTP port when both sides agree: if either says no, the answer says no.
  answer->set_rtcp_mux(options.rtcp_mux_enabled && offer->rtcp_mux());

  if (sdes_policy != SEC_DISABLED) {
    CryptoParams crypto;
    if (SelectAnswerCrypto(offer, bundle, &crypto)) {
      // An unchanged crypto keeps the key already in use.
      if (current_cryptos)
        FindMatchingCrypto(*current_cryptos, crypto, &crypto);
      answer->AddCrypto(crypto);
    }
  }
  // Either side can insist on SDES. Even when the local policy is disabled, an offer marked
  // CT_SDES fails here, because no crypto was selected.
  if (answer->cryptos().empty() &&
      (offer->crypto_required() == CT_SDES || sdes_policy == SEC_REQUIRED)) {
    return false;
  }
  if (!AddStreamsToContent(answer->type(), options.streams,
                           HasRtxCodec(answer->codecs()), current_streams,
                           answer, add_legacy_stream)) {
    return false;
  }
  // The answer states the direction from its own side, so an offer that just sends is answered by
  // one that just receives, and the reverse. The two symmetric values stay as they are.
  switch (offer->direction()) {
    case MD_INACTIVE:
      answer->set_direction(MD_INACTIVE);
      break;
    case MD_SENDONLY:
      answer->set_direction(MD_RECVONLY);
      break;
    case MD_RECVONLY:
      answer->set_direction(MD_SENDONLY);
      break;
    case MD_SENDRECV:
      answer->set_direction(MD_SENDRECV);
      break;
  }
  return true;
}

// Adds the transport description of one content to |offer|. A current description is passed on to
// the factory, so that it can build on the transport already in use. A missing factory, a failed
// creation and a refused insertion end in the same error.
bool AddTransportOffer(const TransportDescriptionFactory* factory,
                       const std::string& content_name,
                       const TransportOptions& transport_options,
                       const SessionDescription* current_description,
                       SessionDescription* offer) {
  bool added = false;
  if (factory) {
    const TransportDescription* current =
        current_description
            ? current_description->GetTransportDescriptionByName(content_name)
            : nullptr;
    std::unique_ptr<TransportDescription> transport(
        factory->CreateOffer(transport_options, current));
    // The content name ties the transport to its content, so the same name must be used for both.
    added = transport &&
            offer->AddTransportInfo(TransportInfo(content_name, *transport));
  }
  if (!added) {
    LOG(LS_ERROR) << "Failed to AddTransportOffer, content name="
                  << content_name;
  }
  return added;
}

bool AddTransportAnswer(const std::string& content_name,
                        const TransportDescription& transport,
                        SessionDescription* answer) {
  if (!answer->AddTransportInfo(TransportInfo(content_name, transport))) {
    LOG(LS_ERROR) << "Failed to AddTransportAnswer, content name="
                  << content_name;
    return false;
  }
  return true;
}

// Every content of the group takes the first content's ICE credentials:
// one transport carries them all.
bool UpdateTransportInfoForBundle(const ContentGroup& bundle_group,
                                  SessionDescription* sdesc) {
  if (!sdesc || !bundle_group.FirstContentName())
    return false;
  // The name and the credentials are taken as copies, so the entries can be changed in the loop
  // without touching the source values.
  const std::string first_name = *bundle_group.FirstContentName();
  const TransportInfo* first = sdesc->GetTransportInfoByName(first_name);
  if (!first)
    return false;
  const std::string ufrag = first->description.ice_ufrag;
  const std::string pwd = first->description.ice_pwd;
  for (const TransportInfo& info : sdesc->transport_infos()) {
    if (info.content_name == first_name ||
        !bundle_group.HasContentName(info.content_name)) {
      continue;
    }
    // The list is walked read-only, so the entry is looked up again by name to get one that can be
    // changed.
    TransportInfo* mutable_info = sdesc->GetTransportInfoByName(info.content_name);
    mutable_info->description.ice_ufrag = ufrag;
    mutable_info->description.ice_pwd = pwd;
  }
  return true;
}

// One SRTP session keys the whole bundle, so its RTP contents keep only the
// suites they all have.
bool UpdateCryptoParamsForBundle(const ContentGroup& bundle_group,
                                 SessionDescription* sdesc) {
  if (!sdesc || !bundle_group.FirstContentName())
    return false;
  bool common_required = false;
  bool common_set = false;
  CryptoParamsVec common;
  // The first pass just collects. With audio offering the _32 and _80 suites and video just _80,
  // |common| starts with two entries and is pruned to one. No content is changed until the result
  // is known to be usable.
  for (const std::string& name : bundle_group.content_names()) {
    if (!IsRtpContent(sdesc, name))
      continue;
    const TransportDescription* transport =
        sdesc->GetTransportDescriptionByName(name);
    // An RTP content without a DTLS fingerprint has SDES as its source of keys, so the bundle then
    // needs at least one common suite.
    if (!transport || !transport->identity_fingerprint)
      common_required = true;
    const MediaContentDescription* media =
        static_cast<const MediaContentDescription*>(
            sdesc->GetContentDescriptionByName(name));
    if (!media)
      return false;
    if (!common_set) {
      // The first RTP content of the group; an SCTP content in front of it
      // has no cryptos to start from.
      common = media->cryptos();
      common_set = true;
      // No keys in the first RTP content means nothing to share. The call succeeds and leaves the
      // contents as they are.
      if (common.empty())
        return true;
    } else {
      PruneCryptos(media->cryptos(), &common);
    }
  }
  // Nothing in common is acceptable when each RTP content has a DTLS fingerprint to take keys
  // from, and a failure otherwise.
  if (common.empty() && common_required)
    return false;
  for (const std::string& name : bundle_group.content_names()) {
    if (!IsRtpContent(sdesc, name))
      continue;
    MediaContentDescription* media = static_cast<MediaContentDescription*>(
        sdesc->GetContentDescriptionByName(name));
    if (!media)
      return false;
    // The second pass gives the RTP contents the same list, keys included. SCTP contents are
    // skipped, as they take no SRTP keys.
    media->set_cryptos(common);
  }
  return true;
}

}  // namespace

// Reads the finished crypto list, so it must be called after the cryptos were added. Either SDES
// keys or a DTLS transport is enough for "RTP/SAVPF"; with neither, the text is "RTP/AVPF".
std::string ChooseRtpProtocol(const CryptoParamsVec& cryptos,
                              bool secure_transport) {
  return (!cryptos.empty() || secure_transport) ? kMediaProtocolSavpf
                                                : kMediaProtocolAvpf;
}

// The SCTP texts must fit the transport: "DTLS/SCTP" needs a secure one and "SCTP" one that is
// not, so "SCTP" over DTLS is refused. An empty text and the two plain RTP texts pass with both,
// for data as well, while "UDP/TLS/RTP/SAVPF" needs a secure transport.
bool IsProtocolAcceptable(MediaType type,
                          const std::string& protocol,
                          bool secure_transport) {
  if (type == MEDIA_TYPE_DATA &&
      ((protocol == kMediaProtocolSctp && !secure_transport) ||
       (protocol == kMediaProtocolDtlsSctp && secure_transport))) {
    return true;
  }
  if (protocol.empty() || protocol == kMediaProtocolAvpf ||
      protocol == kMediaProtocolSavpf) {
    return true;
  }
  return protocol == kMediaProtocolDtlsSavpf && secure_transport;
}

MediaSessionDescriptionFactory::MediaSessionDescriptionFactory(
    const TransportDescriptionFactory* transport_desc_factory)
    : transport_desc_factory_(transport_desc_factory) {}

// Takes the codec and header extension lists over once, at construction, so |channel_manager| has
// to know its codecs by then. Data has no header extensions, and offers and answers pass an empty
// list for it.
MediaSessionDescriptionFactory::MediaSessionDescriptionFactory(
    ChannelManager* channel_manager,
    const TransportDescriptionFactory* transport_desc_factory)
    : transport_desc_factory_(transport_desc_factory) {
  channel_manager->GetSupportedAudioCodecs(&audio_codecs_);
  channel_manager->GetSupportedAudioRtpHeaderExtensions(
      &audio_rtp_extensions_);
  channel_manager->GetSupportedVideoCodecs(&video_codecs_);
  channel_manager->GetSupportedVideoRtpHeaderExtensions(
      &video_rtp_extensions_);
  channel_manager->GetSupportedDataCodecs(&data_codecs_);
}

// The caller owns the result, which is null on failure. |current_description| is null for a first
// offer; otherwise its contents, streams and keys are carried on.
SessionDescription* MediaSessionDescriptionFactory::CreateOffer(
    const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  std::unique_ptr<SessionDescription> offer(new SessionDescription());
  StreamParamsVec current_streams;
  if (current_description) {
    // One list for the streams of the media contents together. It is handed to the building of
    // each content in turn, so the streams already in use are known there.
    for (const ContentInfo& content : current_description->contents()) {
      if (IsMediaContent(&content) && content.description) {
        const StreamParamsVec& streams =
            static_cast<const MediaContentDescription*>(content.description)
                ->streams();
        current_streams.insert(current_streams.end(), streams.begin(),
                               streams.end());
      }
    }
  }

  AudioCodecs audio_codecs;
  VideoCodecs video_codecs;
  DataCodecs data_codecs;
  // Codecs are collected for the three kinds in one step and before the first content is built,
  // with those of the current description taken into account.
  if (!CollectCodecsToOffer(current_description, audio_codecs_, video_codecs_,
                            data_codecs_, &audio_codecs, &video_codecs,
                            &data_codecs)) {
    return nullptr;
  }
  if (!options.vad_enabled)
    RemoveComfortNoiseCodecs(&audio_codecs);
  RtpHeaderExtensions audio_extensions;
  RtpHeaderExtensions video_extensions;
  if (!CollectHeaderExtensionsToOffer(
          current_description, audio_rtp_extensions_, video_rtp_extensions_,
          &audio_extensions, &video_extensions)) {
    return nullptr;
  }

  const bool dtls = IsDtlsPolicyOn(transport_desc_factory_);
  // The three lambdas write to the same |offer| and |current_streams|, so the order in which they
  // are called decides the order of the contents. Each returns false on failure, which ends the
  // offer.
  auto add_audio = [&]() {
    SecurePolicy policy =
        SdesPolicyForOffer(CN_AUDIO, current_description, secure_);
    std::vector<std::string> suites;
    GetSupportedAudioCryptoSuites(&suites);
    std::unique_ptr<AudioContentDescription> audio(new AudioContentDescription());
    if (!BuildOfferContent(
            options, audio_codecs, policy,
            CurrentCryptos(current_description, MEDIA_TYPE_AUDIO), suites,
            audio_extensions, add_legacy_, &current_streams, audio.get())) {
      return false;
    }
    audio->set_lang(lang_);
    // Comes after BuildOfferContent because the choice depends on the cryptos added there.
    audio->set_protocol(ChooseRtpProtocol(audio->cryptos(), dtls));
    if (!options.receive_audio)
      audio->set_direction(MD_SENDONLY);
    // The description passes to |offer| here, so |audio| must not be used afterwards.
    offer->AddContent(CN_AUDIO, NS_JINGLE_RTP, audio.release());
    return AddTransportOffer(transport_desc_factory_, CN_AUDIO,
                             options.transport_options, current_description,
                             offer.get());
  };
  auto add_video = [&]() {
    SecurePolicy policy =
        SdesPolicyForOffer(CN_VIDEO, current_description, secure_);
    std::vector<std::string> suites;
    GetSupportedVideoCryptoSuites(&suites);
    std::unique_ptr<VideoContentDescription> video(new VideoContentDescription());
    if (!BuildOfferContent(
            options, video_codecs, policy,
            CurrentCryptos(current_description, MEDIA_TYPE_VIDEO), suites,
            video_extensions, add_legacy_, &current_streams, video.get())) {
      return false;
    }
    video->set_bandwidth(options.video_bandwidth);
    video->set_protocol(ChooseRtpProtocol(video->cryptos(), dtls));
    if (!options.receive_video)
      video->set_direction(MD_SENDONLY);
    offer->AddContent(CN_VIDEO, NS_JINGLE_RTP, video.release());
    return AddTransportOffer(transport_desc_factory_, CN_VIDEO,
                             options.transport_options, current_description,
                             offer.get());
  };
  // Takes its options as an argument, unlike the other two, because an existing SCTP content can
  // override the data kind asked for.
  auto add_data = [&](const MediaSessionOptions& data_options) {
    const bool sctp = data_options.data_channel_type == DCT_SCTP;
    DataCodecs codecs = data_codecs;
    FilterDataCodecs(&codecs, sctp);
    SecurePolicy policy =
        SdesPolicyForOffer(CN_DATA, current_description, secure_);
    std::vector<std::string> suites;
    std::unique_ptr<DataContentDescription> data(new DataContentDescription());
    if (sctp) {
      // SCTP runs over DTLS and not SRTP, so SDES is off whatever the policy says, and with it the
      // suite list stays empty.
      policy = SEC_DISABLED;
      data->set_protocol(dtls ? kMediaProtocolDtlsSctp : kMediaProtocolSctp);
    } else {
      // Data over RTP is protected like media, so it needs a suite to offer.
      GetSupportedDataCryptoSuites(&suites);
    }
    if (!BuildOfferContent(
            data_options, codecs, policy,
            CurrentCryptos(current_description, MEDIA_TYPE_DATA), suites,
            RtpHeaderExtensions(), add_legacy_, &current_streams, data.get())) {
      return false;
    }
    if (sctp) {
      offer->AddContent(CN_DATA, NS_JINGLE_DRAFT_SCTP, data.release());
    } else {
      data->set_bandwidth(data_options.data_bandwidth);
      data->set_protocol(ChooseRtpProtocol(data->cryptos(), dtls));
      offer->AddContent(CN_DATA, NS_JINGLE_RTP, data.release());
    }
    return AddTransportOffer(transport_desc_factory_, CN_DATA,
                             data_options.transport_options,
                             current_description, offer.get());
  };

  // Existing m-lines keep their places; new media go after them.
  bool audio_added = false;
  bool video_added = false;
  bool data_added = false;
  if (current_description) {
    for (const ContentInfo& content : current_description->contents()) {
      bool ok = true;
      if (IsAudioContent(&content)) {
        ok = add_audio();
        audio_added = true;
      } else if (IsVideoContent(&content)) {
        ok = add_video();
        video_added = true;
      } else if (IsDataContent(&content)) {
        MediaSessionOptions data_options = options;
        // A content that is SCTP now stays SCTP, even when the options name another data kind. The
        // change goes into a copy, so |options| keeps what the caller asked for.
        if (IsSctpProtocol(static_cast<const MediaContentDescription*>(
                content.description))) {
          data_options.data_channel_type = DCT_SCTP;
        }
        ok = add_data(data_options);
        data_added = true;
      }
      if (!ok)
        return nullptr;
    }
  }
  // The && chain makes an add call run just for media that is wanted and not yet present, and a
  // true result means that this call failed. For example, audio already added above stops at the
  // first test and is not added twice.
  if ((!audio_added && options.has_audio() && !add_audio()) ||
      (!video_added && options.has_video() && !add_video()) ||
      (!data_added && options.has_data() && !add_data(options))) {
    return nullptr;
  }

  if (options.bundle_enabled) {
    // The group names the offered contents in their order, so the first one supplies the ICE
    // credentials for the rest.
    ContentGroup bundle(GROUP_TYPE_BUNDLE);
    for (const ContentInfo& content : offer->contents())
      bundle.AddContentName(content.name);
    offer->AddGroup(bundle);
    if (!UpdateTransportInfoForBundle(bundle, offer.get())) {
      LOG(LS_ERROR) << "CreateOffer failed to UpdateTransportInfoForBundle.";
      return nullptr;
    }
    if (!UpdateCryptoParamsForBundle(bundle, offer.get())) {
      LOG(LS_ERROR) << "CreateOffer failed to UpdateCryptoParamsForBundle.";
      return nullptr;
    }
  }
  return offer.release();
}

namespace {

// What answering any one media type needs besides its own lists.
struct AnswerContext {
  const TransportDescriptionFactory* transport_factory;
  const MediaSessionOptions* options;
  const SessionDescription* offer;
  // Null when there is no earlier description, as in a first answer. The pointers here are
  // borrowed from the CreateAnswer call and must not be kept beyond it.
  const SessionDescription* current;
  SecurePolicy sdes_policy;
  bool add_legacy;
  bool bundle;
  StreamParamsVec* current_streams;
};

// Answers |offered_content|, the first offered content of its type.
template <class Desc>
bool AddMediaToAnswer(const AnswerContext& ctx,
                      const ContentInfo* offered_content,
                      const std::vector<typename Desc::CodecType>& local_codecs,
                      const RtpHeaderExtensions& local_extensions,
                      bool wanted,
                      const char* not_supported,
                      SessionDescription* answer) {
  if (!ctx.transport_factory)
    return false;
  const std::string& name = offered_content->name;
  // Made before the media, because whether it is secure decides the SDES policy and which
  // protocols are acceptable.
  std::unique_ptr<TransportDescription> transport(
      ctx.transport_factory->CreateAnswer(
          ctx.offer->GetTransportDescriptionByName(name),
          ctx.options->transport_options,
          ctx.current ? ctx.current->GetTransportDescriptionByName(name)
                      : nullptr));
  if (!transport)
    return false;
  const bool secure_transport = transport->secure();
  const SecurePolicy policy =
      secure_transport ? SEC_DISABLED : ctx.sdes_policy;

  // The cast holds because the caller picks |offered_content| by the type that belongs to Desc.
  const Desc* offered = static_cast<const Desc*>(offered_content->description);
  std::unique_ptr<Desc> media(new Desc());
  // Runs before the rejection is decided, so a failure here ends the whole answer, even for media
  // that would have been rejected.
  if (!BuildAnswerContent(
          offered, *ctx.options, local_codecs, policy,
          CurrentCryptos(ctx.current, offered->type()), local_extensions,
          ctx.current_streams, ctx.add_legacy, ctx.bundle, media.get())) {
    return false;
  }
  // Three separate grounds: the local side does not want the media, the offer itself had it
  // rejected, or the protocol does not fit the transport.
  const bool rejected =
      !wanted || offered_content->rejected ||
      !IsProtocolAcceptable(offered->type(), offered->protocol(),
                            secure_transport);
  if (!rejected) {
    if (offered->type() == MEDIA_TYPE_VIDEO)
      media->set_bandwidth(ctx.options->video_bandwidth);
    else if (offered->type() == MEDIA_TYPE_DATA)
      media->set_bandwidth(ctx.options->data_bandwidth);
    // A rejected content gets no transport description, which is why it is also kept out of the
    // bundle later.
    if (!AddTransportAnswer(name, *transport, answer))
      return false;
  } else {
    LOG(LS_INFO) << not_supported;
  }
  // A rejected content is still added, marked as such, so the answer keeps a place for it.
  // Rejection counts as success; false is kept for real failures.
  answer->AddContent(name, offered_content->type, rejected, media.release());
  return true;
}

}  // namespace

// The caller owns the result, which is null for a null offer or a failed step. The contents come
// out in the order of the offer, with unwanted ones marked as rejected.
SessionDescription* MediaSessionDescriptionFactory::CreateAnswer(
    const SessionDescription* offer,
    const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  if (!offer)
    return nullptr;
  std::unique_ptr<SessionDescription> answer(new SessionDescription());
  StreamParamsVec current_streams;
  if (current_description) {
    for (const ContentInfo& content : current_description->contents()) {
      if (IsMediaContent(&content) && content.description) {
        const StreamParamsVec& streams =
            static_cast<const MediaContentDescription*>(content.description)
                ->streams();
        current_streams.insert(current_streams.end(), streams.begin(),
                               streams.end());
      }
    }
  }
  // Bundling needs both the group in the offer and the local option; without either, the contents
  // keep separate transports.
  const bool bundle = offer->HasGroup(GROUP_TYPE_BUNDLE) && options.bundle_enabled;
  // The fields are filled by position, so this list has to follow the order of AnswerContext.
  AnswerContext ctx = {transport_desc_factory_, &options, offer,
                       current_description, secure_, add_legacy_, bundle,
                       &current_streams};

  for (const ContentInfo& content : offer->contents()) {
    bool ok;
    if (IsAudioContent(&content)) {
      // A copy, since the comfort noise codecs are dropped for this answer alone and the factory's
      // own list must stay complete.
      AudioCodecs local = audio_codecs_;
      if (!options.vad_enabled)
        RemoveComfortNoiseCodecs(&local);
      ok = AddMediaToAnswer<AudioContentDescription>(
          ctx, GetFirstAudioContent(offer), local, audio_rtp_extensions_,
          options.has_audio(), kAudioNotSupported, answer.get());
    } else if (IsVideoContent(&content)) {
      ok = AddMediaToAnswer<VideoContentDescription>(
          ctx, GetFirstVideoContent(offer), video_codecs_,
          video_rtp_extensions_, options.has_video(), kVideoNotSupported,
          answer.get());
    } else {
      const ContentInfo* data = GetFirstDataContent(offer);
      if (!data) {
        // Nothing of ours can answer a content of an unknown kind.
        LOG(LS_ERROR) << "CreateAnswer found no data content to answer "
                      << content.name << " with.";
        return nullptr;
      }
      DataCodecs local = data_codecs_;
      // Any data kind other than DCT_SCTP filters for RTP data, including DCT_NONE, where
      // has_data() is false and the content is then rejected.
      FilterDataCodecs(&local, options.data_channel_type == DCT_SCTP);
      ok = AddMediaToAnswer<DataContentDescription>(
          ctx, data, local, RtpHeaderExtensions(), options.has_data(),
          kDataNotSupported, answer.get());
    }
    if (!ok)
      return nullptr;
  }

  if (bundle) {
    const ContentGroup* offered_bundle = offer->GetGroupByName(GROUP_TYPE_BUNDLE);
    ContentGroup answer_bundle(GROUP_TYPE_BUNDLE);
    // Goes by the finished answer, since just now it is known what was rejected. With audio and
    // video offered as a bundle and video rejected, the group holds audio alone.
    for (const ContentInfo& content : answer->contents()) {
      if (!content.rejected && offered_bundle->HasContentName(content.name))
        answer_bundle.AddContentName(content.name);
    }
    // With nothing accepted the group would be empty. It is then left out, because the transport
    // step fails for a group without a first content.
    if (answer_bundle.FirstContentName()) {
      answer->AddGroup(answer_bundle);
      if (!UpdateTransportInfoForBundle(answer_bundle, answer.get())) {
        LOG(LS_ERROR) << "CreateAnswer failed to UpdateTransportInfoForBundle.";
        return nullptr;
      }
      if (!UpdateCryptoParamsForBundle(answer_bundle, answer.get())) {
        LOG(LS_ERROR) << "CreateAnswer failed to UpdateCryptoParamsForBundle.";
        return nullptr;
      }
    }
  }
  return answer.release();
}

}  // namespace cricket
