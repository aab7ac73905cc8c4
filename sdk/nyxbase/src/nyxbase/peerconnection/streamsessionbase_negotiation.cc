// Offer and answer steps of a stream session: the constraints, creating and
// applying descriptions with the far end's transport values and our codec
// and rate preferences, re-negotiation, the edits of remote streams in a
// description's text, and the checks publish and subscribe run first.

#include <math.h>

#include <algorithm>
#include <memory>
#include <string>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/videooption.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace rtcimp {

namespace {

// The longest real wait between two looks at the tick source, so that a
// test's clock moving past the deadline ends the wait promptly.
const int kWaitSliceMs = 20;
// The ceiling, in kbps, for the start rate that GetVideoBitrates hands out; the min and max rates
// are not limited by it.
const int kStartBitrateCapKbps = 600;
// Below this side the rate formula has no meaning (at 1x1 it divides by
// zero).
const int kSmallestRateSide = 16;

// The SRTP suite written into the crypto lines that EnsureSdesCrypto adds: AES-128 in counter mode
// with an 80-bit HMAC-SHA1 tag.
const char kSdesSuite[] = "AES_CM_128_HMAC_SHA1_80";
// These section names are also the values of the kind argument in RemoveStreamFromDesc and
// GetStreamInfo, and of what ContentNameOfMediaType returns, so changing one changes what callers
// have to pass.
const char kContentAudio[] = "audio";
const char kContentVideo[] = "video";
const char kContentData[] = "data";
const char kGroupBundle[] = "BUNDLE";

// A mandatory constraint replaces an earlier one of the same key.
void SetMandatory(webrtc::FakeConstraints* constraints,
                  const std::string& key,
                  bool value) {
  // The set is rebuilt without the key because adding a mandatory constraint appends it: two
  // entries of one key could then disagree. The other entries keep their order and the replaced
  // key moves to the end.
  webrtc::MediaConstraintsInterface::Constraints kept;
  for (const auto& c : constraints->GetMandatory()) {
    if (c.key != key)
      kept.push_back(c);
  }
  webrtc::FakeConstraints rebuilt;
  for (const auto& c : kept)
    rebuilt.AddMandatory(c.key, c.value);
  // The optional constraints have to be carried over too, since the rebuilt object overwrites the
  // caller's whole set.
  for (const auto& c : constraints->GetOptional())
    rebuilt.AddOptional(c.key, c.value);
  rebuilt.AddMandatory(key, value ? "true" : "false");
  *constraints = rebuilt;
}

// Gives the id as it appears in the log lines of the publish and subscribe checks, for example
// "u1|d1|2".
std::string MediaText(const MediaId& id) {
  return id.userId + "|" + id.deviceId + "|" + std::to_string(id.type);
}

// The cast is unchecked, so the section must hold a media description. A null section or a section
// without a description gives null.
cricket::MediaContentDescription* MediaOf(cricket::ContentInfo* content) {
  return content ? static_cast<cricket::MediaContentDescription*>(
                       content->description)
                 : nullptr;
}

// With DTLS off the keys travel in the descriptions: a media section
// without a crypto line would carry its media in the clear, so it gets
// one (the configured key is written into it afterwards).
void EnsureSdesCrypto(webrtc::SessionDescriptionInterface* desc) {
  cricket::SessionDescription* contents = desc->description();
  if (!contents)
    return;
  for (const cricket::ContentInfo& info : contents->contents()) {
    auto* media =
        static_cast<cricket::MediaContentDescription*>(info.description);
    // Rejected sections carry no media, and data sections are left as they are.
    if (!media || info.rejected || media->type() == cricket::MEDIA_TYPE_DATA)
      continue;
    // A section that already has a crypto line keeps it, so a second run over the same description
    // adds nothing.
    if (media->cryptos().empty())
      media->AddCrypto(cricket::CryptoParams(1, kSdesSuite, "", ""));
  }
}

}  // namespace

// --- Waiting observers ------------------------------------------------------

