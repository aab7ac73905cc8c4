#pragma once

// mediacrate: the recording library. A recording (".kvf") is a header and a
// sequence of records: metadata (key, value), commands (name, payload text),
// stream declarations and media frames, each stamped in milliseconds when it
// reached the writer. Parameter and payload texts are compact "key=value;"
// forms built by IKvfFile. A transfer object turns a recording, also one
// still being written in this process, into an MP4 file or an RTMP push.
//
// Codecs are the SDK's integer values: video 0 VP8, 1 H.264, 2 VP9, 3 H.265;
// audio 0 is 16-bit little-endian PCM, 16000 Hz, mono.

#include <stdint.h>

#include <functional>
#include <map>
#include <string>

#define MEDIACRATE_API __attribute__((visibility("default")))

namespace vexo {

// Receives each log line of the library, without a line end.
using KvfLogSink = std::function<void(const std::string& line)>;

// Sets the lowest level logged ("sensitive", "verbose", "info", "warning",
// "error" or "none"; an unknown word keeps "info") and where the lines go
// (an empty sink: standard error). Returns 0, or 1 for an unknown word.
MEDIACRATE_API int setLogParams(const std::string& level, KvfLogSink sink);

// Makes |path| plain in place: "\" becomes "/", repeated "/" and "."
// segments go, ".." takes back the segment before it (never above the root
// of an absolute path). |folder| true ends the result with "/", false
// drops a trailing "/". A URL ("scheme://...") is left as it is.
MEDIACRATE_API void normalizePathname(std::string& path, bool folder);

}  // namespace vexo

// What the writers' and transfers' operations return.
enum KvfResult : int {
  kKvfOk = 0,
  kKvfBadArgument = 1,   // empty name or key, a length that does not fit
  kKvfUnknownStream = 2, // media of a stream not declared (or removed)
  kKvfWriteFailed = 3,   // the file refused the bytes; the writer stays failed
  kKvfBadState = 4,      // not possible now (already started, closed ...)
};

// Writes one recording. Every call may come from any thread: the writer
// serialises them itself. A name with "://" (an RTMP URL of a live item)
// writes no file: its records reach only the transfer objects following it.
class MEDIACRATE_API IKvfWriter {
 public:
  // A writer of |name|, or null when the file cannot be created or another
  // writer of this process has that name.
  static IKvfWriter* create(const std::string& name, bool realtime);
  // Closes the writer (null is accepted); its pointer is dropped after.
  static void destroy(IKvfWriter* writer);

  IKvfWriter() = default;
  IKvfWriter(const IKvfWriter&) = delete;
  IKvfWriter& operator=(const IKvfWriter&) = delete;

  // Each returns 0, or non-zero when the record was refused or not written.
  virtual int addMetaData(const std::string& key, const std::string& value) = 0;
  virtual int addCommand(const std::string& command,
                         const std::string& payload) = 0;
  // Declares |streamId| before its media; |type| and |text| are kept as
  // given (callers pass 0 and "").
  virtual int addStream(const std::string& streamId,
                        int type,
                        const std::string& text) = 0;
  // Marks |streamId| as ended; later media of it are refused.
  virtual int removeStream(const std::string& streamId) = 0;
  // One frame of a declared stream: |kind| 1 audio, 2 video; |parm| from
  // IKvfFile::audioparm2string or videoparm2string.
  virtual int writeMedia(const std::string& streamId,
                         int kind,
                         const uint8_t* data,
                         uint32_t length,
                         const std::string& parm) = 0;
  // Hands buffered bytes to the file.
  virtual int flush() = 0;
  // Bytes of the recording so far, header included.
  virtual int64_t bytesWritten() const = 0;
  // The stamp of the last record, in ms from the writer's start.
  virtual int64_t durationMs() const = 0;
  virtual std::string fileName() const = 0;
  virtual bool isRealTime() const = 0;

 protected:
  virtual ~IKvfWriter() = default;
};

// The texts of commands and media parameters, and their reading back.
class MEDIACRATE_API IKvfFile {
 public:
  // "w=<width>;h=<height>;"
  static std::string mergeview2string(uint16_t width, uint16_t height);
  // "id=<id>;z=<z>;x=<x>;y=<y>;w=<w>;h=<h>;"
  static std::string videoadd2string(const std::string& id,
                                     uint16_t z,
                                     float x,
                                     float y,
                                     float w,
                                     float h);
  // "id=<id>;"
  static std::string videormv2string(const std::string& id);
  // "id=<id>;type=<type>;" (type 1: a shared screen)
  static std::string videotype2string(const std::string& id, uint16_t type);
  // "codec=<c>;w=<width>;h=<height>;r=<reserved>;key=<0|1>;"
  static std::string videoparm2string(int codec,
                                      uint16_t width,
                                      uint16_t height,
                                      uint16_t reserved,
                                      bool keyFrame);
  // "codec=<c>;rate=<Hz>;ch=<channels>;" (rate and ch 0 for an unknown codec)
  static std::string audioparm2string(int codec);

