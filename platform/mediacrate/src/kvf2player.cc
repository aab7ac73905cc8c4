// The transfer objects: a recording (followed while it is written, or read
// from its file) turned into an MP4 file or an RTMP push on a thread of
// their own; the splitter and the file copy over the reader.

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "av_output.h"
#include "kvf_format.h"
#include "kvf_log.h"
#include "kvf_seam.h"
#include "live_feed.h"
#include "mix_composer.h"
#include "mediacrate/kvf.h"

namespace mediacrate {
namespace {

// Works on its own copy of the path, so two spellings of one file compare equal: "/rec/./r.kvf"
// and "/rec/r.kvf" give the same text. Both the player and the file copy compare paths this way
// before they accept a destination.
std::string Plain(std::string path) {
  vexo::normalizePathname(path, false);
  return path;
}

// A side of a "mergeview" text within 0..65535 (0 when it is not one).
int Side(const std::string& text) {
  // The whole text has to be a number: "320" gives 320, while "320x" leaves a character over and
  // gives 0. An empty text leaves end at its start and gives 0 too, and a number too big for long
  // comes back as the largest long, which fails the 0xffff limit.
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  return end && end != text.c_str() && *end == 0 && v > 0 && v <= 0xffff
             ? static_cast<int>(v)
             : 0;
}

// Where a transfer's records come from.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // False at the end of the input.
  virtual bool Next(KvfRecord* record) = 0;
  // Makes Next end soon (from another thread).
  virtual void End() = 0;
  // 0..100, or -1 when the input has no known end.
  virtual int Progress() const = 0;
};

// Records handed over by the writer of a recording through a shared queue. It has no known end, so
// Progress is -1 and a live transfer makes no progress calls, not even the forced one at its
// close.
class LiveSource : public RecordSource {
 public:
  explicit LiveSource(std::shared_ptr<RecordQueue> queue)
      : queue_(std::move(queue)) {}
  // A player that was created but not started has no thread, so stop() does not end the queue;
  // this destructor does.
  ~LiveSource() override { queue_->End(); }
  bool Next(KvfRecord* record) override { return queue_->Pop(record); }
  void End() override { queue_->End(); }
  int Progress() const override { return -1; }

 private:
  std::shared_ptr<RecordQueue> queue_;
};

// Owns the reader it is given and destroys it. Next runs on the transfer's thread while End may
// come from another one, hence the atomic flag; a record already being read is still delivered
// before the input ends.
class FileSource : public RecordSource {
 public:
  explicit FileSource(IKvfReader* reader) : reader_(reader) {}
  ~FileSource() override { IKvfReader::destroy(reader_); }
  bool Next(KvfRecord* record) override {
    // Whatever is not a record, be it the end of the file or an error, ends the input here; the
    // caller cannot tell which it was.
    return !ended_.load() && reader_->next(record) == IKvfReader::kRecord;
  }
  void End() override { ended_.store(true); }
  int Progress() const override {
    const int64_t size = reader_->size();
    // Share of the file's bytes read so far: position 512 of 2048 gives 25. An empty file counts
    // as 100, which also avoids dividing by zero.
    return size > 0 ? static_cast<int>(reader_->position() * 100 / size) : 100;
  }

 private:
  IKvfReader* const reader_;
  std::atomic<bool> ended_{false};
};

// The part every transfer shares: one run on a thread between start and
// stop.
class TransferRun {
 public:
  // Stops without an end function, so it would wait until the body returns by itself. The owners
  // therefore call their own stop() first, which ends the source, while the members the body uses
  // still exist.
  ~TransferRun() { Stop(); }

