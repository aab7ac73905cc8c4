// The recording reader, over a file (also one still growing) or bytes in
// memory. Every length is checked against what is there before use.

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvf_format.h"
#include "kvf_log.h"
#include "mediacrate/kvf.h"

namespace mediacrate {
namespace {

// Walks the records by one offset, |pos_|, which moves only past records read whole. Open must
// succeed before next is called. The reader owns |fd| and closes it; an fd of -1 makes it read
// |memory_| instead.
class KvfReader : public IKvfReader {
 public:
  // Takes |fd| (or -1 with |memory|).
  KvfReader(const std::string& name, int fd, std::string memory)
      : name_(name), fd_(fd), memory_(std::move(memory)) {}
  ~KvfReader() override {
    if (fd_ >= 0)
      close(fd_);
  }

  bool Open() {
    uint8_t header[kHeaderSize];
    if (Read(0, header, sizeof(header)) != sizeof(header) ||
        !DecodeHeader(header, &realtime_, &start_time_)) {
      LogError("not a recording: " + name_);
      return false;
    }
    pos_ = kHeaderSize;
    // Taken once: size() does not follow a file that grows later, so position() can pass it.
    size_ = CurrentSize();
    return true;
  }

  Result next(KvfRecord* record) override {
    while (!broken_) {
      uint8_t head_bytes[kRecordHeadSize];
      // |pos_| stays at this record's head, so kEnd is not final: a later call tries the same
      // record again once more bytes are there.
      if (Read(pos_, head_bytes, sizeof(head_bytes)) != sizeof(head_bytes))
        return kEnd;
      const RecordHead head = DecodeRecordHead(head_bytes);
      if (head.length > kMaxBodyLength) {
        // Nothing after a length like this can be trusted to be a record.
        LogError("record length " + std::to_string(head.length) + " at " +
                 std::to_string(pos_) + " cannot be: reading ends, file=" +
                 name_);
        broken_ = true;
        break;
      }
      // The limit was checked first, so a damaged length cannot ask for gigabytes here. The buffer
      // is kept between calls to spare allocations.
      body_.resize(head.length);
      if (Read(pos_ + kRecordHeadSize, body_.data(), head.length) !=
          head.length)
        return kEnd;
      const int64_t at = pos_;
      // Moved before decoding, so a bad body is stepped over and the loop goes on. A record at 16
      // with length 4 puts the next one at 16 + 9 + 4 = 29.
      pos_ += kRecordHeadSize + head.length;
      const char* why = "";
      if (DecodeBody(head, body_.data(), record, &why))
        return kRecord;
      ++dropped_;
      LogWarning(std::string("bad record dropped (") + why + ") at " +
                 std::to_string(at) + ", file=" + name_);
    }
    return kBroken;
  }

  int64_t startTimeMs() const override { return start_time_; }
  bool isRealTime() const override { return realtime_; }
  int droppedRecords() const override { return dropped_; }
  int64_t position() const override { return pos_; }
  int64_t size() const override { return size_; }

 private:
  int64_t CurrentSize() const {
    if (fd_ < 0)
      return static_cast<int64_t>(memory_.size());
    struct stat st;
    return fstat(fd_, &st) == 0 ? st.st_size : 0;
  }

  // Bytes at |offset|, as many as are there (up to |length|).
  size_t Read(int64_t offset, uint8_t* out, size_t length) {
    // An empty body's data() may be null, which memcpy must not be given.
    if (length == 0)
      return 0;
    if (fd_ < 0) {
      // Without this, the unsigned subtraction below would wrap for an offset past the end.
      if (offset >= static_cast<int64_t>(memory_.size()))
        return 0;
      const size_t n = std::min(length, memory_.size() - offset);
      memcpy(out, memory_.data() + offset, n);
      return n;
    }
    size_t done = 0;
    while (done < length) {
      // pread may return fewer bytes than asked, hence the loop. End of file and a read error both
      // stop it, so next reports either as kEnd.
      const ssize_t n = pread(fd_, out + done, length - done, offset + done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  const std::string name_;
  const int fd_;
  const std::string memory_;
  std::vector<uint8_t> body_;
  bool realtime_ = false;
  int64_t start_time_ = 0;
  int64_t pos_ = 0;
  int64_t size_ = 0;
  int dropped_ = 0;
  bool broken_ = false;
};

}  // namespace
}  // namespace mediacrate

IKvfReader* IKvfReader::open(const std::string& name) {
  using namespace mediacrate;
  // The "::" picks the system call; a plain open would find this class's own static method.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LogError("cannot open recording " + name);
    return nullptr;
  }
  auto* reader = new KvfReader(name, fd, std::string());
  if (!reader->Open()) {
    // Also closes |fd|, through the destructor.
    delete reader;
    return nullptr;
  }
  return reader;
}

IKvfReader* IKvfReader::openBuffer(const uint8_t* data, size_t length) {
  using namespace mediacrate;
  // The bytes are copied, so the caller may free its buffer at once. Null data counts as empty,
  // fails the header check and gives nullptr.
  auto* reader = new KvfReader(
      "(memory)", -1,
      std::string(reinterpret_cast<const char*>(data), data ? length : 0));
  if (!reader->Open()) {
    delete reader;
    return nullptr;
  }
  return reader;
}

void IKvfReader::destroy(IKvfReader* reader) {
  delete reader;
}
