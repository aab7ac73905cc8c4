/*
 * Replays one open file to its sinks on a thread that lives until stop(). start() rewinds the file
 * and sets running; Run() then repeats read, deliver and pace until a read fails, the pacing step
 * reports the end or the percentage limit is passed. endReplay() only puts the thread back to
 * idle, so start() can replay again, while stop() joins the thread and closes the file, after
 * which start() fails. Sink pointers are guarded by lock, and the flags that cross threads are
 * atomics.
 */
#include "recbox/filereaderimp.h"

#include <sys/stat.h>

#include <mutex>

#include "comm/rtlogmessage.h"
#include "webrtc/base/timeutils.h"

namespace {

std::mutex g_sleepMutex;
FileReaderImp::SleepFunction g_sleep;

}  // namespace

void FileReaderImp::SetSleepForTesting(SleepFunction sleep) {
  std::lock_guard<std::mutex> guard(g_sleepMutex);
  g_sleep = std::move(sleep);
}

FileReaderImp::FileReaderImp(FILE* file)
    : alive(true),
      noWait(false),
      stopPercent(0),
      sink(nullptr),
      file(file),
      running(false),
      fileSize(1),
      payloadRead(0),
      percentCountdown(10),
      wake(false, false),
      ended(true, true) {}

FileReaderImp::~FileReaderImp() {
  shutdown();
}

void FileReaderImp::startThread() {
  thread.reset(new rtc::Thread());
  thread->SetName("thread--rtp fileReader", nullptr);
  thread->Start(this);
}

void FileReaderImp::shutdown() {
  stop();
  clearSinks();
}

// The function is copied under the mutex and called outside it, so one reader's pause does not
// block the others. Without a replacement the pause is a wait on wake, which stop() signals to cut
// it short.
void FileReaderImp::sleepMs(int ms) {
  SleepFunction sleep;
  {
    std::lock_guard<std::mutex> guard(g_sleepMutex);
    sleep = g_sleep;
  }
  if (sleep)
    sleep(ms);
  else
    wake.Wait(ms);
}

bool FileReaderImp::start() {
  if (running)
    return true;
  if (!file) {
    RBLOG_T_F(LS_ERROR) << "fd is null.";
    return false;
  }
  RBLOG_T_F(LS_INFO) << "start";
  payloadRead = 0;
  percentCountdown = 10;
  if (!unitBuffer)
    unitBuffer.reset(new uint8_t[bufferSize()]);
  struct stat st;
  fileSize = fstat(fileno(file), &st) == 0 && st.st_size > 0
                 ? static_cast<uint64_t>(st.st_size)
                 : 1;
  rewind(file);
  // Cleared before running is set: the other way round, a very short replay could signal its end
  // first and have that signal wiped.
  ended.Reset();
  running = true;
  wake.Set();
  return true;
}

void FileReaderImp::stop() {
  // Only the first call tears down; later ones, such as the base destructor's, return here.
  if (!alive.exchange(false))
    return;
  RBLOG_T_F(LS_INFO) << "stop";
  running = false;
  wake.Set();
  // The thread is joined before the file is closed and the buffer freed, because Run() uses both.
  if (thread) {
    thread->Stop();
    thread.reset();
  }
  ended.Set();
  if (file) {
    fclose(file);
    file = nullptr;
  }
  unitBuffer.reset();
}

uint8_t FileReaderImp::isRunning() {
  return running ? 1 : 0;
}

void FileReaderImp::waitForEnd() {
  while (running)
    ended.Wait(500);
}

void FileReaderImp::setNoWait(bool value) {
  noWait = value;
}

void FileReaderImp::setStopPercent(int32_t percent) {
  stopPercent = percent;
}

void FileReaderImp::setSink(FileReaderSink* newSink) {
  rtc::CritScope scope(&lock);
  sink = newSink;
}

void FileReaderImp::setSharedSink(std::shared_ptr<FileReaderSink> newSink) {
  rtc::CritScope scope(&lock);
  sharedSink = newSink;
}

void FileReaderImp::clearSinks() {
  rtc::CritScope scope(&lock);
  sink = nullptr;
  sharedSink.reset();
}

// Both sinks are picked up under the lock but called outside it, so other threads can change the
// sinks during a callback. The strong reference keeps the shared sink alive through its call.
void FileReaderImp::deliverToSinks(const uint8_t* buffer, uint32_t length) {
  std::shared_ptr<FileReaderSink> shared;
  FileReaderSink* plain;
  {
    rtc::CritScope scope(&lock);
    shared = sharedSink.lock();
    if (!shared)
      sharedSink.reset();
    plain = sink;
  }
  if (shared)
    deliver(shared.get(), buffer, length);
  if (plain)
    deliver(plain, buffer, length);
}

