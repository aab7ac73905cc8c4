#include "nyx_os/virtual_av.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "nyx_os/crash_guard.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_camera_system.h"

namespace nyx_os {

namespace {

std::atomic<VirtualFramePainter> g_painter{nullptr};

constexpr int16_t kToneAmplitude = 8000;

// The tone spoken in syllables: a steady tone is, to a voice engine,
// background noise (its activity detector learns it as the noise floor
// within two or three seconds, and the sender then sends comfort noise in
// its place), so the microphone pauses as a talker does. Each pause lets
// the floor fall back; each edge is a short raised-cosine ramp, so that
// the keying spreads no energy far from the tone.
constexpr int kSyllableMs = VirtualAvDevices::kMicrophoneSyllableMs;
constexpr int kPauseMs = VirtualAvDevices::kMicrophonePauseMs;
constexpr int kRampMs = 5;

VirtualAudioSystem::Source Syllables(int hz, int16_t amplitude, int rate) {
  const VirtualAudioSystem::Source tone =
      VirtualAudioSystem::Sine(hz, amplitude, rate);
  const int64_t syllable = static_cast<int64_t>(rate) * kSyllableMs / 1000;
  const int64_t period =
      syllable + static_cast<int64_t>(rate) * kPauseMs / 1000;
  const int64_t ramp = static_cast<int64_t>(rate) * kRampMs / 1000;
  return [=](int64_t frame, int channel) -> int16_t {
    const int64_t at = frame % period;
    if (at >= syllable)
      return 0;
    const int64_t edge = std::min(at, syllable - 1 - at);
    const double gain =
        edge >= ramp ? 1.0 : 0.5 - 0.5 * cos(M_PI * edge / ramp);
    return static_cast<int16_t>(lround(gain * tone(frame, channel)));
  };
}
constexpr int kWavHeaderBytes = 44;

// A whole number from |min| to |max|, digits only.
bool ParseNumber(const std::string& text, int min, int max, int* value) {
  if (text.empty() || text.size() > 6)
    return false;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + (c - '0');
  }
  if (number < min || number > max)
    return false;
  *value = number;
  return true;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The 44-byte header of 16-bit PCM holding |data_bytes|.
void WavHeader(uint8_t* h, int rate, int channels, uint32_t data_bytes) {
  memcpy(h, "RIFF", 4);
  PutLe32(h + 4, 36 + data_bytes);
  memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);
  PutLe16(h + 22, static_cast<uint16_t>(channels));
  PutLe32(h + 24, static_cast<uint32_t>(rate));
  PutLe32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  PutLe16(h + 32, static_cast<uint16_t>(channels * 2));
  PutLe16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  PutLe32(h + 40, data_bytes);
}

}  // namespace

bool ParseVirtualAvSettings(const std::string& text,
                            VirtualAvSettings* settings,
                            std::string* error) {
  VirtualAvSettings parsed;
  if (text.empty()) {
    *settings = parsed;  // every device at its default
    return true;
  }
  bool seen_pattern = false, seen_tone = false, seen_speaker = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t equals = item.find('=');
    if (equals == std::string::npos) {
      *error = "\"" + item + "\" is not key=value";
      return false;
    }
    const std::string key = item.substr(0, equals);
    const std::string value = item.substr(equals + 1);
    if (key == "pattern") {
      if (seen_pattern || !ParseNumber(value, 0, 99, &parsed.pattern)) {
        *error = "pattern wants one number from 0 to 99";
        return false;
      }
      seen_pattern = true;
    } else if (key == "tone") {
      if (seen_tone || !ParseNumber(value, 0, 20000, &parsed.tone_hz)) {
        *error = "tone wants one frequency from 0 to 20000 Hz";
        return false;
      }
      seen_tone = true;
    } else if (key == "speaker") {
      if (seen_speaker || value.empty()) {
        *error = "speaker wants one file";
        return false;
      }
      parsed.speaker_path = value;
      seen_speaker = true;
    } else {
      *error = "unknown key \"" + key + "\"";
      return false;
    }
    start = end + 1;
  }
  *settings = parsed;
  return true;
}

