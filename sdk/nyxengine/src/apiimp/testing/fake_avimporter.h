#pragma once

// Scripted importers for the C family over the fake engine: the statics of
// IAVImporter (initEngine, uninitEngine, obtain) hand these out, one per
// room id, counting their holders as the importer's registry does.

#include <string>
#include <vector>

#include "nyx/nyx_avimporter.h"

namespace rtcimp {
namespace testing {

class FakeImporter : public vexo::nyx::IAVImporter {
 public:
  explicit FakeImporter(const std::string& id) : roomId(id) {}

  // The importer obtain gives for |roomId| now (null when there is none).
  static FakeImporter* Find(const std::string& roomId);
  // What initEngine was given last (the manager forgets it after its first
  // init result, as the importer's manager does).
  static EngineListener* engineListener;
  static int engineInits;
  static int engineUninits;
  static int initResult;
  // Hands |result| to the engine listener as the engine's init result.
  static void ReportInitResult(int result);

  int release() override;
  int setListener(IListener* l) override {
    listener = l;
    listeners.push_back(l);
    return 0;
  }
  const std::string& getRoomId() override { return roomId; }
  int join(const vexo::nyx::User& user) override {
    joinedAs.push_back(user.userId + "|" + user.userName);
    return result;
  }
  int enableAudio(bool enable) override {
    audio = enable;
    return result;
  }
  int enableVideo(bool enable) override {
    video = enable;
    return result;
  }
  bool isWorking() override { return working; }
  int audio_inputPCMFrame(uint64_t timestamp,
                          int32_t sampleRate,
                          int32_t channels,
                          const void* data,
                          uint32_t length) override;
  int audio_inputAACFrame(uint64_t timestamp,
                          int32_t sampleRate,
                          int32_t channels,
                          const void* data,
                          uint32_t length,
                          int32_t samples) override;
  int video_inputRAWFrame(uint64_t timestamp,
                          vexo::nyx::FourCC fourCC,
                          int32_t width,
                          int32_t height,
                          const uint8_t* data,
                          int32_t length,
                          int32_t rotation,
                          bool keepFrame) override;
  int video_input264Frame(uint64_t timestamp,
                          int32_t width,
                          int32_t height,
                          const uint8_t* data,
                          int32_t length) override;

  // The script.
  int result = 0;
  bool working = false;

  // The record.
  std::string roomId;
  int holders = 0;
  IListener* listener = nullptr;
  std::vector<IListener*> listeners;  // every setListener, in order
  std::vector<std::string> joinedAs;
  bool audio = false;
  bool video = false;
  std::string lastInput;  // "<kind> <arguments>"
  // Whether the listener was still set when the last holder released.
  static bool listenerAtLastRelease;

  ~FakeImporter() override {}
};

}  // namespace testing
}  // namespace rtcimp
