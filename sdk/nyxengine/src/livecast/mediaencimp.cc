#include "src/livecast/mediaencimp.h"

namespace rtcimp {

class MediaEncImp::Callback {};

BitrateCalc::BitrateCalc(MediaEncImp* encoder) : m_encoder(encoder) {}
void BitrateCalc::initVideoInfo(int, int, int) {}
int BitrateCalc::setBitrateLevel(float) { return 0; }
void BitrateCalc::onBiterateChanged(float) {}

MediaEncImp::MediaEncImp(IMediaEncListener* listener)
    : m_listener(listener), m_calc(this) {}
MediaEncImp::~MediaEncImp() {}
int MediaEncImp::Init(const vexo::nyx::CameraCapability&, bool) { return 1001; }
int MediaEncImp::setVideoSize(int, int) { return 0; }
int MediaEncImp::EncodeYuv(vexo::nyx::IVideoFrame*) { return 1015; }
int MediaEncImp::EncodePcm(const char*, int) { return 1015; }
void MediaEncImp::Release() {}
void MediaEncImp::onBiterateChanged(float, float, int) {}
int MediaEncImp::inputLength() const { return 0; }
void MediaEncImp::onEncodedImage(const uint8_t*, const Fragment*, int, bool) {}
int MediaEncImp::resetVideoCodec(bool) { return 1001; }
int MediaEncImp::applyBitrate() { return 0; }
void MediaEncImp::releaseLocked() {}

}  // namespace rtcimp
