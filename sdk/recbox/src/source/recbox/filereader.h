#pragma once

// Replaying dump files and raw H.264 files to a sink, on a thread of the
// reader's own, paced by the stored stamps (dump files) or at 30 ms a unit
// (H.264 files).

#include <stdint.h>

#include <memory>

#include "nyx_export.h"

class RECBOX_API FileReaderSink {
 public:
  // The data are valid only during the call.
  virtual void OnPacket(const uint8_t* data, uint32_t length) = 0;
  virtual void OnAuxPacket(const uint8_t* data, uint32_t length) = 0;
  virtual void OnH264Frame(const uint8_t* data, uint32_t length) = 0;
  virtual ~FileReaderSink() {}
};

class RECBOX_API FileReader {
 public:
  FileReader() {}
  FileReader(const FileReader&) = default;
  FileReader& operator=(const FileReader&) = default;

  virtual bool start() = 0;
  // Ends the replay for good.
  virtual void stop() = 0;
  virtual uint8_t isRunning() = 0;
  virtual void waitForEnd() = 0;
  virtual void setLoop(bool loop) = 0;
  virtual void setNoWait(bool noWait) = 0;
  // Ends the replay once the payload read exceeds |percent| of the file.
  virtual void setStopPercent(int32_t percent) = 0;
  virtual void setSink(FileReaderSink* sink) = 0;
  // Only a weak reference is kept.
  virtual void setSharedSink(std::shared_ptr<FileReaderSink> sink) = 0;
  virtual void clearSinks() = 0;
  virtual ~FileReader() {}
};

class RECBOX_API RtpFileReader : public FileReader {
 public:
  // Null when |fileName| cannot be opened; the thread runs, idle.
  static RtpFileReader* create(const char* fileName);
};

class RECBOX_API H264FileReader : public FileReader {
 public:
  static H264FileReader* create(const char* fileName);
};
