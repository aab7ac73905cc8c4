/* A C host of the engine without an event loop of its own: inits with a
 * token, pumps the main thread's host loop until onInitResult, obtains a
 * room with its chat, ends them and shuts the engine down.
 *
 *   capi_host SERVER_URL ROOM_ID
 *
 * Prints one line per step and exits 0 when every step went as expected. */
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "nyx/nyx_capi_all.h"

static int g_init_result = -1;
static int g_init_on_main = 0;
static pthread_t g_main;

static void on_init(int result) {
  g_init_result = result;
  g_init_on_main = pthread_equal(pthread_self(), g_main);
}

static void on_public_message(NYXHandle chat, const NYXMessage* message) {
  (void)chat;
  printf("message %s: %s\n", message->fromId, message->message);
}

#define CHECK(what, expr)                                   \
  do {                                                      \
    int rv_ = (expr);                                       \
    printf("%s: %d\n", what, rv_);                          \
    if (rv_ != 0)                                           \
      return 1;                                             \
  } while (0)

int main(int argc, char** argv) {
  NYXEngineCallback engine;
  NYXChatCallback chatTable;
  NYXHandle room = NULL;
  NYXHandle chat = NULL;
  char text[64];
  unsigned int size = sizeof(text);
  int i;

  if (argc != 3) {
    fprintf(stderr, "usage: capi_host SERVER_URL ROOM_ID\n");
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

  CHECK("room", nyx_room_init(argv[2], NULL, &room));
  size = sizeof(text);
  CHECK("room id", nyx_room_getRoomId(room, text, &size));
  printf("room id text: %s\n", text);
  memset(&chatTable, 0, sizeof(chatTable));
  chatTable.onPublicMessage = on_public_message;
  CHECK("chat", nyx_chat_init(room, &chatTable, &chat));
  size = sizeof(text);
  CHECK("error text", nyx_engine_getErrorMessage(1008, text, &size));
  printf("1008: %s\n", text);
  CHECK("room uninit", nyx_room_uninit(room));
  CHECK("uninit", nyx_engine_uninit());
  printf("working after uninit: %d\n", nyx_engine_isWorking());
  return 0;
}
