/*
 * Lets a test see what the recorders write without producing a media file. While a
 * RecordingMediaFiles exists, the maker hook leads to its static Create and Destroy, and each File
 * they handle writes into a MediaFileRecord owned by that instance. The overloads for incoming
 * frames narrow down to one audio and one video method, which take the owner's lock, check the
 * file's state and copy the bytes. files() takes the same lock, so a test can read while recorders
 * write on other threads.
 */
#pragma once

// A MediaFile that records what the recorders hand it, made through the
// file recorder's maker hook: format 2 gives a file, any other format none
// (as recbox's Create does). Installed for the life of a
// RecordingMediaFiles; the record of each file outlives the file.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recbox/mediafile.h"
#include "src/nyxbase/peerconnection/mediarecorder.h"

namespace rtcimp {
namespace testing {

// A size of 0 by 0 with keyFrame false can also mean that the frame came through an overload
// without these details.
struct RecordedVideo {
  std::vector<uint8_t> data;
  int32_t width = 0;
  int32_t height = 0;
  bool keyFrame = false;
};

// What one file received, and in which state it is.
struct MediaFileRecord {
  std::string name;
  int32_t format = 0;
  vexo::nyx::VideoCodec codec = vexo::nyx::codec_vp8;
  int32_t mediaType = 0;
  // The flags are set and never cleared, so after Stop a second Start doesn't make frames legal
  // again.
  bool started = false;
  bool stopped = false;
  bool destroyed = false;
  // A frame written outside Start..Stop or after Destroy.
  int misuses = 0;
  std::vector<RecordedVideo> videos;
  std::vector<std::vector<uint8_t>> audios;
};

class RecordingMediaFiles {
 public:
  RecordingMediaFiles() {
    // Set before the maker is installed, as Create returns null without it; the destructor goes
    // the other way round. Keep one instance at a time: a second would take over Current(), and
    // its end would unhook the first too.
    Current() = this;
    MediaRecorderFile::SetMediaFileMakerForTesting(&kMaker);
  }
  ~RecordingMediaFiles() {
    MediaRecorderFile::SetMediaFileMakerForTesting(nullptr);
    Current() = nullptr;
  }

  // A copy of the records, in order of creation.
  std::vector<MediaFileRecord> files() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<MediaFileRecord> copy;
    for (const auto& file : files_)
      copy.push_back(*file);
    return copy;
  }
  // The next Start of a file fails once.
  void FailNextStart() {
    std::lock_guard<std::mutex> hold(lock_);
    // A flag shared by all files, not a count: two calls before a Start make one Start fail,
    // whichever file comes first.
    failNextStart_ = true;
  }

