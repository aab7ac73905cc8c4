/* The audio of a room (microphone, speaker, level monitor, subscriptions),
 * the audio devices of its audio module (microphones, speakers, volumes,
 * voice files), and the application's own audio fed in place of a
 * microphone. */
#ifndef NYX_CAPI_AUDIO_H_
#define NYX_CAPI_AUDIO_H_

#include <stdint.h>

#include "nyx/nyx_capi.h"
#include "nyx/nyx_capi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The size of a user id entry of the audio user lists and of the level
 * report, terminator included. */
#define NYX_AUDIO_USER_ID_SIZE 40
#define NYX_AUDIO_LEVEL_ROWS 16

/* A level report (716 bytes). The record belongs to the audio layer: valid
 * only during the callback, overwritten by the next report. */
typedef struct NYXAudioInfo {
  int32_t localLevel;  /* the level of the own microphone */
  int32_t secondLevel; /* the report's second figure, passed on */
  uint32_t count;      /* rows filled, at most NYX_AUDIO_LEVEL_ROWS */
  char userIds[NYX_AUDIO_LEVEL_ROWS][NYX_AUDIO_USER_ID_SIZE];
  int32_t levels[NYX_AUDIO_LEVEL_ROWS];
} NYXAudioInfo;

/* Events of a room's audio; a null entry drops its event. Texts are valid
 * only during the call. */
typedef struct NYXAudioCallback {
  void (*onMicrophoneStatusNotify)(NYXHandle audio, int status,
                                   const char* userId);
  void (*onAudioLevelMonitorNotify)(NYXHandle audio,
                                    const NYXAudioInfo* info);
  void (*onOpenMicrophoneResult)(NYXHandle audio, int result);
  void (*onCloseMicrophoneResult)(NYXHandle audio, int result);
  void (*onSubscribeMicrophoneResult)(NYXHandle audio, int result,
                                      const char* userId);
  void (*onUnsubscribeMicrophoneResult)(NYXHandle audio, int result,
                                        const char* userId);
} NYXAudioCallback;

/* The audio of |room| into *audio; the first table of a room's audio stays
 * in force until nyx_audio_uninit. */
NYX_C_API int nyx_audio_init(NYXHandle room, const NYXAudioCallback* cb,
                             NYXHandle* audio);
/* NYX_ERR_WRONG_STATUS while the engine does not work. */
NYX_C_API int nyx_audio_uninit(NYXHandle audio);
NYX_C_API int nyx_audio_openMicrophone(NYXHandle audio);
NYX_C_API int nyx_audio_closeMicrophone(NYXHandle audio);
/* Statuses and yes/no answers: 0 for a null handle (also logged). */
NYX_C_API int nyx_audio_getMicrophoneStatus(NYXHandle audio);
NYX_C_API int nyx_audio_muteMicrophone(NYXHandle audio);
NYX_C_API int nyx_audio_unmuteMicrophone(NYXHandle audio);
NYX_C_API int nyx_audio_ismuteMicrophone(NYXHandle audio);
NYX_C_API int nyx_audio_muteSpeaker(NYXHandle audio);
NYX_C_API int nyx_audio_unmuteSpeaker(NYXHandle audio);
NYX_C_API int nyx_audio_ismuteSpeaker(NYXHandle audio);
NYX_C_API int nyx_audio_monitorAudioLevel(NYXHandle audio);
NYX_C_API int nyx_audio_unmonitorAudioLevel(NYXHandle audio);
NYX_C_API int nyx_audio_ismonitorAudioLevel(NYXHandle audio);
NYX_C_API int nyx_audio_getRemoteMicrophoneStatus(NYXHandle audio,
                                                  const char* userId);
NYX_C_API int nyx_audio_remotecmdOpenMicrophone(NYXHandle audio,
                                                const char* userId);
NYX_C_API int nyx_audio_remotecmdCloseMicrophone(NYXHandle audio,
                                                 const char* userId);
NYX_C_API int nyx_audio_subscribe(NYXHandle audio, const char* userId);
NYX_C_API int nyx_audio_unsubscribe(NYXHandle audio, const char* userId);
/* Takes a snapshot of the users who publish audio and returns their
 * number (0 for a null handle or before nyx_audio_init). The index and
 * array functions read the last snapshot only. */
NYX_C_API int nyx_audio_getPubAudioUsersCount(NYXHandle audio);
/* Entry |index| of the snapshot into |userId| (NYX_AUDIO_USER_ID_SIZE
 * bytes); 1008 past its end. */
NYX_C_API int nyx_audio_getPubAudioUserByIndex(NYXHandle audio,
                                               unsigned int index,
                                               char* userId);
/* At most *count entries of NYX_AUDIO_USER_ID_SIZE bytes into the array at
 * *userIds; *count becomes the number written. */
NYX_C_API int nyx_audio_getPubAudioUsers(NYXHandle audio, unsigned int* count,
                                         char** userIds);
/* The same over the users whose audio is subscribed. */
NYX_C_API int nyx_audio_getSubAudioUsersCount(NYXHandle audio);
NYX_C_API int nyx_audio_getSubdAudioUserByIndex(NYXHandle audio,
                                                unsigned int index,
                                                char* userId);
