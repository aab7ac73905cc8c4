#pragma once

// A scripted local-record module for the C family over the fake engine:
// IMLocalRecord::getRecord hands these out, one per room. Stream-out
// recorders are kept by id; deliver() plays a recorder's media thread, and
// a stop waits for a delivery in progress, as the session's recorders do.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_local_record.h"

namespace rtcimp {
namespace testing {

class FakeLocalRecord : public vexo::nyx::IMLocalRecord {
 public:
  static FakeLocalRecord* Of(vexo::nyx::IRoom* room);

  // vexo::nyx::IModule.
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  // vexo::nyx::IMLocalRecord: a known id answers 0 and keeps its sink.
  int createRecorder(StreamOut* streamOut,
                     const std::string& recorderId,
                     bool continueDecode) override;
  int createRecorder(const std::string& filePath,
                     const std::string& recorderId,
                     bool continueDecode) override;
  int selectVideo4Recorder(const std::string& recorderId,
                           const std::string& deviceId) override;
  int selectAudio4Recorder(const std::string& recorderId,
                           const std::string& userId) override;
  int selectAllAudio4Recorder(const std::string& recorderId) override;
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId) override;
  int stopRecorder(const std::string& recorderId) override;
  int stopRecorderAll() override;
  vexo::nyx::IMixRecorder* getMixRecorder() override { return nullptr; }

  // One video frame and one audio block to every stream-out recorder (or
  // to |recorderId|'s); the number of recorders reached.
  int deliver(const std::string& recorderId = "");
  // The ids of the recorders alive, file and stream-out.
  std::vector<std::string> recorders();
  void reset();

  // The script: the result of creates and selects.
  int result = 0;

  // The record.
  std::vector<std::string> calls;
  std::string lastPath;
  bool lastContinueDecode = false;

 private:
  std::mutex lock_;
  std::map<std::string, StreamOut*> streamOuts_;
  std::map<std::string, std::string> files_;
};

}  // namespace testing
}  // namespace rtcimp
