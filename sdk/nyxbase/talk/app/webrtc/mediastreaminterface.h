#pragma once

// What an application sees of media on the signalling thread: streams of
// audio and video tracks, each track over a source, and the observers that
// hear when any of them changes.

#include <string>
#include <vector>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace cricket {
class AudioRendererInterface;
typedef AudioRendererInterface AudioRenderer;
class VideoCapturer;
class VideoFrame;
class VideoRenderer;
}  // namespace cricket

namespace webrtc {

class MediaConstraintsInterface;

class ObserverInterface {
 public:
  virtual void OnChanged() = 0;

 protected:
  virtual ~ObserverInterface() {}
};

class NotifierInterface {
 public:
  virtual void RegisterObserver(ObserverInterface* observer) = 0;
  virtual void UnregisterObserver(ObserverInterface* observer) = 0;
  virtual ~NotifierInterface() {}
};

class MediaSourceInterface : public rtc::RefCountInterface,
                             public NotifierInterface {
 public:
  enum SourceState { kInitializing = 0, kLive = 1, kEnded = 2, kMuted = 3 };
  virtual SourceState GetState() const = 0;

 protected:
  ~MediaSourceInterface() override {}
};

class MediaStreamTrackInterface : public rtc::RefCountInterface,
                                  public NotifierInterface {
 public:
  // Any value is stored; these are the ones that mean something.
  enum TrackState { kInitializing = 0, kLive = 1, kEnded = 2, kFailed = 3 };

  virtual std::string GetKind() const = 0;
  virtual std::string GetId() const = 0;
  virtual bool IsEnabled() const = 0;
  virtual TrackState GetState() const = 0;
  // True when the flag changed.
  virtual bool SetEnabled(bool enabled) = 0;
  virtual bool SetState(TrackState state) = 0;

 protected:
  ~MediaStreamTrackInterface() override {}
};

// A sink of a track's frames. One that cannot rotate is given upright
// copies.
class VideoRendererInterface {
 public:
  virtual bool SetSize(int width, int height, int reserved) = 0;
  virtual bool RenderFrame(const cricket::VideoFrame* frame) = 0;
  virtual bool CanApplyRotation() { return false; }
  virtual ~VideoRendererInterface() {}
};

class AudioSourceInterface : public MediaSourceInterface {
 public:
  class AudioObserver {
   public:
    virtual void OnSetVolume(double volume) = 0;

   protected:
    virtual ~AudioObserver() {}
  };

  virtual void SetVolume(double volume) = 0;
  virtual void RegisterAudioObserver(AudioObserver* observer) = 0;
  virtual void UnregisterAudioObserver(AudioObserver* observer) = 0;
  virtual const cricket::AudioOptions& options() const = 0;
  // Reads the audio options anew from |constraints| (the mandatory ones
  // over the optional ones). Sources that keep no options ignore it.
  virtual void ReadOptions(const MediaConstraintsInterface* /*constraints*/) {}
};

class AudioSinkInterface {
 public:
  virtual void OnData(const void* audio_data,
                      int bits_per_sample,
                      int sample_rate,
                      int number_of_channels,
                      int number_of_frames) = 0;

 protected:
  virtual ~AudioSinkInterface() {}
};

class AudioProcessorInterface : public rtc::RefCountInterface {};

class AudioTrackInterface : public MediaStreamTrackInterface {
 public:
  // Not a new reference.
  virtual AudioSourceInterface* GetSource() const = 0;
  virtual void AddSink(AudioSinkInterface* sink) = 0;
  virtual void RemoveSink(AudioSinkInterface* sink) = 0;
  virtual bool GetSignalLevel(int* level) = 0;
  virtual rtc::scoped_refptr<AudioProcessorInterface> GetAudioProcessor() = 0;
  virtual cricket::AudioRenderer* GetRenderer() = 0;

 protected:
  ~AudioTrackInterface() override {}
};

class VideoSourceInterface : public MediaSourceInterface {
 public:
  virtual cricket::VideoCapturer* GetVideoCapturer() = 0;
  virtual bool Stop() = 0;
  virtual void Restart() = 0;
  virtual bool AddSink(cricket::VideoRenderer* output) = 0;
  virtual bool RemoveSink(cricket::VideoRenderer* output) = 0;
  virtual const cricket::VideoOptions* GetOptions() const = 0;
  // Frames rendered into it enter the capturer as if captured.
  virtual cricket::VideoRenderer* GetFrameInput() = 0;
  // Chooses the capture format anew from |constraints| and restarts the
  // capture in it. Sources without a capturer of their own ignore it.
  virtual void ApplyConstraints(const MediaConstraintsInterface*) {}

 protected:
  ~VideoSourceInterface() override {}
};

class VideoTrackInterface : public MediaStreamTrackInterface {
 public:
  virtual void AddRenderer(VideoRendererInterface* renderer) = 0;
  virtual void RemoveRenderer(VideoRendererInterface* renderer) = 0;
  // Not a new reference.
  virtual VideoSourceInterface* GetSource() const = 0;

 protected:
  ~VideoTrackInterface() override {}
};

typedef std::vector<rtc::scoped_refptr<AudioTrackInterface>> AudioTrackVector;
typedef std::vector<rtc::scoped_refptr<VideoTrackInterface>> VideoTrackVector;

class MediaStreamInterface : public rtc::RefCountInterface,
                             public NotifierInterface {
 public:
  virtual std::string label() const = 0;
  virtual AudioTrackVector GetAudioTracks() = 0;
  virtual VideoTrackVector GetVideoTracks() = 0;
  virtual rtc::scoped_refptr<AudioTrackInterface> FindAudioTrack(
      const std::string& track_id) = 0;
  virtual rtc::scoped_refptr<VideoTrackInterface> FindVideoTrack(
      const std::string& track_id) = 0;
  virtual bool AddTrack(VideoTrackInterface* track) = 0;
  virtual bool AddTrack(AudioTrackInterface* track) = 0;
  virtual bool RemoveTrack(VideoTrackInterface* track) = 0;
  virtual bool RemoveTrack(AudioTrackInterface* track) = 0;

 protected:
  ~MediaStreamInterface() override {}
};

}  // namespace webrtc
