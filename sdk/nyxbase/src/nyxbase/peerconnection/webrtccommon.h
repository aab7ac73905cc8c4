#pragma once

// The base layer's door to the media stack: the base engine options, the
// one peer-connection factory of the process with its two threads, codec
// creation, the device lists with their fake ids, and a few frame helpers.
// Everything here is process-wide.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"
#include "src/nyxbase/peerconnection/engine4baseoptions.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace cricket {
class DeviceManagerInterface;
class WebRtcVideoDecoderFactory;
class WebRtcVideoEncoderFactory;
}  // namespace cricket

namespace webrtc {
enum VideoCodecType : int32_t;
class AudioDeviceModule;
class PeerConnectionFactoryInterface;
class VideoDecoder;
class VideoEncoder;
}  // namespace webrtc

namespace vexo {
namespace nyx {
class IVideoFrame;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

class DeviceManagerProxy;
class StreamFactory;
class VideoFrameImp;
struct MediaId;

// Result codes of the engine.
constexpr int kBaseOk = 0;
constexpr int kBaseNotImplemented = 1004;
constexpr int kBaseIllegalArgument = 1008;

// Base options 12, 25 to 28 and 39. |value| points to a bool (12, 27, 28),
// a std::string (25, 39) or an int32_t (26). 1004 for any other number,
// 1008 for a null |value|; nothing changes then. 39, the SDES key, is
// written only: 1008 for a text that is not 40 Base64 characters (logged
// without it), an empty text unsets it; getEngineOption answers 1004.
// The block's SDES key, when set, must be 40 Base64 characters: another is
// refused (logged without the key) and the library's own key stays.
NYXBASE_API int initEngineOption(Engine4BaseOptions& options);
// The SDES key a session starting now takes: the engine's, else the
// library's own.
NYXBASE_API std::string SessionSdesKey();
NYXBASE_API int setEngineOption(vexo::nyx::EngineOption type, void* value);
NYXBASE_API int getEngineOption(vexo::nyx::EngineOption type, void* value);

// The codec the sessions put first: "VP8" until set; empty names ignored.
NYXBASE_API void setVideoPriorityCodec(std::string name);
NYXBASE_API std::string getVideoPriorityCodec();
NYXBASE_API bool SetVideoOption(int width, int height, int frame_rate);
// Thread ids and timestamps on, then |options| (blank-separated words) to
// the media-stack logger; |file| is not used.
NYXBASE_API bool SetWebrtcLogFile(const char* file, const char* options);

// The factory, created on the first call from any thread (the engine makes
// that call on its main thread, which becomes a media-stack thread). Null
// only when creation failed; the next call tries again.
NYXBASE_API webrtc::PeerConnectionFactoryInterface* GetPeerConnectionFactory();
// The same with the application's codec factories, which the holders then
// own; an existing factory is returned and both arguments are ignored.
NYXBASE_API webrtc::PeerConnectionFactoryInterface*
CreateConnectionFactoryForAndroid(cricket::WebRtcVideoEncoderFactory* encoder,
                                  cricket::WebRtcVideoDecoderFactory* decoder);
// Releases the factory and its objects, stops the worker thread, then the
// signalling thread, and deletes the blank frame.
NYXBASE_API void FreePeerConnectFactory();
NYXBASE_API void holdDummyPeerConnection();

NYXBASE_API cricket::WebRtcVideoEncoderFactory* GetVideoEncoderFactory();
// Owned by the caller; the held external factory first when |use_external|,
// then the built-in H.264 (type 2) and H.265 (type 3) codecs; else null.
NYXBASE_API webrtc::VideoEncoder* Base_CreateVideoEncoder(
    webrtc::VideoCodecType type,
    bool use_external);
NYXBASE_API webrtc::VideoDecoder* Base_CreateVideoDecoder(
    webrtc::VideoCodecType type,
    bool use_external);
NYXBASE_API bool IsCodecHWSupported(vexo::nyx::VideoCodec codec);
// As a decoder factory reporting hardware H.264 sets it; for tests of the
// stream choices that depend on it.
NYXBASE_API void SetH264HardwareSupportedForTesting(bool supported);

// These create the factory first when there is none; null without one.
NYXBASE_API cricket::DeviceManagerInterface* GetDeviceManager();
NYXBASE_API webrtc::AudioDeviceModule* GetAudioDeviceManager();
NYXBASE_API StreamFactory* GetStreamFactory();
NYXBASE_API DeviceManagerProxy* GetDeviceManagerProxy();
// The proxy as it is now: null when none was made (or it was released).
NYXBASE_API DeviceManagerProxy* ExistingDeviceManagerProxy();
// For tests of the proxy's users: |proxy| (not taken) is handed out in
// place of the factory's own until this is called with null. Returns the
// one set before.
NYXBASE_API DeviceManagerProxy* SetDeviceManagerProxyForTesting(
    DeviceManagerProxy* proxy);

// The factory's threads, created and started on first use.
rtc::Thread* GetSignalingThread();
rtc::Thread* GetWorkerThread();

// Device ids. The fake id of a device is |prefix| and the lower-case MD5 of
// its real id; the map from fake to real ids lives as long as the library.
NYXBASE_API std::string GetFakeIdByRealDeviceId(const std::string& prefix,
                                                const std::string& real_id);
NYXBASE_API void SetFakeRealDeviceId(const std::string& fake_id,
                                     const std::string& real_id);
// Empty for an id never recorded.
NYXBASE_API std::string GetRealDeviceIdByFakeId(const std::string& fake_id);

// Refresh the caller's list. An unchanged list is left alone (true for
// cameras, false for microphones and speakers); false with the list
// unchanged when the devices cannot be listed.
NYXBASE_API bool GetCameras(std::vector<vexo::nyx::Camera>& list);
NYXBASE_API bool GetMicphones(std::vector<vexo::nyx::Microphone>& list);
NYXBASE_API bool GetSpeakers(std::vector<vexo::nyx::Speaker>& list);
// Screens ("Desktop", "Desktop_1", ...), then windows. False only without a
// device manager.
NYXBASE_API bool GetScreenWnds(std::vector<vexo::nyx::ScreenWindow>& list);
NYXBASE_API bool GetFakeMicphone(vexo::nyx::Microphone& microphone);
// The formats of the camera named or identified by |device|, each size and
// rate once; empty when no such camera exists.
NYXBASE_API std::vector<vexo::nyx::CameraCapability> GetCameraCapabilities(
    std::string device);
NYXBASE_API int getCameraIndex(const std::string& name);
// 1 front, 2 back, 0 unknown, by the name.
int32_t GetCameraFacing(const std::string& name);

// Gives each record the id |prefix| + "_" + its id and records the new id
// with the same real id; nothing for an empty prefix.
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Camera>* list);
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Microphone>* list);
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Speaker>* list);
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::ScreenWindow>* list);

// Encodes |frame| (an rtcimp::VideoFrameImp) stamped with the current time.
// The encoder's result, or 1008 without a frame or an encoder.
NYXBASE_API int Util_EncodeYuv(webrtc::VideoEncoder* encoder,
                               vexo::nyx::IVideoFrame* frame,
                               bool key_frame);
NYXBASE_API const std::string toString(const MediaId& id);
NYXBASE_API std::string GenerateGUID();
// The 160x120 black frame, created on first use, freed by
// FreePeerConnectFactory.
NYXBASE_API VideoFrameImp* GetBlankVideoFrame();
// Empties the I420 buffer pools and logs the buffer counters.
NYXBASE_API void clearwhenRoomleave();

// NTP time in ms minus the runtime base's ms tick, fixed at load.
int64_t NtpOffsetMs();
// Deletes the blank frame, when there is one (FreePeerConnectFactory).
void ReleaseBlankVideoFrame();

}  // namespace rtcimp
