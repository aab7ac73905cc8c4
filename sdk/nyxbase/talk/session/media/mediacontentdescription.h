/*
 * Holds what the session code negotiates for one content. MediaContentDescription keeps the
 * settings shared by the media kinds, the template below it adds a codec list of the matching
 * codec type, and three small classes fix the kind through type(). Code that has a base pointer
 * checks type() and then casts down to reach the codecs, so the value returned and the class must
 * agree. The setters store what they are given without checks; the negotiation code keeps the
 * fields consistent.
 */
#pragma once

// The media part of one content of a session description: transport
// settings, SDES cryptos, header extensions and streams, with the codec
// list of its kind in the audio, video and data descriptions.

#include <stdint.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "talk/media/base/codec.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/media/base/streamparams.h"
#include "talk/session/media/cryptoparams.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace cricket {

enum MediaType : int32_t {
  MEDIA_TYPE_AUDIO = 0,
  MEDIA_TYPE_VIDEO = 1,
  MEDIA_TYPE_DATA = 2,
};

// The values combine as bits: sending is 1, receiving is 2, and 1 + 2 gives MD_SENDRECV.
enum MediaContentDirection : int32_t {
  MD_INACTIVE = 0,
  MD_SENDONLY = 1,
  MD_RECVONLY = 2,
  MD_SENDRECV = 3,
};

// The crypto-required setting.
enum CryptoType : int32_t {
  CT_NONE = 0,
  CT_SDES = 1,
  CT_DTLS = 2,
};

typedef std::vector<CryptoParams> CryptoParamsVec;

// The default of a description's bandwidth. Being negative, it can't be confused with a limit of 0
// or more.
const int kAutoBandwidth = -1;

class MediaContentDescription : public ContentDescription {
 public:
  MediaContentDescription() {}

  // Callers cast to the audio, video or data class on the strength of this value, so a new
  // subclass must not return the type of another one.
  virtual MediaType type() const = 0;
  virtual bool has_codecs() const = 0;

  // The protocol text by copy.
  std::string protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }

  MediaContentDirection direction() const { return direction_; }
  void set_direction(MediaContentDirection direction) {
    direction_ = direction;
  }

  bool rtcp_mux() const { return rtcp_mux_; }
  void set_rtcp_mux(bool mux) { rtcp_mux_ = mux; }

  int bandwidth() const { return bandwidth_; }
  void set_bandwidth(int bandwidth) { bandwidth_ = bandwidth; }

  const CryptoParamsVec& cryptos() const { return cryptos_; }
  void AddCrypto(const CryptoParams& params) { cryptos_.push_back(params); }
  // Replaces the whole list, where AddCrypto appends. Bundling uses it to give several contents
  // the same cryptos.
  void set_cryptos(const CryptoParamsVec& cryptos) { cryptos_ = cryptos; }

  CryptoType crypto_required() const { return crypto_required_; }
  void set_crypto_required(CryptoType type) { crypto_required_ = type; }

  const RtpHeaderExtensions& rtp_header_extensions() const {
    return rtp_header_extensions_;
  }
  void set_rtp_header_extensions(const RtpHeaderExtensions& extensions) {
    rtp_header_extensions_ = extensions;
    rtp_header_extensions_set_ = true;
  }
  void AddRtpHeaderExtension(const RtpHeaderExtension& ext) {
    rtp_header_extensions_.push_back(ext);
    rtp_header_extensions_set_ = true;
  }
  // Clearing counts as giving a list: the result is an empty list that is applied, unlike one that
  // was not given.
  void ClearRtpHeaderExtensions() {
    rtp_header_extensions_.clear();
    rtp_header_extensions_set_ = true;
  }
  // Whether the list was given at all; an unset list is not applied.
  bool rtp_header_extensions_set() const {
    return rtp_header_extensions_set_;
  }

  bool multistream() const { return multistream_; }
  void set_multistream(bool multistream) { multistream_ = multistream; }

  const StreamParamsVec& streams() const { return streams_; }
  // Hands out the list itself, so changes take effect at once. A reference to one of its elements
  // may dangle after AddStream or ClearStreams.
  StreamParamsVec& mutable_streams() { return streams_; }
  void AddStream(const StreamParams& stream) { streams_.push_back(stream); }
  void AddStream(StreamParams&& stream) {
    streams_.push_back(std::move(stream));
  }
  void ClearStreams() { streams_.clear(); }
  bool HasSsrc(uint32_t ssrc) const {
    return GetStreamBySsrc(streams_, ssrc) != nullptr;
  }

  bool conference_mode() const { return conference_mode_; }
  void set_conference_mode(bool enable) { conference_mode_ = enable; }

  bool partial() const { return partial_; }
  void set_partial(bool partial) { partial_ = partial; }

  int buffered_mode_latency() const { return buffered_mode_latency_; }
  void set_buffered_mode_latency(int latency) {
    buffered_mode_latency_ = latency;
  }

 protected:
  bool rtcp_mux_ = false;
  int bandwidth_ = kAutoBandwidth;
  std::string protocol_;
  CryptoParamsVec cryptos_;
  CryptoType crypto_required_ = CT_NONE;
  RtpHeaderExtensions rtp_header_extensions_;
  // Turned on by the three methods that change the list, and by none of them turned off again.
  bool rtp_header_extensions_set_ = false;
  bool multistream_ = false;
  StreamParamsVec streams_;
  bool conference_mode_ = false;
  bool partial_ = false;
  int buffered_mode_latency_ = 0;
  // Both directions unless told otherwise; CreateOffer relies on this and narrows it just for
  // media that is not to be received.
  MediaContentDirection direction_ = MD_SENDRECV;
};

