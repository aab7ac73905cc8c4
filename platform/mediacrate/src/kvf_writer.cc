// The recording writer: records go to a buffered file in arrival order,
// each stamped with the writer's clock, and to the transfer objects that
// follow the recording.

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "kvf_format.h"
#include "kvf_log.h"
#include "kvf_seam.h"
#include "live_feed.h"
#include "mediacrate/kvf.h"

namespace mediacrate {
namespace {

// Large enough that a 720p key frame is written with one system call.
constexpr size_t kFileBuffer = 1u << 20;

// Wall time goes only into the file header; record stamps come from NowMs. For example 2 s and
// 345678 us give 2345 ms.
int64_t WallTimeMs() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// One recording being written. mutex_ serializes the calls that touch changing state, so file
// order, stamp order and feed order agree. file_ is null for a URL name: records then go to the
// feed alone and bytes_ stays 0. The writer owns file_ and closes it in the destructor.
class KvfWriter : public IKvfWriter {
 public:
  KvfWriter(const std::string& name,
            bool realtime,
            FILE* file,
            std::shared_ptr<LiveFeed> feed)
      : name_(name),
        realtime_(realtime),
        file_(file),
        feed_(std::move(feed)),
        start_(NowMs()) {
    if (file_) {
      buffer_.reset(new char[kFileBuffer]);
      // setvbuf has to come before the first write, and the buffer has to outlive the stream. The
      // destructor body closes the file before the members, buffer_ among them, are released.
      setvbuf(file_, buffer_.get(), _IOFBF, kFileBuffer);
      const std::string header = EncodeHeader(realtime_, WallTimeMs());
      WriteBytes(header.data(), header.size());
    }
  }

  ~KvfWriter() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
      // fclose writes out what is still buffered, so a full disk may show up only here. After an
      // earlier failure the error is already logged and is not repeated.
      if (fclose(file_) != 0 && !failed_)
        LogError("close failed: " + name_ + " errno=" +
                 std::to_string(errno));
      file_ = nullptr;
    }
    // Ended explicitly because someone who looked the feed up may still hold it, which would
    // otherwise keep the name taken and the followers waiting.
    feed_->End();
  }

  int addMetaData(const std::string& key, const std::string& value) override {
    return AddText(KvfRecord::kMeta, key, false, 0, value);
  }

  int addCommand(const std::string& command,
                 const std::string& payload) override {
    return AddText(KvfRecord::kCommand, command, false, 0, payload);
  }

  int addStream(const std::string& streamId,
                int type,
                const std::string& text) override {
    // The type is stored in 16 bits; without this check 65536 would be written as 0.
    if (type < 0 || type > 0xffff)
      return kKvfBadArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    // AddLocked rather than AddText, since mutex_ is already held and is not recursive. Holding it
    // across both steps means the stream is accepted for media only once its record is written.
    const int rv = AddLocked(KvfRecord::kStream, streamId, true,
                             static_cast<uint16_t>(type), text);
    if (rv == kKvfOk)
      streams_.insert(streamId);
    return rv;
  }

  // Forgets the stream so that later media for it is refused. No record is written, so neither the
  // file nor the followers learn of the removal.
  int removeStream(const std::string& streamId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_.erase(streamId) == 0 ? kKvfUnknownStream : kKvfOk;
  }

