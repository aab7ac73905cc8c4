/* A C host of the engine without an event loop of its own: inits with a
 * token, pumps the main thread's host loop until onInitResult, obtains a
 * room with its chat, ends them and shuts the engine down.
 *
 *   capi_host SERVER_URL ROOM_ID [USER_ID ping|pong]
 *
 * With a user id it also joins the room through the room server that the
 * service names and exchanges a chat message with a second host: "ping"
 * sends until it hears the other's answer, "pong" answers the first
 * message it hears. Without one it makes a user record through the record
 * service and reads it back with its urls.
 *
 *   capi_host SERVER_URL ROOM_ID USER_ID meet OTHER_ID
 *
 * "meet" sends H.264, joins, opens the microphone, publishes the camera
 * (the process's virtual devices), shows OTHER_ID's camera in a render on
 * a window of its own on $DISPLAY and stays until a line or the end of its
 * input arrives. Prints one line per step and exits 0 when every step went
 * as expected. */
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nyx/nyx_capi_all.h"

static int g_init_result = -1;
static int g_init_on_main = 0;
static pthread_t g_main;

static void on_init(int result) {
  g_init_result = result;
  g_init_on_main = pthread_equal(pthread_self(), g_main);
}

static int g_join_result = -1;
static int g_joined_once = 0;
static int g_heard = 0;

static void on_joined(const char* roomId, int result) {
  printf("joined %s: %d\n", roomId, result);
  g_joined_once = 1;
}

static void on_join_result(NYXHandle room, int result) {
  (void)room;
  g_join_result = result;
}

static void on_public_message(NYXHandle chat, const NYXMessage* message) {
  (void)chat;
  printf("message from %s: %s\n", message->fromId, message->message);
  fflush(stdout);
  g_heard = 1;
}

/* Pumps until *flag is set or about |ms| passed. */
static void pump_until(const int* flag, int ms) {
  int i;
  for (i = 0; i < ms / 10 && !*flag; ++i)
    nyx_hostloop_pump(10);
}

/* The record service's answers. Records given to a callback live only
 * during it: the one read back is copied with its urls, which the host
 * then owns and releases. */
static int g_created = 0;
static int g_created_result = -1;
static unsigned int g_created_call = 0;
static char g_created_id[256];
static int g_read = 0;
static int g_read_result = -1;
static NYXRecordInfo g_record;

static void on_create_user_record(unsigned int callId, int result,
                                  const NYXRecordInfo* info) {
  g_created_call = callId;
  g_created_result = result;
  if (info)
    memcpy(g_created_id, info->id, sizeof(g_created_id));
  g_created = 1;
}

static void on_record_info(unsigned int callId, int result,
                           const NYXRecordInfo* info) {
  uint32_t i;
  (void)callId;
  g_read_result = result;
  g_read = 1;
  if (!info)
    return;
  g_record = *info;
  g_record.urls = NULL;
  g_record.urlCount = 0;
  if (!info->urlCount)
    return;
  g_record.urls = (char**)calloc(info->urlCount, sizeof(char*));
  if (!g_record.urls)
    return;
  for (i = 0; i < info->urlCount; ++i) {
    g_record.urls[i] = (char*)calloc(1, 256);
    if (!g_record.urls[i])
      break;
    strncpy(g_record.urls[i], info->urls[i], 255);
  }
  g_record.urlCount = i;
}

