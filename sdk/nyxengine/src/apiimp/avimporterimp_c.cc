// The importer's C functions, the adapter of the importer engine's init
// result and the adapter of an importer's listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/avimporterimp_c.cc"

#include "nyx/nyx_capi_avimporter.h"

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_avimporter.h"
#include "src/apiimp/capi_frame.h"

namespace rtcimp {

// Passes the engine's first init result on, once.
class AVEngineListener : public vexo::nyx::IAVImporter::EngineListener {
 public:
  explicit AVEngineListener(NYXAVImporterInitResult onInitResult)
      : onInitResult_(onInitResult) {}
  ~AVEngineListener() override {}

  void onInitResult(int result) override {
    NYXAVImporterInitResult function = onInitResult_.exchange(nullptr);
    if (function)
      function(result);
  }

 private:
  std::atomic<NYXAVImporterInitResult> onInitResult_;
};

class AVImporterListener : public vexo::nyx::IAVImporter::IListener,
                           public CapiAdapter<NYXAVImporterCallback> {
 public:
  AVImporterListener(const NYXAVImporterCallback* table,
                     vexo::nyx::IAVImporter* importer,
                     const std::string& roomId)
      : CapiAdapter<NYXAVImporterCallback>(table, importer), roomId_(roomId) {}
  ~AVImporterListener() override {}

  void onStatusNotify(int status) override {
    if (table_.onNotify)
      table_.onNotify(handle_, status);
  }
  void onErrorNotify(int code) override {
    if (table_.onErrorNotify)
      table_.onErrorNotify(handle_, code);
  }
  // Each join's function hears one result.
  void onJoinResult(int result) override {
    NYXAVImporterJoinResult function = onJoinResult_.exchange(nullptr);
    if (function)
      function(roomId_.c_str(), result);
  }

  void setJoinResult(NYXAVImporterJoinResult function) {
    onJoinResult_ = function;
  }

  // The inits this adapter stands for; the last uninit deletes it.
  int inits = 1;

 private:
  const std::string roomId_;
  std::atomic<NYXAVImporterJoinResult> onJoinResult_{nullptr};
};

namespace {

// No importer for a room id.
constexpr int kImporterFailed = 1001;

AdapterSlot<AVEngineListener>& EngineSlot() {
  static AdapterSlot<AVEngineListener>* slot =
      new AdapterSlot<AVEngineListener>;
  return *slot;
}

AdapterRegistry<AVImporterListener>& Importers() {
  static AdapterRegistry<AVImporterListener>* registry =
      new AdapterRegistry<AVImporterListener>;
  return *registry;
}

// Guards the init counts of the registry's adapters.
std::mutex& InitsLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

vexo::nyx::IAVImporter* ImporterOf(NYXHandle importer) {
  return static_cast<vexo::nyx::IAVImporter*>(importer);
}

}  // namespace
}  // namespace rtcimp

