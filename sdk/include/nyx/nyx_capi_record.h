/* The record service: server-side recordings made, stopped, read, listed
 * and deleted. Every request carries a call id (0 asks for a new one,
 * written back) that comes back in its callback. */
#ifndef NYX_CAPI_RECORD_H_
#define NYX_CAPI_RECORD_H_

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Records and their urls are valid only during the call. */
typedef struct NYXRecordCallback {
  void (*onCreateRecord)(unsigned int callId, int result,
                         const NYXRecordInfo* info);
  void (*onSelectMedia)(unsigned int callId, int result, const char* text1,
                        const char* text2);
  void (*onCreateUserRecord)(unsigned int callId, int result,
                             const NYXRecordInfo* info);
  void (*onStopRecord)(unsigned int callId, int result, const char* recordId);
  void (*onRecordInfo)(unsigned int callId, int result,
                       const NYXRecordInfo* info);
  void (*onRecordInfos)(unsigned int callId, int result, unsigned int begin,
                        unsigned int total, NYXRecordInfo** infos,
                        unsigned int count);
  void (*onDeleteRecord)(unsigned int callId, int result,
                         const char* recordId);
} NYXRecordCallback;

/* 1015 while the engine does not work. A later init replaces the table. */
NYX_C_API int nyx_record_init(const NYXRecordCallback* cb);
NYX_C_API int nyx_record_uninit(void);
/* The service does not make these two (1004). */
NYX_C_API int nyx_record_createRecord(unsigned int* callId,
                                      const NYXRecordInfo* info);
NYX_C_API int nyx_record_selectMedia4Record(unsigned int* callId,
                                            const char* recordId,
                                            const char* text1,
                                            const char* text2);
NYX_C_API int nyx_record_createUserRecord(unsigned int* callId,
                                          const NYXRecordInfo* info);
NYX_C_API int nyx_record_stopRecord(unsigned int* callId,
                                    const char* recordId);
NYX_C_API int nyx_record_getRecordInfo(unsigned int* callId,
                                       const char* recordId);
NYX_C_API int nyx_record_findRecordInfos(unsigned int* callId,
                                         unsigned int begin,
                                         unsigned int count,
                                         const char* filter);
NYX_C_API int nyx_record_deleteRecord(unsigned int* callId,
                                      const char* recordId);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_RECORD_H_ */
