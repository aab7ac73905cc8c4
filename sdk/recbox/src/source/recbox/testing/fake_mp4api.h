/*
 * Stands in for the MP4 API with a table of static functions that log each call as text and keep
 * tracks and samples in memory. The constructor installs the table and the destructor puts the
 * former one back. As the table holds plain functions, they find the live fake through instance(),
 * and With runs their work under one mutex. Tracks and samples are tied together by the file
 * number from Create and the track id from AddTrack. Tests read copies taken under the same mutex.
 */
#pragma once

// Records the mp4v2 calls of the MP4 writers instead of writing files.
//
//   FakeMp4 fake;              // installed for its lifetime
//   ... writer calls ...
//   fake.calls()               // "Create rec.mp4", "WriteSample 2 ..." ...

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "recbox/mp4api.h"

namespace recbox_testing {

// One Write call. |file| is the number Create gave out, and |track| counts within that file, so it
// takes both to identify a track.
struct Mp4Sample {
  uintptr_t file;
  MP4TrackId track;
  std::vector<uint8_t> data;
  MP4Duration duration;
  bool sync;
};

// One added track, identified by |file| and |id| together. Fields that its kind of track does not
// set stay zero, since the track is value-initialized before it is filled in.
struct Mp4Track {
  uintptr_t file;
  MP4TrackId id;
  bool video;
  uint32_t timeScale;
  MP4Duration sampleDuration;
  uint16_t width, height;
  uint8_t profile, compat, level, lengthSizeMinusOne;
  uint8_t audioType;
  // Distinct sets in the order they were first added; AddSet leaves out repeats.
  std::vector<std::vector<uint8_t>> sps, pps;
  std::vector<uint8_t> esConfig;
  bool vp8 = false;
};

// Keep one alive at a time: instance() holds a single pointer, and the destructor sets it to null,
// not back to an earlier fake.
class FakeMp4 {
 public:
  // Calls that arrive between the table swap and the assignment below find no instance, and With
  // drops them.
  FakeMp4() : previous_(SetMp4ApiForTesting(&kApi)) {
    std::lock_guard<std::mutex> lock(mutex());
    instance() = this;
  }
  ~FakeMp4() {
    // The table goes back first, so new calls take the former API. A call already on its way into
    // this table finds either the whole fake or null, because the members die only after this
    // body.
    SetMp4ApiForTesting(previous_);
    std::lock_guard<std::mutex> lock(mutex());
    instance() = nullptr;
  }