  // Works once per object: the state leaves kIdle here and nothing sets it back, so another start
  // gives kKvfBadState even after the run is over.
  int Start(std::function<void()> body) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != IKvfTransfer::kIdle)
      return kKvfBadState;
    // Set before the thread exists and under the lock, so that a body that finishes at once cannot
    // have its kDone or kFailed overwritten by kRunning.
    state_ = IKvfTransfer::kRunning;
    thread_ = std::thread([body] {
      // Linux accepts at most 15 characters for a thread name; a longer one would not be set.
      pthread_setname_np(pthread_self(), "kvf transfer");
      body();
    });
    return kKvfOk;
  }
  // |end| makes the body return; then the thread is joined.
  void Stop(const std::function<void()>& end = nullptr) {
    // Taking the thread out under the lock gives it to one caller: a second stop, or the
    // destructor after a stop, finds an empty thread and returns. The join is done with the lock
    // released, because the body takes the same lock in Finished and would otherwise block for
    // good.
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      thread.swap(thread_);
    }
    if (thread.joinable()) {
      if (end)
        end();
      thread.join();
    }
  }
  // Called by the body as its last act, on the transfer's thread. Since stop joins that thread,
  // the state is final once stop has returned.
  void Finished(bool ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = ok ? IKvfTransfer::kDone : IKvfTransfer::kFailed;
  }
  IKvfTransfer::State state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

 private:
  mutable std::mutex mutex_;
  IKvfTransfer::State state_ = IKvfTransfer::kIdle;
  std::thread thread_;
};

// Calls back on the transfer's thread, so the callback must not stop or destroy its own transfer:
// the thread would be joining itself. An interval of 0 reports after each record; |force| skips
// the interval for the closing report.
void ReportProgress(const IKvfTransfer::ProgressCallback& progress,
                    int interval_ms,
                    const RecordSource& source,
                    std::chrono::steady_clock::time_point* last,
                    bool force) {
  if (!progress)
    return;
  const int percent = source.Progress();
  if (percent < 0)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (force || now - *last >= std::chrono::milliseconds(interval_ms)) {
    *last = now;
    progress(percent);
  }
}

// Moves records from a source to an AvOutput, through a MixComposer when the cameras are to be one
// picture. The caller's thread sets the destination, starts and stops; Run does the work on the
// thread of run_ and shares only the source, the constants and the state with it.
class Kvf2Player : public IKvf2Player {
 public:
  // |mix|: the "mergeview" size of a mix recording, whose pictures are
  // composed into one; 0 x 0 copies the first video stream, unless a
  // |live| recording brings a "mergeview" before its first video frame.
  Kvf2Player(const std::string& name,
             std::unique_ptr<RecordSource> source,
             bool live,
             int mixWidth = 0,
             int mixHeight = 0)
      : name_(name),
        source_(std::move(source)),
        live_(live),
        mix_width_(mixWidth),
        mix_height_(mixHeight) {}
  // Has to come before the members go: the thread uses source_ and name_, and ending the source is
  // what gets it out of a wait for live records.
  ~Kvf2Player() override { stop(); }

  int setDestFile(const std::string& fileName) override {
    return SetDest(fileName, false);
  }
  int setDestUrl(const std::string& url) override { return SetDest(url, true); }

  int start(ProgressCallback progress, int intervalMs) override {
    std::string dest;
    bool url;
    {
      // The destination is copied here and captured by value, so the thread does not read dest_
      // and url_ or need their lock.
      std::lock_guard<std::mutex> lock(mutex_);
      dest = dest_;
      url = url_;
    }
    if (dest.empty()) {
      LogError("transfer of " + name_ + ": no destination");
      return kKvfBadState;
    }
    return run_.Start([this, dest, url, progress, intervalMs] {
      Run(dest, url, progress, intervalMs);
    });
  }

  int stop() override {
    // The transfer is not thrown away: Run leaves its loop, closes the output and sets the state
    // before the join returns. Stopping a player that was not started does nothing and leaves it
    // in kIdle.
    run_.Stop([this] { source_->End(); });
    return kKvfOk;
  }

  State state() const override { return run_.state(); }

 private:
  int SetDest(const std::string& dest, bool url) {
    // A file may not be the recording itself, since writing it would destroy the input. A URL may
    // equal the name: a recording named by its push URL is pushed to that same URL.
    if (dest.empty() || (!url && Plain(dest) == Plain(name_)) ||
        (url && dest.find("://") == std::string::npos)) {
      LogError("transfer of " + name_ + ": refused destination " + dest);
      return kKvfBadArgument;
    }
    // Checked after the arguments, so a bad destination gives kKvfBadArgument in any state. Once
    // started, the destination stays as it is for good.
    if (run_.state() != kIdle)
      return kKvfBadState;
    std::lock_guard<std::mutex> lock(mutex_);
    dest_ = dest;
    url_ = url;
    return kKvfOk;
  }

