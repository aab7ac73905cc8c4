// The session's audio taps (remote, local and mixed), the engine's audio
// options on the local tracks, and the audio relays of the local
// recorders. Every registration goes to the session's peer connection;
// the session keeps which of its sinks holds each of the media stack's
// sink places, so that a second sink at a held place is refused (1009)
// rather than accepted and never fed.

#include "src/nyxbase/peerconnection/streamsessionbase.h"

#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/streamfactory.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// Connects named listeners, the mixer and the recorders' own sinks to the peer connection's audio,
// and keeps m_audioSinkPlaces in step with what is registered there. A named start checks the name
// and the connection, adds a proxy to m_audioDataListeners, checks the place and registers the
// proxy's sink; the place is taken once the peer connection returns 0. A stop runs the other way:
// sink unregistered, place freed, proxy removed. The mixer uses two sinks, for the microphone and
// for all playout, while the recorder relays pass on a sink from their caller and add no proxy.
constexpr int kNotFound = 1011;
constexpr int kUnavailable = 1009;
constexpr int kWrongState = 1015;

std::string Text(const MediaId& id) {
  return "userId = " + id.userId + ", deviceId = " + id.deviceId +
         ", type = " + std::to_string(id.type);
}

// 1015 for a tap name in use or a session without peer connection, with
// the error line of |method|; else 0.
int RefuseTapStart(AudioDataListenerProxyManager* taps,
                   bool hasPeerConnection,
                   const void* session,
                   const char* method,
                   const std::string& name,
                   const std::string& idText) {
  // Local and remote taps share one set of names: with a remote tap "u2" running, a local start as
  // "u2" gets 1015 too. Both refusals return the same code, so only the log tells them apart.
  if (taps->hasProxy(name)) {
    RTLOG(LS_ERROR) << session << ": rtcimp::StreamSessionBase::" << method
                    << ": Out Stream is already started. id = " << name
                    << idText;
    return kWrongState;
  }
  if (!hasPeerConnection) {
    RTLOG(LS_ERROR) << session << ": rtcimp::StreamSessionBase::" << method
                    << ": no peer connection. id = " << name;
    return kWrongState;
  }
  return 0;
}

}  // namespace

int StreamSessionBase::startRemoteAudioFrameCallback(
    const MediaId& id,
    const std::string& name,
    IAudioDataListener* listener,
    const vexo::nyx::AudioCodecInst& format) {
  RTLOG_THIS(LS_INFO) << "name=" << name << ", " << Text(id)
                      << ", listener=" << listener
                      << ", plfreq=" << format.plfreq
                      << ", channels=" << format.channels;
  // A nonzero code enters the branch and 0 falls through. This has to come before addProxy, so
  // that a refusal leaves no proxy behind, and before m_peerConnection is used below without
  // another check.
  if (int refused = RefuseTapStart(
          m_audioDataListeners.get(), m_peerConnection != nullptr, this,
          "startRemoteAudioFrameCallback", name, ", " + Text(id))) {
    return refused;
  }
  // A stream not (yet) subscribed falls back to all remote audio.
  std::string trackId;
  // An invalid or non-audio id skips the lookup, so trackId stays empty and a camera's id taps all
  // playout just as an empty id does.
  if (id.isValid() && id.isAudio()) {
    rtcbase::scoped_refptr<StreamResource> resource =
        m_resourceManager->GetStreamResource(id);
    if (resource)
      trackId = resource->getTrackId(0);
  }
  const std::string place = AudioSinkPlaces::Remote(trackId);
  // HeldByOther compares against the tap's own sink, so the proxy must exist before the place can
  // be checked. A refusal therefore takes the proxy out again; otherwise the name would answer
  // 1015 from then on.
  rtcbase::scoped_refptr<AudioDataListenerProxy> tap =
      m_audioDataListeners->addProxy(name, format, listener);
  if (m_audioSinkPlaces.HeldByOther(place, tap->sink())) {
    m_audioDataListeners->removeProxy(name);
    RTLOG_THIS(LS_ERROR) << "the audio of trackId=" << trackId
                         << " is taken already. id = " << name;
    return kUnavailable;
  }
  tap->mediaId = id;
  // The stop needs this track id. If the tap began with an empty id because the stream was not
  // subscribed, a new lookup after the subscription would find a real track and unregister at the
  // wrong place.
  tap->trackId = trackId;
  const int result =
      m_peerConnection->StartRemoteAudioFrameCallback(trackId, tap->sink());
  if (result == 0)
    m_audioSinkPlaces.Take(place, tap->sink());
  return result;
}

