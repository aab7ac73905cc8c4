/* A meeting room. */
#ifndef NYX_CAPI_ROOM_H_
#define NYX_CAPI_ROOM_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Carries the events of one room back to the application: the table is handed over when the room's
   handle is made, and the other calls of the room take that handle. Every entry gets the handle
   first and there is no user pointer, so an application with several rooms sharing one table has
   to tell them apart by the handle. */
typedef struct NYXRoomCallback {
  void (*onJoinResult)(NYXHandle room, int result);
  void (*onLeaveIndication)(NYXHandle room, int reason, const char* userId);
  /* The data comes with its length; read |length| bytes and do not count on a terminator. */
  void (*onPublicData)(NYXHandle room, const char* data, unsigned int length,
                       const char* fromUserId);
  void (*onPrivateData)(NYXHandle room, const char* data, unsigned int length,
                        const char* fromUserId);
  void (*onAppDataNotify)(NYXHandle room, const char* key, const char* value);
  void (*onRoomStatusNotify)(NYXHandle room, int status);
  void (*onConnectionStatus)(NYXHandle room, int status);
  /* Carries both the room id and the address, so a handler can match the status to one of several
     invites. */
  void (*onOutgoingInviteStatus)(NYXHandle room, int type, const char* roomId,
                                 const char* address, int status,
                                 const char* message);
} NYXRoomCallback;

/* Called once with the result of the join it was given to, before the
 * table's onJoinResult. */
typedef void (*NYXJoinResultCallback)(const char* roomId, int result);

/* The room of |roomId| into *room (1007 when it cannot be had). A second
 * init of a room gives the same handle and keeps the first table. */
NYX_C_API int nyx_room_init(const char* roomId, const NYXRoomCallback* cb,
                            NYXHandle* room);
NYX_C_API int nyx_room_initWithUserId(const char* roomId, const char* userId,
                                      const NYXRoomCallback* cb,
                                      NYXHandle* room);
/* Ends the C layer of the room's modules, then releases the room. */
NYX_C_API int nyx_room_uninit(NYXHandle room);
/* A null password joins with an empty one. */
NYX_C_API int nyx_room_join(NYXHandle room, const _NYXUser* user,
                            const char* password,
                            NYXJoinResultCallback onJoined);
/* The token comes last, after the callback, unlike the other texts. */
NYX_C_API int nyx_room_joinWithToken(NYXHandle room, const _NYXUser* user,
                                     const char* password,
                                     NYXJoinResultCallback onJoined,
                                     const char* token);
NYX_C_API int nyx_room_isWorking(NYXHandle room);
NYX_C_API int nyx_room_leave(NYXHandle room, int reason);
NYX_C_API int nyx_room_close(NYXHandle room);
NYX_C_API int nyx_room_reJoin(NYXHandle room);
NYX_C_API int nyx_room_reConnect(NYXHandle room);
NYX_C_API int nyx_room_kickoutUser(NYXHandle room, int reason,
                                   const char* userId);
NYX_C_API int nyx_room_updateRoomStatus(NYXHandle room, int status);
/* The room status; 0 for a null handle. */
NYX_C_API int nyx_room_getRoomStatus(NYXHandle room);
/* The text getters of this interface do not share one rule for terminators:
   nyx_usermanager_getSelfUserId leaves it out, nyx_videodevice_getLocalCameraIdByType writes it.
   Do not carry either rule over to the getters here unchecked. */
NYX_C_API int nyx_room_getAppData(NYXHandle room, const char* key, char* buf,
                                  unsigned int* size);
NYX_C_API int nyx_room_updateAppData(NYXHandle room, const char* key,
                                     const char* value);
NYX_C_API int nyx_room_getRoomId(NYXHandle room, char* buf,
                                 unsigned int* size);
NYX_C_API int nyx_room_getAppRoomId(NYXHandle room, char* buf,
                                    unsigned int* size);
NYX_C_API int nyx_room_getRoomName(NYXHandle room, char* buf,
                                   unsigned int* size);
NYX_C_API int nyx_room_getRoomTopic(NYXHandle room, char* buf,
                                    unsigned int* size);
/* Fills the caller's record. It holds its texts in fixed arrays and owns no memory, so nothing has
   to be released afterwards; roomId[64], for example, has room for 63 characters and the
   terminator. */
NYX_C_API int nyx_room_getRoomInfo(NYXHandle room, _NYXRoomInfo* info);
NYX_C_API int nyx_room_sendPublicData(NYXHandle room, const char* data,
                                      unsigned int length);
NYX_C_API int nyx_room_sendPrivateData(NYXHandle room, const char* data,
                                       unsigned int length,
                                       const char* toUserId);
NYX_C_API int nyx_room_enableStats(NYXHandle room, int enable);
NYX_C_API int nyx_room_getRoomStats(NYXHandle room, NYXRoomStats* stats);
NYX_C_API int nyx_room_getMediaStats(NYXHandle room, const char* deviceId,
                                     NYXMediaStats* stats);
/* Takes no device id, unlike nyx_room_getMediaStats, but fills the same type of record. */
NYX_C_API int nyx_room_getAudioStats(NYXHandle room, NYXMediaStats* stats);
/* The compiler cannot check what |value| points to: |type| alone tells how it is read, so the two
   must be changed together. */
NYX_C_API int nyx_room_setOption(NYXHandle room, int type, const void* value);
NYX_C_API int nyx_room_setOption2(NYXHandle room, int type,
                                  const char* value);
/* Writes through an untyped pointer and is given no size, so the caller's variable must already
   fit the value that belongs to |type|. */
NYX_C_API int nyx_room_getOption(NYXHandle room, int type, void* value);
NYX_C_API int nyx_room_getOption2(NYXHandle room, int type, char* buf,
                                  unsigned int* size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_ROOM_H_ */
