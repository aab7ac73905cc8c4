/* The chat module of a room. */
#ifndef NYX_CAPI_CHAT_H_
#define NYX_CAPI_CHAT_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NYXChatCallback {
  void (*onPublicMessage)(NYXHandle chat, const NYXMessage* message);
  void (*onPrivateMessage)(NYXHandle chat, const NYXMessage* message);
} NYXChatCallback;

/* The chat of |room| into *chat; the first table of a chat stays in force
 * until nyx_chat_uninit. */
NYX_C_API int nyx_chat_init(NYXHandle room, const NYXChatCallback* cb,
                            NYXHandle* chat);
NYX_C_API int nyx_chat_uninit(NYXHandle chat);
/* The |length| bytes at |message| (zero bytes included). */
NYX_C_API int nyx_chat_sendPublicMessage(NYXHandle chat, const char* message,
                                         unsigned int length);
NYX_C_API int nyx_chat_sendPrivateMessage(NYXHandle chat, const char* message,
                                          unsigned int length,
                                          const char* toUserId);
/* At most *count messages into *messages; *count becomes the number
 * written. */
NYX_C_API int nyx_chat_getPublicHistoryMessage(NYXHandle chat, int latestFirst,
                                               unsigned int begin,
                                               unsigned int* count,
                                               NYXMessage** messages);
NYX_C_API int nyx_chat_getPrivateHistoryMessage(NYXHandle chat,
                                                const char* userId,
                                                int latestFirst,
                                                unsigned int begin,
                                                unsigned int* count,
                                                NYXMessage** messages);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_CHAT_H_ */
