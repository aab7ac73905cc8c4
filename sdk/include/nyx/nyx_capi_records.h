/* The C records of the flat C interface: the engine's value types as
 * fixed-layout structs (texts in fixed arrays, always terminated inside
 * them; numbers at their width). The layouts are those of Linux x86_64
 * and part of the interface. */
#ifndef NYX_CAPI_RECORDS_H_
#define NYX_CAPI_RECORDS_H_

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A room description; C names it by its tag as well. */
typedef struct _NYXRoomInfo _NYXRoomInfo;
typedef struct _NYXRoomInfo {
  char roomId[64];
  char roomName[256];
  char appRoomId[64];
  char roomTopic[256];
  char ownerId[40];
  char hostId[40];
  char hostPassword[16];
  char extraText[16]; /* the room password */
  int32_t startTime;
  int32_t duration;
  int32_t bandwidth;
  int32_t maxAttendee;
  int32_t maxAudio;
  int32_t maxVideo;
  uint32_t roomMode; /* bit 31: a media-server room; bits 1-19 attributes */
  int32_t roomStatus;
} NYXRoomInfo;

/* Sets |mode|'s bits in roomMode, or clears them when bit 0 is set. */
static inline void NYXRoomInfoSetMode(NYXRoomInfo* info, uint32_t mode) {
  if (mode & 1u)
    info->roomMode &= ~(mode & ~1u);
  else
    info->roomMode |= mode;
}

/* The defaults of a room to schedule. */
static inline void NYXRoomInfoInit(NYXRoomInfo* info) {
  memset(info, 0, sizeof(*info));
  info->duration = 100;
  info->bandwidth = 1000;
  info->maxAttendee = 5;
  info->maxAudio = 3;
  info->maxVideo = 2;
  NYXRoomInfoSetMode(info, 0x80000000u);
}

/* A recording of the record service. It owns |urls|: urlCount buffers of
 * 256 bytes and the pointer array, freed by NYXRecordInfoRelease. */
typedef struct NYXRecordInfo {
  char id[256];
  char name[64];
  char description[128];
  char tags[128];
  char userId[40];
  int32_t fileType;
  int32_t audioType;
  int32_t videoType;
  int64_t size;
  char createTime[64];
  int64_t duration;
  int32_t status;
  char roomId[64];
  char url[256];
  char** urls;
  uint32_t urlCount;
} NYXRecordInfo;

static inline void NYXRecordInfoInit(NYXRecordInfo* info) {
  memset(info, 0, sizeof(*info));
  info->audioType = 1;
  info->videoType = 1;
}

static inline void NYXRecordInfoRelease(NYXRecordInfo* info) {
  uint32_t i;
  if (!info->urls || !info->urlCount)
    return;
  for (i = 0; i < info->urlCount; ++i)
    free(info->urls[i]);
  free(info->urls);
  info->urls = NULL;
  info->urlCount = 0;
}

/* A chat message. */
typedef struct NYXMessage {
  uint32_t time; /* seconds */
  char fromId[40];
  char fromName[32];
  char message[256];
} NYXMessage;

/* A microphone, a speaker, the base of video devices. */
typedef struct NYXDevice {
  char id[256];
  char name[64];
  int32_t status; /* 0 none, 1 ready, 2 published, 3 muted */
} NYXDevice;

typedef struct NYXVideoDevice {
  NYXDevice device;
  int32_t level;
  char description[128];
  uint32_t deviceOptions;
  uint32_t publishOptions;
} NYXVideoDevice;

typedef struct NYXCamera {
  NYXVideoDevice device;
  int32_t type;
} NYXCamera;

typedef struct NYXScreenWindow {
  NYXVideoDevice device;
  int32_t type; /* 1 screen, 2 window */
} NYXScreenWindow;

static inline void NYXCameraInit(NYXCamera* camera) {
  memset(camera, 0, sizeof(*camera));
}

static inline void NYXScreenWindowInit(NYXScreenWindow* screen) {
  memset(screen, 0, sizeof(*screen));
  screen->type = 1;
}

/* A participant. */
typedef struct _NYXUser _NYXUser;
typedef struct _NYXUser {
  char userId[40];
  char userName[32];
  char userData[128];
  uint32_t status; /* the user's status bits */
} NYXUser;

typedef struct NYXCameraCapability {
  int32_t width;
  int32_t height;
  int32_t frameRate;
} NYXCameraCapability;

/* The common head of the statistics records. */
typedef struct NYXNetworkStats {
  int32_t bps[5];
  int64_t bytes[2];
  int64_t packets[5];
} NYXNetworkStats;

typedef struct NYXRoomStats {
  NYXNetworkStats network;
  int32_t roomBps[2];
  char fromText[64];
  char toText[64];
  char label[32];
} NYXRoomStats;

typedef struct NYXMediaStats {
  NYXNetworkStats network;
  char mediaType[32];
  char mediaId[32];
  int32_t audioLevel[2];
  int32_t videoWidth;
  int32_t videoHeight;
  int32_t videoFrameValue;
} NYXMediaStats;

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_RECORDS_H_ */
