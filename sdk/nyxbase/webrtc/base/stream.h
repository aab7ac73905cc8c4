#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/sigslot.h"

namespace rtc {

class Thread;

enum StreamState { SS_CLOSED = 0, SS_OPENING = 1, SS_OPEN = 2 };

// The outcome of a read or write. SR_BLOCK: nothing could be done now; try
// again after the next SE_READ or SE_WRITE event.
enum StreamResult { SR_ERROR = 0, SR_SUCCESS = 1, SR_BLOCK = 2, SR_EOS = 3 };

// Bits of the event set a stream signals.
enum StreamEvent { SE_OPEN = 1, SE_READ = 2, SE_WRITE = 4, SE_CLOSE = 8 };

// Stream-specific error: a datagram did not fit the read buffer.
const int SSE_MSG_TRUNC = 0xFF0001;

// The payload of a posted stream event.
struct StreamEventData : public MessageData {
  StreamEventData(int ev, int er) : events(ev), error(er) {}
  int events;
  int error;
};

// A non-blocking byte stream. Reads and writes report a StreamResult and
// take optional out-parameters for the byte count and the error; SignalEvent
// (stream, events, error) tells readers and writers when to try again.
// Positions and sizes are 32-bit byte counts. A stream is used on one thread
// at a time.
class StreamInterface : public MessageHandler {
 public:
  // The message that delivers a posted event (see PostEvent).
  enum { MSG_POST_EVENT = 0xF1F1 };

  ~StreamInterface() override;

  // Emits a posted event; other messages are ignored.
  void OnMessage(Message* msg) override;

  virtual StreamState GetState() const = 0;
  virtual StreamResult Read(void* buffer,
                            size_t buffer_len,
                            size_t* read,
                            int* error) = 0;
  virtual StreamResult Write(const void* data,
                             size_t data_len,
                             size_t* written,
                             int* error) = 0;
  virtual void Close() = 0;

  // Zero-copy access to buffered data; the base has none (null).
  virtual const void* GetReadData(size_t* data_len);
  virtual void ConsumeReadData(size_t /*used*/) {}
  virtual void* GetWriteBuffer(size_t* buf_len);
  virtual void ConsumeWriteBuffer(size_t /*used*/) {}

  // Optional positioning and sizing; the base cannot tell (false).
  virtual bool SetPosition(uint32_t position);
  virtual bool GetPosition(uint32_t* position) const;
  virtual bool GetSize(uint32_t* size) const;
  // Bytes that can be read from the current position.
  virtual bool GetAvailable(uint32_t* size) const;
  virtual bool GetWriteRemaining(uint32_t* size) const;
  virtual bool Flush();
  // Prepares room for |size| bytes; true when the stream does not care.
  virtual bool ReserveSize(uint32_t size);

  // Emits SignalEvent(this, events, error) later, from |thread|'s message
  // loop (the current thread's without one), so that a stream can signal
  // from inside a call without re-entering its caller.
  void PostEvent(Thread* thread, int events, int error);
  void PostEvent(int events, int error);

  // Write until all of |data| is written or a result other than SR_SUCCESS
  // comes back, which is returned; |written| gets the bytes done so far.
  StreamResult WriteAll(const void* data,
                        size_t data_len,
                        size_t* written,
                        int* error);
  // The same for reading.
  StreamResult ReadAll(void* buffer,
                       size_t buffer_len,
                       size_t* read,
                       int* error);

  // Reads up to a '\n', which is dropped ('\r' is kept). SR_SUCCESS for a
  // line ended by '\n' (empty or not) and for a last line that the end of
  // the data ends; SR_EOS when nothing was left. A line cut short by SR_BLOCK
  // or SR_ERROR is never reported as a line: the block or the error is
  // returned, with the part read so far in |line|. Meant for files.
  StreamResult ReadLine(std::string* line);

  sigslot::signal3<StreamInterface*, int, int> SignalEvent;

 protected:
  StreamInterface();

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(StreamInterface);
};

// Forwards to a wrapped stream, which it may own, and re-emits the wrapped
// stream's events as its own. The base of adapters that transform a stream
// (TLS, taps).
class StreamAdapterInterface : public StreamInterface,
                               public sigslot::has_slots<> {
 public:
  StreamAdapterInterface(StreamInterface* stream, bool owned);
  // Deletes the wrapped stream when it owns it.
  ~StreamAdapterInterface() override;

  StreamState GetState() const override;
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;

  bool SetPosition(uint32_t position) override;
  bool GetPosition(uint32_t* position) const override;
  bool GetSize(uint32_t* size) const override;
  bool GetAvailable(uint32_t* size) const override;
  bool GetWriteRemaining(uint32_t* size) const override;
  bool Flush() override;
  bool ReserveSize(uint32_t size) override;

  // Disconnects from the wrapped stream and hands it back (ownership with
  // it); the adapter must not be used for stream operations afterwards.
  StreamInterface* Detach();

 protected:
  // Re-emits the wrapped stream's event with this adapter as the source.
  virtual void OnEvent(StreamInterface* stream, int events, int error);

  StreamInterface* stream() { return stream_; }
  const StreamInterface* stream() const { return stream_; }

 private:
  StreamInterface* stream_;
  bool owned_;

  RTC_DISALLOW_COPY_AND_ASSIGN(StreamAdapterInterface);
};

// Copies every byte read from or written to the wrapped stream (owned) into
// a second stream, the tap (owned as well). A failing tap is recorded and no
// longer written to; the wrapped stream carries on regardless.
class StreamTap : public StreamAdapterInterface {
 public:
  StreamTap(StreamInterface* stream, StreamInterface* tap);
  ~StreamTap() override;