  int writeMedia(const std::string& streamId,
                 int kind,
                 const uint8_t* data,
                 uint32_t length,
                 const std::string& parm) override {
    if ((kind != 1 && kind != 2) || !data || length == 0)
      return kKvfBadArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_)
      return kKvfWriteFailed;
    if (streams_.count(streamId) == 0) {
      // insert reports true only the first time an id is seen, so a stream that keeps sending
      // gives one warning, not one for each chunk.
      if (unknown_logged_.insert(streamId).second)
        LogWarning("media of an undeclared stream dropped: " + streamId +
                   " file=" + name_);
      return kKvfUnknownStream;
    }
    const uint32_t stamp = Stamp();
    // The head is encoded in full before anything is written, so a refused record leaves no
    // partial bytes in the file.
    if (!EncodeRecordHead(KvfRecord::kMedia, stamp, streamId, true,
                          static_cast<uint16_t>(kind), &parm, length,
                          &head_))
      return kKvfBadArgument;
    if (file_ && (!WriteBytes(head_.data(), head_.size()) ||
                  !WriteBytes(data, length)))
      return kKvfWriteFailed;
    // The check avoids copying the payload when nobody listens. Media is not kept for later
    // followers, so skipping it here loses nothing for them.
    if (feed_->HasFollowers()) {
      KvfRecord record;
      record.kind = KvfRecord::kMedia;
      record.stampMs = stamp;
      record.name = streamId;
      record.type = kind;
      record.text = parm;
      record.data.assign(reinterpret_cast<const char*>(data), length);
      feed_->Publish(record);
    }
    return kKvfOk;
  }

  int flush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_)
      return kKvfWriteFailed;
    if (file_ && fflush(file_) != 0) {
      Fail();
      return kKvfWriteFailed;
    }
    return kKvfOk;
  }

  int64_t bytesWritten() const override {
    // Counts bytes handed to the stdio buffer, header included. The file on disk reaches this size
    // after a successful flush or close.
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

  int64_t durationMs() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_stamp_;
  }

  std::string fileName() const override { return name_; }
  bool isRealTime() const override { return realtime_; }

 private:
  int AddText(KvfRecord::Kind kind,
              const std::string& name,
              bool withType,
              uint16_t type,
              const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return AddLocked(kind, name, withType, type, text);
  }

  // Writes and publishes one record without payload data; the caller holds mutex_, which also
  // guards the reused head_. Unlike media, the record is published even with no followers, because
  // the feed keeps it for those that join later.
  int AddLocked(KvfRecord::Kind kind,
                const std::string& name,
                bool withType,
                uint16_t type,
                const std::string& text) {
    if (name.empty())
      return kKvfBadArgument;
    if (failed_)
      return kKvfWriteFailed;
    const uint32_t stamp = Stamp();
    if (!EncodeRecordHead(kind, stamp, name, withType, type, nullptr,
                          text.size(), &head_))
      return kKvfBadArgument;
    if (file_ && (!WriteBytes(head_.data(), head_.size()) ||
                  !WriteBytes(text.data(), text.size())))
      return kKvfWriteFailed;
    KvfRecord record;
    record.kind = kind;
    record.stampMs = stamp;
    record.name = name;
    record.type = type;
    record.text = text;
    feed_->Publish(record);
    return kKvfOk;
  }

  // Milliseconds since the writer was created, kept within last_stamp_ and the 32-bit maximum. If
  // the clock yields 40 and then 35, both records get 40. After 4294967295 ms, about 49.7 days,
  // the stamp stays at that value. Needs mutex_ held.
  uint32_t Stamp() {
    int64_t ms = NowMs() - start_;
    // Stamps never go back, whatever the clock does.
    if (ms < last_stamp_)
      ms = last_stamp_;
    if (ms > 0xffffffffLL)
      ms = 0xffffffffLL;
    last_stamp_ = ms;
    return static_cast<uint32_t>(ms);
  }

  bool WriteBytes(const void* data, size_t length) {
    // Once a write has failed the file may end in the middle of a record, so nothing more is
    // appended to it.
    if (failed_)
      return false;
    if (length && fwrite(data, 1, length, file_) != length) {
      Fail();
      return false;
    }
    bytes_ += static_cast<int64_t>(length);
    return true;
  }

  void Fail() {
    failed_ = true;
    LogError("write failed: " + name_ + " errno=" + std::to_string(errno));
  }

  const std::string name_;
  const bool realtime_;
  mutable std::mutex mutex_;
  FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::shared_ptr<LiveFeed> feed_;
  const int64_t start_;
  int64_t last_stamp_ = 0;
  int64_t bytes_ = 0;
  bool failed_ = false;
  std::set<std::string> streams_;
  std::set<std::string> unknown_logged_;
  std::string head_;
};

// Matches the separator anywhere in the name, so a file path containing it is treated as a URL
// too.
bool IsUrl(const std::string& name) {
  return name.find("://") != std::string::npos;
}

}  // namespace
}  // namespace mediacrate

IKvfWriter* IKvfWriter::create(const std::string& name, bool realtime) {
  using namespace mediacrate;
  // An installed factory takes over completely: the name check, the registration and the file
  // opening below are skipped.
  if (mediacrate_testing::KvfFactory* factory = InstalledFactory())
    return factory->createWriter(name, realtime);
  if (name.empty()) {
    LogError("IKvfWriter::create: empty name");
    return nullptr;
  }
  // Registered before fopen, because "wb" truncates: a second writer of a live name must be turned
  // away before it empties the first one's file.
  std::shared_ptr<LiveFeed> feed = LiveFeed::Register(name);
  if (!feed) {
    LogError("IKvfWriter::create: already being written: " + name);
    return nullptr;
  }
  FILE* file = nullptr;
  if (!IsUrl(name)) {
    file = fopen(name.c_str(), "wb");
    if (!file) {
      LogError("IKvfWriter::create: cannot open " + name +
               " errno=" + std::to_string(errno));
      feed->End();
      return nullptr;
    }
  }
  LogInfo("IKvfWriter::create: " + name + (realtime ? " realtime" : ""));
  return new KvfWriter(name, realtime, file, std::move(feed));
}

void IKvfWriter::destroy(IKvfWriter* writer) {
  delete writer;
}
