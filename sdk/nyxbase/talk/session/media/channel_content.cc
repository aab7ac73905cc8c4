// The base channel's content and streams: what it does with each applied
// local and remote media description, and the stream operations the
// session calls directly.

#include <algorithm>

#include "talk/session/media/channel.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/session.h"

namespace cricket {

namespace {

// Turns session descriptions into channel settings on the worker thread. The description calls
// pick one media content and hand it over with a blocking call; the base steps then set header
// extensions, SRTP keys, RTCP multiplexing, streams and direction. Methods ending in _w do the
// work and expect to be on the worker thread already, while their public counterparts make the
// hop. The lists local_streams_ and remote_streams_ record what descriptions have set up, and each
// new description is compared with them. Failures come back as false plus a message, which is
// dropped when the caller passes a null error_desc.
void SafeSetError(const std::string& message, std::string* error_desc) {
  if (error_desc)
    *error_desc = message;
}

// Whether some stream of |streams| holds |ssrc| among its SSRCs.
bool HoldsSsrc(const StreamParamsVec& streams, uint32_t ssrc) {
  return GetStreamBySsrc(streams, ssrc) != nullptr;
}

// Matches on both group and id, since an update that ends a stream names it without SSRCs. The
// result points into the given vector, so it must not be used after that vector changes; null
// means no match.
const StreamParams* FindByGroupAndId(const StreamParamsVec& streams,
                                     const StreamParams& wanted) {
  for (const StreamParams& sp : streams) {
    if (sp.groupid == wanted.groupid && sp.id == wanted.id)
      return &sp;
  }
  return nullptr;
}

}  // namespace

// Invoke blocks until the lambda has run, which is why capturing the arguments by reference is
// sound: content and error_desc need to live only for this call.
bool BaseChannel::SetLocalContent(const MediaContentDescription* content,
                                  ContentAction action,
                                  std::string* error_desc) {
  return worker_thread_->Invoke<bool>(
      [&]() { return ApplyLocalContent(content, action, error_desc); });
}

bool BaseChannel::SetRemoteContent(const MediaContentDescription* content,
                                   ContentAction action,
                                   std::string* error_desc) {
  return worker_thread_->Invoke<bool>(
      [&]() { return ApplyRemoteContent(content, action, error_desc); });
}

bool BaseChannel::ApplyLocalDescription(const SessionDescription* desc,
                                        ContentAction action,
                                        std::string* error_desc) {
  const ContentInfo* info = desc ? GetFirstContent(desc) : nullptr;
  // No description, no content for this channel or a rejected content all count as success:
  // nothing is applied, the channel keeps its earlier settings and error_desc is left untouched.
  if (!info || !info->description || info->rejected)
    return true;
  // The cast is unchecked, so GetFirstContent must yield a content whose description really is a
  // media description.
  const MediaContentDescription* content =
      static_cast<const MediaContentDescription*>(info->description);
  if (!SetLocalContent(content, action, error_desc)) {
    LOG(LS_ERROR) << "Failure in SetLocalContent with action " << action;
    return false;
  }
  return true;
}

bool BaseChannel::ApplyRemoteDescription(const SessionDescription* desc,
                                         ContentAction action,
                                         std::string* error_desc) {
  const ContentInfo* info = desc ? GetFirstContent(desc) : nullptr;
  // As on the local side, a missing or rejected content is success with no change, not a failure.
  if (!info || !info->description || info->rejected)
    return true;
  const MediaContentDescription* content =
      static_cast<const MediaContentDescription*>(info->description);
  if (!SetRemoteContent(content, action, error_desc)) {
    LOG(LS_ERROR) << "Failure in SetRemoteContent with action " << action;
    return false;
  }
  return true;
}

// The steps are independent: one failure turns the result false but does not stop the later ones.
// Each failing step overwrites the message, so if both the extensions and the mux step fail,
// error_desc ends up with the mux text. A false result therefore does not mean that nothing
// changed.
bool BaseChannel::ApplyBaseLocalContent(const MediaContentDescription* content,
                                        ContentAction action,
                                        std::string* error_desc) {
  // Every step runs, so a description applies as far as it can.
  bool ret = true;
  // Must come before the SRTP step, which tests it. With use_srtp_ false and a content that
  // requires crypto, this assignment is what makes SetSrtp_w run.
  secure_required_ = content->crypto_required() != CT_NONE;
  if (content->rtp_header_extensions_set() &&
      !media_channel_->SetRecvRtpHeaderExtensions(
          content->rtp_header_extensions())) {
    SafeSetError("Failed to set receive rtp header extensions for " +
                     MediaTypeToString(content->type()) + " content.",
                 error_desc);
    ret = false;
  }
  if ((use_srtp_ || secure_required_) &&
      !SetSrtp_w(content->cryptos(), action, CS_LOCAL, error_desc))
    ret = false;
  if (!SetRtcpMux_w(content->rtcp_mux(), action, CS_LOCAL, error_desc))
    ret = false;
  if (!UpdateLocalStreams_w(content->streams(), action, error_desc))
    ret = false;
  // Set even when a step above failed, so the direction follows the latest description whatever
  // the result.
  set_local_content_direction(content->direction());
  return ret;
}

// Mirrors the local case with the roles turned round: the remote side's header extensions
// configure what we send, and its bandwidth caps our sending. Here too every step runs and the
// last failure's message stays.
bool BaseChannel::ApplyBaseRemoteContent(const MediaContentDescription* content,
                                         ContentAction action,
                                         std::string* error_desc) {
  bool ret = true;
  if (content->rtp_header_extensions_set() &&
      !media_channel_->SetSendRtpHeaderExtensions(
          content->rtp_header_extensions())) {
    SafeSetError("Failed to set send rtp header extensions for " +
                     MediaTypeToString(content->type()) + " content.",
                 error_desc);
    ret = false;
  }
  // secure_required_ is not derived from the remote content; it still has the value that the last
  // local content gave it.
  if ((use_srtp_ || secure_required_) &&
      !SetSrtp_w(content->cryptos(), action, CS_REMOTE, error_desc))
    ret = false;
  if (!SetRtcpMux_w(content->rtcp_mux(), action, CS_REMOTE, error_desc))
    ret = false;
  if (!media_channel_->SetMaxSendBandwidth(content->bandwidth())) {
    SafeSetError("Failed to set max send bandwidth for " +
                     MediaTypeToString(content->type()) + " content.",
                 error_desc);
    ret = false;
  }
  if (!UpdateRemoteStreams_w(content->streams(), action, error_desc))
    ret = false;
  set_remote_content_direction(content->direction());
  return ret;
}

// Takes the keys from one of two sources: the DTLS handshake, in which case the description must
// bring none, or the cryptos in the description, which go through srtp_filter_ as an offer/answer
// exchange. |src| tells the filter which side is speaking.
bool BaseChannel::SetSrtp_w(const std::vector<CryptoParams>& cryptos,
                            ContentAction action,
                            ContentSource src,
                            std::string* error_desc) {
  // Leaves before the cryptos are looked at, so an update neither changes keys nor fails because
  // of them.
  if (action == CA_UPDATE)
    return true;
  // Without a transport this is false, and the cryptos are then negotiated through the filter.
  const bool dtls = transport_channel_ && transport_channel_->IsDtlsActive();
  if (dtls) {
    if (!cryptos.empty()) {
      SafeSetError("Cryptos must be empty when DTLS is active.", error_desc);
      return false;
    }
    // Keys come from the handshake.
    return true;
  }
  bool ret = true;
  switch (action) {
    case CA_OFFER:
      ret = srtp_filter_.SetOffer(cryptos, src);
      break;
    case CA_PRANSWER:
      ret = srtp_filter_.SetProvisionalAnswer(cryptos, src);
      break;
    case CA_ANSWER:
      ret = srtp_filter_.SetAnswer(cryptos, src);
      break;
    default:
      break;
  }
  if (!ret) {
    SafeSetError("Failed to setup SRTP filter.", error_desc);
    return false;
  }
  return true;
}

bool BaseChannel::SetRtcpMux_w(bool enable,
                               ContentAction action,
                               ContentSource src,
                               std::string* error_desc) {
  // Starts as false so that an action outside the cases below is an error. SetSrtp_w starts from
  // true instead.
  bool ret = false;
  switch (action) {
    case CA_OFFER:
      ret = rtcp_mux_filter_.SetOffer(enable, src);
      break;
    case CA_PRANSWER:
      ret = rtcp_mux_filter_.SetProvisionalAnswer(enable, src);
      break;
    case CA_ANSWER:
      ret = rtcp_mux_filter_.SetAnswer(enable, src);
      // Just the final answer gives up the RTCP transport. A provisional answer can still be
      // replaced by one without multiplexing, which would need that transport again.
      if (ret && rtcp_mux_filter_.IsActive())
        DestroyRtcpTransport_w();
      break;
    // An update skips the filter but still reaches the writable check at the end, because ret is
    // true.
    case CA_UPDATE:
      // Updates carry no multiplexing information.
      ret = true;
      break;
    default:
      break;
  }
  if (!ret) {
    SafeSetError("Failed to setup RTCP mux filter.", error_desc);
    return false;
  }
  // With RTCP on the RTP transport, the RTCP side no longer has to become
  // writable.
  if (rtcp_mux_filter_.IsActive() && transport_channel_ &&
      transport_channel_->writable())
    ChannelWritable_w();
  return true;
}

void BaseChannel::DestroyRtcpTransport_w() {
  if (rtcp_transport_channel_) {
    LOG(LS_INFO) << "Enabling rtcp-mux for " << content_name_
                 << " by destroying RTCP transport channel";
    // Component 2 is RTCP, component 1 is RTP; passing null takes the RTCP transport away from the
    // channel.
    SetTransportChannel_w(nullptr, 2);
  }
}

// Switches multiplexing on without an offer and answer. The test and the change run in one task on
// the worker thread, and a call when it is already active does nothing.
void BaseChannel::ActivateRtcpMux() {
  worker_thread_->Invoke<void>([this]() {
    if (!rtcp_mux_filter_.IsActive()) {
      rtcp_mux_filter_.SetActive();
      DestroyRtcpTransport_w();
    }
  });
}

// Handles two kinds of list. For CA_UPDATE it holds changes to single streams; for an offer or
// answer it is the complete set, and the difference from local_streams_ decides what to remove and
// add.
bool BaseChannel::UpdateLocalStreams_w(const StreamParamsVec& streams,
                                       ContentAction action,
                                       std::string* error_desc) {
  if (action == CA_UPDATE) {
    // Stops at the first failure, but entries handled before it stay applied. The list is changed
    // after the media channel agrees, so the two stay in step.
    for (const StreamParams& update : streams) {
      const StreamParams* known = FindByGroupAndId(local_streams_, update);
      // Known without SSRCs means remove; unknown with SSRCs means add. The other two
      // combinations, such as new SSRCs for a known stream, are logged and skipped without failing
      // the call.
      if (known && !update.has_ssrcs()) {
        // Copied out first, because |known| points into local_streams_ and removing the entry
        // invalidates it.
        const uint32_t ssrc = known->first_ssrc();
        if (!media_channel_->RemoveSendStream(ssrc)) {
          SafeSetError("Failed to remove send stream with ssrc " +
                           std::to_string(ssrc) + ".",
                       error_desc);
          return false;
        }
        RemoveStreamBySsrc(&local_streams_, ssrc);
      } else if (!known && update.has_ssrcs()) {
        if (!media_channel_->AddSendStream(update)) {
          SafeSetError("Failed to add send stream ssrc: " +
                           std::to_string(update.first_ssrc()),
                       error_desc);
          return false;
        }
        local_streams_.push_back(update);
        LOG(LS_INFO) << "Add send stream ssrc: " << update.first_ssrc();
      } else {
        LOG(LS_WARNING) << "Ignore unsupported stream update";
      }
    }
    return true;
  }
  if (action != CA_OFFER && action != CA_PRANSWER && action != CA_ANSWER)
    return false;

  // The list is the whole set of streams to send.
  bool ret = true;
  // Streams are compared by first SSRC. With 1 and 2 in place and a new list of 2 and 3, this loop
  // removes 1, and the next one skips 2 and adds 3. A stream that keeps its first SSRC is not
  // passed to the media channel again, even if its other fields differ.
  for (const StreamParams& old : local_streams_) {
    if (!HoldsSsrc(streams, old.first_ssrc()) &&
        !media_channel_->RemoveSendStream(old.first_ssrc())) {
      SafeSetError("Failed to remove send stream with ssrc " +
                       std::to_string(old.first_ssrc()) + ".",
                   error_desc);
      ret = false;
    }
  }
  for (const StreamParams& sp : streams) {
    if (HoldsSsrc(local_streams_, sp.first_ssrc()))
      continue;
    if (media_channel_->AddSendStream(sp)) {
      LOG(LS_INFO) << "Add send ssrc: " << sp.first_ssrc();
    } else {
      SafeSetError(
          "Failed to add send stream ssrc: " + std::to_string(sp.first_ssrc()),
          error_desc);
      ret = false;
    }
  }
  // Must wait until both loops are done, since they compare against the old list.
  local_streams_ = streams;
  return ret;
}

// Follows the same scheme as UpdateLocalStreams_w, but goes through AddRecvStream_w and
// RemoveRecvStream_w so that the bundle filter changes along with the media channel.
bool BaseChannel::UpdateRemoteStreams_w(const StreamParamsVec& streams,
                                        ContentAction action,
                                        std::string* error_desc) {
  if (action == CA_UPDATE) {
    for (const StreamParams& update : streams) {
      const StreamParams* known = FindByGroupAndId(remote_streams_, update);
      if (known && !update.has_ssrcs()) {
        // Read before the removal below, which invalidates |known|.
        const uint32_t ssrc = known->first_ssrc();
        if (!RemoveRecvStream_w(ssrc)) {
          SafeSetError("Failed to remove remote stream with ssrc " +
                           std::to_string(ssrc) + ".",
                       error_desc);
          return false;
        }
        RemoveStreamBySsrc(&remote_streams_, ssrc);
      } else if (!known && update.has_ssrcs()) {
        if (!AddRecvStream_w(update)) {
          SafeSetError("Failed to add remote stream ssrc: " +
                           std::to_string(update.first_ssrc()),
                       error_desc);
          return false;
        }
        remote_streams_.push_back(update);
        LOG(LS_INFO) << "Add remote stream ssrc: " << update.first_ssrc();
      } else {
        LOG(LS_WARNING) << "Ignore unsupported stream update."
                        << " Stream exists? " << (known ? 1 : 0)
                        << " new stream = " << update.ToString();
      }
    }
    return true;
  }
  if (action != CA_OFFER && action != CA_PRANSWER && action != CA_ANSWER)
    return false;

  bool ret = true;
  // Works against the old list, like the loop after it; remote_streams_ is replaced once both have
  // finished.
  for (const StreamParams& old : remote_streams_) {
    if (!HoldsSsrc(streams, old.first_ssrc()) &&
        !RemoveRecvStream_w(old.first_ssrc())) {
      SafeSetError("Failed to remove remote stream with ssrc " +
                       std::to_string(old.first_ssrc()) + ".",
                   error_desc);
      ret = false;
    }
  }
  for (const StreamParams& sp : streams) {
    if (HoldsSsrc(remote_streams_, sp.first_ssrc()))
      continue;
    if (AddRecvStream_w(sp)) {
      LOG(LS_INFO) << "Add remote ssrc: " << sp.first_ssrc();
    } else {
      SafeSetError("Failed to add remote stream ssrc: " +
                       std::to_string(sp.first_ssrc()),
                   error_desc);
      ret = false;
    }
  }
  remote_streams_ = streams;
  return ret;
}

// The filter learns of the stream after the media channel has accepted it, so a refused stream
// leaves no filter entry.
bool BaseChannel::AddRecvStream_w(const StreamParams& sp) {
  if (!media_channel_->AddRecvStream(sp))
    return false;
  return bundle_filter_.AddStream(sp);
}

bool BaseChannel::RemoveRecvStream_w(uint32_t ssrc) {
  // The filter entry goes first and its result is not used; the return value tells whether the
  // media channel removed the stream.
  bundle_filter_.RemoveStream(ssrc);
  return media_channel_->RemoveRecvStream(ssrc);
}

// Does not touch remote_streams_. A stream added this way is unknown to later descriptions, so
// they will not remove it.
bool BaseChannel::AddRecvStream(const StreamParams& sp) {
  return worker_thread_->Invoke<bool>([&]() { return AddRecvStream_w(sp); });
}

bool BaseChannel::RemoveRecvStream(uint32_t ssrc) {
  return worker_thread_->Invoke<bool>(
      [&]() { return RemoveRecvStream_w(ssrc); });
}

// Goes straight to the media channel: local_streams_ is not updated, and the bundle filter is for
// received streams.
bool BaseChannel::AddSendStream(const StreamParams& sp) {
  return worker_thread_->Invoke<bool>(
      [&]() { return media_channel_->AddSendStream(sp); });
}

bool BaseChannel::RemoveSendStream(uint32_t ssrc) {
  return worker_thread_->Invoke<bool>(
      [&]() { return media_channel_->RemoveSendStream(ssrc); });
}

bool BaseChannel::MuteStream(uint32_t ssrc, bool mute) {
  return worker_thread_->Invoke<bool>(
      [&]() { return MuteStream_w(ssrc, mute); });
}

bool BaseChannel::MuteStream_w(uint32_t ssrc, bool mute) {
  return media_channel_->MuteStream(ssrc, mute);
}

// Finds a stream by its id or its sync label and returns its first SSRC, or 0 when there is none,
// so 0 cannot stand for a real stream here.
uint32_t BaseChannel::SsrcByTrackId(const std::string& track_label) {
  // The stream lists belong to the worker thread.
  return worker_thread_->Invoke<uint32_t>([&]() -> uint32_t {
    // Does not stop at a match, so the last one in the list wins: if streams with first SSRCs 5
    // and 9, in that order, both match, the result is 9.
    auto lookup = [&track_label](const StreamParamsVec& streams) {
      uint32_t ssrc = 0;
      for (const StreamParams& sp : streams) {
        if (sp.id == track_label || sp.sync_label == track_label)
          ssrc = sp.first_ssrc();
      }
      return ssrc;
    };
    // Remote streams take precedence: a label present on both sides gives the remote SSRC, and the
    // local list is searched when the remote one yields 0.
    uint32_t ssrc = lookup(remote_streams_);
    if (ssrc)
      return ssrc;
    ssrc = lookup(local_streams_);
    if (ssrc)
      return ssrc;
    LOG(LS_WARNING) << static_cast<const void*>(this) << ": "
                    << "cricket::BaseChannel::SsrcByTrackId"
                    << ": "
                    << "cann't find ssrc. label=" << track_label;
    return 0;
  });
}

}  // namespace cricket
