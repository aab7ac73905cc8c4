#pragma once

// A meeting room: obtained by room id from the engine's registry, joined,
// left and released by the application, which hears it through its
// listener. The media objects of the SDK also see it: they send notable
// events for the room's log server through createLogPduMsg.
//
// The operations that change the room run on the SDK worker thread (a call
// from another thread waits there for its result); listener events arrive
// on the thread that initialised the engine.

#include <stdint.h>

#include <string>

#include "nyx/nyx_common.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

// The state of the room's connection to its room server.
enum ConnectionStatus : int32_t {
  cs_connection_init = 0,
  cs_connection_connecting = 1,
  cs_connection_connected = 2,
  cs_connection_failed = 3,
};

// Called once with the room's real id and the join's result, in place of
// the listener's onJoinResult, when given to join.
typedef void (*JoinResultCallback)(const std::string& roomId, int result);

class IRoom {
 public:
  class IListener {
   public:
    virtual void onJoinResult(Result result) = 0;
    // The room left without the application asking: kicked out, closed by
    // the server or by the own close request; |fromId| names who caused
    // it, or is empty.
    virtual void onLeaveIndication(Result reason, const UserId& fromId) = 0;
    virtual void onConnectionStatus(ConnectionStatus status) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room for |roomId| (blanks around it cut), made on first use; null
  // while the engine is not working or for an empty id. The pointer holds
  // no reference: the room lives until release or the engine's uninit.
  NYXENGINE_API static IRoom* obtain(const RoomId& roomId);
  // A room obtained with a user id is found only with that user id or
  // without one; another user id makes another room.
  NYXENGINE_API static IRoom* obtain(const RoomId& roomId,
                                     const UserId& userId);

  // The operations below have bodies only so that stand-ins of a room in
  // the media layer's tests need not write them; the engine's room
  // implements every one. 1004: not implemented.

  // Leaves the room and drops it from the registry; 0.
  virtual int release() { return 1004; }
  // Null removes the listener; 0.
  virtual int setListener(IListener* listener) {
    (void)listener;
    return 1004;
  }
  // Starts joining as |user|; the result arrives later, through |callback|
  // when one is given, else through onJoinResult. The first form hands
  // |token| to the engine first.
  virtual int join(const User& user,
                   const std::string& password,
                   JoinResultCallback callback,
                   const std::string& token) {
    (void)user;
    (void)password;
    (void)callback;
    (void)token;
    return 1004;
  }
  virtual int join(const User& user,
                   const std::string& password,
                   JoinResultCallback callback) {
    (void)user;
    (void)password;
    (void)callback;
    return 1004;
  }
  virtual int leave(int reason) {
    (void)reason;
    return 1004;
  }
  // Asks the server to close the room for everybody; the room leaves
  // when the answer comes.
  virtual int close() { return 1004; }
  // Joins again after the room was left or lost.
  virtual int reJoin() { return 1004; }
  // Makes the live channels reconnect.
  virtual int reConnect() { return 1004; }
  // The id the room was obtained with.
  virtual RoomId getRoomId() { return RoomId(); }
  // Joined, and the room server's channel connected.
  virtual bool isWorking() { return false; }

  // |level|: 2 progress and soft failures, 3 refusals and errors; |time| in
  // seconds, 0 for now. Does nothing while the room does not upload logs.
  virtual void createLogPduMsg(std::string text,
                               int32_t level,
                               int64_t time) = 0;

 protected:
  virtual ~IRoom() {}
};

}  // namespace nyx
}  // namespace vexo
