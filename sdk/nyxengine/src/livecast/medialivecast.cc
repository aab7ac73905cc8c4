#include "src/livecast/medialivecast.h"

#include "src/audio/audioimp.h"

namespace rtcimp {

MediaLivecast::MediaLivecast(Owner* owner) : m_owner(owner) {}
MediaLivecast::~MediaLivecast() {}
int MediaLivecast::init(const std::string&, const vexo::nyx::CameraCapability&, bool) { return 1015; }
void MediaLivecast::uninit() {}
bool MediaLivecast::setMuteAudio(bool mute) { m_mute = mute; return true; }
void MediaLivecast::onAudioFormat(int, int) {}
void MediaLivecast::onAudioData(int64_t, const char*, unsigned) {}
void MediaLivecast::SetSize(int, int) {}
void MediaLivecast::RenderFrame(const vexo::nyx::IVideoFrame*) {}
void MediaLivecast::onEncodedSpsPps(const uint8_t*, int, const uint8_t*, int) {}
void MediaLivecast::onEncodedVideo(const uint8_t*, int, bool) {}
void MediaLivecast::onEncodedAudio(const uint8_t*, int) {}
void MediaLivecast::onDisconnect(int) {}
void MediaLivecast::OnMessage(rtcbase::RtMessage*) {}
void MediaLivecast::Run(rtcbase::RtThread*) {}
void MediaLivecast::setPusherFactoryForTesting(PusherFactory factory) { m_pusher_factory = factory; }
void MediaLivecast::setManualStepsForTesting(bool manual) { m_manual_steps = manual; }
bool MediaLivecast::encodeAudio() { return false; }
bool MediaLivecast::encodeVideo() { return false; }
uint64_t MediaLivecast::nowMicros() const { return 0; }
void MediaLivecast::countForStats(int, int) {}

}  // namespace rtcimp
