#pragma once

// A meeting participant for the runs over bad links (meeting_participant.h,
// joining $NYX_MEETING_ROOM, and subscribing again at each announcement of
// the other's camera).
//
// The render keeps the time of every frame and reads the barcode of every
// frame (zbarimg, a batch at a time while commands are awaited): the
// other's pattern number and the frame's number (see
// virtualcamerapattern.h). On "fresh" it forgets what it counted; on
// "frames" it prints "frames <rendered> <of pattern> <numbers> <expected>
// <foreign> <quiet> <longest> <first> <last>" counted since: how many
// frames it rendered, how many of them showed the other's pattern, how
// many different frame numbers those held, how many frames the other's
// camera made over the span of those numbers divided by the step the
// numbers usually advance by (a guess at what the other sent, blind to
// frames its encoder dropped), how many showed a barcode of another
// pattern, how long ago (ms) its last frame came (-1 for none: a picture
// that stopped shows there, not in the span), the longest pause (ms)
// between two of its frames, and the lowest and highest of the numbers
// (-1 for none). On "sent <from> <to>" (times of the steady clock) it
// prints "sent <count>": about how many frames its own camera stream sent
// from <from> to <to>, by its sent frame rate (-1 without a reading of it;
// see SentFrameRate): what the other's share is counted against, since an
// encoder that lowers its rate drops frames no link lost. On "since <ms>"
// (a time of the steady clock, one clock for every process of the
// machine) it prints "since <wait> <gap>": how long after that time its
// first frame came (-1 for none) and the longest pause between two frames
// from then on.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/meeting/testing/meeting_participant.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace testing {

// The render of a link peer: frame times, and the barcodes read so far.
class BarcodeRender : public vexo::nyx::IVideoRender {
 public:
  ~BarcodeRender() override {
    NotifyDestroy();
    Join();
  }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame || !frame->GetYPlane() || frame->GetWidth() == 0 ||
        frame->GetHeight() == 0)
      return;
    Plane plane;
    plane.width = frame->GetWidth();
    plane.height = frame->GetHeight();
    const uint8_t* y = frame->GetYPlane();
    for (unsigned row = 0; row < plane.height; ++row)
      plane.bytes.append(
          reinterpret_cast<const char*>(y + row * frame->GetYPitch()),
          plane.width);
    std::lock_guard<std::mutex> lock(mutex_);
    times_.push_back(SteadyNowMs());
    waiting_.push_back(std::move(plane));
  }
  // Reads the barcodes of the frames rendered since the last call (in
  // |folder|), when |atLeast| of them wait.
  void Read(const std::string& folder, int pattern, size_t atLeast = 30) {
    std::vector<Plane> batch;
    int generation = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.size() < atLeast || waiting_.empty())
        return;
      batch.swap(waiting_);
      generation = generation_;
    }
    std::string command = "zbarimg --raw -q";
    std::vector<std::string> paths;
    for (size_t i = 0; i < batch.size(); ++i) {
      const std::string path = folder + "/f" + std::to_string(i) + ".pgm";
      std::ofstream out(path, std::ios::binary);
      out << "P5\n" << batch[i].width << " " << batch[i].height << "\n255\n"
          << batch[i].bytes;
      paths.push_back(path);
      command += " " + path;
    }
    command += " 2>/dev/null";
    char prefix[3];
    snprintf(prefix, sizeof(prefix), "%02d", pattern);
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[64];
      while (fgets(line, sizeof(line), pipe)) {
        if (strlen(line) < 8)
          continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_)
          break;  // counted afresh since: these frames are from before
        if (strncmp(line, prefix, 2) != 0) {
          ++foreign_;
          continue;
        }
        ++ofPattern_;
        numbers_.insert(atoi(std::string(line + 2, 5).c_str()));
      }
      pclose(pipe);
    }
    for (const std::string& path : paths)
      std::remove(path.c_str());
  }
  // Reads a batch as Read does, on a thread of its own, so that the peer
  // answers its commands while zbarimg works (slow on a loaded machine);
  // nothing when a batch is still being read.
  void ReadInBackground(const std::string& folder, int pattern) {
    if (reader_.joinable()) {
      if (reading_)
        return;
      reader_.join();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.size() < 30)
        return;
    }
    reading_ = true;
    reader_ = std::thread([this, folder, pattern] {
      Read(folder, pattern);
      reading_ = false;
    });
  }
  // Every frame rendered so far read: the batch under way, then the rest.
  void ReadAll(const std::string& folder, int pattern) {
    Join();
    Read(folder, pattern, 0);
  }
  void Join() {
    if (reader_.joinable())
      reader_.join();
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    times_.clear();
    waiting_.clear();
    numbers_.clear();
    ofPattern_ = 0;
    foreign_ = 0;
  }
  // "frames <rendered> <of pattern> <numbers> <expected>".
  std::string Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    int expected = 0;
    if (!numbers_.empty()) {
      // The step the numbers usually advance by.
      std::map<int, int> steps;
      for (auto it = numbers_.begin(); std::next(it) != numbers_.end(); ++it)
        ++steps[*std::next(it) - *it];
      int step = 1, most = 0;
      for (const auto& entry : steps) {
        if (entry.second > most) {
          most = entry.second;
          step = entry.first;
        }
      }
      expected = (*numbers_.rbegin() - *numbers_.begin()) / step + 1;
    }
    long long longest = 0;
    for (size_t i = 1; i < times_.size(); ++i)
      longest = std::max(longest, times_[i] - times_[i - 1]);
    return "frames " + std::to_string(times_.size()) + " " +
           std::to_string(ofPattern_) + " " +
           std::to_string(numbers_.size()) + " " + std::to_string(expected) +
           " " + std::to_string(foreign_) + " " +
           std::to_string(times_.empty() ? -1
                                         : SteadyNowMs() - times_.back()) +
           " " + std::to_string(longest) + " " +
           std::to_string(numbers_.empty() ? -1 : *numbers_.begin()) + " " +
           std::to_string(numbers_.empty() ? -1 : *numbers_.rbegin());
  }
  // "since <wait> <gap>" for frames from |since| on.
  std::string Since(long long since) {
    std::lock_guard<std::mutex> lock(mutex_);
    long long first = -1, last = -1, gap = 0;
    for (long long t : times_) {
      if (t < since)
        continue;
      if (first < 0)
        first = t;
      else
        gap = std::max(gap, t - last);
      last = t;
    }
    return "since " + std::to_string(first < 0 ? -1 : first - since) + " " +
           std::to_string(gap);
  }

 private:
  struct Plane {
    unsigned width = 0;
    unsigned height = 0;
    std::string bytes;
  };
  std::mutex mutex_;
  std::vector<long long> times_;
  std::vector<Plane> waiting_;
  std::set<int> numbers_;
  int ofPattern_ = 0;
  int foreign_ = 0;
  int generation_ = 0;  // counted afresh (Reset) so many times
  // The background batch (the peer's main thread alone starts and joins
  // it).
  std::thread reader_;
  std::atomic<bool> reading_{false};
};

