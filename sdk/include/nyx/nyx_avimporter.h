#pragma once

// The importer: an application takes part in a room with media it makes
// itself instead of a microphone and a camera. It joins the room as a
// participant and feeds PCM or AAC sound and raw or H.264 pictures, which
// the room publishes like microphone sound and a camera whose device id is
// the user's id. One importer per room id; each obtain adds a reference
// that its own release gives back, and the first release closes the
// importer only once every holder has released it.
//
//   IAVImporter::initEngine(&engineListener, url, accessKey, secretKey);
//   IAVImporter* importer = IAVImporter::obtain("room-1");
//   importer->setListener(&listener);
//   importer->enableAudio(true);
//   importer->enableVideo(true);
//   importer->join(user);
//   ... importer->video_input264Frame(ns, 640, 360, au, auSize);
//   importer->release();

#include <stdint.h>

#include <string>

#include "nyx/nyx_common.h"
#include "nyx/nyx_fourcc.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API IAVImporter {
 public:
  // Implemented by the application; called on the engine's main thread.
  class IListener {
   public:
    // Not raised by the importer today.
    virtual void onStatusNotify(int status) = 0;
    // 1016 the room's connection failed, 1080 publishing the picture
    // failed, 1081 opening the sound failed, 1082 the room ended the
    // importer's participation.
    virtual void onErrorNotify(int code) = 0;
    // Every join result of the room.
    virtual void onJoinResult(int result) = 0;
    virtual ~IListener() {}
  };
  // Hears the outcome of initEngine, once.
  class EngineListener {
   public:
    virtual void onInitResult(int result) = 0;
    virtual ~EngineListener() {}
  };

  // The engine's init with the access key and secret key, for applications
  // that use nothing else of the engine.
  static int initEngine(EngineListener* listener,
                        const std::string& serverUrl,
                        const std::string& accessKey,
                        const std::string& secretKey);
  // Closes every importer (their holders' pointers stay valid until they
  // release them), then uninitialises the engine.
  static int uninitEngine();
  static bool isEngineWorking();
  // The room's importer with a reference for the caller; null for an empty
  // room id.
  static IAVImporter* obtain(const std::string& roomId);

  // Gives the caller's reference back; the references left.
  virtual int release() = 0;
  virtual int setListener(IListener* listener) = 0;
  // Empty once the importer is closed.
  virtual const std::string& getRoomId() = 0;
  // 0 when the room is joined already.
  virtual int join(const User& user) = 0;
  virtual int enableAudio(bool enable) = 0;
  virtual int enableVideo(bool enable) = 0;
  virtual bool isWorking() = 0;
  // Interleaved 16-bit PCM; |timestamp| is not used. 1008 while audio was
  // not enabled, else what the application-fed microphone answers.
  virtual int audio_inputPCMFrame(uint64_t timestamp,
                                  int32_t sampleRate,
                                  int32_t channels,
                                  const void* data,
                                  uint32_t length) = 0;
  // One AAC frame of |samples| samples over all channels.
  virtual int audio_inputAACFrame(uint64_t timestamp,
                                  int32_t sampleRate,
                                  int32_t channels,
                                  const void* data,
                                  uint32_t length,
                                  int32_t samples) = 0;
  // |timestamp| in nanoseconds of the SDK clock, 0 for now. 1008 while
  // video was not enabled, else what the application-fed camera answers.
  virtual int video_inputRAWFrame(uint64_t timestamp,
                                  FourCC fourCC,
                                  int32_t width,
                                  int32_t height,
                                  const uint8_t* data,
                                  int32_t length,
                                  int32_t rotation,
                                  bool keepFrame) = 0;
  // One Annex-B access unit.
  virtual int video_input264Frame(uint64_t timestamp,
                                  int32_t width,
                                  int32_t height,
                                  const uint8_t* data,
                                  int32_t length) = 0;

 protected:
  // Never deleted by its user: released.
  virtual ~IAVImporter() {}
};

}  // namespace nyx
}  // namespace vexo