void SetVirtualFramePainter(VirtualFramePainter painter) {
  g_painter = painter;
}

const char VirtualAvDevices::kCameraPath[] = "/dev/nyx-virtual-camera";
const char VirtualAvDevices::kMicrophoneId[] = "nyx-virtual-microphone";
const char VirtualAvDevices::kSpeakerId[] = "nyx-virtual-speaker";

VirtualAvDevices::VirtualAvDevices(const VirtualAvSettings& settings)
    : settings_(settings),
      cameras_(new VirtualCameraSystem()),
      sound_(new VirtualAudioSystem()) {
  VirtualCameraSystem::Device camera;
  camera.device.friendly_name =
      "Nyx Virtual Camera " + std::to_string(settings.pattern);
  camera.device.description = camera.device.friendly_name;
  camera.device.device_path = kCameraPath;
  VirtualCameraSystem::Format format;
  format.type.subtype = CameraSubtype::kI420;
  format.type.compression = CameraFourCc('I', '4', '2', '0');
  format.type.width = kWidth;
  format.type.height = kHeight;
  format.type.bit_count = 12;
  format.type.image_size = kWidth * kHeight * 3 / 2;
  format.type.avg_frame_time = 10000000 / kFramesPerSecond;
  // Settable to 30, 15 and 10 frames a second.
  format.durations = {10000000 / 30, 10000000 / 15, 10000000 / 10};
  camera.formats.push_back(format);
  cameras_->AddDevice(camera);

  VirtualAudioSystem::Endpoint microphone;
  microphone.direction = AudioDirection::kCapture;
  microphone.id = kMicrophoneId;
  microphone.name = "Nyx Virtual Microphone";
  microphone.formats = {{kMicrophoneRate, 1}};
  microphone.source =
      settings.tone_hz > 0
          ? Syllables(settings.tone_hz, kToneAmplitude, kMicrophoneRate)
          : VirtualAudioSystem::Constant(0);
  sound_->AddEndpoint(microphone);
  VirtualAudioSystem::Endpoint speaker;
  speaker.direction = AudioDirection::kRender;
  speaker.id = kSpeakerId;
  speaker.name = "Nyx Virtual Speaker";
  speaker.formats = {{kSpeakerRate, kSpeakerChannels}};
  speaker.loopback_format = {kSpeakerRate, kSpeakerChannels};
  sound_->AddEndpoint(speaker);

  if (!settings.speaker_path.empty()) {
    wav_ = fopen(settings.speaker_path.c_str(), "wb");
    if (wav_) {
      uint8_t header[kWavHeaderBytes];
      WavHeader(header, kSpeakerRate, kSpeakerChannels, 0);
      fwrite(header, 1, sizeof(header), wav_);
      fflush(wav_);
    } else {
      fprintf(stderr, "NYX_VIRTUAL_AV: cannot write %s: %s\n",
              settings.speaker_path.c_str(), strerror(errno));
    }
  }
}

VirtualAvDevices::~VirtualAvDevices() {
  stop_ = true;
  for (std::thread* clock : {&sound_clock_, &camera_clock_}) {
    if (clock->joinable())
      clock->join();
  }
  std::lock_guard<std::mutex> lock(sound_mutex_);
  if (wav_)
    fclose(wav_);
}

CameraSystem* VirtualAvDevices::cameras() {
  return cameras_.get();
}

AudioSystem* VirtualAvDevices::sound() {
  return sound_.get();
}

void VirtualAvDevices::Step(int ms) {
  if (ms <= 0)
    return;
  StepSound(ms);
  StepCamera(ms);
}

void VirtualAvDevices::StepSound(int ms) {
  std::lock_guard<std::mutex> lock(sound_mutex_);
  // The sound card in the steps of its period, so that waiting streams
  // see each period as hardware delivers it.
  for (int left = ms; left > 0; left -= 10)
    sound_->Advance(left < 10 ? left : 10);
  WriteSpeaker();
}

