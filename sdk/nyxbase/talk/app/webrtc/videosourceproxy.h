#pragma once

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/proxy.h"

namespace webrtc {

BEGIN_PROXY_MAP(VideoSource)
  PROXY_CONSTMETHOD0(SourceState, GetState)
  PROXY_METHOD0(cricket::VideoCapturer*, GetVideoCapturer)
  PROXY_METHOD0(bool, Stop)
  PROXY_METHOD0(void, Restart)
  PROXY_METHOD1(bool, AddSink, cricket::VideoRenderer*)
  PROXY_METHOD1(bool, RemoveSink, cricket::VideoRenderer*)
  PROXY_CONSTMETHOD0(const cricket::VideoOptions*, GetOptions)
  PROXY_METHOD0(cricket::VideoRenderer*, GetFrameInput)
  PROXY_METHOD1(void, ApplyConstraints, const MediaConstraintsInterface*)
  PROXY_METHOD1(void, RegisterObserver, ObserverInterface*)
  PROXY_METHOD1(void, UnregisterObserver, ObserverInterface*)
END_PROXY()

}  // namespace webrtc