NYX_C_API int nyx_audio_getSubAudioUsers(NYXHandle audio, unsigned int* count,
                                         char** userIds);
/* 1 or 0; 0 for an empty id. */
NYX_C_API int nyx_audio_isAudioPublished(NYXHandle audio, const char* userId);
NYX_C_API int nyx_audio_isAudioSubscribed(NYXHandle audio,
                                          const char* userId);
/* The application's own audio in place of the microphone, for the whole
 * process: enable 0 switches it off and ends the capturer. */
NYX_C_API int nyx_audio_enableImportAudioData(int enable);
NYX_C_API int nyx_audio_importCapturedFrame(unsigned long long timestamp,
                                            int sampleRate, int channels,
                                            const unsigned char* data,
                                            unsigned int length);
NYX_C_API int nyx_audio_importAACFrame(unsigned long long timestamp,
                                       int sampleRate, int channels,
                                       const unsigned char* data,
                                       unsigned int length, int last);

/* Events of the audio devices; a null entry drops its event. Devices are
 * valid only during the call. */
typedef struct NYXAudioDeviceCallback {
  void (*onMicrophonePlugin)(NYXHandle audioDevice, const NYXDevice* device);
  void (*onMicrophonePlugout)(NYXHandle audioDevice, const NYXDevice* device);
  void (*onSpeakerPlugin)(NYXHandle audioDevice, const NYXDevice* device);
  void (*onSpeakerPlugout)(NYXHandle audioDevice, const NYXDevice* device);
  void (*onMicrophoneVolumeChanged)(NYXHandle audioDevice,
                                    unsigned int volume);
  void (*onSpeakerVolumeChanged)(NYXHandle audioDevice, unsigned int volume);
} NYXAudioDeviceCallback;

/* The audio devices of |audio| into *audioDevice; the first table stays in
 * force until nyx_audiodevice_uninit. */
NYX_C_API int nyx_audiodevice_init(NYXHandle audio,
                                   const NYXAudioDeviceCallback* cb,
                                   NYXHandle* audioDevice);
NYX_C_API int nyx_audiodevice_uninit(NYXHandle audioDevice);
/* Counts take a snapshot that the index and array functions read; 0 for a
 * null handle (also logged) or before nyx_audiodevice_init. */
NYX_C_API int nyx_audiodevice_getMicrophoneCount(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_getMicrophone(NYXHandle audioDevice,
                                            unsigned int index,
                                            NYXDevice* device);
NYX_C_API int nyx_audiodevice_getMicrophones(NYXHandle audioDevice,
                                             unsigned int* count,
                                             NYXDevice** items);
NYX_C_API int nyx_audiodevice_getSpeakerCount(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_getSpeaker(NYXHandle audioDevice,
                                         unsigned int index,
                                         NYXDevice* device);
NYX_C_API int nyx_audiodevice_getSpeakers(NYXHandle audioDevice,
                                          unsigned int* count,
                                          NYXDevice** items);
NYX_C_API int nyx_audiodevice_getRecordingMicrophone(NYXHandle audioDevice,
                                                     NYXDevice* device);
NYX_C_API int nyx_audiodevice_setRecordingMicrophone(NYXHandle audioDevice,
                                                     const char* deviceId);
NYX_C_API int nyx_audiodevice_getPlayoutSpeaker(NYXHandle audioDevice,
                                                NYXDevice* device);
NYX_C_API int nyx_audiodevice_setPlayoutSpeaker(NYXHandle audioDevice,
                                                const char* deviceId);
/* Volumes 0 to 100; 0 for a null handle. */
NYX_C_API int nyx_audiodevice_getRecordingVolume(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_setRecordingVolume(NYXHandle audioDevice,
                                                 unsigned int volume);
NYX_C_API int nyx_audiodevice_getPlayoutVolume(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_setPlayoutVolume(NYXHandle audioDevice,
                                               unsigned int volume);
NYX_C_API int nyx_audiodevice_recordPlayStart(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_recordPlayStop(NYXHandle audioDevice);
/* |flag| non-zero plays the file in a loop; |value| is passed on. */
NYX_C_API int nyx_audiodevice_playVoice(NYXHandle audioDevice,
                                        const char* file, int flag,
                                        int value);
NYX_C_API int nyx_audiodevice_stopVoice(NYXHandle audioDevice);
/* 1 or 0; levels; all 0 for a null handle (also logged). */
NYX_C_API int nyx_audiodevice_isPlayingVoice(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_getRecordLevel(NYXHandle audioDevice);
NYX_C_API int nyx_audiodevice_getPlayoutLevel(NYXHandle audioDevice);
/* The id of the application-fed microphone, terminated inside the buffer,
 * *size set to its length; 1008 when the buffer has no room for the id and
 * its terminator (the buffer then holds the id cut to size - 1). */
NYX_C_API int nyx_audiodevice_getFakeMicrophoneId(NYXHandle audioDevice,
                                                  char* buffer,
                                                  unsigned int* size);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_AUDIO_H_ */
