/*
 * Keeps one scripted recording module per room and hands it out through IMLocalRecord::getRecord.
 * Creating a recorder files its sink or path under its id, stopping removes it, and deliver feeds
 * a fixed frame and audio block to the sinks still filed. Calls are logged as text before their
 * arguments are checked, so refused ones show up too. A module's lock_ covers its maps and log,
 * while g_mutex covers the table of modules.
 */
#include "src/apiimp/testing/fake_localrecord.h"

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeLocalRecord* FakeLocalRecord::Of(vexo::nyx::IRoom* room) {
  // Entries are never removed, so a module and its state outlive the room; a later room at the
  // same address gets the same module, which is what reset is for.
  static auto* modules = new std::map<vexo::nyx::IRoom*, FakeLocalRecord*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeLocalRecord*& module = (*modules)[room];
  if (!module)
    module = new FakeLocalRecord;
  return module;
}

int FakeLocalRecord::createRecorder(StreamOut* streamOut,
                                    const std::string& recorderId,
                                    bool continueDecode) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("createStreamOut " + recorderId);
  lastContinueDecode = continueDecode;
  if (!streamOut)
    return 1008;
  if (result != 0)
    return result;
  // A known id still answers 0 but keeps its first sink, so the later pointer is never called.
  if (!streamOuts_.count(recorderId))
    streamOuts_[recorderId] = streamOut;
  return 0;
}

int FakeLocalRecord::createRecorder(const std::string& filePath,
                                    const std::string& recorderId,
                                    bool continueDecode) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("createFile " + recorderId);
  lastPath = filePath;
  lastContinueDecode = continueDecode;
  if (filePath.empty())
    return 1008;
  if (result != 0)
    return result;
  // Files have their own map, so the same id may name a file recorder and a stream-out recorder at
  // once.
  if (!files_.count(recorderId))
    files_[recorderId] = filePath;
  return 0;
}

int FakeLocalRecord::selectVideo4Recorder(const std::string& recorderId,
                                          const std::string& deviceId) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("selectVideo " + recorderId + " " + deviceId);
  return result;
}

int FakeLocalRecord::selectAudio4Recorder(const std::string& recorderId,
                                          const std::string& userId) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("selectAudio " + recorderId + " " + userId);
  return result;
}

int FakeLocalRecord::selectAllAudio4Recorder(const std::string& recorderId) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("selectAllAudio " + recorderId);
  return result;
}

int FakeLocalRecord::selectAllAudioWithoutMe4Recorder(
    const std::string& recorderId) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("selectAllAudioWithoutMe " + recorderId);
  return result;
}

int FakeLocalRecord::stopRecorder(const std::string& recorderId) {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("stop " + recorderId);
  // Both erases run, and their sum is 0 only if neither map knew the id. Stopping an id twice
  // gives 0, then 1011. The scripted result plays no part here.
  if (streamOuts_.erase(recorderId) + files_.erase(recorderId) == 0)
    return 1011;
  return 0;
}

int FakeLocalRecord::stopRecorderAll() {
  std::lock_guard<std::mutex> hold(lock_);
  calls.push_back("stopAll");
  streamOuts_.clear();
  files_.clear();
  return 0;
}

int FakeLocalRecord::deliver(const std::string& recorderId) {
  static const uint8_t kFrame[4] = {0, 0, 0, 1};
  static const int16_t kPcm[2] = {1000, -1000};
  // Held across the callbacks, so a stop on another thread returns only once the delivery is over,
  // and its sink may then be destroyed. A sink must not call back into this module from a
  // callback: the mutex is not recursive.
  std::lock_guard<std::mutex> hold(lock_);
  int reached = 0;
  for (const auto& entry : streamOuts_) {
    // An empty id selects every sink; otherwise at most one matches, so the return is 0 or 1.
    if (!recorderId.empty() && entry.first != recorderId)
      continue;
    entry.second->onVideoData(entry.first, 40000000, 320, 240, true, kFrame,
                              sizeof(kFrame));
    entry.second->onAudioData(entry.first, 40000000, 16000, 1,
                              reinterpret_cast<const uint8_t*>(kPcm),
                              sizeof(kPcm));
    ++reached;
  }
  return reached;
}

std::vector<std::string> FakeLocalRecord::recorders() {
  std::lock_guard<std::mutex> hold(lock_);
  // Stream-out ids come first, then file ids, each group in sorted order rather than order of
  // creation.
  std::vector<std::string> out;
  for (const auto& entry : streamOuts_)
    out.push_back(entry.first);
  for (const auto& entry : files_)
    out.push_back(entry.first);
  return out;
}

void FakeLocalRecord::reset() {
  std::lock_guard<std::mutex> hold(lock_);
  streamOuts_.clear();
  files_.clear();
  calls.clear();
  result = 0;
  lastPath.clear();
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMLocalRecord* IMLocalRecord::getRecord(IRoom* room) {
  return room ? rtcimp::testing::FakeLocalRecord::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