/* Creates a user record of |roomId| and reads it back. */
static int record_round_trip(const char* roomId) {
  NYXRecordCallback table;
  NYXRecordInfo info;
  unsigned int callId = 0;
  uint32_t i;
  int ok;
  memset(&table, 0, sizeof(table));
  table.onCreateUserRecord = on_create_user_record;
  table.onRecordInfo = on_record_info;
  if (nyx_record_init(&table) != 0)
    return 0;
  NYXRecordInfoInit(&info);
  strncpy(info.name, "c-host-record", sizeof(info.name) - 1);
  strncpy(info.roomId, roomId, sizeof(info.roomId) - 1);
  strncpy(info.userId, "c-host", sizeof(info.userId) - 1);
  printf("create user record: %d\n", nyx_record_createUserRecord(&callId, &info));
  NYXRecordInfoRelease(&info);
  pump_until(&g_created, 5000);
  printf("onCreateUserRecord: %d %s same call: %d\n", g_created_result,
         g_created_id, callId != 0 && callId == g_created_call);
  ok = g_created_result == 0 && g_created_id[0] && callId == g_created_call;
  callId = 0;
  if (ok && nyx_record_getRecordInfo(&callId, g_created_id) == 0) {
    pump_until(&g_read, 5000);
    printf("onRecordInfo: %d %s %s urls: %u\n", g_read_result, g_record.id,
           g_record.name, g_record.urlCount);
    ok = g_read_result == 0 && strcmp(g_record.id, g_created_id) == 0 &&
         strcmp(g_record.name, "c-host-record") == 0 && g_record.urlCount > 0;
    for (i = 0; ok && i < g_record.urlCount; ++i) {
      printf("url %u: %s\n", i, g_record.urls[i]);
      ok = strstr(g_record.urls[i], g_created_id) != NULL;
    }
  } else {
    ok = 0;
  }
  NYXRecordInfoRelease(&g_record);
  printf("record uninit: %d\n", nyx_record_uninit());
  return ok;
}

#define CHECK(what, expr)                                   \
  do {                                                      \
    int rv_ = (expr);                                       \
    printf("%s: %d\n", what, rv_);                          \
    if (rv_ != 0)                                           \
      return 1;                                             \
  } while (0)

/* With NYX_MEET_RECORD set, "meet" also records the other's camera and
 * sound through a stream-out recorder into <NYX_MEET_RECORD>.h264 and
 * <NYX_MEET_RECORD>.pcm; the frames come on the recorder's threads. */
static pthread_mutex_t g_record_lock = PTHREAD_MUTEX_INITIALIZER;
static FILE* g_record_video;
static FILE* g_record_audio;
static long g_record_frames, g_record_keys, g_record_bytes;
static int g_record_rate, g_record_channels;

static void on_record_video(const char* id, long long timestamp, int width,
                            int height, bool keyFrame,
                            const unsigned char* data, int length) {
  (void)id;
  (void)timestamp;
  (void)width;
  (void)height;
  pthread_mutex_lock(&g_record_lock);
  fwrite(data, 1, (size_t)length, g_record_video);
  ++g_record_frames;
  g_record_keys += keyFrame ? 1 : 0;
  pthread_mutex_unlock(&g_record_lock);
}

static void on_record_audio(const char* id, long long timestamp,
                            int sampleRate, int channels, const short* data,
                            int length) {
  (void)id;
  (void)timestamp;
  pthread_mutex_lock(&g_record_lock);
  fwrite(data, 1, (size_t)length, g_record_audio);
  g_record_bytes += length;
  g_record_rate = sampleRate;
  g_record_channels = channels;
  pthread_mutex_unlock(&g_record_lock);
}

/* Starts the recorder of |camera| and the others' sound; 0 or a code. */
static int start_recording(NYXHandle room, const char* camera,
                           NYXHandle* record, char* id, int size) {
  static const NYXLocalRecordCallback sink = {on_record_video,
                                              on_record_audio};
  const char* prefix = getenv("NYX_MEET_RECORD");
  char path[512];
  int rv;
  snprintf(path, sizeof(path), "%s.h264", prefix);
  g_record_video = fopen(path, "wb");
  snprintf(path, sizeof(path), "%s.pcm", prefix);
  g_record_audio = fopen(path, "wb");
  if (!g_record_video || !g_record_audio)
    return 1;
  if ((rv = nyx_localrecord_init(room, record)) != 0 ||
      (rv = nyx_localrecord_createRecorderWithStreamOut(*record, &sink, id,
                                                        &size, true)) != 0 ||
      (rv = nyx_localrecord_selectVideo4Recorder(*record, id, camera)) != 0)
    return rv;
  return nyx_localrecord_selectAllAudioWithoutMe4Recorder(*record, id);
}

