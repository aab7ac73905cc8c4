#pragma once

// Virtual devices that run by themselves on wall time, as hardware does,
// for tests whose far end is a real program: a clock that moves the
// virtual sound card, and a camera that delivers a moving test pattern.
// Header-only.

#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_camera_system.h"

namespace nyx_os {
namespace test_tools {

// Advances the virtual sound card 10 ms for every 10 ms of wall time.
class SoundCardClock {
 public:
  explicit SoundCardClock(nyx_os::VirtualAudioSystem* system)
      : thread_([this, system]() {
          auto next = std::chrono::steady_clock::now();
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stop_) {
            next += std::chrono::milliseconds(10);
            if (cv_.wait_until(lock, next, [this] { return stop_; }))
              break;
            lock.unlock();
            system->Advance(10);
            lock.lock();
          }
        }) {}
  ~SoundCardClock() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

// A camera of 320x240 I420 frames at 30 a second on a thread of its own,
// as a camera driver delivers them: eight grey bars that move one bar a
// second, handed to the virtual camera system for the camera at |path|.
class PatternCamera {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  PatternCamera(nyx_os::VirtualCameraSystem* cameras, const std::string& path)
      : cameras_(cameras), path_(path), thread_([this]() { Run(); }) {}
  ~PatternCamera() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Samples the camera took (it takes none until capture starts).
  int frames() const { return frames_; }

 private:
  void Run() {
    const int w = kWidth, h = kHeight;
    std::vector<uint8_t> buffer(w * h * 3 / 2);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (int n = 0; !stop_; ++n) {
      next += std::chrono::microseconds(33333);
      if (cv_.wait_until(lock, next, [this] { return stop_; }))
        break;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          buffer[y * w + x] =
              static_cast<uint8_t>(((x * 8 / w + n / 30) % 8) * 32);
      std::fill(buffer.begin() + w * h, buffer.end(), 128);
      lock.unlock();
      if (cameras_->Deliver(path_, buffer.data(), buffer.size()))
        ++frames_;
      lock.lock();
    }
  }

  nyx_os::VirtualCameraSystem* const cameras_;
  const std::string path_;
  std::atomic<int> frames_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace test_tools
}  // namespace nyx_os