// Measured on the runtime tick, so that a test's clock decides when the
// wait is over; the event only cuts the wait short.
SynchronizeObserver::SynchronizeObserver() : start_(rtc::TickMs()) {}

// The deadline counts from the construction of the observer, not from this call. Returns true once
// a callback has come, false when the time ran out first. The calling thread handles no messages
// here, so a callback queued to that same thread could not arrive during the wait.
bool SynchronizeObserver::Wait() {
  // Readers each wait first; once one wait has run out, the others look
  // only, or a silent connection would hold the worker once per reader.
  if (done_.load() || timedOut_.load())
    return done_.load();
  for (;;) {
    // Unsigned subtraction stays right when the tick counter wraps. A tick earlier than start_
    // would come out as a huge number and end the wait.
    const uint32_t waited = rtc::TickMs() - start_;
    if (waited >= static_cast<uint32_t>(kDescriptionWaitMs))
      break;
    // The last slice is cut to what is left: with 7 ms to the deadline it waits 7 ms, not the full
    // slice.
    const int slice = std::min<int>(
        kDescriptionWaitMs - static_cast<int>(waited), kWaitSliceMs);
    if (event_.Wait(slice))
      break;
  }
  // done_ is read again because a callback may have come between the last slice and here. One that
  // comes even later still sets done_, so a later Wait() returns true although an earlier one
  // returned false.
  if (!done_.load())
    timedOut_ = true;
  return done_.load();
}

// Callbacks store their result before calling this, so a reader released from Wait() finds it in
// place. done_ is set before the event, which means a woken waiter sees it as true; repeated calls
// do nothing.
void SynchronizeObserver::Notify() {
  if (done_.exchange(true))
    return;
  event_.Set();
}

// Takes ownership of the description. A null one leaves succeeded_ false, but the waiters are
// still woken, so they see a failure with an empty error text instead of running into the
// deadline.
void StreamOptCreateSessionDescriptionObserver::OnSuccess(
    webrtc::SessionDescriptionInterface* desc) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (desc) {
      RTLOG_F(LS_INFO) << "create session desciption success! desc = "
                       << static_cast<const void*>(desc);
      succeeded_ = true;
      desc_.reset(desc);
    }
  }
  Notify();
}

void StreamOptCreateSessionDescriptionObserver::OnFailure(
    const std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  RTLOG_F(LS_WARNING) << "create session desciption failed: " << error;
  Notify();
}

// Hands ownership to the caller. Null comes back after a failure, after a timeout and on a second
// call, since the first one empties desc_.
webrtc::SessionDescriptionInterface*
StreamOptCreateSessionDescriptionObserver::TakeDescription() {
  Wait();
  std::lock_guard<std::mutex> lock(mutex_);
  return desc_.release();
}

// Blocks until the result or the deadline. Taking the description does not reset the flag, so this
// may be asked before or after TakeDescription().
bool StreamOptCreateSessionDescriptionObserver::succeeded() {
  Wait();
  std::lock_guard<std::mutex> lock(mutex_);
  return succeeded_;
}

std::string StreamOptCreateSessionDescriptionObserver::error() {
  Wait();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void StreamOptSetSessionDescriptionObserver::OnSuccess() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    succeeded_ = true;
  }
  RTLOG_F(LS_INFO) << "set session desciption success!";
  Notify();
}

// The lock covers only the write of the text and is released before Notify(), so a woken reader
// does not run straight into a held mutex.
void StreamOptSetSessionDescriptionObserver::OnFailure(
    const std::string& error) {
  RTLOG_F(LS_WARNING) << "set session desciption failed: " << error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  Notify();
}

// False covers both a refused description and no reply in time; after a timeout error() is empty,
// which tells the two apart in most cases.
bool StreamOptSetSessionDescriptionObserver::succeeded() {
  Wait();
  std::lock_guard<std::mutex> lock(mutex_);
  return succeeded_;
}

