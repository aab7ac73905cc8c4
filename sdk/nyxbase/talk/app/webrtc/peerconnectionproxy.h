/*
 * Builds four proxy classes from the macros of proxy.h, each implementing the interface of its
 * map's name by forwarding to a target object. A call packs the target, the member pointer and the
 * arguments into a MethodCall, which runs on the proxy's owner thread and hands back the result.
 * When the caller is already on that thread, the member runs directly, with no message sent. Each
 * proxy keeps a reference to its target and gives it up on the owner thread, so objects such as
 * data channels can be released from other threads.
 */
#pragma once

// The proxies of the factory, the peer connection and what a peer
// connection hands out (data channels, DTMF senders): every call runs on
// the signalling thread, the caller waits for it there.

#include <string>

#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/app/webrtc/proxy.h"

namespace webrtc {

// Each entry gives the return type, the name and the parameter types, and must match the interface
// exactly, const included, because the macro emits an override. The listed types also pick the
// overload: the two CreateOffer entries differ only in their second type. Arguments are stored
// decayed, so a const IceServers& becomes a copy, while a pointer such as DataChannelInit* is
// copied as a pointer and what it points to is read on the owner thread. Likewise
// local_description returns a bare pointer; the proxy guards the call, not later use of the
// description. A pure virtual without an entry leaves the proxy abstract, and Create then fails to
// compile.
BEGIN_PROXY_MAP(PeerConnection)
  PROXY_METHOD0(rtc::scoped_refptr<StreamCollectionInterface>, GetLocalStreams)
  PROXY_METHOD0(rtc::scoped_refptr<StreamCollectionInterface>,
                GetRemoteStreams)
  PROXY_METHOD1(bool, AddLocalStream, MediaStreamInterface*)
  PROXY_METHOD1(void, RemoveLocalStream, MediaStreamInterface*)
  PROXY_METHOD1(rtc::scoped_refptr<DtmfSenderInterface>, CreateDtmfSender,
                AudioTrackInterface*)
  PROXY_METHOD3(bool, GetStats, StatsObserver*, MediaStreamTrackInterface*,
                StatsOutputLevel)
  PROXY_METHOD2(rtc::scoped_refptr<DataChannelInterface>, CreateDataChannel,
                const std::string&, const DataChannelInit*)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, local_description)
  PROXY_CONSTMETHOD0(const SessionDescriptionInterface*, remote_description)
  // Carried like every other call: the caller of the options form must
  // hear OnSuccess or OnFailure as with the constraints form.
  PROXY_METHOD2(void, CreateOffer, CreateSessionDescriptionObserver*,
                const OfferAnswerOptions&)
  PROXY_METHOD2(void, CreateOffer, CreateSessionDescriptionObserver*,
                const MediaConstraintsInterface*)
  PROXY_METHOD2(void, CreateAnswer, CreateSessionDescriptionObserver*,
                const MediaConstraintsInterface*)
  PROXY_METHOD2(void, SetLocalDescription, SetSessionDescriptionObserver*,
                SessionDescriptionInterface*)
  PROXY_METHOD2(void, SetRemoteDescription, SetSessionDescriptionObserver*,
                SessionDescriptionInterface*)
  PROXY_METHOD2(bool, UpdateIceServers, const IceServers&,
                const MediaConstraintsInterface*)
  PROXY_METHOD1(bool, AddRemoteCandidate, const IceCandidateInterface*)
  PROXY_METHOD0(void, DiscardHeldCandidates)
  PROXY_METHOD1(void, RegisterMetricsObserver, MetricsObserverInterface*)
  PROXY_METHOD0(SignalingState, GetSignalingState)
  PROXY_METHOD0(IceState, GetIceState)
  PROXY_METHOD0(IceConnectionState, GetIceConnectionState)
  PROXY_METHOD0(IceGatheringState, GetIceGatheringState)
  PROXY_METHOD0(void, Close)
  PROXY_METHOD0(void, DisConnectTransportChannels)
  PROXY_METHOD1(int, EnableAudioLevelMonitor, bool)
  PROXY_METHOD3(bool, RegisterVideoEncodedCallback, const std::string&,
                EncodedFrameObserver*, bool)
  PROXY_METHOD2(int, StartRemoteAudioFrameCallback, const std::string&,
                MixerParticipant*)
  PROXY_METHOD2(int, StopRemoteAudioFrameCallback, const std::string&,
                MixerParticipant*)
  PROXY_METHOD1(int, StartLocalAudioFrameCallback, MixerParticipant*)
  PROXY_METHOD1(int, StopLocalAudioFrameCallback, MixerParticipant*)
  PROXY_METHOD4(int, SetVideoBitrateRange, const std::string&, int, int, bool)
  PROXY_METHOD2(bool, SetVideoChannelFlags, bool, bool)
