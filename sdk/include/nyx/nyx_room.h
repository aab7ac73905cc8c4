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
#include "nyx/nyx_types.h"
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
// The kind of endpoint an outgoing invitation calls.
enum OutgoingInviteType : int32_t {
  oit_sip = 1,
  oit_h323 = 2,
  oit_rtsp = 3,
};
// The state of an outgoing invitation as the room server reports it; the
// room passes the server's number through.
enum OutgoingStatus : int32_t {};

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
    // Data another participant sent to everybody or to this participant;
    // |data| is valid during the call only. |fromId| is empty when the
    // sender is not known.
    virtual void onPublicData(const char* data,
                              unsigned int len,
                              const UserId& fromId) {
      (void)data;
      (void)len;
      (void)fromId;
    }
    virtual void onPrivateData(const char* data,
                               unsigned int len,
                               const UserId& fromId) {
      (void)data;
      (void)len;
      (void)fromId;
    }
    // A key of the room's application data was set by another participant
    // or the server.
    virtual void onAppDataNotify(const String& key, const String& value) {
      (void)key;
      (void)value;
    }
    // Never raised: the room's status cannot change while joined.
    virtual void onRoomStatusNotify(RoomStatus status) { (void)status; }
    virtual void onOutgoingInviteStatusNotify(OutgoingInviteType type,
                                              std::string roomId,
                                              std::string sipAddr,
                                              OutgoingStatus status,
                                              std::string msg) {
      (void)type;
      (void)roomId;
      (void)sipAddr;
      (void)status;
      (void)msg;
    }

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

  // Asks the room server to remove |userId|; 1015 unless joined, 1008 for
  // an unknown participant.
  virtual int kickoutUser(int reason, const std::string& userId) {
    (void)reason;
    (void)userId;
    return 1004;
  }
  // The room status cannot be changed: 1015 unless joined, else 1004.
  virtual int updateRoomStatus(int status) {
    (void)status;
    return 1004;
  }
  virtual int getRoomStatus() { return 0; }
  virtual const String& getAppRoomId() { return getRoomInfo().appRoomId; }
  virtual const String& getRoomName() { return getRoomInfo().roomName; }
  virtual const String& getRoomTopic() { return getRoomInfo().topic; }
  virtual const RoomInfo& getRoomInfo() {
    static const RoomInfo kNone;
    return kNone;
  }
  // Opaque bytes (zero bytes included) to everybody or to one participant.
  virtual int sendPublicData(const char* data, unsigned int len) {
    (void)data;
    (void)len;
    return 1004;
  }
  virtual int sendPrivateData(const char* data,
                              unsigned int len,
                              const UserId& toId) {
    (void)data;
    (void)len;
    (void)toId;
    return 1004;
  }
  // The room-wide key/value store; keys and values the application sets
  // lose their surrounding spaces.
  virtual std::string getAppData(const std::string& key) {
    (void)key;
    return std::string();
  }
  virtual int updateAppData(const std::string& key, const std::string& value) {
    (void)key;
    (void)value;
    return 1004;
  }
  // |deviceId| made into an own full id "userId_local".
  virtual std::string getFullDeviceId(const std::string& deviceId) {
    return deviceId;
  }
  // Room options 0 to 13, in text or through a pointer to the option's
  // type; 1004 for an unknown code.
  virtual int setOption(int type, const std::string& value) {
    (void)type;
    (void)value;
    return 1004;
  }
  virtual int setOption(int type, void* value) {
    (void)type;
    (void)value;
    return 1004;
  }
  virtual std::string getOption(int type) {
    (void)type;
    return std::string();
  }
  virtual int getOption(int type, void* value) {
    (void)type;
    (void)value;
    return 1004;
  }

  // Media statistics of the room's stream session.
  virtual int enableStats(bool enable) {
    (void)enable;
    return 1004;
  }
  virtual RoomStats getRoomStats() { return RoomStats(); }
  virtual MediaStats getMediaStats(const std::string& id) {
    (void)id;
    return MediaStats();
  }
  virtual MediaStats getAudioStats() { return MediaStats(); }
  virtual MediaStats getVideoStats() { return MediaStats(); }
  // Uploads the statistics kept on disk; 0, or 1000 while statistics are
  // off.
  virtual int SendMeiaDataOnce() { return 1004; }

 protected:
  virtual ~IRoom() {}
};

}  // namespace nyx
}  // namespace vexo