  void Run(const std::string& dest,
           bool url,
           const ProgressCallback& progress,
           int interval_ms) {
    AvOutput output(dest, url);
    std::unique_ptr<MixComposer> mix;
    if (mix_width_ > 0 && mix_height_ > 0)
      mix = StartMix(mix_width_, mix_height_);
    // A recording followed while it is written says it is a mix with its
    // first "mergeview", ahead of its media.
    bool mix_possible = !mix && live_;
    std::vector<KvfRecord> composed;
    KvfRecord record;
    auto last = std::chrono::steady_clock::now();
    while (source_->Next(&record)) {
      // This decision is made once, at the first mergeview or the first video record, whichever
      // comes first. A later mergeview changes nothing here, because the copied stream has begun
      // by then. The mergeview record itself goes on below and reaches the new mix as well.
      if (mix_possible && record.kind == KvfRecord::kCommand &&
          record.name == "mergeview") {
        mix_possible = false;
        std::map<std::string, std::string> params;
        IKvfFile::string2params(record.text, &params);
        const int width = Side(params["w"]);
        const int height = Side(params["h"]);
        if (width < 2 || height < 2)
          LogWarning("transfer of " + name_ + ": a mergeview of " +
                     std::to_string(width) + "x" + std::to_string(height) +
                     "; its first video stream is copied");
        else
          mix = StartMix(width, height);
      } else if (mix_possible && record.kind == KvfRecord::kMedia &&
                 record.type == 2) {
        // Type 2 is video. Sound ahead of the mergeview does not settle the question, as it is
        // carried the same way with or without a mix.
        mix_possible = false;
      }
      if (mix) {
        // The mix sees every record, commands and sound included, and puts any finished pictures
        // into |composed|. They go out ahead of the record that brought them; the list is then
        // emptied so that no picture is sent twice.
        mix->Add(record, &composed);
        for (const KvfRecord& frame : composed)
          output.Add(frame);
        composed.clear();
        // The cameras' own pictures are in the composed one.
        if (record.kind != KvfRecord::kMedia || record.type != 2)
          output.Add(record);
      } else {
        output.Add(record);
      }
      ReportProgress(progress, interval_ms, *source_, &last, false);
      if (output.failed())
        break;
    }
    // Nothing more is wanted from a live recording once this one ends.
    source_->End();
    // The mix may still hold pictures after the last record, and they must reach the output before
    // it is closed. After a failed output there is nowhere to send them.
    if (mix && !output.failed()) {
      mix->Finish(&composed);
      for (const KvfRecord& frame : composed)
        output.Add(frame);
    }
    // Called after a failure as well, since it also closes the output; its result alone decides
    // between kDone and kFailed.
    const bool ok = output.Finish();
    ReportProgress(progress, interval_ms, *source_, &last, true);
    LogInfo("transfer of " + name_ + " to " + dest +
            (ok ? " done" : " failed"));
    // Comes after the output is closed, so whoever sees kDone by polling the state can open the
    // finished file.
    run_.Finished(ok);
  }

  // Gives null when the composer cannot be set up; Run then goes on without a mix and the first
  // video stream is copied. The size logged is the composer's own, which need not be the one asked
  // for.
  std::unique_ptr<MixComposer> StartMix(int width, int height) {
    std::unique_ptr<MixComposer> mix(new MixComposer(width, height));
    if (!mix->ok())
      return nullptr;
    LogInfo("transfer of " + name_ + ": composing the mix at " +
            std::to_string(mix->width()) + "x" +
            std::to_string(mix->height()));
    return mix;
  }

  const std::string name_;
  const std::unique_ptr<RecordSource> source_;
  const bool live_;
  const int mix_width_;
  const int mix_height_;
  std::mutex mutex_;
  std::string dest_;
  bool url_ = false;
  TransferRun run_;
};

// An empty string counts as written. Success means that stdio took the bytes; some may still sit
// in its buffer, so callers check fclose too.
bool WriteAll(FILE* file, const std::string& bytes) {
  return bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) ==
                              bytes.size();
}

