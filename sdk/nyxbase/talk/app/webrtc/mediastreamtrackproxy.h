/*
 * Declares thread-hopping wrappers for audio and video tracks through WebRTC's proxy macros. A
 * call on a wrapper is run on the signaling thread against the wrapped track while the caller
 * blocks for the result, so application threads can use tracks without their own locking.
 */
#pragma once

#include <string>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/proxy.h"

namespace webrtc {

// The digit in each macro is the argument count: SetEnabled takes one bool, hence PROXY_METHOD1.
// Entries must match the interface's signatures, constness included, because a pure virtual left
// out makes the proxy abstract. GetSignalLevel can fill a caller's stack int because the call
// finishes before returning.
BEGIN_PROXY_MAP(AudioTrack)
  PROXY_CONSTMETHOD0(std::string, GetKind)
  PROXY_CONSTMETHOD0(std::string, GetId)
  PROXY_CONSTMETHOD0(bool, IsEnabled)
  PROXY_CONSTMETHOD0(TrackState, GetState)
  PROXY_METHOD1(bool, SetEnabled, bool)
  PROXY_METHOD1(bool, SetState, TrackState)
  PROXY_CONSTMETHOD0(AudioSourceInterface*, GetSource)
  PROXY_METHOD1(void, AddSink, AudioSinkInterface*)
  PROXY_METHOD1(void, RemoveSink, AudioSinkInterface*)
  PROXY_METHOD1(bool, GetSignalLevel, int*)
  PROXY_METHOD0(rtc::scoped_refptr<AudioProcessorInterface>,
                GetAudioProcessor)
  PROXY_METHOD0(cricket::AudioRenderer*, GetRenderer)
  PROXY_METHOD1(void, RegisterObserver, ObserverInterface*)
  PROXY_METHOD1(void, UnregisterObserver, ObserverInterface*)
END_PROXY()

BEGIN_PROXY_MAP(VideoTrack)
  PROXY_CONSTMETHOD0(std::string, GetKind)
  PROXY_CONSTMETHOD0(std::string, GetId)
  PROXY_CONSTMETHOD0(bool, IsEnabled)
  PROXY_CONSTMETHOD0(TrackState, GetState)
  PROXY_METHOD1(bool, SetEnabled, bool)
  PROXY_METHOD1(bool, SetState, TrackState)
  PROXY_METHOD1(void, AddRenderer, VideoRendererInterface*)
  PROXY_METHOD1(void, RemoveRenderer, VideoRendererInterface*)
  PROXY_CONSTMETHOD0(VideoSourceInterface*, GetSource)
  PROXY_METHOD1(void, RegisterObserver, ObserverInterface*)
  PROXY_METHOD1(void, UnregisterObserver, ObserverInterface*)
END_PROXY()

}  // namespace webrtc