extern "C" {

int nyx_avimporter_initEngine(NYXAVImporterInitResult onInitResult,
                              const char* serverUrl,
                              const char* accessKey,
                              const char* secretKey) {
  RTLOG(LS_INFO) << __func__ << ": " << "initresult="
                 << reinterpret_cast<const void*>(onInitResult)
                 << ",severuri=" << rtcimp::TextOf(serverUrl);
  std::unique_ptr<rtcimp::AVEngineListener> adapter(
      new rtcimp::AVEngineListener(onInitResult));
  rtcimp::AVEngineListener* listener = adapter.get();
  // The importer engine takes the new listener in place of an earlier one,
  // which goes only once it can no longer be called.
  std::unique_ptr<rtcimp::AVEngineListener> previous =
      rtcimp::EngineSlot().exchange(std::move(adapter));
  const int rv = vexo::nyx::IAVImporter::initEngine(
      listener, rtcimp::TextOf(serverUrl), rtcimp::TextOf(accessKey),
      rtcimp::TextOf(secretKey));
  previous.reset();
  return rv;
}

int nyx_avimporter_uninitEngine(void) {
  RTLOG(LS_INFO) << __func__ << ": ";
  // The engine forgets its listener in its uninit; the adapter goes after.
  const int rv = vexo::nyx::IAVImporter::uninitEngine();
  rtcimp::EngineSlot().exchange(nullptr);
  return rv;
}

int nyx_avimporter_init(const char* roomId,
                        const NYXAVImporterCallback* cb,
                        NYXHandle* importer) {
  NYX_CAPI_CHECK_POINT(roomId);
  NYX_CAPI_CHECK_POINT(importer);
  vexo::nyx::IAVImporter* module = vexo::nyx::IAVImporter::obtain(roomId);
  if (!module) {
    RTLOG(LS_ERROR) << __func__ << ": "
                    << "IAVImporter::obtain failed. roomId=" << roomId;
    return rtcimp::kImporterFailed;
  }
  *importer = module;
  rtcimp::AdapterRegistry<rtcimp::AVImporterListener>& registry =
      rtcimp::Importers();
  {
    // A room's importer has one adapter; its first table stays in force.
    std::lock_guard<std::mutex> hold(rtcimp::InitsLock());
    if (rtcimp::AVImporterListener* known = registry.find(module)) {
      ++known->inits;
      return rtcimp::kCapiOk;
    }
    rtcimp::AVImporterListener* adapter =
        registry.add(std::unique_ptr<rtcimp::AVImporterListener>(
            new rtcimp::AVImporterListener(cb, module, roomId)));
    module->setListener(adapter);
  }
  return rtcimp::kCapiOk;
}

int nyx_avimporter_uninit(NYXHandle importer) {
  NYX_CAPI_CHECK_HANDLE(importer);
  vexo::nyx::IAVImporter* module = rtcimp::ImporterOf(importer);
  std::unique_ptr<rtcimp::AVImporterListener> adapter;
  {
    std::lock_guard<std::mutex> hold(rtcimp::InitsLock());
    rtcimp::AVImporterListener* known = rtcimp::Importers().find(importer);
    if (known && --known->inits == 0) {
      // The importer hears nothing more before it goes and its adapter
      // with it.
      module->setListener(nullptr);
      adapter = rtcimp::Importers().remove(importer);
    }
  }
  module->release();
  return rtcimp::kCapiOk;
}

int nyx_avimporter_join(NYXHandle importer,
                        const char* userId,
                        const char* userName,
                        NYXAVImporterJoinResult onJoinResult) {
  NYX_CAPI_CHECK_HANDLE(importer);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(reinterpret_cast<const void*>(onJoinResult));
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = rtcimp::TextOf(userName);
  if (rtcimp::AVImporterListener* adapter =
          rtcimp::Importers().find(importer)) {
    adapter->setJoinResult(onJoinResult);
  } else {
    RTLOG(LS_WARNING) << "rtcimp::AVImporterListener::get" << ": "
                      << "handle=" << reinterpret_cast<uintptr_t>(importer);
  }
  return rtcimp::ImporterOf(importer)->join(user);
}

int nyx_avimporter_getRoomId(NYXHandle importer,
                             char* buffer,
                             unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(importer);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(rtcimp::ImporterOf(importer)->getRoomId(), buffer,
                             *size);
}

int nyx_avimporter_enableAudio(NYXHandle importer, int enable) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->enableAudio(enable != 0);
}

int nyx_avimporter_enableVideo(NYXHandle importer, int enable) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->enableVideo(enable != 0);
}

int nyx_avimporter_isWorking(NYXHandle importer) {
  NYX_CAPI_CHECK_HANDLE_VALUE(importer, 0);
  return rtcimp::ImporterOf(importer)->isWorking() ? 1 : 0;
}

int nyx_avimporter_audio_inputPCMFrame(NYXHandle importer,
                                       unsigned long long timestamp,
                                       int sampleRate,
                                       int channels,
                                       const unsigned char* data,
                                       unsigned int length) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->audio_inputPCMFrame(
      timestamp, sampleRate, channels, data, length);
}

int nyx_avimporter_audio_inputAACFrame(NYXHandle importer,
                                       unsigned long long timestamp,
                                       int sampleRate,
                                       int channels,
                                       const unsigned char* data,
                                       unsigned int length,
                                       int samples) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->audio_inputAACFrame(
      timestamp, sampleRate, channels, data, length, samples);
}

int nyx_avimporter_video_inputRAWFrame(NYXHandle importer,
                                       unsigned long long timestamp,
                                       int format,
                                       int width,
                                       int height,
                                       const unsigned char* data,
                                       unsigned int size,
                                       int rotation,
                                       bool keepFrame) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->video_inputRAWFrame(
      timestamp, static_cast<vexo::nyx::FourCC>(format), width, height, data,
      static_cast<int32_t>(size), rotation, keepFrame);
}

int nyx_avimporter_video_input264Frame(NYXHandle importer,
                                       unsigned long long timestamp,
                                       int width,
                                       int height,
                                       const unsigned char* data,
                                       unsigned int size) {
  NYX_CAPI_CHECK_HANDLE(importer);
  return rtcimp::ImporterOf(importer)->video_input264Frame(
      timestamp, width, height, data, static_cast<int32_t>(size));
}

}  // extern "C"