// The size of the first "mergeview" of the recording |name| (a mix, whose
// cameras are composed into one picture); false when it has none.
bool FindMergeView(const std::string& name, int* width, int* height) {
  // A reader of its own, so the scan does not move the one the transfer will read from. A
  // recording without a mergeview is read to its end here, before the transfer starts.
  IKvfReader* reader = IKvfReader::open(name);
  if (!reader)
    return false;
  KvfRecord record;
  bool found = false;
  while (reader->next(&record) == IKvfReader::kRecord) {
    if (record.kind == KvfRecord::kCommand && record.name == "mergeview") {
      std::map<std::string, std::string> params;
      IKvfFile::string2params(record.text, &params);
      *width = atoi(params["w"].c_str());
      *height = atoi(params["h"].c_str());
      found = true;
      break;
    }
  }
  IKvfReader::destroy(reader);
  return found;
}

// Makes a stream id usable as one file name: "room/cam:1" becomes "room_cam_1", so an id cannot
// lead into another folder.
std::string SafeFileName(const std::string& id) {
  std::string out = id;
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0')
      c = '_';
  }
  if (out == "." || out == "..")
    out = "_";
  return out;
}

// Writes the payloads of each stream, joined without any framing, to a file named after the
// stream, and lists the other records as text lines in commands.txt. Stopping it early still ends
// in kDone, with what was split up to then.
class KvfSpliter : public IKvfSpliter {
 public:
  explicit KvfSpliter(IKvfReader* reader) : source_(reader) {}
  ~KvfSpliter() override { stop(); }

  int setDestFolder(const std::string& folder) override {
    if (folder.empty())
      return kKvfBadArgument;
    if (run_.state() != kIdle)
      return kKvfBadState;
    folder_ = folder;
    // File names are appended to folder_ directly, so it has to end with a separator.
    vexo::normalizePathname(folder_, true);
    return kKvfOk;
  }

  int start(ProgressCallback progress, int intervalMs) override {
    if (folder_.empty())
      return kKvfBadState;
    return run_.Start([this, progress, intervalMs] {
      run_.Finished(Run(progress, intervalMs));
    });
  }
  int stop() override {
    run_.Stop([this] { source_.End(); });
    return kKvfOk;
  }
  State state() const override { return run_.state(); }

 private:
  bool Run(const ProgressCallback& progress, int interval_ms) {
    std::map<std::string, FILE*> files;
    FILE* commands = fopen((folder_ + "commands.txt").c_str(), "w");
    bool ok = commands != nullptr;
    KvfRecord record;
    auto last = std::chrono::steady_clock::now();
    while (ok && source_.Next(&record)) {
      if (record.kind == KvfRecord::kMedia) {
        // The first record of a stream makes an empty entry and opens its file; later ones find
        // it. That first record's type also picks the extension. If opening fails the null entry
        // stays, which is why the closing loop tests for null.
        FILE*& file = files[record.name];
        if (!file) {
          const std::string path = folder_ + SafeFileName(record.name) +
                                   (record.type == 2 ? ".h264" : ".pcm");
          file = fopen(path.c_str(), "wb");
          if (!file) {
            LogError("cannot create " + path);
            ok = false;
            break;
          }
        }
        ok = WriteAll(file, record.data);
      } else {
        // Indexed by the record's kind, so the order has to follow the enum's values; media is
        // handled above and does not get here.
        static const char* const kKinds[] = {"", "meta", "command", "stream"};
        ok = fprintf(commands, "%u %s %s %s\n", record.stampMs,
                     kKinds[record.kind], record.name.c_str(),
                     record.text.c_str()) >= 0;
      }
      ReportProgress(progress, interval_ms, source_, &last, false);
    }
    for (auto& entry : files) {
      // fclose writes out what stdio still buffers, so a full disk may show up only here. The
      // remaining files are closed whatever the result of this one.
      if (entry.second && fclose(entry.second) != 0)
        ok = false;
    }
    if (commands && fclose(commands) != 0)
      ok = false;
    ReportProgress(progress, interval_ms, source_, &last, true);
    return ok;
  }

  FileSource source_;
  std::string folder_;
  TransferRun run_;
};

// Copies a recording record by record on the caller's thread. Only what the reader can deliver is
// written again, so a damaged recording gives a copy of its readable records.
class FileTransfer : public IFileTransfer {
 public:
  FileTransfer(IKvfReader* reader, const std::string& to)
      : reader_(reader), to_(to) {}
  ~FileTransfer() override { IKvfReader::destroy(reader_); }

