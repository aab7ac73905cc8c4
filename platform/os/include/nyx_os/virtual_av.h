#pragma once

// Virtual camera and sound devices for whole programs run side by side on
// one machine (two meeting clients, each a process of its own): one camera
// that shows a test pattern numbered by the process and counting its
// frames, one microphone playing a tone in syllables, one speaker writing
// what it plays to a WAV file, all paced on wall time as hardware is.
//
// A process asks for them with the environment setting
//
//   NYX_VIRTUAL_AV=pattern=7,tone=440,speaker=/tmp/a.wav
//
// read at the first use of the camera or sound system: set, the camera
// system and the sound system in use are these devices; unset, the real
// ones. The pattern's picture is painted by whoever registers a painter
// (the SDK's test pattern with its barcode); without one the frames are
// grey.

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "nyx_os/audio_system.h"
#include "nyx_os/camera_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class VirtualAudioSystem;
class VirtualCameraSystem;

struct VirtualAvSettings {
  int pattern = 0;            // 0 to 99
  int tone_hz = 0;            // 1 to 20000; 0 is silence
  std::string speaker_path;   // empty: what is played is dropped
};

// Reads "key=value" pairs separated by commas (pattern, tone, speaker, each
// at most once, in any order); an empty text keeps every default. False
// with a reason in |error| for anything else.
NYX_OS_API bool ParseVirtualAvSettings(const std::string& text,
                                       VirtualAvSettings* settings,
                                       std::string* error);

// Paints frame |frame| of pattern |pattern| as I420 (Y, U, V planes one
// after the other) into |i420|, width * height * 3 / 2 bytes.
typedef void (*VirtualFramePainter)(int pattern,
                                    uint32_t frame,
                                    int width,
                                    int height,
                                    uint8_t* i420);
// Null goes back to grey frames.
NYX_OS_API void SetVirtualFramePainter(VirtualFramePainter painter);

class NYX_OS_API VirtualAvDevices {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kFramesPerSecond = 30;
  static constexpr int kMicrophoneRate = 48000;
  static constexpr int kSpeakerRate = 48000;
  static constexpr int kSpeakerChannels = 2;
  // The microphone's tone sounds for a syllable, then pauses, and again.
  static constexpr int kMicrophoneSyllableMs = 400;
  static constexpr int kMicrophonePauseMs = 100;
  static const char kCameraPath[];
  static const char kMicrophoneId[];
  static const char kSpeakerId[];

  explicit VirtualAvDevices(const VirtualAvSettings& settings);
  // Stops the wall-time thread, if any, and closes the WAV file.
  ~VirtualAvDevices();

  CameraSystem* cameras();
  AudioSystem* sound();

  // Moves the devices |ms| on: the frames then due go to a running camera,
  // the sound card plays and records that long, and what the speaker
  // played is added to the WAV file (whose header is kept valid).
  void Step(int ms);
  // Runs the sound card and the camera on wall time, every 10 ms, each on
  // a thread of its own: as in hardware, a frame that is slow to paint or
  // to be taken by its sink holds neither the microphone nor the speaker.
  void StartRealTime();

  uint32_t frames_delivered() const { return frames_; }
  const VirtualAvSettings& settings() const { return settings_; }

 private:
  // The two halves of Step, each one at a time.
  void StepSound(int ms);
  void StepCamera(int ms);
  void DeliverFrame();
  void WriteSpeaker();
  // A thread that calls |step| with the wall time gone by, every 10 ms,
  // until the destructor.
  std::thread OnWallTime(void (VirtualAvDevices::*step)(int));

  const VirtualAvSettings settings_;
  std::unique_ptr<VirtualCameraSystem> cameras_;
  std::unique_ptr<VirtualAudioSystem> sound_;
  std::mutex sound_mutex_;
  std::mutex camera_mutex_;
  int64_t frame_clock_us_ = 0;  // camera_mutex_
  std::atomic<uint32_t> frames_{0};
  FILE* wav_ = nullptr;     // sound_mutex_
  uint32_t wav_bytes_ = 0;  // sound_mutex_
  std::atomic<bool> stop_{false};
  std::thread sound_clock_;
  std::thread camera_clock_;
};

// The devices NYX_VIRTUAL_AV asks for, made and started on wall time at
// the first call and kept for the life of the process; null when the
// setting is unset, or does not parse (said once on standard error).
NYX_OS_API VirtualAvDevices* EnvironmentVirtualAv();

}  // namespace nyx_os
