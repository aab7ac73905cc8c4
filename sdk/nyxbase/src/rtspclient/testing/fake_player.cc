// Player libraries for the RTSP client's tests, one per FAKE_PLAYER_KIND:
//   1 lacks CreatePlayerObj, 2 lacks DestroyPlayerObj, 3 fails to create,
//   4 (and others) plays as the shared script says.
// Each tells the shared state what the client did to it.

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_qvp2_player.h"
#include "src/rtspclient/testing/fake_player_state.h"

#ifndef FAKE_PLAYER_KIND
#define FAKE_PLAYER_KIND 4
#endif

// C linkage keeps the plain names that a dlsym lookup asks for, and default visibility exports
// them even if the library is built with hidden symbols.
#define FAKE_PLAYER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using rtcimp::testing::FakePlayerScript;
using rtcimp::testing::FakePlayerState;
using rtcimp::testing::GetFakePlayerState;

FakePlayerState* State() {
  return GetFakePlayerState();
}

// Counts the library's loads and unloads.
struct LoadCounter {
  // As a global's constructor this runs when dlopen brings the library in, and the destructor runs
  // when it is unloaded. Opening a library that is still loaded only raises its reference count,
  // so loads stays put.
  LoadCounter() {
    std::lock_guard<std::mutex> lock(State()->mutex);
    ++State()->loads;
  }
  ~LoadCounter() {
    std::lock_guard<std::mutex> lock(State()->mutex);
    ++State()->unloads;
  }
} g_load_counter;

class FakeAudioOutput : public IQvp2AudioOutput {
 public:
  void setDataCallback(const uint8_t& mode,
                       Qvp2AudioDataCallback callback) override {
    State()->Add("audio.setDataCallback:" + std::to_string(mode));
    callback_ = callback;
  }
  void setFormat(const vexo::nyx::AudioCodecInst* format) override {
    // A format with pltype 8, plname PCMA, plfreq 8000, pacsize 160, channels 1 and rate 64000 is
    // noted as "audio.setFormat:8/PCMA/8000/160/1/64000".
    State()->Add(format ? "audio.setFormat:" + std::to_string(format->pltype) +
                              "/" + format->plname + "/" +
                              std::to_string(format->plfreq) + "/" +
                              std::to_string(format->pacsize) + "/" +
                              std::to_string(format->channels) + "/" +
                              std::to_string(format->rate)
                        : "audio.setFormat:null");
  }
  void setEnabled(bool enabled) override {
    State()->Add(std::string("audio.setEnabled:") + (enabled ? "1" : "0"));
  }
  // Run calls this from the player's thread without a lock, so it is to be set before play, whose
  // thread start makes it visible there.
  Qvp2AudioDataCallback callback_;
};

class FakeVideoOutput : public IQvp2VideoOutput {
 public:
  void setDataCallback(const uint8_t& mode,
                       Qvp2VideoDataCallback callback) override {
    State()->Add("video.setDataCallback:" + std::to_string(mode));
    callback_ = callback;
  }
  void setFormat(int format) override {
    State()->Add("video.setFormat:" + std::to_string(format));
  }
  void setEnabled(bool enabled) override {
    State()->Add(std::string("video.setEnabled:") + (enabled ? "1" : "0"));
  }
  Qvp2VideoDataCallback callback_;
};

class FakePlayer : public IQvp2Player {
 public:
  FakePlayer() { memset(&info_, 0, sizeof(info_)); }
  // Destroying a joinable std::thread ends the process, and Run uses the members, so the thread is
  // joined before they go.
  ~FakePlayer() override { Join(); }

  int version() override { return 1; }
  bool play(const std::string& address) override {
    State()->Add("play:" + address);
    FakePlayerScript script;
    {
      // The copy gives the thread a script that later changes by a test can't touch. The lock ends
      // with this block because Join below may wait for Run, which takes the same mutex.
      std::lock_guard<std::mutex> lock(State()->mutex);
      script = State()->script;
    }
    // A refused play is still noted in the calls, but leaves info_ and an earlier run as they
    // were.
    if (!script.play_result)
      return false;
    // Assigning to a joinable std::thread would end the process, so an earlier run is finished
    // first. Join sets stopping_, which is why the flag is cleared only afterwards; otherwise Run
    // would return before its first frame.
    Join();
    info_.width = script.width;
    info_.height = script.height;
    stopping_ = false;
    // This path sends no frames and ignores send_result. Its join makes sure the callback has
    // returned before play does, and leaves isPlaying false.
    if (script.result_in_play) {
      // Ends at once, from the player's thread, while play still runs.
      thread_ = std::thread([this, script]() {
        if (result_)
          result_(nullptr, script.result_code, script.result_message);
      });
      thread_.join();
      return true;
    }
    thread_ = std::thread([this, script]() { Run(script); });
    return true;
  }
  bool pause() override { return false; }
  bool resume() override { return false; }
  bool seek(int64_t) override { return false; }
  void stopPlaying() override {
    State()->Add("stopPlaying");
    Join();
  }
  // Once play has started Run, this stays true until Join has reaped the thread, even if the last
  // frame went out long before.
  bool isPlaying() override { return thread_.joinable(); }
  void setVolume(int) override {}
  const Qvp2PlayingInfo* getPlayingInfo() override { return &info_; }
  int getVolume() override { return 0; }
  void setContext(void*) override {}
  void setResultCallback(Qvp2ResultCallback callback) override {
    State()->Add("setResultCallback");
    result_ = callback;
  }
  void setEventCallback(Qvp2EventCallback callback) override {
    State()->Add("setEventCallback");
    event_ = callback;
  }
  IQvp2AudioOutput* audioOutput() override { return &audio_; }
  IQvp2VideoOutput* videoOutput() override { return &video_; }
  bool setOption(const std::string&, const std::string&) override {
    return false;
  }

