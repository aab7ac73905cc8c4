#pragma once

#include <stddef.h>
#include <stdio.h>

namespace webrtc {

// A source of bytes the media modules read from, such as a file to play.
class InStream {
 public:
  // Bytes read into |buf|, at most |len|; -1 on failure.
  virtual int Read(void* buf, size_t len) = 0;
  // Starts again from the beginning; -1 when the stream cannot.
  virtual int Rewind() { return -1; }
  virtual ~InStream() {}

 protected:
  InStream() {}
};

// A sink of bytes the media modules write to, such as a recording.
class OutStream {
 public:
  // True when the bytes were taken.
  virtual bool Write(const void* buf, size_t len) = 0;
  virtual int Rewind() { return -1; }
  virtual ~OutStream() {}

 protected:
  OutStream() {}
};

// A C stream opened by name or adopted from the caller, usable as the input
// and the output stream of the media modules. Every operation takes the
// object's own reader/writer lock, so one file may be shared by threads.
class FileWrapper : public InStream, public OutStream {
 public:
  // Longest name kept, with its terminating zero.
  static constexpr size_t kMaxFileNameSize = 1024;

  // A new wrapper, closed, without a size limit, owned by the caller.
  static FileWrapper* Create();

  // Whether a file is open.
  virtual bool Open() const = 0;

  // Opens |file_name_utf8| for reading or for writing (which truncates it),
  // in text or binary mode; a looping file reads on from its start when it
  // runs out. A file this object opened before is closed once the new one is
  // open. 0, or -1 when the name is too long, the file cannot be opened, or
  // a stream of the caller's is held.
  virtual int OpenFile(const char* file_name_utf8,
                       bool read_only,
                       bool loop = false,
                       bool text = false) = 0;

  // Adopts |handle|; with |manage_file| this object closes it. 0, or -1 for
  // a null handle or when a stream of the caller's is already held.
  virtual int OpenFromFileHandle(FILE* handle,
                                 bool manage_file,
                                 bool read_only,
                                 bool loop = false) = 0;

  // Closes a file this object manages and forgets any stream. 0.
  virtual int CloseFile() = 0;

  // Writes that would take the file past |bytes| fail (0: no limit). 0.
  virtual int SetMaxFileSize(size_t bytes) = 0;

  // fflush's result; -1 without a file.
  virtual int Flush() = 0;

  // Copies the name of the open file, cut to |size| - 1 bytes. 0, or -1
  // when no name is kept or there is no room.
  virtual int FileName(char* file_name_utf8, size_t size) const = 0;

  // Writes formatted text to a file open for writing: the number of
  // characters, or -1 (a failed write closes the file).
  virtual int WriteText(const char* format, ...)
      __attribute__((format(printf, 2, 3))) = 0;

  // Seeks to the start of a file open for writing or of a looping file; -1
  // otherwise.
  int Rewind() override = 0;
};

}  // namespace webrtc
