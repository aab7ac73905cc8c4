/* The importer: an application takes part in a room with its own media,
 * without the room and module functions. It initialises the engine for
 * importer use, obtains the importer of a room id, joins as a user,
 * enables audio and video and feeds PCM or AAC sound and raw or H.264
 * pictures, which the room sees as a microphone and a camera. */
#ifndef NYX_CAPI_AVIMPORTER_H_
#define NYX_CAPI_AVIMPORTER_H_

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Events of an importer, on the engine's main thread; a null entry drops
 * its event. */
typedef struct NYXAVImporterCallback {
  /* Not raised by the importer today. */
  void (*onNotify)(NYXHandle importer, int value);
  /* 1016 the room's connection failed, 1080 publishing the picture failed,
   * 1081 opening the sound failed, 1082 the room ended the participation. */
  void (*onErrorNotify)(NYXHandle importer, int code);
} NYXAVImporterCallback;

typedef void (*NYXAVImporterInitResult)(int result);
typedef void (*NYXAVImporterJoinResult)(const char* roomId, int result);

/* Initialises the engine with the access key and secret key; the engine's
 * first init result reaches |onInitResult| once, on the main thread. */
NYX_C_API int nyx_avimporter_initEngine(NYXAVImporterInitResult onInitResult,
                                        const char* serverUrl,
                                        const char* accessKey,
                                        const char* secretKey);
/* Closes every importer (their handles stay valid until their uninit) and
 * uninitialises the engine. */
NYX_C_API int nyx_avimporter_uninitEngine(void);
/* The importer of |roomId| into *importer, 1001 for an empty id. A second
 * init of the same room gives the same handle and keeps the first table;
 * each init is ended by one nyx_avimporter_uninit. */
NYX_C_API int nyx_avimporter_init(const char* roomId,
                                  const NYXAVImporterCallback* cb,
                                  NYXHandle* importer);
NYX_C_API int nyx_avimporter_uninit(NYXHandle importer);
/* Joins the room; the join's result reaches |onJoinResult| once (a second
 * join before the result replaces the function). 0 without a join when the
 * room is joined already. */
NYX_C_API int nyx_avimporter_join(NYXHandle importer, const char* userId,
                                  const char* userName,
                                  NYXAVImporterJoinResult onJoinResult);
NYX_C_API int nyx_avimporter_getRoomId(NYXHandle importer, char* buffer,
                                       unsigned int* size);
/* Any non-zero |enable| enables. */
NYX_C_API int nyx_avimporter_enableAudio(NYXHandle importer, int enable);
NYX_C_API int nyx_avimporter_enableVideo(NYXHandle importer, int enable);
/* 1 while the room works, else 0 (also for a null handle). */
NYX_C_API int nyx_avimporter_isWorking(NYXHandle importer);
/* The inputs give NYX_ERR_ILLEGAL_ARGUMENT until their kind is enabled.
 * Interleaved 16-bit PCM, |length| in bytes. */
NYX_C_API int nyx_avimporter_audio_inputPCMFrame(NYXHandle importer,
                                                 unsigned long long timestamp,
                                                 int sampleRate, int channels,
                                                 const unsigned char* data,
                                                 unsigned int length);
/* One AAC frame of |samples| samples over all channels. */
NYX_C_API int nyx_avimporter_audio_inputAACFrame(NYXHandle importer,
                                                 unsigned long long timestamp,
                                                 int sampleRate, int channels,
                                                 const unsigned char* data,
                                                 unsigned int length,
                                                 int samples);
/* |format| a FourCC of the engine; |timestamp| in nanoseconds, 0 for
 * now. */
NYX_C_API int nyx_avimporter_video_inputRAWFrame(
    NYXHandle importer, unsigned long long timestamp, int format, int width,
    int height, const unsigned char* data, unsigned int size, int rotation,
    bool keepFrame);
/* One Annex B access unit. */
NYX_C_API int nyx_avimporter_video_input264Frame(NYXHandle importer,
                                                 unsigned long long timestamp,
                                                 int width, int height,
                                                 const unsigned char* data,
                                                 unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_AVIMPORTER_H_ */