END_PROXY()

BEGIN_PROXY_MAP(PeerConnectionFactory)
  PROXY_METHOD1(void, SetOptions, const Options&)
  PROXY_METHOD5(rtc::scoped_refptr<PeerConnectionInterface>,
                CreatePeerConnection,
                const PeerConnectionInterface::RTCConfiguration&,
                const MediaConstraintsInterface*,
                PortAllocatorFactoryInterface*,
                DtlsIdentityServiceInterface*,
                PeerConnectionObserver*)
  PROXY_METHOD1(rtc::scoped_refptr<MediaStreamInterface>,
                CreateLocalMediaStream, const std::string&)
  PROXY_METHOD1(rtc::scoped_refptr<AudioSourceInterface>, CreateAudioSource,
                const MediaConstraintsInterface*)
  PROXY_METHOD2(rtc::scoped_refptr<VideoSourceInterface>, CreateVideoSource,
                cricket::VideoCapturer*, const MediaConstraintsInterface*)
  PROXY_METHOD2(rtc::scoped_refptr<VideoTrackInterface>, CreateVideoTrack,
                const std::string&, VideoSourceInterface*)
  PROXY_METHOD2(rtc::scoped_refptr<AudioTrackInterface>, CreateAudioTrack,
                const std::string&, AudioSourceInterface*)
  PROXY_METHOD1(bool, StartAecDump, rtc::PlatformFile)
  PROXY_METHOD0(cricket::DeviceManagerInterface*, device_manager)
  PROXY_METHOD0(AudioDeviceModule*, audio_device_module)
  PROXY_METHOD2(bool, GetCurrentAudioDevices, std::string*, std::string*)
  PROXY_METHOD2(bool, SetCurrentAudioDevices, const std::string&,
                const std::string&)
  PROXY_METHOD1(bool, GetOutputVolume, unsigned int*)
  PROXY_METHOD1(bool, SetOutputVolume, unsigned int)
  PROXY_METHOD1(bool, GetInputVolume, unsigned int*)
  PROXY_METHOD1(bool, SetInputVolume, unsigned int)
  PROXY_METHOD0(bool, StartMicTest)
  PROXY_METHOD0(bool, StopMicTest)
  PROXY_METHOD3(bool, PlayTestSound, const std::string&, int, int)
  PROXY_METHOD0(bool, StopTestSound)
  PROXY_METHOD0(bool, IsTestSoundPlaying)
  PROXY_METHOD0(int, GetInputLevel)
  PROXY_METHOD0(int, GetOutputLevel)
END_PROXY()

BEGIN_PROXY_MAP(DataChannel)
  PROXY_METHOD1(void, SetObserver, ChannelEventObserver*)
  PROXY_METHOD0(void, ClearObserver)
  PROXY_CONSTMETHOD0(std::string, label)
  PROXY_CONSTMETHOD0(bool, reliable)
  PROXY_CONSTMETHOD0(bool, ordered)
  PROXY_CONSTMETHOD0(uint16_t, maxRetransmitTime)
  PROXY_CONSTMETHOD0(uint16_t, maxRetransmits)
  PROXY_CONSTMETHOD0(std::string, protocol)
  PROXY_CONSTMETHOD0(bool, negotiated)
  PROXY_CONSTMETHOD0(int, id)
  PROXY_CONSTMETHOD0(DataState, state)
  PROXY_CONSTMETHOD0(uint64_t, bufferedAmount)
  PROXY_METHOD0(void, Close)
  PROXY_METHOD1(bool, Send, const DataMessage&)
END_PROXY()

BEGIN_PROXY_MAP(DtmfSender)
  PROXY_METHOD1(void, SetObserver, ToneObserver*)
  PROXY_METHOD0(void, ClearObserver)
  PROXY_METHOD0(bool, CanInsertDtmf)
  PROXY_METHOD3(bool, InsertDtmf, const std::string&, int, int)
  PROXY_CONSTMETHOD0(const AudioTrackInterface*, track)
  PROXY_CONSTMETHOD0(std::string, tones)
  PROXY_CONSTMETHOD0(int, duration)
  PROXY_CONSTMETHOD0(int, interToneGap)
END_PROXY()

}  // namespace webrtc