 private:
  void Join() {
    // Set before the join, since with frames at -1 Run ends only on this flag.
    stopping_ = true;
    // A stop from the player's own callback leaves the thread to end alone.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
      thread_.join();
  }

  void Run(const FakePlayerScript& script) {
    {
      std::lock_guard<std::mutex> lock(State()->mutex);
      State()->player_thread = std::this_thread::get_id();
    }
    const uint32_t w = static_cast<uint32_t>(script.width);
    const uint32_t h = static_cast<uint32_t>(script.height);
    // I420 is a full luma plane and two quarter-size chroma planes: 320x240 gives 76800 * 3 / 2 =
    // 115200 bytes.
    const uint32_t whole = w * h * 3 / 2;
    std::vector<uint8_t> picture(whole, 128);
    std::vector<uint8_t> sound(320, 0);  // 20 ms at 8 kHz, mono
    for (int i = 0; script.frames < 0 || i < script.frames; ++i) {
      if (stopping_)
        return;
      // The first luma sample numbers the frame.
      picture[0] = static_cast<uint8_t>(i);
      if (video_.callback_) {
        // The buffer is whole and only the reported size shrinks: with short_by 1 a 320x240
        // picture is announced as 115199 bytes.
        video_.callback_(0, picture.data(), whole - script.short_by, w, h, 0,
                         false, 0, nullptr);
      }
      if (audio_.callback_)
        audio_.callback_(0, sound.data(), 320, 8000, 1, nullptr);
      {
        // Counts the frame after its callbacks have returned, or when none is set. The mutex is
        // not held during the callbacks, because a client call made from one, such as stopPlaying,
        // locks it in Add.
        std::lock_guard<std::mutex> lock(State()->mutex);
        ++State()->frames_sent;
      }
      if (script.frames < 0)
        std::this_thread::yield();
    }
    // A stop that came during the frames suppresses the result.
    if (script.send_result && result_ && !stopping_)
      result_(nullptr, script.result_code, script.result_message);
  }

  Qvp2PlayingInfo info_;
  FakeAudioOutput audio_;
  FakeVideoOutput video_;
  Qvp2ResultCallback result_;
  Qvp2EventCallback event_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

#if FAKE_PLAYER_KIND != 1
// Kind 3 notes the call but returns before *player or the created count is touched.
FAKE_PLAYER_EXPORT int CreatePlayerObj(IQvp2Player** player) {
  State()->Add("CreatePlayerObj");
  if (FAKE_PLAYER_KIND == 3)
    return -1;
  *player = new FakePlayer();
  // Locked only now because Add takes the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(State()->mutex);
  ++State()->created;
  return 0;
}
#endif

#if FAKE_PLAYER_KIND != 2
FAKE_PLAYER_EXPORT void DestroyPlayerObj(IQvp2Player* player) {
  State()->Add("DestroyPlayerObj");
  // Deleted before the lock below is taken: the destructor joins the player's thread, and Run
  // needs that mutex to finish.
  delete player;
  std::lock_guard<std::mutex> lock(State()->mutex);
  ++State()->destroyed;
}
#endif

#if FAKE_PLAYER_KIND == 4
// On entry *length is the room in text, on return the 11 characters of "fake stream" without the
// terminator, so 12 bytes hold it all. Other kinds do not export this function.
FAKE_PLAYER_EXPORT int GetFilePlayingInfo(const char* address,
                                          char* text,
                                          int* length) {
  State()->Add(std::string("GetFilePlayingInfo:") + address);
  const int n = snprintf(text, static_cast<size_t>(*length), "fake stream");
  *length = n;
  return 0;
}
#endif
