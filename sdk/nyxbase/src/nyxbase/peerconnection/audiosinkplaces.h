#pragma once

// Which sink of a session holds each audio sink place of the media stack:
// the microphone, one per remote track, and the playout of all remote
// audio (an empty track id). The media stack keeps one sink per place and
// silently ignores a second; the session asks here first, so that a second
// sink is refused instead of being left without audio.

#include <map>
#include <mutex>
#include <string>

namespace rtcimp {

class AudioSinkPlaces {
 public:
  static std::string Local() { return "local"; }
  static std::string Remote(const std::string& trackId) {
    return "remote:" + trackId;
  }

  // Whether a sink other than |sink| holds |place|.
  bool HeldByOther(const std::string& place, const void* sink) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = holders_.find(place);
    return it != holders_.end() && it->second != sink;
  }
  void Take(const std::string& place, const void* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    holders_[place] = sink;
  }
  // Only the holder frees a place.
  void Free(const std::string& place, const void* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = holders_.find(place);
    if (it != holders_.end() && it->second == sink)
      holders_.erase(it);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, const void*> holders_;
};

}  // namespace rtcimp
