/* A session of the IM library in a process of its own, for the network
   test: signs in, waits for its peer's presence, exchanges a text with it,
   lists its conferences and sends a text to a conference's IM receiver.

     mx_chat_peer SERVER_FILE USER TOKEN PEER CONF_ID TRACE_FILE

   Prints one line per step; exits 0 when every step succeeded. */

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "mxsdk/mxsdk.h"

/* Guards the flags below between the callbacks, which set them, and main, which waits on them.
   Each callback ends by broadcasting g_changed, so one condition serves all the waits. g_peer and
   g_confReceiver are filled before the callback tables are registered and do not change
   afterwards. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static const char* g_peer;
static char g_confReceiver[80];
/* The flags are set and never cleared, so an event that arrives before main starts waiting for it
   still counts. g_listed stays -1 when no list has arrived. */
static int g_connected, g_peerOnline, g_direct, g_conf, g_listedDone, g_listed = -1;
static char g_listedFirst[260];

/* Ends a callback: the caller must hold g_lock, which is released here after the waiter is woken. */
static void Changed(void) {
  pthread_cond_broadcast(&g_changed);
  pthread_mutex_unlock(&g_lock);
}

static void OnConnectState(int code, int reason) {
  pthread_mutex_lock(&g_lock);
  printf("connect-state %d %d\n", code, reason);
  if (code == 1)
    g_connected = 1;
  Changed();
}

static void OnPresence(int count, const MXPersonState* states) {
  pthread_mutex_lock(&g_lock);
  for (int i = 0; states && i < count; ++i) {
    /* The comparison stops at the field's size, so a name that fills the field without a
       terminator is not read past its end. */
    if (strncmp(states[i].text1, g_peer, sizeof(states[i].text1)) == 0 && states[i].value1 == 1)
      g_peerOnline = 1;
  }
  Changed();
}

static void OnReceiveMessage(const MXMessageInfo* m) {
  char sender[66], receiver[66], session[66], content[200];
  /* The precision bounds how much of each field is read, as the fields may lack a terminator. The
     content is cut to 190 bytes, which is also the largest length printed below. */
  snprintf(sender, sizeof(sender), "%.*s", (int)sizeof(m->sender), m->sender);
  snprintf(receiver, sizeof(receiver), "%.*s", (int)sizeof(m->receiver), m->receiver);
  snprintf(session, sizeof(session), "%.*s", (int)sizeof(m->sessionId), m->sessionId);
  snprintf(content, sizeof(content), "%.*s", 190, m->msgContent);
  pthread_mutex_lock(&g_lock);
  /* The conference receiver is tested first, so a conference text written by the peer does not
     pass for its direct text. */
  if (strcmp(receiver, g_confReceiver) == 0) {
    printf("conf-received sender=%s receiver=%s sessionId=%s\n", sender, receiver, session);
    g_conf = 1;
  } else if (strcmp(sender, g_peer) == 0) {
    printf("received sender=%s length=%zu\n", sender, strlen(content));
    g_direct = 1;
  }
  Changed();
}

static void OnInfoList(unsigned int key, int reason, int count, const ConferenceInfoData* infos,
                       const char* json) {
  (void)key;
  (void)json;
  pthread_mutex_lock(&g_lock);
  printf("conference-list reason=%d count=%d\n", reason, count);
  /* The count is kept apart from the done flag: an empty list ends the wait at once, and main then
     fails the step because g_listed is not above 0. */
  g_listed = count;
  g_listedDone = 1;
  if (count > 0 && infos)
    snprintf(g_listedFirst, sizeof(g_listedFirst), "%.*s", (int)sizeof(infos[0].confId),
             infos[0].confId);
  Changed();
}