static void stop_recording(NYXHandle record, const char* id) {
  nyx_localrecord_stopRecorder(record, id);
  nyx_localrecord_uninit(record);
  pthread_mutex_lock(&g_record_lock);
  printf("recorded %ld %ld %ld %d %d\n", g_record_frames, g_record_keys,
         g_record_bytes, g_record_rate, g_record_channels);
  fclose(g_record_video);
  fclose(g_record_audio);
  pthread_mutex_unlock(&g_record_lock);
}

/* The meeting of "meet": microphone and camera of the process's virtual
 * devices, a render on a window of its own showing the other's camera,
 * until a line or the end of the input arrives. Prints "window <id>
 * <camera>" once the other's camera is attached. */
static int find_camera(NYXHandle video, const char* other, char* camera,
                       size_t size) {
  const size_t n = strlen(other);
  NYXCamera found;
  int count = nyx_video_getPublishedCameraCount(video);
  int i;
  for (i = 0; i < count; ++i) {
    if (nyx_video_getPublishedCamera(video, (unsigned int)i, &found) != 0)
      continue;
    if (strncmp(found.device.device.id, other, n) == 0 &&
        found.device.device.id[n] == '_') {
      snprintf(camera, size, "%s", found.device.device.id);
      return 1;
    }
  }
  return 0;
}

static int meet(NYXHandle room, const char* other) {
  NYXHandle audio = NULL, video = NULL, render = NULL, record = NULL;
  char recorder[64] = "";
  Display* display = XOpenDisplay(NULL);
  Window window;
  char camera[256] = "";
  int i, rv = 1;
  if (!display) {
    printf("no display\n");
    return 1;
  }
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                               320, 240, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  if (nyx_audio_init(room, NULL, &audio) != 0 ||
      nyx_audio_openMicrophone(audio) != 0 ||
      nyx_video_init(room, NULL, &video) != 0 ||
      nyx_video_publishLocalCamera(video) != 0 ||
      nyx_render_create(&render, (void*)(uintptr_t)window, 0, 0) != 0) {
    printf("media failed\n");
    goto done;
  }
  /* Up to a minute: on a busy machine the other host may still be
   * starting its engine when this one has joined. */
  for (i = 0; i < 600 && !find_camera(video, other, camera, sizeof(camera));
       ++i) {
    int never = 0;
    pump_until(&never, 100);
  }
  if (!camera[0] || nyx_video_subscribe(video, camera) != 0 ||
      nyx_video_attachRender(video, camera, render) != 0) {
    printf("no camera of %s\n", other);
    goto done;
  }
  if (getenv("NYX_MEET_RECORD")) {
    const int recording = start_recording(room, camera, &record, recorder,
                                          (int)sizeof(recorder) - 1);
    printf("recording %d\n", recording);
    if (recording != 0)
      goto done;
  }
  printf("window %lu %s\n", (unsigned long)window, camera);
  fflush(stdout);
  for (;;) {
    struct pollfd in = {0, POLLIN, 0};
    nyx_hostloop_pump(10);
    if (poll(&in, 1, 0) > 0)
      break;
  }
  rv = 0;
done:
  if (record)
    stop_recording(record, recorder);
  if (render) {
    nyx_video_detachRender(video, render);
    nyx_render_destory(render);
  }
  if (video)
    nyx_video_unpublishLocalCamera(video);
  if (audio)
    nyx_audio_closeMicrophone(audio);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  fflush(stdout);
  return rv;
}

