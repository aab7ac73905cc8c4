#pragma once

// Feeds a writer the way a meeting does, without sleeping: a video thread
// and an audio thread each write what is due by a shared test clock, which
// the test's thread moves in steps, waiting at each for both to catch up.
// The test's thread may call the writer between steps (commands, metadata).

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mediacrate/kvf.h"
#include "mediacrate/testing/kvf_test_seam.h"
#include "mediacrate/testing/kvf_test_media.h"

namespace mediacrate_testing {

class MediaPump {
 public:
  // Video at 30 frames a second from |frames| (repeated, ids from the clip's
  // key frames on), sound in 20 ms chunks of a 1 kHz tone.
  // Installs the clock: make the writer after this.
  MediaPump(const std::vector<EncodedFrame>& frames,
            int width,
            int height,
            const std::string& videoId = "cam-a",
            const std::string& audioId = "user-a")
      : frames_(frames),
        width_(width),
        height_(height),
        video_id_(videoId),
        audio_id_(audioId) {
    InstallKvfClock([this] { return now_.load(); });
  }
  ~MediaPump() {
    Stop();
    InstallKvfClock(nullptr);
  }

  void Start(IKvfWriter* writer) {
    writer_ = writer;
    video_ = std::thread([this] {
      Pace(33.333, &video_done_, [this](int64_t i) {
        const EncodedFrame& f = frames_[size_t(i) % frames_.size()];
        writer_->writeMedia(
            video_id_, 2, reinterpret_cast<const uint8_t*>(f.data.data()),
            uint32_t(f.data.size()),
            IKvfFile::videoparm2string(1, uint16_t(width_), uint16_t(height_),
                                       0, f.key));
      });
    });
    audio_ = std::thread([this] {
      Pace(20, &audio_done_, [this](int64_t i) {
        const std::string pcm = Tone(1000, 20, i * 320);
        writer_->writeMedia(audio_id_, 1,
                            reinterpret_cast<const uint8_t*>(pcm.data()),
                            uint32_t(pcm.size()), IKvfFile::audioparm2string(0));
      });
    });
  }

  // Moves the clock by |ms| in 10 ms steps, each waited for.
  void Run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      now_ += 10;
      const int64_t at = now_.load() - kStart;
      while (video_done_.load() < Due(at, 33.333) ||
             audio_done_.load() < Due(at, 20))
        std::this_thread::yield();
    }
  }

  void Stop() {
    stop_ = true;
    if (video_.joinable())
      video_.join();
    if (audio_.joinable())
      audio_.join();
  }

  int64_t videoFrames() const { return video_done_.load(); }

 private:
  static constexpr int64_t kStart = 1000000;

  // Frames due by |at| ms at one every |period| (the first at 0 ms).
  static int64_t Due(int64_t at, double period) {
    return static_cast<int64_t>(at / period) + 1;
  }

  void Pace(double period,
            std::atomic<int64_t>* done,
            const std::function<void(int64_t)>& write) {
    while (!stop_) {
      const int64_t due = Due(now_.load() - kStart, period);
      if (done->load() < due) {
        write(done->load());
        ++*done;
      } else {
        std::this_thread::yield();
      }
    }
  }

  IKvfWriter* writer_ = nullptr;
  const std::vector<EncodedFrame> frames_;
  const int width_;
  const int height_;
  const std::string video_id_;
  const std::string audio_id_;
  std::atomic<int64_t> now_{kStart};
  std::atomic<int64_t> video_done_{0};
  std::atomic<int64_t> audio_done_{0};
  std::atomic<bool> stop_{false};
  std::thread video_;
  std::thread audio_;
};

}  // namespace mediacrate_testing
