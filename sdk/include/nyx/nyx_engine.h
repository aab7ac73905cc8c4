#pragma once

// The engine: the process-wide entry object of the SDK, with the listener
// through which it reports the outcome of its asynchronous operations on
// the thread that initialised it.

#include <stdint.h>

#include <string>

#include "nyx/nyx_common.h"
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