std::string StreamOptSetSessionDescriptionObserver::error() {
  Wait();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

int CheckCreateDescSuccess(
    StreamOptCreateSessionDescriptionObserver* observer) {
  // succeeded() does the waiting. After a timeout the error() call below returns at once, because
  // timedOut_ is already set. A null observer counts as a failure.
  if (observer && observer->succeeded())
    return 0;
  RTLOG_F(LS_ERROR) << "create SessionDescription  failed! error: "
                    << (observer ? observer->error() : std::string());
  return 1001;
}

// --- Constraints ------------------------------------------------------------

webrtc::FakeConstraints* StreamSessionBase::CreateMediaConstraints() {
  // The caller owns the returned object. The DTLS and the SDES branch both keep SRTP on and differ
  // in where the keys come from.
  auto* constraints = new webrtc::FakeConstraints();
  SetMandatory(constraints, "OfferToReceiveAudio", true);
  SetMandatory(constraints, "OfferToReceiveVideo", true);
  if (m_useDtls) {
    SetMandatory(constraints, "DtlsSrtpKeyAgreement", true);
    SetMandatory(constraints, "useSrtp", true);
  } else {
    // SDES: the keys are in the descriptions, and SRTP must stay on, or
    // the media would go out unencrypted.
    SetMandatory(constraints, "useSrtp", true);
    // SCTP data channels run over DTLS, so without DTLS the data channel has to be the RTP kind.
    SetMandatory(constraints, "RtpDataChannels", true);
    SetMandatory(constraints, "DtlsSrtpKeyAgreement", false);
  }
  // Added as optional, so a connection that does not know the key is not made to fail by it.
  if (m_dropReceiveMedia)
    constraints->AddOptional("dropReceiveMedia", "true");
  return constraints;
}

void StreamSessionBase::CreateOfferConstraints(
    webrtc::FakeConstraints& constraints) {
  // SetLocalSdp uses these for answers as well as offers: both directions ask to receive audio and
  // video.
  SetMandatory(&constraints, "OfferToReceiveAudio", true);
  SetMandatory(&constraints, "OfferToReceiveVideo", true);
}

// --- Local and remote descriptions ----------------------------------------

int StreamSessionBase::SetLocalSdp(const std::string& type, bool iceRestart) {
  RTLOG_THIS(LS_INFO) << "type=" << type << ", iceRestart=" << iceRestart;
  // Creation is asynchronous: the observer collects the result and CheckCreateDescSuccess blocks
  // for it, so this method returns only after the description has been created and applied, or has
  // failed.
  rtc::scoped_refptr<StreamOptCreateSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptCreateSessionDescriptionObserver>());
  webrtc::FakeConstraints constraints;
  CreateOfferConstraints(constraints);
  if (iceRestart)
    SetMandatory(&constraints, "IceRestart", true);
  // Any type other than the offer string leads to an answer, which needs a remote offer to be
  // applied already.
  if (type == webrtc::SessionDescriptionInterface::kOffer)
    m_peerConnection->CreateOffer(observer.get(), &constraints);
  else
    m_peerConnection->CreateAnswer(observer.get(), &constraints);
  const int rv = CheckCreateDescSuccess(observer.get());
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  // Ownership moves from the observer to SetLocalDesc and from there to the peer connection.
  return SetLocalDesc(observer->TakeDescription());
}

// Parses the text and passes the result to SetRemoteDesc, which takes ownership on each of its
// paths. The text is masked before logging because it can hold ICE passwords and SDES keys.
int StreamSessionBase::SetRemoteSdp(const std::string& type,
                                    const std::string& sdp) {
  RTLOG_THIS(LS_INFO) << "type=" << type
                      << ", sdp=" << SDPUtils::maskSecrets(sdp);
  webrtc::SessionDescriptionInterface* desc =
      webrtc::CreateSessionDescription(type, sdp);
  if (!desc) {
    RTLOG_THIS(LS_WARNING) << "CreateSessionDescription failed. type: " << type;
    return 1001;
  }
  const int rv = SetRemoteDesc(desc);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
  return rv;
}