  int run() override {
    FILE* file = fopen(to_.c_str(), "wb");
    if (!file) {
      LogError("cannot create " + to_);
      return kKvfWriteFailed;
    }
    // Takes over the start time and the realtime flag of the input, so the copied time stamps keep
    // their meaning.
    bool ok = WriteAll(file, EncodeHeader(reader_->isRealTime(),
                                          reader_->startTimeMs()));
    KvfRecord record;
    std::string head;
    IKvfReader::Result result = IKvfReader::kEnd;
    while (ok && (result = reader_->next(&record)) == IKvfReader::kRecord) {
      const bool typed = record.kind == KvfRecord::kStream ||
                         record.kind == KvfRecord::kMedia;
      // The tail is written after the head, which holds its size. For media the tail is the data
      // and the text travels in the head; for the other kinds the text is the tail.
      const std::string& tail =
          record.kind == KvfRecord::kMedia ? record.data : record.text;
      ok = EncodeRecordHead(record.kind, record.stampMs, record.name, typed,
                            static_cast<uint16_t>(record.type),
                            record.kind == KvfRecord::kMedia ? &record.text
                                                             : nullptr,
                            tail.size(), &head) &&
           WriteAll(file, head) && WriteAll(file, tail);
    }
    if (fclose(file) != 0)
      ok = false;
    if (!ok)
      return kKvfWriteFailed;
    // Here the copy is written, but kKvfOk also asks that the reader dropped nothing and reached a
    // proper end. Otherwise the caller gets kKvfBadArgument and the copy stays on disk.
    return reader_->droppedRecords() == 0 && result == IKvfReader::kEnd
               ? kKvfOk
               : kKvfBadArgument;
  }
  int droppedRecords() const override { return reader_->droppedRecords(); }

 private:
  IKvfReader* const reader_;
  const std::string to_;
};

}  // namespace
}  // namespace mediacrate

// Gives null when there is nothing to read. A live recording has to have its writer already, as it
// is looked up by name; it is followed from here on, not from start(). For a file the mergeview is
// searched now, since the whole recording is at hand.
IKvf2Player* IKvf2Player::create(const std::string& name, bool realtime) {
  using namespace mediacrate;
  if (mediacrate_testing::KvfFactory* factory = InstalledFactory())
    return factory->createPlayer(name, realtime);
  std::unique_ptr<RecordSource> source;
  if (realtime) {
    std::shared_ptr<LiveFeed> feed = LiveFeed::Find(name);
    if (!feed) {
      LogError("IKvf2Player::create: no recording being written: " + name);
      return nullptr;
    }
    source.reset(new LiveSource(feed->Follow()));
  } else {
    IKvfReader* reader = IKvfReader::open(name);
    if (!reader)
      return nullptr;
    source.reset(new FileSource(reader));
    int width = 0;
    int height = 0;
    if (FindMergeView(name, &width, &height)) {
      if (width < 2 || height < 2)
        LogWarning("IKvf2Player::create: " + name + " has a mergeview of " +
                   std::to_string(width) + "x" + std::to_string(height) +
                   "; its first video stream is copied");
      else
        return new Kvf2Player(name, std::move(source), false, width, height);
    }
  }
  return new Kvf2Player(name, std::move(source), realtime);
}

void IKvfTransfer::destroy(IKvfTransfer* transfer) {
  // The object's destructor stops it: destroy itself calls nothing that a
  // caller could see.
  delete transfer;
}

IKvfSpliter* IKvfSpliter::create(const std::string& name) {
  IKvfReader* reader = IKvfReader::open(name);
  return reader ? new mediacrate::KvfSpliter(reader) : nullptr;
}

// Equal paths are refused because run() empties |to| when it opens it, which would wipe the input
// before it is read. Nothing is created at |to| until run() is called.
IFileTransfer* IFileTransfer::create(const std::string& from,
                                     const std::string& to) {
  if (to.empty() || mediacrate::Plain(from) == mediacrate::Plain(to)) {
    mediacrate::LogError("IFileTransfer::create: refused " + from + " -> " + to);
    return nullptr;
  }
  IKvfReader* reader = IKvfReader::open(from);
  return reader ? new mediacrate::FileTransfer(reader, to) : nullptr;
}

void IFileTransfer::destroy(IFileTransfer* transfer) {
  delete transfer;
}