// The frames a peer's own camera stream sent, from the engine's statistics
// of it: the sent frame rate (the encoder's output, after the frames it
// drops to keep to its rate), read every half second and summed over time.
class SentFrameRate {
 public:
  void Sample(long long now, int framesPerSecond) {
    samples_.push_back({now, framesPerSecond});
  }
  // About how many frames went out from |from| to |to| (steady ms); -1
  // when no reading over that time gave a rate (a session whose statistics
  // leave the sent frame rate out).
  int Between(long long from, long long to) const {
    double frames = 0;
    bool read = false;
    for (size_t i = 0; i < samples_.size(); ++i) {
      const long long start = std::max(from, samples_[i].first);
      const long long end = std::min(
          to, i + 1 < samples_.size() ? samples_[i + 1].first : to);
      if (end > start) {
        frames += samples_[i].second * (end - start) / 1000.0;
        read |= samples_[i].second > 0;
      }
    }
    return read ? static_cast<int>(frames + 0.5) : -1;
  }

 private:
  std::vector<std::pair<long long, int>> samples_;
};

// What a link peer's "frames" line says, as the run reads it.
struct LinkFrames {
  int rendered = 0;
  int ofPattern = 0;
  int numbers = 0;
  int expected = 0;
  int foreign = 0;
  long long quiet = -1;  // since the last frame, ms
  long long longest = 0;  // the longest pause between two frames, ms
  int first = -1, last = -1;  // the lowest and highest frame numbers
};

// Asks |child| for its "frames" line. Reading the last barcodes takes a
// while on a loaded machine.
inline LinkFrames CountFrames(RoomChild* child) {
  LinkFrames f;
  std::string line;
  EXPECT_TRUE(child->Write("frames"));
  EXPECT_TRUE(child->Expect("frames ", &line, ChildLimitMs(60000)));
  EXPECT_EQ(9, sscanf(line.c_str(), "frames %d %d %d %d %d %lld %lld %d %d",
                      &f.rendered, &f.ofPattern, &f.numbers, &f.expected,
                      &f.foreign, &f.quiet, &f.longest, &f.first, &f.last))
      << line;
  printf("%s\n", line.c_str());
  return f;
}

inline int LinkPeer(ChildSide& side) {
  // A re-join the session does not know of announces the other's camera
  // anew.
  MeetingParticipant me(side, Resubscribe::kOnEachAnnouncement);
  if (!me.Join(side.Get("NYX_MEETING_ROOM"), "link"))
    return 1;
  char folder[] = "/tmp/meeting_link_frames_XXXXXX";
  if (!mkdtemp(folder)) {
    side.Say("no folder");
    return 1;
  }
  BarcodeRender render;
  // The statistics give the own camera stream's sent frame rate.
  me.room()->enableStats(true);
  SentFrameRate sent;
  long long sampled = 0;
  const auto each = [&] {
    me.Each(&render);
    const long long now = SteadyNowMs();
    const std::string own = me.events().ownCamera();
    if (!own.empty() && now - sampled >= 500) {
      sampled = now;
      sent.Sample(now, me.room()->getMediaStats(own).frameRate);
    }
    render.ReadInBackground(folder, me.otherPattern());
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(600000), each) &&
         command != "leave") {
    if (me.Answer(command)) {
    } else if (command == "fresh") {
      render.Reset();
      side.Say("fresh");
    } else if (command == "frames") {
      render.ReadAll(folder, me.otherPattern());
      side.Say(render.Frames());
    } else if (command.compare(0, 5, "sent ") == 0) {
      long long from = 0, to = 0;
      sscanf(command.c_str() + 5, "%lld %lld", &from, &to);
      side.Say("sent " + std::to_string(sent.Between(from, to)));
    } else if (command.compare(0, 6, "since ") == 0) {
      side.Say(render.Since(atoll(command.c_str() + 6)));
    }
  }
  me.video()->detachRender(&render);
  render.Join();
  me.Leave();
  rmdir(folder);
  return 0;
}

}  // namespace testing
}  // namespace rtcimp