// Takes ownership of desc. The edits must all come before SetLocalDescription, and
// PrepareLocalDesc runs after the others so that it works on the final credentials and keys.
int StreamSessionBase::SetLocalDesc(webrtc::SessionDescriptionInterface* desc) {
  if (!desc)
    return 1001;
  updateCodec4Desc("SetLocalDesc", desc);
  // Both values are needed: a user fragment without its password would leave a mismatched pair in
  // the description.
  if (!m_iceUfrag.empty() && !m_icePwd.empty())
    SDPUtils::setIceCredentials(desc, m_iceUfrag, m_icePwd);
  if (!m_useDtls) {
    // The missing crypto lines have to exist before setCryptoKey runs, or the sections just given
    // one would keep a blank key. The session's own key wins over the common one.
    EnsureSdesCrypto(desc);
    SDPUtils::setCryptoKey(desc, m_sdesKey.empty() ? SDPUtils::sdesKey()
                                                   : m_sdesKey);
  }
  PrepareLocalDesc(desc);
  rtc::scoped_refptr<StreamOptSetSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptSetSessionDescriptionObserver>());
  // The peer connection owns desc from here on, even if it refuses it, so desc must not be touched
  // afterwards.
  m_peerConnection->SetLocalDescription(observer.get(), desc);
  return observer->succeeded() ? 0 : 1001;
}

int StreamSessionBase::SetRemoteDesc(
    webrtc::SessionDescriptionInterface* desc) {
  if (!desc)
    return 1001;
  // Held here so that the early return on placeholders frees the description; release() below
  // passes it to the peer connection.
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  updateCodec4Desc("SetRemoteDesc", desc);
  if (!m_remoteIceUfrag.empty() && !m_icePwd.empty())
    SDPUtils::setIceCredentials(desc, m_remoteIceUfrag, m_icePwd);
  // An empty m_setup or m_fingerPrint keeps what the parsed text said. The digest is written only
  // with DTLS on, since SDES does not use one.
  if (!m_setup.empty())
    SDPUtils::setConnectionRole(desc, m_setup);
  if (!m_useDtls) {
    EnsureSdesCrypto(desc);
    SDPUtils::setCryptoKey(desc, m_sdesKey.empty() ? SDPUtils::sdesKey()
                                                   : m_sdesKey);
  } else if (!m_fingerPrint.empty()) {
    SDPUtils::setFingerprint(desc, m_fingerPrint);
  }
  // The loopback text's own credentials and digest are known to everybody:
  // negotiating against them (no server values given, or a digest that did
  // not read) would connect to whoever answers.
  if (SDPUtils::hasLoopbackPlaceholders(desc)) {
    RTLOG_THIS(LS_WARNING)
        << "remote description still holds the loopback placeholders: "
           "no ICE credentials or DTLS digest of the far end";
    return 1001;
  }
  rtc::scoped_refptr<StreamOptSetSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptSetSessionDescriptionObserver>());
  m_peerConnection->SetRemoteDescription(observer.get(), owned.release());
  return observer->succeeded() ? 0 : 1001;
}

// --- Codec and rate preferences --------------------------------------------

void StreamSessionBase::GetVideoBitrates(int32_t& start,
                                         int32_t& max,
                                         int32_t& min) {
  // The result is in kbps. Entries of m_videoBitrates are divided by 1000 and only the first one
  // counts, overriding the values from UpdateBitrateByResolution: an entry of 400000 and 1500000
  // gives min 400, max 1500 and start 400.
  int lo = m_videoMinBitrate;
  int hi = m_videoMaxBitrate;
  if (!m_videoBitrates.empty()) {
    const auto& first = *m_videoBitrates.begin();
    lo = first.second.first / 1000;
    hi = first.second.second / 1000;
  }
  start = std::min(lo, kStartBitrateCapKbps);
  max = hi;
  min = lo;
}