int StreamSessionBase::stopRemoteAudioFrameCallback(const MediaId& id,
                                                    const std::string& name) {
  RTLOG_THIS(LS_INFO) << "name=" << name << ", " << Text(id);
  rtcbase::scoped_refptr<AudioDataListenerProxy> tap =
      m_audioDataListeners->getProxy(name);
  if (!tap) {
    RTLOG_THIS(LS_ERROR) << "Not found a started outstream . id = " << name
                         << ", " << Text(id);
    return kWrongState;
  }
  // The sink leaves the peer connection before its proxy is removed, so that the media stack is
  // not left feeding a proxy that is gone. Without a connection the place and the name are still
  // given back.
  if (m_peerConnection)
    m_peerConnection->StopRemoteAudioFrameCallback(tap->trackId, tap->sink());
  m_audioSinkPlaces.Free(AudioSinkPlaces::Remote(tap->trackId), tap->sink());
  m_audioDataListeners->removeProxy(name);
  return 0;
}

int StreamSessionBase::startLocalAudioFrameCallback(
    const MediaId& id,
    const std::string& name,
    IAudioDataListener* listener,
    const vexo::nyx::AudioCodecInst& format) {
  RTLOG_THIS(LS_INFO) << "name=" << name << ", " << Text(id)
                      << ", listener=" << listener
                      << ", plfreq=" << format.plfreq
                      << ", channels=" << format.channels;
  if (int refused = RefuseTapStart(m_audioDataListeners.get(),
                                   m_peerConnection != nullptr, this,
                                   "startLocalAudioFrameCallback", name, "")) {
    return refused;
  }
  // As for a remote tap, the proxy comes first because the place is checked with its sink. There
  // is one microphone place: while "me" holds it, "me2" gets 1009.
  rtcbase::scoped_refptr<AudioDataListenerProxy> tap =
      m_audioDataListeners->addProxy(name, format, listener);
  if (m_audioSinkPlaces.HeldByOther(AudioSinkPlaces::Local(), tap->sink())) {
    m_audioDataListeners->removeProxy(name);
    RTLOG_THIS(LS_ERROR) << "the microphone's audio is taken already. id = "
                         << name;
    return kUnavailable;
  }
  tap->mediaId = id;
  const int result =
      m_peerConnection->StartLocalAudioFrameCallback(tap->sink());
  if (result == 0)
    m_audioSinkPlaces.Take(AudioSinkPlaces::Local(), tap->sink());
  return result;
}

int StreamSessionBase::stopLocalAudioFrameCallback(const std::string& name) {
  RTLOG_THIS(LS_INFO) << "name=" << name;
  rtcbase::scoped_refptr<AudioDataListenerProxy> tap =
      m_audioDataListeners->getProxy(name);
  if (!tap) {
    RTLOG_THIS(LS_ERROR) << "Not found a started outstream . id = " << name;
    return kWrongState;
  }
  if (m_peerConnection)
    m_peerConnection->StopLocalAudioFrameCallback(tap->sink());
  m_audioSinkPlaces.Free(AudioSinkPlaces::Local(), tap->sink());
  m_audioDataListeners->removeProxy(name);
  return 0;
}