  // The pairs of a "key=value;" text; false when it is not one (a part
  // without "=", an empty key). Values hold no ";" (ids with one are
  // written with it replaced by "_").
  static bool string2params(const std::string& text,
                            std::map<std::string, std::string>* params);
};

// One record as the reader hands it out.
struct KvfRecord {
  enum Kind : uint8_t {
    kMeta = 1,
    kCommand = 2,
    kStream = 3,
    kMedia = 4,
  };
  Kind kind = kMeta;
  uint32_t stampMs = 0;
  // meta: the key; command: its name; stream and media: the stream id.
  std::string name;
  // meta: the value; command: the payload; stream: the text; media: the
  // parameter text.
  std::string text;
  // stream: its type; media: 1 audio, 2 video.
  int type = 0;
  // media: the frame.
  std::string data;
};

// Reads a recording from its start. Lengths are checked: a record whose
// inner lengths do not fit is dropped with one log line and reading goes on
// after it; bytes that cannot be a record end the reading.
class MEDIACRATE_API IKvfReader {
 public:
  enum Result {
    kRecord = 1,      // |record| is filled
    kEnd = 0,         // no complete record more (a growing file may have one
                      // later: call again)
    kBroken = -1,     // the rest cannot be read
  };
  // A reader of the file |name|, or null when it is missing or its header is
  // not a recording's.
  static IKvfReader* open(const std::string& name);
  // A reader over bytes in memory (copied).
  static IKvfReader* openBuffer(const uint8_t* data, size_t length);
  static void destroy(IKvfReader* reader);

  IKvfReader() = default;
  IKvfReader(const IKvfReader&) = delete;
  IKvfReader& operator=(const IKvfReader&) = delete;

  virtual Result next(KvfRecord* record) = 0;
  // The wall time (ms since 1970) at which the recording started.
  virtual int64_t startTimeMs() const = 0;
  virtual bool isRealTime() const = 0;
  // Records dropped so far for bad lengths.
  virtual int droppedRecords() const = 0;
  // Bytes read so far and the file's size when opened (progress).
  virtual int64_t position() const = 0;
  virtual int64_t size() const = 0;

 protected:
  virtual ~IKvfReader() = default;
};

// A job that runs on a thread of its own between start and stop.
class MEDIACRATE_API IKvfTransfer {
 public:
  enum State {
    kIdle = 0,
    kRunning = 1,
    kDone = 2,     // the input ended and the output is complete
    kFailed = 3,
  };
  // Called on the transfer's thread with 0..100 (file input only).
  using ProgressCallback = std::function<void(int percent)>;

  // Stops a running transfer (null is accepted) and frees it.
  static void destroy(IKvfTransfer* transfer);

  IKvfTransfer() = default;
  IKvfTransfer(const IKvfTransfer&) = delete;
  IKvfTransfer& operator=(const IKvfTransfer&) = delete;

  // Starts the job; |progress| may be empty, and is called at most every
  // |intervalMs|. Returns 0, or non-zero when no destination is set or it
  // already ran.
  virtual int start(ProgressCallback progress, int intervalMs) = 0;
  // Writes what has arrived, closes the output and ends the thread.
  virtual int stop() = 0;
  virtual State state() const = 0;

 protected:
  virtual ~IKvfTransfer() = default;
};

// Turns a recording into an MP4 file or an RTMP push, in H.264 and AAC:
// a recording with a "mergeview" (a followed one: ahead of its first video
// frame) gets the cameras composed into one picture by its layout
// commands; any other has its first video stream carried, an H.264 one
// passed through, one of another codec decoded and encoded again. The
// first audio stream (PCM) is encoded to AAC. Output starts once a key
// frame and audio have arrived.
class MEDIACRATE_API IKvf2Player : public IKvfTransfer {
 public:
  // |realtime| true: follows the writer of |name| in this process (null
  // when there is none); false: reads the finished file |name| (null when it
  // cannot be opened).
  static IKvf2Player* create(const std::string& name, bool realtime);

  // One destination, before start: an MP4 file, or a URL ("rtmp://...").
  // Non-zero when it is empty, equal to the recording's name or set after
  // start.
  virtual int setDestFile(const std::string& fileName) = 0;
  virtual int setDestUrl(const std::string& url) = 0;
};

// Splits a finished recording into one file per stream in a folder:
// "<stream id>.h264" (Annex B) or ".pcm", and "commands.txt".
class MEDIACRATE_API IKvfSpliter : public IKvfTransfer {
 public:
  static IKvfSpliter* create(const std::string& name);
  virtual int setDestFolder(const std::string& folder) = 0;
};

// Copies a recording file to another name, record by record through the
// reader (a damaged file comes out without its bad records).
class MEDIACRATE_API IFileTransfer {
 public:
  static IFileTransfer* create(const std::string& from, const std::string& to);
  static void destroy(IFileTransfer* transfer);

  IFileTransfer() = default;
  IFileTransfer(const IFileTransfer&) = delete;
  IFileTransfer& operator=(const IFileTransfer&) = delete;

  // Runs the copy on the caller's thread; 0 when every record was copied.
  virtual int run() = 0;
  virtual int droppedRecords() const = 0;

 protected:
  virtual ~IFileTransfer() = default;
};