void StreamSessionBase::updateCodec4Desc(
    const std::string& label,
    webrtc::SessionDescriptionInterface* desc) {
  int32_t start = 0;
  int32_t max = 0;
  int32_t min = 0;
  // The order is start, max, min, here and in preferredVideoCodec below. All three have the same
  // type, so a swap would compile without complaint.
  GetVideoBitrates(start, max, min);
  const vexo::nyx::CameraCapability cap =
      vexo::nyx::getDefaultPublishCapability();
  const std::string codec = getVideoPriorityCodec();
  const std::string text =
      "rtcimp::StreamSessionBase::updateCodec4Desc:" + label +
      " video:" + codec + " " + std::to_string(cap.width) + "x" +
      std::to_string(cap.height) + "-" + std::to_string(cap.maxFPS) +
      " kbps:" + std::to_string(start) + " " + std::to_string(min) + "-" +
      std::to_string(max) + " audio:" + m_audioCodec;
  RTLOG(LS_INFO) << text;
  // The room may be absent; then the line goes to the local log only.
  if (m_room)
    m_room->createLogPduMsg(text, 2, 0);
  SDPUtils::preferredVideoCodec(desc, codec, start, max, min, cap);
  SDPUtils::preferredAudioCodec(desc, m_audioCodec);
}

void StreamSessionBase::UpdateBitrateByResolution(int32_t width,
                                                  int32_t height) {
  // Returning early keeps the rates of the last usable size.
  if (width < kSmallestRateSide || height < kSmallestRateSide) {
    RTLOG_THIS(LS_WARNING) << "capture size " << width << "x" << height
                           << " too small, rates kept";
    return;
  }
  const double n = static_cast<double>(width) * static_cast<double>(height);
  const double s = sqrt(n);
  const double ls = log10(s);
  // As log10(n) is twice ls, this equals 0.2 * s / ls, which grows a little slower than the side
  // of the picture. For 640x480, s is about 554.3 and ls about 2.744, so e is about 40.4.
  double e = log10(n) * s / (ls * ls) / 10.0;
  if (width > 1280)
    e *= sqrt(static_cast<double>(width) / 1280.0);
  // 640x480 gives k = 323, hence 646 kbps with a range of 323 to 1292. For 1920x1080 the width
  // factor is sqrt(1.5), which makes k = 893 and the range 893 to 3572.
  const int k = static_cast<int>(e * 8.0);
  m_videoBitrate = 2 * k;
  m_videoMinBitrate = k;
  m_videoMaxBitrate = 4 * k;
  RTLOG_THIS(LS_INFO) << width << "x" << height << " kbps:" << m_videoBitrate
                      << " " << m_videoMinBitrate << "-" << m_videoMaxBitrate;
}

// --- Re-negotiation ---------------------------------------------------------

bool StreamSessionBase::IsLocalOffer() {
  // False also when no local description is set yet, which ExchangeSdp treats as the answering
  // side. The peer connection must exist.
  const webrtc::SessionDescriptionInterface* local =
      m_peerConnection->local_description();
  return local && local->type() == webrtc::SessionDescriptionInterface::kOffer;
}

// Returns an empty string when there is no connection or no such description.
std::string StreamSessionBase::DescriptionText(bool local) {
  std::string text;
  webrtc::PeerConnectionInterface* connection = m_peerConnection.get();
  if (!connection)
    return text;
  // The description belongs to the connection, so it is fetched and written out in one step on the
  // signaling thread. Capturing locals by reference works because Invoke blocks until the lambda
  // has run.
  auto write = [&] {
    const webrtc::SessionDescriptionInterface* desc =
        local ? connection->local_description()
              : connection->remote_description();
    if (desc)
      desc->ToString(&text);
  };
  rtc::Thread* signaling = GetSignalingThread();
  // On the signaling thread itself the lambda is called directly, with no hop through its queue.
  if (signaling && !signaling->IsCurrent())
    signaling->Invoke<void>(write);
  else
    write();
  return text;
}