 private:
  class File : public MediaFile {
   public:
    File(RecordingMediaFiles* owner, MediaFileRecord* record)
        : owner_(owner), record_(record) {}
    int32_t Start() override {
      std::lock_guard<std::mutex> hold(owner_->lock_);
      // A failed Start leaves started false, so frames written after it count as misuses.
      if (owner_->failNextStart_) {
        owner_->failNextStart_ = false;
        return -1;
      }
      record_->started = true;
      return 0;
    }
    int32_t Stop() override {
      std::lock_guard<std::mutex> hold(owner_->lock_);
      record_->stopped = true;
      return 0;
    }
    int32_t IncomingAudioData(const uint8_t* d,
                              uint32_t n,
                              uint32_t,
                              int32_t,
                              int32_t) override {
      return IncomingAudioData(d, n);
    }
    int32_t IncomingAudioData(const uint8_t* d,
                              uint32_t n,
                              int32_t,
                              int32_t) override {
      return IncomingAudioData(d, n);
    }
    int32_t IncomingAudioData(const uint8_t* d, uint32_t n, uint32_t) override {
      return IncomingAudioData(d, n);
    }
    // The longer overloads call this one without the lock, since a std::mutex can't be locked
    // twice by one thread. With n 0 an empty entry is still added.
    int32_t IncomingAudioData(const uint8_t* d, uint32_t n) override {
      std::lock_guard<std::mutex> hold(owner_->lock_);
      Check();
      record_->audios.emplace_back(d, d + n);
      return 0;
    }
    int32_t IncomingVideoData(const uint8_t* d,
                              uint32_t n,
                              uint32_t,
                              int32_t w,
                              int32_t h,
                              int32_t,
                              uint8_t key,
                              int32_t) override {
      return IncomingVideoData(d, n, w, h, key);
    }
    int32_t IncomingVideoData(const uint8_t* d,
                              uint32_t n,
                              uint32_t,
                              int32_t w,
                              int32_t h,
                              uint8_t key) override {
      return IncomingVideoData(d, n, w, h, key);
    }
    int32_t IncomingVideoData(const uint8_t* d,
                              uint32_t n,
                              int32_t w,
                              int32_t h,
                              uint8_t key) override {
      std::lock_guard<std::mutex> hold(owner_->lock_);
      // A misplaced frame is counted and still stored: one written before Start gives misuses 1
      // and one entry in videos.
      Check();
      RecordedVideo video;
      video.data.assign(d, d + n);
      video.width = w;
      video.height = h;
      video.keyFrame = key != 0;
      record_->videos.push_back(video);
      return 0;
    }
    int32_t IncomingVideoData(const uint8_t* d, uint32_t n, uint32_t) override {
      return IncomingVideoData(d, n, 0, 0, 0);
    }
    int32_t IncomingVideoData(const uint8_t* d, uint32_t n) override {
      return IncomingVideoData(d, n, 0, 0, 0);
    }
    int32_t Pause() override { return 0; }
    int32_t Resume() override { return 0; }
    int32_t GetFileName(char*, uint32_t) override { return 0; }
    int32_t SetListener(MediaFileListener*) override { return 0; }
    int32_t GetDurations(int32_t*, int32_t*) override { return 0; }
    MediaFile* GetMediaFile() override { return this; }
    int32_t SetAudioCodec(const vexo::nyx::AudioCodecInst&) override {
      return 0;
    }

    // Call with the owner's lock held, as it reads and changes the shared record.
    void Check() {
      if (!record_->started || record_->stopped || record_->destroyed)
        ++record_->misuses;
    }
    RecordingMediaFiles* const owner_;
    MediaFileRecord* const record_;
  };

  static RecordingMediaFiles*& Current() {
    static RecordingMediaFiles* current = nullptr;
    return current;
  }
  static MediaFile* Create(const char* name,
                           int32_t format,
                           vexo::nyx::VideoCodec codec,
                           int32_t mediaType) {
    RecordingMediaFiles* self = Current();
    if (!self || format != kMediaFormatMp4Pcm)
      return nullptr;
    std::lock_guard<std::mutex> hold(self->lock_);
    std::unique_ptr<MediaFileRecord> record(new MediaFileRecord);
    record->name = name;
    record->format = format;
    record->codec = codec;
    record->mediaType = mediaType;
    self->files_.push_back(std::move(record));
    return new File(self, self->files_.back().get());
  }
  // Expects a file made by Create, as the cast is unchecked, and an owner that still exists, as
  // its lock is taken. Just the File is deleted; its record stays in files_.
  static void Destroy(MediaFile* file) {
    File* own = static_cast<File*>(file);
    {
      std::lock_guard<std::mutex> hold(own->owner_->lock_);
      own->record_->destroyed = true;
    }
    delete own;
  }

  static constexpr MediaFileMaker kMaker = {&Create, &Destroy};

  std::mutex lock_;
  bool failNextStart_ = false;
  // Held by pointer so that a record stays put when the vector grows; each File keeps its raw
  // address.
  std::vector<std::unique_ptr<MediaFileRecord>> files_;
};

}  // namespace testing
}  // namespace rtcimp
