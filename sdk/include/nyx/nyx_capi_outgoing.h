/* The outgoing-device service: outside devices (a SIP endpoint, say) that
 * the server calls into a room. Call ids as in nyx_capi_record.h. */
#ifndef NYX_CAPI_OUTGOING_H_
#define NYX_CAPI_OUTGOING_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The call id comes by address; it, the texts and the users are valid only
 * during the call. */
typedef struct NYXOutgoingCallback {
  void (*onCreateOutgoingUser)(const unsigned int* callId, int result,
                               const char* roomId, const char* userId,
                               const char* userAddress);
  void (*onDestoryOutgoingUser)(const unsigned int* callId, int result,
                                const char* roomId, const char* userId,
                                const char* userAddress);
  void (*onGetOutgoingUsers)(const unsigned int* callId, int result,
                             const char* roomId, NYXUser** users,
                             unsigned int count);
} NYXOutgoingCallback;

/* 1015 while the engine does not work. A later init replaces the table. */
NYX_C_API int nyx_outgoing_init(const NYXOutgoingCallback* cb);
NYX_C_API int nyx_outgoing_uninit(void);
NYX_C_API int nyx_outgoing_createOutgoingUser(
    unsigned int* callId, const char* roomId, const NYXUser* user,
    const char* userAddress, const char* loginName, const char* loginPassword,
    const char* assistAddress);
NYX_C_API int nyx_outgoing_destoryOutgoingUser(unsigned int* callId,
                                               const char* roomId,
                                               const char* userId,
                                               const char* userAddress);
NYX_C_API int nyx_outgoing_getOutgoingUsers(unsigned int* callId,
                                            const char* roomId);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_OUTGOING_H_ */
