/* Local recording of a room's media: recorders that write a file, or that
 * hand the encoded video frames and the PCM blocks to the application
 * ("stream out"), each choosing its video and its audio. */
#ifndef NYX_CAPI_LOCALRECORD_H_
#define NYX_CAPI_LOCALRECORD_H_

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The sink of a stream-out recorder, copied when the recorder is made; a
 * null entry drops that kind of frame. The entries run on the recorder's
 * media threads (video and audio may come on different threads at once),
 * never on the caller's; the data is valid only during the call. A frame
 * entry must not stop or uninit its own recorder. */
typedef struct NYXLocalRecordCallback {
  /* One encoded (H.264 Annex B) frame; |timestamp| in nanoseconds. */
  void (*onVideoFrame)(const char* recorderId, long long timestamp, int width,
                       int height, bool keyFrame, const unsigned char* data,
                       int length);
  /* One block of 16-bit PCM (16000 Hz mono by default); |length| in
   * bytes. */
  void (*onAudioFrame)(const char* recorderId, long long timestamp,
                       int sampleRate, int channels, const short* data,
                       int length);
} NYXLocalRecordCallback;

/* The local-record module of |room| into *localRecord. Must come before
 * nyx_localrecord_createRecorderWithStreamOut; a second init keeps what
 * the first set up. */
NYX_C_API int nyx_localrecord_init(NYXHandle room, NYXHandle* localRecord);
/* Stops the handle's stream-out recorders, waits for frame deliveries in
 * progress and forgets their tables (file recorders go on). 1015 while the
 * engine does not work. The room's uninit does not end this family: call
 * this before nyx_room_uninit of its room. */
NYX_C_API int nyx_localrecord_uninit(NYXHandle localRecord);
/* The recorder id is in and out: |recorderId| holds the wanted id (up to
 * *size bytes; empty: a new one is made) and receives the recorder's id,
 * terminated inside the *size bytes; *size becomes the id's length. A
 * buffer without room for the id and its terminator gives
 * NYX_ERR_NEED_MORE_BUFF with *size set to the id's length, and no
 * recorder is made. A negative *size gives NYX_ERR_ILLEGAL_ARGUMENT. */
NYX_C_API int nyx_localrecord_createRecorder(NYXHandle localRecord,
                                             const char* filePath,
                                             char* recorderId, int* size,
                                             bool continueDecode);
/* The same for a recorder handing its frames to |cb|. An id that already
 * names a stream-out recorder keeps that recorder and its first table. */
NYX_C_API int nyx_localrecord_createRecorderWithStreamOut(
    NYXHandle localRecord, const NYXLocalRecordCallback* cb, char* recorderId,
    int* size, bool continueDecode);
/* The camera or screen |deviceId| ("<owner>_<suffix>"). */
NYX_C_API int nyx_localrecord_selectVideo4Recorder(NYXHandle localRecord,
                                                   const char* recorderId,
                                                   const char* deviceId);
/* The microphone of |userId|. */
NYX_C_API int nyx_localrecord_selectAudio4Recorder(NYXHandle localRecord,
                                                   const char* recorderId,
                                                   const char* userId);
NYX_C_API int nyx_localrecord_selectAllAudio4Recorder(NYXHandle localRecord,
                                                      const char* recorderId);
NYX_C_API int nyx_localrecord_selectAllAudioWithoutMe4Recorder(
    NYXHandle localRecord, const char* recorderId);
/* Stops the recorder; its table is no longer called once this returns. */
NYX_C_API int nyx_localrecord_stopRecorder(NYXHandle localRecord,
                                           const char* recorderId);
NYX_C_API int nyx_localrecord_stopRecorderAll(NYXHandle localRecord);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_LOCALRECORD_H_ */
