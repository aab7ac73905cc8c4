#pragma once

// What the fake player libraries of the RTSP client's tests are told to do
// and what they saw. The state lives in a library of its own, which the
// tests link, so that it outlasts the players' libraries being loaded and
// freed by the client.

#include <stdint.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rtcimp {
namespace testing {

struct FakePlayerScript {
  bool play_result = true;
  // Frames (a picture and 20 ms of sound each) sent from the player's
  // thread after play; -1 sends until stopPlaying.
  int frames = 0;
  int width = 320;
  int height = 240;
  // Bytes the pictures lack of a whole I420 picture.
  uint32_t short_by = 0;
  // After the frames, a result call with this code and text.
  bool send_result = false;
  // The result is sent before play returns.
  bool result_in_play = false;
  int result_code = 0;
  std::string result_message;
};

struct FakePlayerState {
  std::mutex mutex;
  FakePlayerScript script;
  // The calls the client made, in order ("play:<address>", ...).
  std::vector<std::string> calls;
  int created = 0;
  int destroyed = 0;
  // The players' libraries loaded and unloaded.
  int loads = 0;
  int unloads = 0;
  // The player's thread of the last play.
  std::thread::id player_thread;
  int frames_sent = 0;

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    script = FakePlayerScript();
    calls.clear();
    created = destroyed = loads = unloads = 0;
    player_thread = std::thread::id();
    frames_sent = 0;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
};

__attribute__((visibility("default"))) FakePlayerState* GetFakePlayerState();

}  // namespace testing
}  // namespace rtcimp