void VirtualAvDevices::StepCamera(int ms) {
  std::lock_guard<std::mutex> lock(camera_mutex_);
  // Frames at the rate the camera was set to.
  int64_t frame_us = cameras_->CurrentFormat(kCameraPath).avg_frame_time / 10;
  if (frame_us <= 0)
    frame_us = 1000000 / kFramesPerSecond;
  frame_clock_us_ += static_cast<int64_t>(ms) * 1000;
  while (frame_clock_us_ >= frame_us) {
    frame_clock_us_ -= frame_us;
    DeliverFrame();
  }
}

void VirtualAvDevices::DeliverFrame() {
  std::vector<uint8_t> frame(kWidth * kHeight * 3 / 2, 128);
  if (VirtualFramePainter painter = g_painter.load())
    painter(settings_.pattern, frames_, kWidth, kHeight, frame.data());
  // Only frames a running camera took are counted.
  if (cameras_->Deliver(kCameraPath, frame.data(), frame.size()))
    ++frames_;
}

void VirtualAvDevices::WriteSpeaker() {
  std::vector<int16_t> played;
  sound_->Modify(kSpeakerId, [&played](VirtualAudioSystem::Endpoint* e) {
    played.swap(e->rendered);
  });
  if (!wav_ || played.empty())
    return;
  std::vector<uint8_t> bytes(played.size() * 2);
  for (size_t i = 0; i < played.size(); ++i)
    PutLe16(&bytes[2 * i], static_cast<uint16_t>(played[i]));
  fseek(wav_, 0, SEEK_END);
  fwrite(bytes.data(), 1, bytes.size(), wav_);
  wav_bytes_ += static_cast<uint32_t>(bytes.size());
  // The header follows, so that the file reads whenever the process ends.
  uint8_t header[kWavHeaderBytes];
  WavHeader(header, kSpeakerRate, kSpeakerChannels, wav_bytes_);
  fseek(wav_, 0, SEEK_SET);
  fwrite(header, 1, sizeof(header), wav_);
  fflush(wav_);
}

std::thread VirtualAvDevices::OnWallTime(void (VirtualAvDevices::*step)(int)) {
  return std::thread([this, step] {
    platform::prepareCrashStackForThisThread();
    auto last = std::chrono::steady_clock::now();
    while (!stop_) {
      std::this_thread::sleep_until(last + std::chrono::milliseconds(10));
      const auto now = std::chrono::steady_clock::now();
      const int ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(now - last)
              .count());
      if (ms <= 0)
        continue;
      last += std::chrono::milliseconds(ms);
      (this->*step)(ms);
    }
  });
}

void VirtualAvDevices::StartRealTime() {
  if (sound_clock_.joinable())
    return;
  // A sound card and a camera keep their own time. On one thread, a frame
  // slow to paint or to be taken (the host's capture callback runs on this
  // thread) would stop the sound card meanwhile; the time then made up in
  // one step would find the speaker's buffer empty and overflow the
  // microphone's, and the sound of that time would be lost.
  sound_clock_ = OnWallTime(&VirtualAvDevices::StepSound);
  camera_clock_ = OnWallTime(&VirtualAvDevices::StepCamera);
}

VirtualAvDevices* EnvironmentVirtualAv() {
  static VirtualAvDevices* const devices = []() -> VirtualAvDevices* {
    const char* text = getenv("NYX_VIRTUAL_AV");
    if (!text)
      return nullptr;
    VirtualAvSettings settings;
    std::string error;
    if (!ParseVirtualAvSettings(text, &settings, &error)) {
      fprintf(stderr, "NYX_VIRTUAL_AV: %s; the real devices are used\n",
              error.c_str());
      return nullptr;
    }
    // Never destroyed: its thread runs until the process ends, and other
    // libraries may still ask for the devices during exit.
    VirtualAvDevices* made = new VirtualAvDevices(settings);
    made->StartRealTime();
    return made;
  }();
  return devices;
}

}  // namespace nyx_os
