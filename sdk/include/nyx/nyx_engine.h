#pragma once

// The engine: the process-wide entry object of the SDK, with the listener
// through which it reports the outcome of its asynchronous operations on
// the thread that initialised it.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

// The answers of the callback forms of the room services: called on the
// engine's worker thread.
typedef void (*RoomResultCallback)(uint32 callId,
                                   Result result,
                                   const RoomInfo& room);
typedef void (*RoomIdResultCallback)(uint32 callId,
                                     Result result,
                                     const RoomId& roomId);

class NYXENGINE_API INYXEngine {
 public:
  // Implemented by the application; every call arrives on the engine's
  // signal thread (the thread that initialised the engine).
  class IListener {
   public:
    IListener() {}
    IListener(const IListener&) {}
    IListener& operator=(const IListener&) { return *this; }

    virtual void onInitResult(Result result) = 0;
    virtual void onUninitResult(Result result) = 0;
    virtual void onGetRoomResult(uint32 callId,
                                 Result result,
                                 const RoomInfo& room) = 0;
    virtual void onFindRoomsResult(uint32 callId,
                                   Result result,
                                   const RoomInfosType& rooms) = 0;
    virtual void onScheduleRoomResult(uint32 callId,
                                      Result result,
                                      const RoomId& roomId) = 0;
    virtual void onCancelRoomResult(uint32 callId,
                                    Result result,
                                    const RoomId& roomId) = 0;
    virtual void onGetUsersCountResult(uint32 callId,
                                       Result result,
                                       uint32 usersCount,
                                       const RoomId& roomId) = 0;
    virtual void onCallOutgoingDeviceResult(uint32 callId,
                                            Result result,
                                            const UserId& userId) = 0;
    virtual ~IListener() {}
  };

  // The engine, made on the first call (and again after release). The
  // first call is safe from several threads at once.
  static INYXEngine* Instance();

  // Uninitialises the engine and deletes it; Instance makes a new one.
  virtual void release() = 0;
  // Starts initialisation with the service at |serverUrl| ("https://host:port")
  // and an SDK token, or with an access key and secret key; the outcome
  // arrives in onInitResult on the thread that made the first init call.
  // 0 when started.
  virtual int init(IListener* listener,
                   const std::string& serverUrl,
                   const std::string& token) = 0;
  virtual int init(IListener* listener,
                   const std::string& serverUrl,
                   const std::string& accessKey,
                   const std::string& secretKey) = 0;
  // The partner deployment: no authentication, |serverUrl| is both the REST
  // and the room server; working at once on 0, and no onInitResult.
  virtual int initWithOEM(IListener* listener,
                          const std::string& serverUrl,
                          const std::string& oemName) = 0;
  // Cancels what is pending and unbinds the SDK's threads. 0.
  virtual int uninit() = 0;
  virtual bool isWorking() = 0;

  // Room services: 0 when the request started; the answer comes with the
  // same call id (0 on entry asks for a new one).
  virtual int getRoomByRoomId(uint32& callId,
                              const RoomId& roomId,
                              RoomResultCallback func) = 0;
  virtual int getRoomByRoomId(uint32& callId, const RoomId& roomId) = 0;
  virtual int getRoomByAppRoomId(uint32& callId,
                                 const String& appRoomId,
                                 RoomResultCallback func) = 0;
  virtual int getRoomByAppRoomId(uint32& callId, const String& appRoomId) = 0;
  virtual int findRooms(uint32& callId, const String& text) = 0;
  virtual int scheduleRoom(uint32& callId,
                           const RoomInfo& room,
                           RoomIdResultCallback func) = 0;
  virtual int scheduleRoom(uint32& callId, const RoomInfo& room) = 0;
  virtual int cancelRoom(uint32& callId, const RoomId& roomId) = 0;
  virtual int getUsersCount(uint32& callId, const RoomId& roomId) = 0;
  virtual int callOutgoingDevice(uint32& callId,
                                 const String& name,
                                 const RoomId& roomId,
                                 const String& uri,
                                 const UserId& userId) = 0;

  // A JSON text with "os", "net" and "endpoint", sent when joining rooms.
  virtual void setSystemInfo(std::string systemInfo) = 0;
  // Engine options, as text or through a pointer to a value of the
  // option's form.
  virtual int setOption(EngineOption option, const std::string& value) = 0;
  virtual int setOption(EngineOption option, void* value) = 0;
  virtual std::string getOption(EngineOption option) = 0;
  virtual int getOption(EngineOption option, void* value) = 0;
  // 1008 for a user without id.
  virtual int setUserInfo(const User& user) = 0;
  virtual const User& getUserInfo() = 0;
  virtual const std::string& getTempDir() = 0;

  // The English text of a result code, "" for 0 and for codes without one.
  // Usable from any thread at any time, before the engine exists and from
  // static initialisers included.
  static std::string getErrorMessage(int code);

  // The SDK's version: "v3.0.2.10 os:win build:" and the build's date and
  // time.
  static std::string getVersion();
  // Configures the SDK's log from |params| (severity, extra fields, log
  // server, "stats") and the log file; the file's folder becomes the temp
  // folder. 0, or 1001 when the log file cannot be set.
  static int setLogParams(const std::string& params,
                          const std::string& fileName);
  // Not supported: 1004.
  static int uploadLogFile(const std::string& fileName);
  // Replaces the high, normal and low groups of supported capabilities.
  static bool setSupportedCapabilities(
      const std::vector<CameraCapability>& high,
      const std::vector<CameraCapability>& normal,
      const std::vector<CameraCapability>& low);

 protected:
  INYXEngine() {}
  INYXEngine(const INYXEngine&) {}
  INYXEngine& operator=(const INYXEngine&) { return *this; }
  virtual ~INYXEngine() {}
};

// The engine's trace facet: nothing of it is implemented but the listener,
// which is kept and never called.
class NYXENGINE_API INYXTrace {
 public:
  // The trace facet of the engine, made as INYXEngine::Instance makes it.
  static INYXTrace* Instance();

  virtual int startTrace(const std::string& params) = 0;
  virtual int stopTrace() = 0;
  virtual int setTraceListener(void* listener) = 0;

 protected:
  INYXTrace() {}
  INYXTrace(const INYXTrace&) {}
  INYXTrace& operator=(const INYXTrace&) { return *this; }
  virtual ~INYXTrace() {}
};

}  // namespace nyx
}  // namespace vexo
