#pragma once

// Turns device ids into local media: it opens the capturer of a camera or a
// screen through the capture factory, or takes one the application feeds,
// picks the camera format that serves a request, puts a scaling capturer in
// front of camera and fed capturers so that every publication gets its own
// size, and has the peer-connection factory build sources and tracks.
// Reference counted; the process has one (rtcimp::GetStreamFactory) and
// every room's stream resources one of their own. Not thread-safe: the
// filter keeps scratch state of the last search.

#include <stdint.h>

#include <string>

#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"
#include "src/nyxbase/peerconnection/resolutionfilter.h"
#include "src/nyxbase/rtrefcount.h"

// The media objects are the media stack's: a caller includes their headers
// (webrtc/base/scoped_ref_ptr.h, talk/app/webrtc/mediastreaminterface.h,
// talk/app/webrtc/fakeconstraints.h, talk/media/base/videocommon.h).
namespace rtc {
template <class T>
class scoped_refptr;
}  // namespace rtc

namespace cricket {
class VideoCapturer;
struct VideoFormat;
}  // namespace cricket

namespace webrtc {
class AudioTrackInterface;
class FakeConstraints;
class MediaConstraintsInterface;
class MediaStreamInterface;
class VideoSourceInterface;
class VideoTrackInterface;
}  // namespace webrtc

namespace rtcimp {

class NYXBASE_API StreamFactory : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<StreamFactory> Create();

  // The scaling capturer's output for |cap|: width and height swapped for a
  // quarter turn, 1e9 / maxFPS ns a frame (100000 for 0), any pixel format.
  static cricket::VideoFormat ScaleFormat(
      const vexo::nyx::CameraCapability& cap);

  // Null when the peer-connection factory is missing or refuses.
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string& label,
      const webrtc::MediaConstraintsInterface* constraints);
  // A camera (or, with |isScreen|, a screen) by device id. A camera request
  // may come back turned a quarter when only the turned request found a
  // camera format.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      const std::string& deviceId,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  // An application-fed capturer, registered under |deviceId|; a valid
  // |capability| scales (and crops by its cut rectangle), else frames pass
  // as they come.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      const std::string& deviceId,
      cricket::VideoCapturer* capturer,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  // A camera by its device record (its id, or its name without one).
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      const vexo::nyx::Camera* device,
      vexo::nyx::CameraCapability& capability);

  // Echo cancellation, noise suppression, gain control and high-pass from
  // the engine options, read anew on every call; all mandatory.
  webrtc::FakeConstraints getAudioConstraints();

  // Gives the track's scaling capturer a new output size. A larger size
  // than the running capture, or |force|, first picks and applies a new
  // camera format. 0; 1015 when the track has no capturer or its capturer
  // does not scale (a screen); 1011 when no camera format fits.
  int ChangeVideoQuality(const std::string& deviceId,
                         webrtc::VideoTrackInterface* track,
                         vexo::nyx::CameraCapability& capability,
                         bool force);

  // Stops and forgets the device's capturer in the capture factory.
  void StopVideoCapture(const std::string& deviceId);

  const ResolutionFilter& resolution_filter() const { return filter_; }

 protected:
  // Reads base option 12 into the resolution filter's limits.
  StreamFactory();
  ~StreamFactory() override;

 private:
  rtc::scoped_refptr<webrtc::VideoSourceInterface> CreateVideoSource(
      const vexo::nyx::Camera* device,
      vexo::nyx::CameraCapability& capability);
  rtc::scoped_refptr<webrtc::VideoSourceInterface> CreateVideoSourceById(
      const std::string& deviceId,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  rtc::scoped_refptr<webrtc::VideoSourceInterface> CreateVideoSourceByCapture(
      const std::string& deviceId,
      cricket::VideoCapturer* capturer,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  // A track over |source|, restarting an ended source first.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> TrackOver(
      const std::string& label,
      webrtc::VideoSourceInterface* source);
  // The camera format to open for |capability|; may turn |capability| a
  // quarter (see CreateVideoTrack). All zero when nothing serves it.
  vexo::nyx::CameraCapability getRealCapturedCap(
      const std::string& deviceId,
      vexo::nyx::CameraCapability& capability);

  // Local streams of one track each; the sessions build their own streams.
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateVideoStream(
      const std::string& label,
      const std::string& deviceId,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateVideoStream(
      const std::string& label,
      const std::string& deviceId,
      cricket::VideoCapturer* capturer,
      vexo::nyx::CameraCapability& capability,
      bool isScreen);
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateAudioStream(
      const std::string& label);

  ResolutionFilter filter_;
};

}  // namespace rtcimp