  // Makes the next Create fail, or the next track additions.
  bool fail_create = false;
  // Neither flag resets itself; a test has to clear it. Failing calls still show up in calls(),
  // but Create returns MP4_INVALID_FILE_HANDLE and a track addition returns id 0.
  bool fail_tracks = false;

  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex());
    return calls_;
  }
  // Names from the Create calls that succeeded; a failed one appears only in calls().
  std::vector<std::string> created() const {
    std::lock_guard<std::mutex> lock(mutex());
    return created_;
  }
  // Track 0 selects all samples, which clashes with no real track because ids start at 1. Any
  // other id matches that track in every file, so compare Mp4Sample::file when a test makes
  // several.
  std::vector<Mp4Sample> samples(MP4TrackId track = 0) const {
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<Mp4Sample> out;
    for (const Mp4Sample& s : samples_) {
      if (track == 0 || s.track == track)
        out.push_back(s);
    }
    return out;
  }
  std::vector<Mp4Track> tracks() const {
    std::lock_guard<std::mutex> lock(mutex());
    return tracks_;
  }
  int closes() const {
    std::lock_guard<std::mutex> lock(mutex());
    return closes_;
  }

 private:
  // Function-local statics let this header hold the shared state without a source file to define
  // it.
  static FakeMp4*& instance() {
    static FakeMp4* fake = nullptr;
    return fake;
  }
  // Lives apart from any fake, so With can lock it when none is installed. It is not recursive:
  // work passed to With must not call calls(), samples() or the other locking getters.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  // Runs |f| on the live fake with the mutex held. With no fake |f| is skipped, and callers return
  // their starting values: an invalid handle from Create, 0 from AddTrack.
  template <class F>
  static void With(F f) {
    std::lock_guard<std::mutex> lock(mutex());
    if (instance())
      f(*instance());
  }
  // Call with the mutex held. The result points into tracks_, so it is good only until the next
  // track is added; null means no such track.
  Mp4Track* track(MP4FileHandle file, MP4TrackId id) {
    for (Mp4Track& t : tracks_) {
      if (t.file == reinterpret_cast<uintptr_t>(file) && t.id == id)
        return &t;
    }
    return nullptr;
  }

  static MP4FileHandle Create(const char* name, uint32_t) {
    MP4FileHandle handle = MP4_INVALID_FILE_HANDLE;
    With([&](FakeMp4& f) {
      f.calls_.push_back(std::string("Create ") + name);
      if (f.fail_create)
        return;
      f.created_.push_back(name);
      // Handles are the counter cast to a pointer: 1, 2 and so on. The matching entry in files_
      // sits at handle - 1, so the two lines must stay together.
      handle = reinterpret_cast<MP4FileHandle>(++f.next_file_);
      f.files_.push_back(0);
    });
    return handle;
  }
  static bool SetTimeScale(MP4FileHandle, uint32_t value) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("SetTimeScale " + std::to_string(value));
    });
    return true;
  }
  // Records |call|; unless tracks fail, numbers |t| in its file and keeps
  // it.
  static MP4TrackId AddTrack(MP4FileHandle file,
                             const std::string& call,
                             Mp4Track t) {
    MP4TrackId id = 0;
    With([&](FakeMp4& f) {
      f.calls_.push_back(call);
      if (f.fail_tracks)
        return;
      t.file = reinterpret_cast<uintptr_t>(file);
      // Ids count up within a file: its first track gets 1, the second 2, and a new file starts at
      // 1 again. |file| must come from Create, since a null handle has no entry at index - 1.
      t.id = id = static_cast<MP4TrackId>(++f.files_[t.file - 1]);
      f.tracks_.push_back(t);
    });
    return id;
  }
  static Mp4Track VideoTrack(uint32_t timeScale,
                             MP4Duration duration,
                             uint16_t w,
                             uint16_t h) {
    // The braces zero the fields not set here, so a VP8 track keeps profile, level and the like at
    // 0.
    Mp4Track t{};
    t.video = true;
    t.timeScale = timeScale;
    t.sampleDuration = duration;
    t.width = w;
    t.height = h;
    return t;
  }
  static MP4TrackId AddVideo(MP4FileHandle file,
                             uint32_t timeScale,
                             MP4Duration duration,
                             uint16_t w,
                             uint16_t h,
                             uint8_t profile,
                             uint8_t compat,
                             uint8_t level,
                             uint8_t lsm1) {
    Mp4Track t = VideoTrack(timeScale, duration, w, h);
    t.profile = profile;
    t.compat = compat;
    t.level = level;
    t.lengthSizeMinusOne = lsm1;
    return AddTrack(
        file,
        "AddH264VideoTrack " + std::to_string(w) + "x" + std::to_string(h), t);
  }
  static MP4TrackId AddVp8(MP4FileHandle file,
                           uint32_t timeScale,
                           MP4Duration duration,
                           uint16_t w,
                           uint16_t h) {
    Mp4Track t = VideoTrack(timeScale, duration, w, h);
    t.vp8 = true;
    return AddTrack(
        file, "AddVP8VideoTrack " + std::to_string(w) + "x" + std::to_string(h),
        t);
  }
  static void SetVideoProfileLevel(MP4FileHandle, uint8_t v) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("SetVideoProfileLevel " + std::to_string(v));
    });
  }
  // Logs every call but keeps a set only once: the same 4-byte PPS added twice gives two "AddPps
  // 4" entries in calls() and one in pps. For an unknown track only the log entry is made.
  static void AddSet(MP4FileHandle file, MP4TrackId id, const uint8_t* data,
                     uint16_t len, bool sps) {
    With([&](FakeMp4& f) {
      f.calls_.push_back(std::string(sps ? "AddSps " : "AddPps ") +
                         std::to_string(len));
      Mp4Track* t = f.track(file, id);
      if (!t)
        return;
      // Copied, because the caller's buffer need not outlive the call.
      std::vector<uint8_t> set(data, data + len);
      auto& sets = sps ? t->sps : t->pps;
      for (const auto& known : sets) {
        if (known == set)
          return;
      }
      sets.push_back(set);
    });
  }
  static void AddSps(MP4FileHandle file, MP4TrackId id, const uint8_t* data,
                     uint16_t len) {
    AddSet(file, id, data, len, true);
  }
  static void AddPps(MP4FileHandle file, MP4TrackId id, const uint8_t* data,
                     uint16_t len) {
    AddSet(file, id, data, len, false);
  }
  static MP4TrackId AddAudio(MP4FileHandle file, uint32_t timeScale,
                             MP4Duration duration, uint8_t type) {
    // |video| stays false from the braces, which is what marks the track as audio.
    Mp4Track t{};
    t.timeScale = timeScale;
    t.sampleDuration = duration;
    t.audioType = type;
    return AddTrack(file,
                    "AddAudioTrack " + std::to_string(timeScale) + " " +
                        std::to_string(duration),
                    t);
  }
  static void SetAudioProfileLevel(MP4FileHandle, uint8_t v) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("SetAudioProfileLevel " + std::to_string(v));
    });
  }
  static bool SetES(MP4FileHandle file, MP4TrackId id, const uint8_t* data,
                    uint32_t size) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("SetTrackESConfiguration " + std::to_string(size));
      // A later call replaces the earlier configuration. An unknown track is ignored, and the
      // result is still true.
      if (Mp4Track* t = f.track(file, id))
        t->esConfig.assign(data, data + size);
    });
    return true;
  }
  // Keeps the sample without looking up the track, so a write to an id that was never added is
  // recorded too. The second duration is not kept.
  static bool Write(MP4FileHandle file, MP4TrackId id, const uint8_t* data,
                    uint32_t length, MP4Duration duration, MP4Duration,
                    bool sync) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("WriteSample " + std::to_string(id));
      f.samples_.push_back(Mp4Sample{reinterpret_cast<uintptr_t>(file), id,
                                     std::vector<uint8_t>(data, data + length),
                                     duration, sync});
    });
    return true;
  }
  // Only counts and logs. Tracks and samples stay, so tests can read them after the writer has
  // stopped.
  static void Close(MP4FileHandle, uint32_t) {
    With([&](FakeMp4& f) {
      f.calls_.push_back("Close");
      ++f.closes_;
    });
  }

  // Filled by position, so the order must follow the fields of Mp4Api. AddSps and AddPps share a
  // signature, as do the two profile level setters; swapping such a pair would still compile.
  static constexpr Mp4Api kApi = {
      Create, SetTimeScale, AddVideo, SetVideoProfileLevel,
      AddSps, AddPps,       AddAudio, SetAudioProfileLevel,
      SetES,  Write,        Close,    AddVp8};

  const Mp4Api* previous_;
  std::vector<std::string> calls_;
  std::vector<std::string> created_;
  std::vector<Mp4Sample> samples_;
  std::vector<Mp4Track> tracks_;
  // Tracks added so far to each file, at index handle - 1.
  std::vector<int> files_;
  // The last handle given out; it is raised before use, so 0 is never handed to a writer.
  uintptr_t next_file_ = 0;
  int closes_ = 0;
};

}  // namespace recbox_testing
