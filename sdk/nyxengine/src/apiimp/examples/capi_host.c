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
 * service and reads it back with its urls. Prints one line per step and
 * exits 0 when every step went as expected. */
#include <pthread.h>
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

  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: capi_host SERVER_URL ROOM_ID [USER_ID ping|pong]\n");
    return 2;
  }
  g_main = pthread_self();
  memset(&engine, 0, sizeof(engine));
  engine.onInitResult = on_init;
  CHECK("init", nyx_engine_initWithToken(&engine, argv[1], "c-host-token"));
  for (i = 0; i < 500 && g_init_result < 0; ++i)
    nyx_hostloop_pump(10);
  printf("onInitResult: %d on main: %d\n", g_init_result, g_init_on_main);
  if (g_init_result != 0 || !g_init_on_main)
    return 1;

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
  if (argc == 5) {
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
    if (ping) {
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
    if (ping) {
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
