/* The engine's C functions: the process-wide engine, so no handle. */
#ifndef NYX_CAPI_ENGINE_H_
#define NYX_CAPI_ENGINE_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The engine's events, on the thread that initialised it. */
typedef struct NYXEngineCallback {
  void (*onInitResult)(int result);
  void (*onUninitResult)(int result);
  void (*onGetRoomResult)(unsigned int callId, int result,
                          const _NYXRoomInfo* room);
  void (*onFindRoomsResult)(unsigned int callId, int result,
                            _NYXRoomInfo** rooms, unsigned int count);
  void (*onScheduleRoomResult)(unsigned int callId, int result,
                               const char* roomId);
  void (*onCancelRoomResult)(unsigned int callId, int result,
                             const char* roomId);
  void (*onGetUsersCountResult)(unsigned int callId, int result,
                                unsigned int userCount, const char* roomId);
  void (*onCallOutgoingDeviceResult)(unsigned int callId, int result,
                                     const char* userId);
} NYXEngineCallback;

/* Starts the engine with an access key pair, a token or an OEM name; the
 * outcome arrives in onInitResult. The table is copied. */
NYX_C_API int nyx_engine_init(const NYXEngineCallback* cb,
                              const char* serverUrl,
                              const char* accessKey,
                              const char* secretKey);
NYX_C_API int nyx_engine_initWithToken(const NYXEngineCallback* cb,
                                       const char* serverUrl,
                                       const char* token);
NYX_C_API int nyx_engine_initWithOEM(const NYXEngineCallback* cb,
                                     const char* serverUrl,
                                     const char* oemName);
/* Shuts the engine down and destroys it. */
NYX_C_API int nyx_engine_uninit(void);
NYX_C_API int nyx_engine_isWorking(void);
NYX_C_API int nyx_engine_setLogParams(const char* params, const char* logFile);
NYX_C_API int nyx_engine_getVersion(char* buf, unsigned int* size);
/* The REST room operations: *callId 0 asks for a new identifier, written
 * back; the answer's callback carries it. */
NYX_C_API int nyx_engine_findRooms(unsigned int* callId, const char* filter);
NYX_C_API int nyx_engine_scheduleRoom(unsigned int* callId,
                                      const _NYXRoomInfo* room);
NYX_C_API int nyx_engine_cancelRoom(unsigned int* callId, const char* roomId);
NYX_C_API int nyx_engine_getRoomByRoomId(unsigned int* callId,
                                         const char* roomId);
NYX_C_API int nyx_engine_getRoomByAppRoomId(unsigned int* callId,
                                            const char* appRoomId);
NYX_C_API int nyx_engine_getUsersCount(unsigned int* callId,
                                       const char* roomId);
/* The English text of a result code; an empty text for unknown codes. */
NYX_C_API int nyx_engine_getErrorMessage(int code, char* buf,
                                         unsigned int* size);
NYX_C_API int nyx_engine_setOption(int type, const void* value);
NYX_C_API int nyx_engine_setOption2(int type, const char* value);
NYX_C_API int nyx_engine_getOption(int type, void* value);
NYX_C_API int nyx_engine_getOption2(int type, char* buf, unsigned int* size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_ENGINE_H_ */