/* Waits up to 10 s for *flag to become nonzero (g_lock held by the caller). */
static int WaitFor(int* flag) {
  struct timespec until;
  /* The timed wait takes an absolute time, so the deadline is fixed once and wakeups for other
     events do not extend it. */
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += 10;
  while (!*flag) {
    /* After a timeout the lock is held again and the flag is read once more, so an event that came
       in right at the deadline still counts. */
    if (pthread_cond_timedwait(&g_changed, &g_lock, &until) != 0)
      return *flag;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: mx_chat_peer SERVER_FILE USER TOKEN PEER CONF_ID TRACE_FILE\n");
    return 2;
  }
  /* With line buffering each step's line gets out as it is printed, even when stdout is a pipe. */
  setvbuf(stdout, NULL, _IOLBF, 0);
  g_peer = argv[4];
  /* A conference's receiver is its id with "g" in front: 1234 becomes g1234. */
  snprintf(g_confReceiver, sizeof(g_confReceiver), "g%s", argv[5]);
  static MXGeneralCallBackTable general;
  static MXMessageCallBackTable messages;
  static ConferenceCallbackTable conferences;
  general.onConnectState = OnConnectState;
  general.onReceiveFriendsPublishPresence = OnPresence;
  messages.onReceiveMessage = OnReceiveMessage;
  conferences.onGetConferenceInfoList = OnInfoList;

  SetTraceFlag(1, argv[6]);
  if (MXSDK_Initialize() != 0)
    return 3;
  SetMessageCallBackFunction(&messages);
  SetConfCallBackFuction(&conferences);
  SetServerEnvType(1, argv[1]);
  /* All the tables are registered before Login, so the state changes that the login causes find
     their callbacks. */
  SetGeneralCallBackFuction(&general);
  static char user[MXSDK_LOGIN_TEXT], token[MXSDK_LOGIN_TEXT], app[MXSDK_LOGIN_TEXT] = "corvala-demo",
                                                                  empty[MXSDK_LOGIN_TEXT];
  snprintf(user, sizeof(user), "%s", argv[2]);
  snprintf(token, sizeof(token), "%s", argv[3]);
  MXLoginInfo login = {1, user, empty, app, token, empty, empty};
  int result = Login(&login);
  printf("login %d\n", result);
  int ok = result == 0;

  pthread_mutex_lock(&g_lock);
  /* A failed step makes ok 0 and the later sends and waits are skipped, while the progress lines,
     Logout and the uninitialize still run. */
  ok = ok && WaitFor(&g_connected) && WaitFor(&g_peerOnline);
  pthread_mutex_unlock(&g_lock);
  printf("peer-online %d\n", ok);

  MXMatchKey key = 0;
  char msgId[MXSDK_MSGID_BUFFER];
  char text[120];
  snprintf(text, sizeof(text), "secret-text-from-%s", argv[2]);
  if (ok)
    ok = SendTextMessageEX(&key, g_peer, text, 1, "", msgId, "") == 0;
  pthread_mutex_lock(&g_lock);
  /* Ends on a text from the peer, not on the text sent above. */
  ok = ok && WaitFor(&g_direct);
  pthread_mutex_unlock(&g_lock);

  if (ok)
    ok = GetConferenceInfoList(&key, "", "", "", 0, 0, 0, 0, 0, 0, -1, 1, "", "") == 0;
  pthread_mutex_lock(&g_lock);
  ok = ok && WaitFor(&g_listedDone) && g_listed > 0;
  pthread_mutex_unlock(&g_lock);
  printf("listed %d first=%s\n", g_listed, g_listedFirst);

  snprintf(text, sizeof(text), "secret-conf-text-from-%s", argv[2]);
  if (ok)
    ok = SendTextMessageEX(&key, g_confReceiver, text, 1, "", msgId, "") == 0;
  pthread_mutex_lock(&g_lock);
  ok = ok && WaitFor(&g_conf);
  pthread_mutex_unlock(&g_lock);

  Logout();
  MXSDK_UnInitialize();
  printf("done %d\n", ok);
  return ok ? 0 : 1;
}