  // How writing to the tap went: SR_SUCCESS until it failed.
  StreamResult GetTapResult(int* error);

  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;

 private:
  // Copies |data| to the tap while it still works.
  void CopyToTap(const void* data, size_t len);

  StreamInterface* tap_;
  StreamResult tap_result_;
  int tap_error_;

  RTC_DISALLOW_COPY_AND_ASSIGN(StreamTap);
};

// Swallows every write; reading is an error.
class NullStream : public StreamInterface {
 public:
  NullStream();
  ~NullStream() override;

  StreamState GetState() const override;
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;
};

// A C stdio file. Names are UTF-8 and passed to the system as they are.
// Errors are the C library's errno values. Reading or writing without an open
// file gives SR_EOS.
class FileStream : public StreamInterface {
 public:
  FileStream();
  // Closes an open file.
  ~FileStream() override;

  // Opens |filename| with the stdio |mode| ("rb", "wb", "ab" ...), closing
  // any file open before. On failure |error| gets errno (-1 when the name
  // cannot be passed to the system) and the result is false.
  virtual bool Open(const std::string& filename, const char* mode, int* error);
  // The same; |shflag| is a Windows sharing mode, which has no meaning for a
  // POSIX file and is ignored.
  virtual bool OpenShare(const std::string& filename,
                         const char* mode,
                         int shflag,
                         int* error);
  // Writes go straight to the system; false without a file.
  virtual bool DisableBuffering();

  StreamState GetState() const override;
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;
  bool SetPosition(uint32_t position) override;
  bool GetPosition(uint32_t* position) const override;
  bool GetSize(uint32_t* size) const override;
  bool GetAvailable(uint32_t* size) const override;
  bool Flush() override;

  // The size of the named file; false when it cannot be read or does not fit
  // 32 bits.
  static bool GetSize(const std::string& filename, uint32_t* size);

 protected:
  virtual void DoClose();

  FILE* file_;

 private:
  bool OpenFile(const std::string& filename, const char* mode, int* error);

  RTC_DISALLOW_COPY_AND_ASSIGN(FileStream);
};

// A growable in-memory stream, always open. The data is kept 16-byte
// aligned; a write at the end of the capacity grows it to at least the next
// multiple of 256 bytes and at least twice the old capacity. A write that
// starts inside the capacity is cut at the capacity (the caller writes the
// rest again, which then grows the buffer).
class MemoryStream : public StreamInterface {
 public:
  MemoryStream();
  // A copy of the text without its terminating zero.
  explicit MemoryStream(const char* data);
  MemoryStream(const void* data, size_t length);
  ~MemoryStream() override;

  StreamState GetState() const override;
  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* error) override;
  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override;
  void Close() override;
  // Fails beyond the end of the data.
  bool SetPosition(uint32_t position) override;
  bool GetPosition(uint32_t* position) const override;
  bool GetSize(uint32_t* size) const override;
  bool GetAvailable(uint32_t* size) const override;
  bool ReserveSize(uint32_t size) override;

  // The data (GetSize bytes), null before anything was stored.
  const char* GetBuffer() const { return buffer_; }

 protected:
  // Makes the capacity at least |size|; error 12 (out of memory) and
  // SR_ERROR when that cannot be allocated.
  virtual StreamResult DoReserve(size_t size, int* error);

 private:
  void SetData(const void* data, size_t length);

  char* buffer_;
  size_t buffer_length_;
  size_t data_length_;
  size_t seek_position_;
  char* allocation_;

  RTC_DISALLOW_COPY_AND_ASSIGN(MemoryStream);
};

// Pumps |source| into |sink| through |buffer| until the source ends
// (SR_SUCCESS, |*data_len| 0). |*data_len| bytes already wait at the start of
// the buffer. When a read or a write does not succeed its result is
// returned and |*data_len| tells how many bytes still wait at the start of
// the buffer; calling again with it continues without loss. Without
// |data_len| such bytes are dropped.
StreamResult Flow(StreamInterface* source,
                  char* buffer,
                  size_t buffer_len,
                  StreamInterface* sink,
                  size_t* data_len = nullptr);

}  // namespace rtc
