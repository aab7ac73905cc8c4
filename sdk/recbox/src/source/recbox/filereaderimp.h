/*
 * Joins the public reader interfaces to one shared replay engine by double inheritance. The engine
 * does not derive from FileReader, so its start(), stop() and setters do not implement the
 * interface by themselves, and each concrete reader forwards them by name. Both concrete readers
 * reset their parser in start() before the shared start() rewinds the file and wakes the thread.
 * From there the replay thread calls back through the protected virtuals.
 */
#pragma once

// The thread and control of both replaying readers; the concrete readers
// supply how a unit is read, delivered and paced.

#include <stdio.h>

#include <atomic>
#include <functional>
#include <memory>

#include "recbox/filepasers.h"
#include "recbox/filereader.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"

// The state falls into groups: the sinks, guarded by lock; the atomics, usable from any thread;
// and the buffer and counters, which start() sets up only while running is false and the replay
// thread uses while it is true.
class FileReaderImp : public rtc::Runnable {
 public:
  // How the readers wait; tests make it move a fake clock.
  using SleepFunction = std::function<void(int ms)>;
  static void SetSleepForTesting(SleepFunction sleep);

  explicit FileReaderImp(FILE* file);
  ~FileReaderImp() override;

  bool start();
  void stop();
  uint8_t isRunning();
  void waitForEnd();
  void setNoWait(bool noWait);
  void setStopPercent(int32_t percent);
  void setSink(FileReaderSink* sink);
  void setSharedSink(std::shared_ptr<FileReaderSink> sink);
  void clearSinks();

  void Run(rtc::Thread* thread) override;

 protected:
  // Starts the thread; called by the concrete reader's constructor.
  void startThread();
  // Called by the concrete reader's destructor, before its parser goes.
  void shutdown();

  // Puts one unit into |buffer|, which holds bufferSize() bytes, and its size into |length|. False
  // ends the replay.
  virtual bool Read2Buffer(uint8_t* buffer, uint32_t& length) = 0;
  virtual void deliver(FileReaderSink* sink,
                       const uint8_t* buffer,
                       uint32_t length) = 0;
  // Called after delivery unless noWait is set; true ends the replay.
  virtual bool waitsomets_break(uint32_t passStart) = 0;
  virtual uint32_t bufferSize() = 0;
  void sleepMs(int ms);

  rtc::CriticalSection lock;
  std::unique_ptr<rtc::Thread> thread;
  std::atomic<bool> alive;
  std::atomic<bool> noWait;
  std::atomic<int32_t> stopPercent;
  // Not owned: the caller must keep it alive while it is set.
  FileReaderSink* sink;
  std::weak_ptr<FileReaderSink> sharedSink;
  FILE* file;
  std::unique_ptr<uint8_t[]> unitBuffer;
  std::atomic<bool> running;
  // The divisor of the percentage, kept at 1 or more.
  uint64_t fileSize;
  uint64_t payloadRead;
  int32_t percentCountdown;
  // Resets itself after one wait; it ends both the idle wait and a pacing pause.
  rtc::Event wake;
  // Stays signalled until the next start(), so every waiter is released.
  rtc::Event ended;

 private:
  void endReplay();
  void deliverToSinks(const uint8_t* buffer, uint32_t length);
};

class RtpFileReaderImp : public RtpFileReader, public FileReaderImp {
 public:
  explicit RtpFileReaderImp(FILE* file);
  ~RtpFileReaderImp() override;

  bool start() override {
    // waitsomets_break() reads a header ahead of its payload, so a replay can end between the two;
    // the leftover length is cleared before the rewind. A running replay is left alone, as its
    // thread is using the parser.
    if (!running)
      paser.length = 0;
    return FileReaderImp::start();
  }
  void stop() override { FileReaderImp::stop(); }
  uint8_t isRunning() override { return FileReaderImp::isRunning(); }
  void waitForEnd() override { FileReaderImp::waitForEnd(); }
  void setLoop(bool loop) override { paser.loop = loop; }
  void setNoWait(bool v) override { FileReaderImp::setNoWait(v); }
  void setStopPercent(int32_t p) override { FileReaderImp::setStopPercent(p); }
  void setSink(FileReaderSink* s) override { FileReaderImp::setSink(s); }
  void setSharedSink(std::shared_ptr<FileReaderSink> s) override {
    FileReaderImp::setSharedSink(std::move(s));
  }
  void clearSinks() override { FileReaderImp::clearSinks(); }

 protected:
  bool Read2Buffer(uint8_t* buffer, uint32_t& length) override;
  void deliver(FileReaderSink* sink,
               const uint8_t* buffer,
               uint32_t length) override;
  bool waitsomets_break(uint32_t passStart) override;
  uint32_t bufferSize() override { return 2048; }

 private:
  RtpFilePaser paser;
  uint8_t currentKind;
};

class H264FileReaderImp : public H264FileReader, public FileReaderImp {
 public:
  explicit H264FileReaderImp(FILE* file);
  ~H264FileReaderImp() override;

  bool start() override {
    // The parser's held count and end mark from the last replay must not carry over to the rewound
    // file.
    if (!running) {
      paser->held = 0;
      paser->atEnd = false;
    }
    return FileReaderImp::start();
  }
  void stop() override { FileReaderImp::stop(); }
  uint8_t isRunning() override { return FileReaderImp::isRunning(); }
  void waitForEnd() override { FileReaderImp::waitForEnd(); }
  void setLoop(bool loop) override { paser->loop = loop; }
  void setNoWait(bool v) override { FileReaderImp::setNoWait(v); }
  void setStopPercent(int32_t p) override { FileReaderImp::setStopPercent(p); }
  void setSink(FileReaderSink* s) override { FileReaderImp::setSink(s); }
  void setSharedSink(std::shared_ptr<FileReaderSink> s) override {
    FileReaderImp::setSharedSink(std::move(s));
  }
  void clearSinks() override { FileReaderImp::clearSinks(); }

 protected:
  bool Read2Buffer(uint8_t* buffer, uint32_t& length) override;
  void deliver(FileReaderSink* sink,
               const uint8_t* buffer,
               uint32_t length) override;
  bool waitsomets_break(uint32_t passStart) override;
  uint32_t bufferSize() override { return H264FilePaser::kBufferBytes; }

 private:
  std::unique_ptr<H264FilePaser> paser;
};