template <class C>
class MediaContentDescriptionImpl : public MediaContentDescription {
 public:
  typedef C CodecType;

  const std::vector<C>& codecs() const { return codecs_; }
  void set_codecs(const std::vector<C>& codecs) { codecs_ = codecs; }
  // For readers that fill the list line by line without copying it whole.
  std::vector<C>* mutable_codecs() { return &codecs_; }
  bool has_codecs() const override { return !codecs_.empty(); }
  // Compares the id alone, so a codec of another name under the same id also counts. An empty list
  // gives false.
  bool HasCodec(int id) const {
    return std::any_of(codecs_.begin(), codecs_.end(),
                       [id](const C& codec) { return codec.id == id; });
  }
  void AddCodec(const C& codec) { codecs_.push_back(codec); }

 private:
  std::vector<C> codecs_;
};

class AudioContentDescription : public MediaContentDescriptionImpl<AudioCodec> {
 public:
  AudioContentDescription() : agc_minus_10db_(false) {}

  // The copy constructor takes the codecs and the shared settings along. The caller owns the
  // result.
  ContentDescription* Copy() const override {
    return new AudioContentDescription(*this);
  }
  MediaType type() const override { return MEDIA_TYPE_AUDIO; }

  const std::string& lang() const { return lang_; }
  void set_lang(const std::string& lang) { lang_ = lang; }

  // Asks for a 10 dB lower automatic gain.
  bool agc_minus_10db() const { return agc_minus_10db_; }
  void set_agc_minus_10db(bool enable) { agc_minus_10db_ = enable; }

 private:
  bool agc_minus_10db_;
  std::string lang_;
};

class VideoContentDescription : public MediaContentDescriptionImpl<VideoCodec> {
 public:
  ContentDescription* Copy() const override {
    return new VideoContentDescription(*this);
  }
  MediaType type() const override { return MEDIA_TYPE_VIDEO; }
};

class DataContentDescription : public MediaContentDescriptionImpl<DataCodec> {
 public:
  ContentDescription* Copy() const override {
    return new DataContentDescription(*this);
  }
  MediaType type() const override { return MEDIA_TYPE_DATA; }
};

}  // namespace cricket