// Runs offer and answer again in the role this side had before. It needs an earlier remote
// description, and returns 1015 without one.
int StreamSessionBase::ExchangeSdp(const std::string& sdp) {
  if (!m_peerConnection || !m_peerConnection->remote_description()) {
    RTLOG_THIS(LS_WARNING) << "m_peerConnection or remote_description is NULL";
    return 1015;
  }
  // An empty argument reuses the current remote description. Its text is taken before either side
  // is changed.
  std::string text = sdp.empty() ? DescriptionText(false) : sdp;
  // The offer must be applied before its answer: the offering side sets local first, the answering
  // side sets remote first.
  if (IsLocalOffer()) {
    SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, text);
  } else {
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kOffer, text);
    SetLocalSdp(webrtc::SessionDescriptionInterface::kAnswer, false);
  }
  return 0;
}

// --- Pre-checks -------------------------------------------------------------

int StreamSessionBase::CheckPublishMedia(const MediaId& id) {
  // Returns 0 when publishing may go ahead and 11053 when this id is already published.
  if (!m_resourceManager->isPubedStream(id))
    return 0;
  RTLOG_THIS(LS_ERROR) << MediaText(id) << "  pub media can not be repeated.";
  return 11053;
}

int StreamSessionBase::CheckUnPublishMedia(const MediaId& id) {
  if (m_resourceManager->isPubedStream(id))
    return 0;
  RTLOG_THIS(LS_ERROR) << MediaText(id) << "  is not published.";
  return 11051;
}

int StreamSessionBase::CheckSubscribeMedia(const MediaId& id) {
  // Both conditions are needed: a stream that is published but not remote gives 11051, the same
  // code as an unknown one. The check for a repeated subscription comes after, with 11054.
  if (!m_resourceManager->isPubedStream(id) ||
      !m_resourceManager->isRemoteStream(id)) {
    RTLOG_THIS(LS_ERROR) << MediaText(id) << "  not published by remote.";
    return 11051;
  }
  if (m_resourceManager->isSubedStream(id)) {
    RTLOG_THIS(LS_ERROR) << MediaText(id) << "  sub media can not be repeated.";
    return 11054;
  }
  return 0;
}

int StreamSessionBase::CheckUnSubscribeMedia(const MediaId& id) {
  if (m_resourceManager->isSubedStream(id))
    return 0;
  RTLOG_THIS(LS_ERROR) << MediaText(id) << "  is not subscribed.";
  return 11052;
}

// --- Remote streams in a description's text --------------------------------

namespace {

// On entry *sdp holds SSRC lines, on return the whole description with those streams in it.
// Sections and transports missing from desc are added just for the writing and taken out again;
// streams put into a section that was already there stay in desc.
void GetSdpWithStreamRemote(webrtc::SessionDescriptionInterface* desc,
                            bool* contentExisted,
                            std::string* sdp,
                            uint32_t* firstSsrc,
                            const char* name) {
  bool existed = true;
  cricket::SessionDescription* contents = desc ? desc->description() : nullptr;
  if (!contents) {
    // Without a description *sdp is left as it was, still holding only the SSRC lines.
    if (contentExisted)
      *contentExisted = false;
    return;
  }
  cricket::ContentInfo* content = contents->GetContentByName(name);
  if (!content) {
    existed = false;
    // Building a std::string makes this compare the text, not the two pointers.
    if (name == std::string(kContentAudio)) {
      RTLOG_F(LS_WARNING) << " audioContent is null";
      contents->AddContent(name, cricket::NS_JINGLE_RTP, false,
                           SDPUtils::createDefaultAudioContent());
    } else {
      contents->AddContent(name, cricket::NS_JINGLE_RTP, false,
                           SDPUtils::createDefaultVideoContent());
    }
    content = contents->GetContentByName(name);
  }
  if (contentExisted)
    *contentExisted = existed;
  EnsureBundleGroup(desc, name);
  bool transportExisted = true;
  EnsureTransportInfo(desc, &transportExisted, name);
  // The added line end closes a last line that came without one. The lines must be read before sdp
  // is cleared for the output.
  SDPUtils::addStreamsFromSsrcLines(MediaOf(content), *sdp + "\r\n", firstSsrc);
  sdp->clear();
  desc->ToString(sdp);
  // Only what was added above is removed, so a section or transport that desc already had is kept.
  if (!existed)
    contents->RemoveContentByName(name);
  if (!transportExisted)
    contents->RemoveTransportInfoByName(name);
}

}  // namespace