void FileReaderImp::endReplay() {
  RBLOG_T_F(LS_INFO) << "Thread: " << (thread ? thread->name() : "")
                     << " end";
  // Cleared before the signal, so a woken waitForEnd() sees it false and leaves its loop.
  running = false;
  ended.Set();
}

void FileReaderImp::Run(rtc::Thread*) {
  while (alive) {
    if (!running) {
      wake.Wait(100);
      continue;
    }
    // Taken before the read, so that pacing can subtract the time spent on reading and delivering.
    uint32_t passStart = rtc::Time();
    uint32_t length = 0;
    if (!Read2Buffer(unitBuffer.get(), length)) {
      RBLOG_T_F(LS_INFO) << "read curr pack len failed break. Read2Buffer";
      endReplay();
      continue;
    }
    deliverToSinks(unitBuffer.get(), length);
    // Unpaced replay reads the whole file: the percentage limit is a
    // pacing-time budget and does not hold here.
    if (noWait)
      continue;
    if (waitsomets_break(passStart)) {
      RBLOG_T_F(LS_INFO) << "waitsomets break";
      endReplay();
      continue;
    }
    payloadRead += length;
    int32_t percent = stopPercent;
    // The limit is tested on every tenth paced unit. With a 100000-byte file and ten units of 1200
    // bytes, 12000 * 100 / 100000 gives 12, which ends the replay at a limit of 11 but not of 12.
    if (percent > 0 && --percentCountdown <= 0) {
      percentCountdown = 10;
      uint64_t read = payloadRead * 100 / fileSize;
      if (read > static_cast<uint64_t>(percent)) {
        RBLOG_T_F(LS_INFO) << "reach read percent break. pct:" << read;
        endReplay();
      }
    }
  }
}

RtpFileReaderImp::RtpFileReaderImp(FILE* file)
    : FileReaderImp(file),
      paser(file, [] { return rtc::Time(); }),
      currentKind(0) {
  startThread();
}

RtpFileReaderImp::~RtpFileReaderImp() {
  shutdown();
}

bool RtpFileReaderImp::Read2Buffer(uint8_t* buffer, uint32_t& length) {
  paser.file = file;
  bool ok = paser.Read2Buffer(buffer, bufferSize(), length);
  currentKind = paser.kind;
  return ok;
}

void RtpFileReaderImp::deliver(FileReaderSink* target,
                               const uint8_t* buffer,
                               uint32_t length) {
  if (currentKind == 1)
    target->OnAuxPacket(buffer, length);
  else
    target->OnPacket(buffer, length);
}

// The next header is read now to learn its stamp. With stamps 1000 and 1040 and 15 ms already
// spent, the wait is 25 ms; a late unit or a stamp that steps back gives zero or less and no wait.
bool RtpFileReaderImp::waitsomets_break(uint32_t passStart) {
  uint32_t current = paser.stamp;
  if (!paser.ReadHeader(bufferSize())) {
    RBLOG_T_F(LS_INFO) << "read next pack len failed. ReadHeader";
    return true;
  }
  int64_t diff = static_cast<int64_t>(paser.stamp) - current;
  int64_t wait = diff - static_cast<int32_t>(rtc::Time() - passStart);
  if (wait <= 0)
    return false;
  if (wait > 200) {
    RBLOG_T_F(LS_INFO) << "diff: " << diff << " ts curr: " << current
                       << " next:" << paser.stamp << " do:" << wait;
  }
  sleepMs(static_cast<int>(wait));
  return false;
}

H264FileReaderImp::H264FileReaderImp(FILE* file)
    : FileReaderImp(file), paser(new H264FilePaser(file)) {
  startThread();
}

H264FileReaderImp::~H264FileReaderImp() {
  shutdown();
}

bool H264FileReaderImp::Read2Buffer(uint8_t* buffer, uint32_t& length) {
  paser->file = file;
  return paser->Read2Buffer(buffer, bufferSize(), length);
}

void H264FileReaderImp::deliver(FileReaderSink* target,
                                const uint8_t* buffer,
                                uint32_t length) {
  target->OnH264Frame(buffer, length);
}

bool H264FileReaderImp::waitsomets_break(uint32_t) {
  sleepMs(30);
  return false;
}

// The opened file passes to the reader, which closes it in stop(); the caller owns the returned
// reader.
RtpFileReader* RtpFileReader::create(const char* fileName) {
  FILE* file = fileName ? fopen(fileName, "rb") : nullptr;
  return file ? new RtpFileReaderImp(file) : nullptr;
}

H264FileReader* H264FileReader::create(const char* fileName) {
  FILE* file = fileName ? fopen(fileName, "rb") : nullptr;
  return file ? new H264FileReaderImp(file) : nullptr;
}