static int run(int argc, char** argv) {
  NYXEngineCallback engine;
  NYXChatCallback chatTable;
  NYXRoomCallback roomTable;
  NYXUser user;
  NYXHandle room = NULL;
  NYXHandle chat = NULL;
  char text[64];
  unsigned int size = sizeof(text);
  int i;

  if (argc != 3 && argc != 5 && !(argc == 6 && strcmp(argv[4], "meet") == 0)) {
    fprintf(stderr, "usage: capi_host SERVER_URL ROOM_ID [USER_ID ping|pong]\n"
                    "       capi_host SERVER_URL ROOM_ID USER_ID meet OTHER_ID\n");
    return 2;
  }
  g_main = pthread_self();
  memset(&engine, 0, sizeof(engine));
  engine.onInitResult = on_init;
  /* The engine's log, when a run asks for it (the meeting run shows it
   * when this host fails). */
  if (getenv("NYX_CAPI_LOG"))
    nyx_engine_setLogParams("info", getenv("NYX_CAPI_LOG"));
  CHECK("init", nyx_engine_initWithToken(&engine, argv[1], "c-host-token"));
  for (i = 0; i < 500 && g_init_result < 0; ++i)
    nyx_hostloop_pump(10);
  printf("onInitResult: %d on main: %d\n", g_init_result, g_init_on_main);
  if (g_init_result != 0 || !g_init_on_main)
    return 1;
  /* The meeting sends H.264, which its recording checks. */
  if (argc == 6)
    CHECK("h264", nyx_engine_setOption2(6, "h264"));

  memset(&roomTable, 0, sizeof(roomTable));
  roomTable.onJoinResult = on_join_result;
  CHECK("room", nyx_room_init(argv[2], &roomTable, &room));
  size = sizeof(text);
  CHECK("room id", nyx_room_getRoomId(room, text, &size));
  printf("room id text: %s\n", text);
  memset(&chatTable, 0, sizeof(chatTable));
  chatTable.onPublicMessage = on_public_message;
  CHECK("chat", nyx_chat_init(room, &chatTable, &chat));
  if (argc == 3 && !record_round_trip(argv[2]))
    return 1;
  if (argc >= 5) {
    const int ping = strcmp(argv[4], "ping") == 0;
    const char* word = ping ? "ping" : "pong";
    memset(&user, 0, sizeof(user));
    strncpy(user.userId, argv[3], sizeof(user.userId) - 1);
    strncpy(user.userName, argv[3], sizeof(user.userName) - 1);
    CHECK("join", nyx_room_join(room, &user, NULL, on_joined));
    pump_until(&g_joined_once, 10000);
    printf("onJoinResult: %d once: %d\n", g_join_result, g_joined_once);
    fflush(stdout);
    if (g_join_result != 0 || !g_joined_once)
      return 1;
    if (argc == 6) {
      if (meet(room, argv[5]) != 0)
        return 1;
      g_heard = 1;
    } else if (ping) {
      for (i = 0; i < 120 && !g_heard; ++i) {
        nyx_chat_sendPublicMessage(chat, word, 4);
        pump_until(&g_heard, 500);
      }
    } else {
      pump_until(&g_heard, 90000);
      if (g_heard)
        CHECK("answer", nyx_chat_sendPublicMessage(chat, word, 4));
      /* Stay a moment so that the answer leaves before the leave. */
      {
        int never = 0;
        pump_until(&never, 1000);
      }
    }
    printf("heard: %d\n", g_heard);
    fflush(stdout);
    if (!g_heard)
      return 1;
    if (ping && argc == 5) {
      /* The participants: the other host is among them. */
      NYXHandle users = NULL;
      NYXUser participant;
      int count;
      int other = 0;
      CHECK("user manager", nyx_usermanager_init(room, NULL, &users));
      count = nyx_usermanager_getParticipantsCount(users);
      for (i = 0; i < count; ++i) {
        if (nyx_usermanager_getParticipant(users, (unsigned int)i,
                                           &participant) != 0)
          return 1;
        printf("participant %d: %s\n", i, participant.userId);
        other |= strcmp(participant.userId, argv[3]) != 0;
      }
      if (!other)
        return 1;
      /* The other host stays in the room until it hears this. */
      CHECK("bye", nyx_chat_sendPublicMessage(chat, "bye", 3));
      {
        int never = 0;
        pump_until(&never, 1000);
      }
    }
    CHECK("leave", nyx_room_leave(room, 0));
  }
  size = sizeof(text);
  CHECK("error text", nyx_engine_getErrorMessage(1008, text, &size));
  printf("1008: %s\n", text);
  CHECK("room uninit", nyx_room_uninit(room));
  CHECK("uninit", nyx_engine_uninit());
  printf("working after uninit: %d\n", nyx_engine_isWorking());
  return 0;
}

int main(int argc, char** argv) {
  const int rv = run(argc, argv);
  /* A failed step still shuts the engine down: its threads must not be
   * running while the process exits. */
  if (rv != 0 && nyx_engine_isWorking())
    nyx_engine_uninit();
  return rv;
}
