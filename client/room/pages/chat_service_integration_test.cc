// The meeting chat between processes through the fake IM service
// (tests/fixtures/mx_service.py), each process with its own chat page on
// the network library: alice types a message into her chat window and
// presses Enter; bob's page shows it in his list and bubble; carol's
// private message to bob reaches bob's IM agent but not his meeting chat;
// neither text is in any client log or library trace.
//
// This program is every process: alice runs the scenario and starts
// itself again as bob (CHAT_PEER_ROLE=bob) and as carol (=carol).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "agents/im_agent.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/child_process.h"
#include "nyx_os/testing/outside_tool.h"
#include "room/pages/c_chats_page.h"
#include "shell/client_log.h"
#include "shell/meta_types.h"
#include "testing/fake_chat_module.h"
#include "testing/fake_room_window.h"

namespace {

using namespace mxsdk::test_process;

// Both texts are odd enough not to turn up by chance, as the end of the test searches all logs and
// traces for them.
const char kMeetingText[] = "zq-meeting-hello-4471";
const char kPrivateText[] = "zq-private-hi-9902";
// The demo data's meeting of alice and bob, and its IM receiver.
const char kReceiver[] = "g8800456";

std::string Fixtures() {
  const char* root = getenv("NYX_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/fixtures";
}

// Runs the Qt events while it waits, because the conditions change through signals delivered
// there. |done| is tested before the clock, so a condition already met succeeds at once; the limit
// can be overrun by one round of events and the short sleep.
bool Until(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(2000);
  }
  return true;
}

// The ASSERT macros leave only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void SignIn(const char* user, const std::string& serverFile,
            const std::string& trace) {
  ASSERT_EQ(SetTraceFlag(1, trace.c_str()), 0);
  ASSERT_EQ(MXSDK_Initialize(), 0);
  registerClientMetaTypes();
  IM_Agent::instance();  // registers the message table
  // Static, so that the address handed to the library stays valid after this function returns.
  static MXGeneralCallBackTable general;
  SetGeneralCallBackFuction(&general);
  SetServerEnvType(1, serverFile.c_str());
  char u[MXSDK_LOGIN_TEXT], t[MXSDK_LOGIN_TEXT], empty[MXSDK_LOGIN_TEXT] = "";
  snprintf(u, sizeof(u), "%s", user);
  snprintf(t, sizeof(t), "%s-app-token", user);
  MXLoginInfo login = {1, u, empty, empty, t, empty, empty};
  ASSERT_EQ(Login(&login), 0);
}

// Reads the texts back from the row widgets. Rows without a text box, such as time and name rows,
// are skipped, so what is returned are the message texts in list order.
QStringList messages(CChatsPage& page) {
  QStringList out;
  QListWidget* list = page.getChatPageUI()->chatList();
  for (int i = 0; i < list->count(); ++i)
    if (QWidget* w = list->itemWidget(list->item(i)))
      if (auto* e = w->findChild<QPlainTextEdit*>())
        out << e->toPlainText();
  return out;
}

struct Room {
  Room() {
    // A child acts under its role's name; the process without the variable is alice.
    room.userId = getenv("CHAT_PEER_ROLE") ? getenv("CHAT_PEER_ROLE") : "alice";
    room.receiver = kReceiver;
    host.resize(800, 600);
    host.show();
  }
  FakeRoomWindow room;
  FakeChatModule module;
  QWidget host;
};

// Reports to the parent through lines on stdout and, once signed in, never returns: _exit skips
// the rest of the test program. Exit code 3 means that the two messages did not both arrive within
// Until's limit.
void RunBob(const std::string& serverFile, const std::string& trace) {
  ASSERT_NO_FATAL_FAILURE(SignIn("bob", serverFile, trace));
  Room r;
  CChatsPage page(&r.host, &r.room, &r.module);
  page.setSelfInfo("Bob", "bob");
  bool privateArrived = false;
  QObject ctx;
  // The private message is watched at the agent, below the page. Without proof that it arrived,
  // its absence from the list would show nothing.
  QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onReceiveMessage, &ctx,
                   [&](ChatMsgData m) {
                     privateArrived = privateArrived ||
                                      m.msgContent() == kPrivateText;
                   });
  // The parent sends nothing before it has read this line, so it comes after the page and the
  // connection exist. The flush is needed because stdout to a pipe is buffered.
  printf("ready\n");
  fflush(stdout);
  const bool both = Until([&] {
    return messages(page).contains(kMeetingText) && privateArrived;
  });
  printf("meeting %d private-arrived %d\n",
         int(messages(page).contains(kMeetingText)), int(privateArrived));
  printf("bubble %s\n",
         page.getChatBubble()->messageLabel()->text().toUtf8().constData());
  printf("private-shown %d\n", int(messages(page).contains(kPrivateText)));
  fflush(stdout);
  Logout();
  MXSDK_UnInitialize();
  _exit(both ? 0 : 3);
}

void RunCarol(const std::string& serverFile, const std::string& trace) {
  ASSERT_NO_FATAL_FAILURE(SignIn("carol", serverFile, trace));
  // 0 stands for no answer yet, and 200 is the answer taken as success; exit code 4 covers a
  // timeout as well as any other answer.
  int reason = 0;
  QObject ctx;
  QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onSendTextMessage, &ctx,
                   [&](int r, ChatMsgData) { reason = r; });
  // The receiver is bob himself and not kReceiver, which is what keeps the text out of the meeting
  // chat. Carol has no page, so the agent's signal is emitted directly.
  Q_EMIT IM_Agent::instance()->sig_sendTextMessageEX(
      "bob", kPrivateText, Agent_MsgType(1), QString(), QString());
  const bool sent = Until([&] { return reason != 0; });
  printf("carol sent %d\n", reason);
  fflush(stdout);
  Logout();
  MXSDK_UnInitialize();
  _exit(sent && reason == 200 ? 0 : 4);
}