int StreamSessionBase::startMixerAudioFrameCallback(
    const std::string& name,
    IAudioDataListener* listener,
    const vexo::nyx::AudioCodecInst& format) {
  RTLOG_THIS(LS_INFO) << "name=" << name << ", listener=" << listener
                      << ", plfreq=" << format.plfreq
                      << ", channels=" << format.channels;
  // A session has one mixer at most, so a second start gets 1015 whatever its name. Mixer names
  // live in the mixer and are not checked against m_audioDataListeners.
  if (m_audioMixer) {
    RTLOG_THIS(LS_ERROR) << "Audio Mixer already started!";
    return kWrongState;
  }
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << "no peer connection. id = " << name;
    return kWrongState;
  }
  // The mix needs both places: without one of them it would miss a side.
  const std::string remotePlace = AudioSinkPlaces::Remote(std::string());
  // No mixer sink exists yet, so null is passed and whichever sink holds the place counts as
  // another. Checking before Create means a refusal leaves m_audioMixer null, with nothing to
  // undo.
  if (m_audioSinkPlaces.HeldByOther(AudioSinkPlaces::Local(), nullptr) ||
      m_audioSinkPlaces.HeldByOther(remotePlace, nullptr)) {
    RTLOG_THIS(LS_ERROR) << "the microphone's or the playout's audio is "
                            "taken already. id = "
                         << name;
    return kUnavailable;
  }
  m_audioMixer = AudioMixer::Create();
  m_audioMixer->addProxy(name, format, listener);
  // The joiner gets a bare pointer, so the stop has to hand it null when the mixer goes.
  if (m_videoJoiner)
    m_videoJoiner->setAudioMixer(m_audioMixer.get());
  webrtc::MixerParticipant* local = m_audioMixer->OutStream("Local", format);
  webrtc::MixerParticipant* remote = m_audioMixer->OutStream("Remote", format);
  if (local && m_peerConnection->StartLocalAudioFrameCallback(local) == 0)
    m_audioSinkPlaces.Take(AudioSinkPlaces::Local(), local);
  if (remote &&
      m_peerConnection->StartRemoteAudioFrameCallback(std::string(), remote) ==
          0) {
    m_audioSinkPlaces.Take(remotePlace, remote);
  }
  return 0;
}

int StreamSessionBase::stopMixerAudioFrameCallback(const std::string& name) {
  RTLOG_THIS(LS_INFO) << "name=" << name;
  if (!m_audioMixer) {
    RTLOG_THIS(LS_ERROR) << "Audio Mixer not started!";
    return kWrongState;
  }
  // The name only picks the listener to remove. The mixer is torn down below even if no listener
  // has that name.
  m_audioMixer->removeProxy(name);
  // Both inputs are fetched while the mixer still stands, since they have to be unregistered
  // before uninit() and the release.
  webrtc::MixerParticipant* local = m_audioMixer->getStream("Local");
  webrtc::MixerParticipant* remote = m_audioMixer->getStream("Remote");
  if (m_peerConnection) {
    if (local)
      m_peerConnection->StopLocalAudioFrameCallback(local);
    if (remote)
      m_peerConnection->StopRemoteAudioFrameCallback(std::string(), remote);
  }
  m_audioSinkPlaces.Free(AudioSinkPlaces::Local(), local);
  m_audioSinkPlaces.Free(AudioSinkPlaces::Remote(std::string()), remote);
  m_audioMixer->uninit();
  m_audioMixer = nullptr;
  if (m_videoJoiner)
    m_videoJoiner->setAudioMixer(nullptr);
  return 0;
}

