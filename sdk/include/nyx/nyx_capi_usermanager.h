/* The participants of a room: the own user, the host, any user by id, the
 * participant list, the own data and status, and the owner of a device. */
#ifndef NYX_CAPI_USERMANAGER_H_
#define NYX_CAPI_USERMANAGER_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Events of a room's participants; a null entry drops its event. Users and
 * texts are valid only during the call. */
typedef struct NYXUserManagerCallback {
  void (*onUserJoinNotify)(NYXHandle userManager, const NYXUser* user);
  void (*onUserLeaveNotify)(NYXHandle userManager, const NYXUser* user);
  void (*onUserUpdateNotify)(NYXHandle userManager, const NYXUser* user);
  void (*onUserStatusNotify)(NYXHandle userManager, int status,
                             const char* userId);
  /* |length| bytes of data (zero bytes included). */
  void (*onUserDataNotify)(NYXHandle userManager, const char* userData,
                           int length, const char* userId);
} NYXUserManagerCallback;

/* The user manager of |room| into *userManager; the first table stays in
 * force until nyx_usermanager_uninit. */
NYX_C_API int nyx_usermanager_init(NYXHandle room,
                                   const NYXUserManagerCallback* cb,
                                   NYXHandle* userManager);
/* The user manager of |room| without listening to it (null for a null
 * room). */
NYX_C_API NYXHandle nyx_usermanager_gethandle(NYXHandle room);
NYX_C_API int nyx_usermanager_uninit(NYXHandle userManager);
NYX_C_API int nyx_usermanager_updateUser(NYXHandle userManager,
                                         const NYXUser* user);
NYX_C_API int nyx_usermanager_updateUserName(NYXHandle userManager,
                                             const char* userId,
                                             const char* userName);
NYX_C_API int nyx_usermanager_getHost(NYXHandle userManager, NYXUser* user);
NYX_C_API int nyx_usermanager_getSelfUser(NYXHandle userManager,
                                          NYXUser* user);
/* 1 when the user is in the room, else 0 (also for a null handle). */
NYX_C_API int nyx_usermanager_hasUser(NYXHandle userManager,
                                      const char* userId);
/* A user who is not in the room comes back empty, with 0. */
NYX_C_API int nyx_usermanager_getUser(NYXHandle userManager,
                                      const char* userId, NYXUser* user);
/* The own id (or data) as its characters WITHOUT a terminator when *size
 * is at least its length (0; *size unchanged), else 1008 and nothing
 * written. */
NYX_C_API int nyx_usermanager_getSelfUserId(NYXHandle userManager,
                                            char* buffer, unsigned int* size);
NYX_C_API int nyx_usermanager_getSelfUserData(NYXHandle userManager,
                                              char* buffer,
                                              unsigned int* size);
NYX_C_API int nyx_usermanager_updateSelfUserData(NYXHandle userManager,
                                                 const char* userData);
NYX_C_API int nyx_usermanager_updateSelfUserStatus(NYXHandle userManager,
                                                   int status);
/* Takes a snapshot of the participants for nyx_usermanager_getParticipant
 * and returns their number (0 before nyx_usermanager_init). */
NYX_C_API int nyx_usermanager_getParticipantsCount(NYXHandle userManager);
/* Participant |index| of the last snapshot; 1008 past its end. */
NYX_C_API int nyx_usermanager_getParticipant(NYXHandle userManager,
                                             unsigned int index,
                                             NYXUser* user);
/* At most *count participants from |first| on into *items; *count becomes
 * the number written (a longer list is cut without an error). */
NYX_C_API int nyx_usermanager_getParticipants(NYXHandle userManager,
                                              unsigned int first,
                                              unsigned int* count,
                                              NYXUser** items);
NYX_C_API int nyx_usermanager_isSelfUser(NYXHandle userManager,
                                         const char* userId);
/* 1 when the device's owner is the own user; a device id without an owner
 * part counts as own while the own user id is still empty. */
NYX_C_API int nyx_usermanager_isSelfDevice(NYXHandle userManager,
                                           const char* deviceId);
/* The owner of a device id "<owner>_<suffix>" (split at the last "_");
 * 1008 for an id without an owner part, 1019 when the buffer is short. */
NYX_C_API int nyx_usermanager_getOwnerId(NYXHandle userManager,
                                         const char* deviceId, char* buffer,
                                         unsigned int* size);
/* The owner's name (empty, with 0, for an owner not in the room). */
NYX_C_API int nyx_usermanager_getOwnerName(NYXHandle userManager,
                                           const char* deviceId, char* buffer,
                                           unsigned int* size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_USERMANAGER_H_ */