void GetSdpWithStreamRemoteAudio(webrtc::SessionDescriptionInterface* desc,
                                 bool* contentExisted,
                                 std::string* sdp,
                                 uint32_t* firstSsrc) {
  GetSdpWithStreamRemote(desc, contentExisted, sdp, firstSsrc, kContentAudio);
}

void GetSdpWithStreamRemoteVideo(webrtc::SessionDescriptionInterface* desc,
                                 bool* contentExisted,
                                 std::string* sdp,
                                 uint32_t* firstSsrc) {
  GetSdpWithStreamRemote(desc, contentExisted, sdp, firstSsrc, kContentVideo);
}

void RemoveStreamFromDesc(webrtc::SessionDescriptionInterface* desc,
                          const std::string& kind,
                          const std::string& label,
                          std::string* out) {
  // For another kind the call does nothing, and out keeps its content.
  if (kind != kContentAudio && kind != kContentVideo)
    return;
  cricket::SessionDescription* contents = desc ? desc->description() : nullptr;
  if (!contents)
    return;
  cricket::MediaContentDescription* media =
      MediaOf(contents->GetContentByName(kind));
  if (media) {
    cricket::StreamParamsVec& streams = media->mutable_streams();
    // The label may be a stream's label or a track's id. A stream label removes each entry of the
    // section that carries it; the section itself stays, even with no streams left.
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [&](const cricket::StreamParams& s) {
                                   return s.sync_label == label ||
                                          s.id == label;
                                 }),
                  streams.end());
  }
  if (out) {
    out->clear();
    desc->ToString(out);
  }
}

// Parses the text, removes the stream and writes the text back in place. The kind must be "audio"
// or "video".
int DeleteRemoteStreamFromSDP(const std::string& label,
                              const std::string& kind,
                              std::string* sdp) {
  // The answer type serves only the parser, as SDP text does not record it. A null sdp is parsed
  // as empty text, which fails and returns before *sdp is written.
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc(
      webrtc::CreateSessionDescription(
          webrtc::SessionDescriptionInterface::kAnswer,
          sdp ? *sdp : std::string()));
  if (!desc) {
    RTLOG_F(LS_ERROR) << " streamLabel" << label;
    return 1001;
  }
  std::string out;
  RemoveStreamFromDesc(desc.get(), kind, label, &out);
  *sdp = out;
  return 0;
}

std::string GetStreamInfo(const std::string& kind,
                          const std::string& label,
                          const webrtc::SessionDescriptionInterface* desc) {
  const cricket::SessionDescription* contents =
      desc ? desc->description() : nullptr;
  // Sections are matched by media type, not by name, so one with another name is found too. A kind
  // that is neither audio nor video would fall to video here, but the check below stops it.
  const cricket::MediaType wanted = kind == kContentAudio
                                        ? cricket::MEDIA_TYPE_AUDIO
                                        : cricket::MEDIA_TYPE_VIDEO;
  if (contents && (kind == kContentAudio || kind == kContentVideo)) {
    for (const cricket::ContentInfo& info : contents->contents()) {
      auto* media = static_cast<const cricket::MediaContentDescription*>(
          info.description);
      if (!media || media->type() != wanted)
        continue;
      std::string lines;
      SDPUtils::buildStreamSsrcLines(media, label, &lines);
      // The first section of the wanted type decides; later ones of the same type are not
      // searched.
      return lines;
    }
  }
  RTLOG_F(LS_WARNING) << label << " not find";
  return std::string();
}