TEST(ChatService, AMeetingMessageCrossesAPrivateOneStaysOut) {
  // A child has to branch off here, before anything is spawned, or it would start a service and
  // peers of its own.
  const char* role = getenv("CHAT_PEER_ROLE");
  if (role) {
    const std::string server = getenv("CHAT_PEER_SERVER");
    const std::string trace = getenv("CHAT_PEER_TRACE");
    if (std::string(role) == "bob")
      RunBob(server, trace);
    else
      RunCarol(server, trace);
    return;
  }
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
  qInstallMessageHandler(logMessageHandler);
  ASSERT_TRUE(initLogFile());
  Child service =
      Spawn({"/usr/bin/python3", Fixtures() + "/mx_service.py"}, true);
  std::istringstream first(ReadLine(service.out));
  int port = 0;
  std::string ca, otherCa;
  first >> port >> ca >> otherCa;
  // A first line that does not begin with a number leaves the port at 0, so this also catches a
  // service that failed to start.
  ASSERT_GT(port, 0);
  char dirTemplate[] = "/tmp/chat_serviceXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string serverFile = dir + "/server.xml";
  {
    // The enclosing block closes the stream, so the file is complete before a process reads it.
    std::ofstream out(serverFile);
    out << "<?xml version=\"1.0\"?>\n<ServerAddr>\n  <Connector>\n    <server>\n"
        << "      <host>127.0.0.1</host>\n      <port>" << port << "</port>\n"
        << "    </server>\n  </Connector>\n  <ca>" << ca
        << "</ca>\n</ServerAddr>\n";
  }
  const std::string filter = "--gtest_filter=ChatService.*";
  Child bob = Spawn({"/proc/self/exe", filter}, false,
                    {"CHAT_PEER_ROLE=bob", "CHAT_PEER_SERVER=" + serverFile,
                     "CHAT_PEER_TRACE=" + dir + "/bob.trace"});
  std::string line;
  // GoogleTest's own output comes before bob's line, so up to 50 lines are read in search of it.
  for (int i = 0; i < 50 && line.find("ready") == std::string::npos; ++i)
    line = ReadLine(bob.out);
  ASSERT_NE(line.find("ready"), std::string::npos) << line;

  ASSERT_NO_FATAL_FAILURE(SignIn("alice", serverFile, dir + "/alice.trace"));
  {
    // The block ends the page and the room before Logout and MXSDK_UnInitialize run.
    Room r;
    CChatsPage page(&r.host, &r.room, &r.module);
    page.setSelfInfo("Alice", "alice");
    int sendReason = 0;
    QObject ctx;
    QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onSendTextMessage,
                     &ctx, [&](int reason, ChatMsgData) { sendReason = reason; });
    page.showChatsList(true);
    CPlainTextEdit* input = page.getChatPageUI()->input();
    QTest::keyClicks(input, kMeetingText);
    QTest::keyClick(input, Qt::Key_Return);
    // The answer comes through the event loop, and carol is started only after it, so the meeting
    // message goes out first.
    EXPECT_TRUE(Until([&] { return sendReason != 0; }));
    EXPECT_EQ(sendReason, 200);

    Child carol =
        Spawn({"/proc/self/exe", filter}, false,
              {"CHAT_PEER_ROLE=carol", "CHAT_PEER_SERVER=" + serverFile,
               "CHAT_PEER_TRACE=" + dir + "/carol.trace"});
    // The output is read to its end before the wait: a child blocked on a full pipe would never
    // exit.
    const std::string carolOut = ReadAll(carol.out);
    EXPECT_EQ(Wait(carol.pid), 0) << carolOut;
    const std::string bobOut = ReadAll(bob.out);
    EXPECT_EQ(Wait(bob.pid), 0) << bobOut;
    EXPECT_NE(bobOut.find("meeting 1 private-arrived 1"), std::string::npos)
        << bobOut;
    EXPECT_NE(bobOut.find(std::string("bubble ") + kMeetingText),
              std::string::npos)
        << bobOut;
    EXPECT_NE(bobOut.find("private-shown 0"), std::string::npos) << bobOut;
  }
  Logout();
  MXSDK_UnInitialize();
  // ReadAll and Wait return only once the service has ended, and closing its input is the one
  // signal it gets here.
  close(service.in);
  const std::string serviceLog = ReadAll(service.out);
  Wait(service.pid);
  // The path is asked for while the log is open; the file is read after it has been closed.
  const std::string logPath = clientLog().currentPath().toStdString();
  closeLogFile();
  const std::string log = ReadFile(logPath) + ReadFile(dir + "/alice.trace") +
                          ReadFile(dir + "/bob.trace") +
                          ReadFile(dir + "/carol.trace");
  // With nothing logged the searches below would pass without proving anything.
  EXPECT_FALSE(log.empty());
  for (const char* text : {kMeetingText, kPrivateText})
    EXPECT_EQ(log.find(text), std::string::npos) << text;
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