int StreamSessionBase::enableAudioOptions() {
  if (!m_resourceManager || !m_resourceManager->streamFactory()) {
    RTLOG_THIS(LS_ERROR) << "invalid status, no stream manager.";
    return kWrongState;
  }
  webrtc::FakeConstraints constraints =
      m_resourceManager->streamFactory()->getAudioConstraints();
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
  m_resourceManager->GetPubedStreams(streams);
  std::vector<rtc::scoped_refptr<webrtc::AudioTrackInterface>> tracks;
  for (const auto& stream : streams) {
    if (!stream)
      continue;
    for (const auto& track : stream->GetAudioTracks())
      tracks.push_back(track);
  }
  RTLOG_THIS(LS_INFO) << "audioTracks:" << tracks.size();
  for (const auto& track : tracks) {
    if (track->GetSource())
      track->GetSource()->ReadOptions(&constraints);
  }
  // Off and on again, so that the media stack takes the options now.
  for (const auto& track : tracks) {
    // A track that is off stays off and its observers hear nothing; one that is on ends on again,
    // after two changes.
    if (track->IsEnabled()) {
      track->SetEnabled(false);
      track->SetEnabled(true);
    }
  }
  return 0;
}

// The recorder brings its own sink, so no name is checked and no proxy is made. Starting again
// with the sink that already holds the place passes the check, as only another holder is refused.
int StreamSessionBase::StartLocalWebrtcAudioFrameCallback(
    webrtc::MixerParticipant* sink) {
  RTLOG_THIS(LS_INFO) << "callback = " << sink;
  if (!m_peerConnection)
    return kWrongState;
  if (m_audioSinkPlaces.HeldByOther(AudioSinkPlaces::Local(), sink))
    return kUnavailable;
  const int result = m_peerConnection->StartLocalAudioFrameCallback(sink);
  // A null sink goes to the peer connection, whose answer is returned, but it never takes the
  // place.
  if (result == 0 && sink)
    m_audioSinkPlaces.Take(AudioSinkPlaces::Local(), sink);
  return result;
}

int StreamSessionBase::StopLocalWebrtcAudioFrameCallback(
    webrtc::MixerParticipant* sink) {
  RTLOG_THIS(LS_INFO) << "callback = " << sink;
  // Freed before the connection is checked, so the place is given back even when 1015 is returned.
  m_audioSinkPlaces.Free(AudioSinkPlaces::Local(), sink);
  if (!m_peerConnection)
    return kWrongState;
  return m_peerConnection->StopLocalAudioFrameCallback(sink);
}

int StreamSessionBase::StartRemoteWebrtcAudioFrameCallback(
    const MediaId& id,
    webrtc::MixerParticipant* sink) {
  RTLOG_THIS(LS_INFO) << "mediaId = " << Text(id) << ", callback = " << sink;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  const std::string trackId = resource ? resource->getTrackId(0) : "";
  // Unlike the named tap, a relay does not fall back to all playout: without a track it returns
  // 1011, and it does so before it looks at the connection.
  if (trackId.empty())
    return kNotFound;
  if (!m_peerConnection)
    return kWrongState;
  const std::string place = AudioSinkPlaces::Remote(trackId);
  if (m_audioSinkPlaces.HeldByOther(place, sink))
    return kUnavailable;
  const int result =
      m_peerConnection->StartRemoteAudioFrameCallback(trackId, sink);
  if (result == 0 && sink)
    m_audioSinkPlaces.Take(place, sink);
  return result;
}

int StreamSessionBase::StopRemoteWebrtcAudioFrameCallback(
    const MediaId& id,
    webrtc::MixerParticipant* sink) {
  RTLOG_THIS(LS_INFO) << "mediaId = " << Text(id) << ", callback = " << sink;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  // The track id is looked up again here, not remembered from the start, so the relay has to be
  // stopped while id still leads to the track it was started with.
  const std::string trackId = resource ? resource->getTrackId(0) : "";
  if (trackId.empty())
    return kNotFound;
  m_audioSinkPlaces.Free(AudioSinkPlaces::Remote(trackId), sink);
  if (!m_peerConnection)
    return kWrongState;
  return m_peerConnection->StopRemoteAudioFrameCallback(trackId, sink);
}

}  // namespace rtcimp