void EnsureTransportInfo(webrtc::SessionDescriptionInterface* desc,
                         bool* transportExisted,
                         const std::string& name) {
  cricket::SessionDescription* contents = desc ? desc->description() : nullptr;
  if (!contents)
    return;
  // The flag tells the caller whether to remove the transport again, as GetSdpWithStreamRemote
  // does.
  if (contents->GetTransportInfoByName(name)) {
    if (transportExisted)
      *transportExisted = true;
    return;
  }
  if (transportExisted)
    *transportExisted = false;
  // The template is the "data" transport; descriptions without one (the
  // loopback answer) lend their first, which BUNDLE makes shared anyway.
  const cricket::TransportInfo* source =
      contents->GetTransportInfoByName(kContentData);
  if (!source && !contents->transport_infos().empty())
    source = &contents->transport_infos().front();
  cricket::TransportDescription transport;
  if (source) {
    const cricket::TransportDescription& from = source->description;
    // The new transport shares credentials, role and digest with its source but starts with no
    // candidates.
    transport = cricket::TransportDescription(
        cricket::NS_JINGLE_ICE_UDP, from.transport_options, from.ice_ufrag,
        from.ice_pwd, from.ice_mode, from.connection_role,
        from.identity_fingerprint.get(), cricket::Candidates());
  } else {
    transport.transport_type = cricket::NS_JINGLE_ICE_UDP;
  }
  // source points into the list this call appends to, so it must not be used after it.
  contents->AddTransportInfo(cricket::TransportInfo(name, transport));
}

void EnsureBundleGroup(webrtc::SessionDescriptionInterface* desc,
                       const std::string& name) {
  cricket::SessionDescription* contents = desc ? desc->description() : nullptr;
  if (!contents)
    return;
  // With no groups at all the new one names all three sections, whether or not each is present.
  if (contents->groups().empty()) {
    cricket::ContentGroup bundle(kGroupBundle);
    bundle.AddContentName(kContentData);
    bundle.AddContentName(kContentVideo);
    bundle.AddContentName(kContentAudio);
    contents->AddGroup(bundle);
    return;
  }
  const cricket::ContentGroup* found = contents->GetGroupByName(kGroupBundle);
  // A description that has groups but no BUNDLE is left without one.
  if (!found)
    return;
  // The group can't be edited in place through a const pointer, so a copy is changed and swapped
  // in. The copy must be made before the removal, which invalidates found.
  cricket::ContentGroup bundle = *found;
  if (!bundle.HasContentName(name))
    bundle.AddContentName(name);
  contents->RemoveGroupByName(kGroupBundle);
  contents->AddGroup(bundle);
}

// --- Small helpers -----------------------------------------------------------

room_pdu::MediaStream* GetResourceStream(room_pdu::RoomResourceInfo* info,
                                         int index) {
  // The returned stream belongs to info. Asking for it already changes the message: the mutable
  // accessor creates the field and the version is stamped on it. An index outside 0 to 2 returns
  // null and leaves info untouched.
  if (!info)
    return nullptr;
  room_pdu::MediaStream* stream = nullptr;
  switch (index) {
    case 0:
      stream = info->mutable_stream();
      break;
    case 1:
      stream = info->mutable_stream_assist1();
      break;
    case 2:
      stream = info->mutable_stream_assist2();
      break;
    default:
      return nullptr;
  }
  stream->set_sdp_version(3);
  return stream;
}

// Takes the numbers that ToPduMediaType returns. Screen sharing has no section of its own: kScreen
// becomes 3 there and "video" here.
std::string ContentNameOfMediaType(int type) {
  switch (type) {
    case 2:
      return kContentAudio;
    case 1:
    case 3:
      return kContentVideo;
    default:
      return std::string();
  }
}

// An unknown type gives 0, for which ContentNameOfMediaType returns an empty name.
int ToPduMediaType(int type) {
  switch (type) {
    case MediaId::kAudio:
      return 2;
    case MediaId::kVideo:
      return 1;
    case MediaId::kScreen:
      return 3;
    default:
      return 0;
  }
}

}  // namespace rtcimp
