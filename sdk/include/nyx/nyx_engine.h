#pragma once

// The engine: the process-wide entry object of the SDK, with the listener
// through which it reports the outcome of its asynchronous operations on
// the thread that initialised it.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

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
