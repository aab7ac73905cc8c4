// The chat page over the IM agent and the library's simulation: which
// received records are the meeting's chat, the unread badges and the
// bubble, what an own message sends, and the resend mark of a text that
// was not sent or was refused. The IM callbacks come from the
// simulation's threads, as the library calls them.

#include "room/pages/c_chats_page.h"

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "agents/agent_sim_test.h"
#include "agents/im_agent.h"
#include "agents/im_callback_proxy.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "mainwindow/widgets/chat_msg_item.h"
#include "room/toolbars/c_num_tool_button.h"
#include "shell/meta_types.h"
#include "testing/fake_chat_module.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"

namespace {

constexpr const char* kMeeting = "conf-77";

std::unique_ptr<MXMessageInfo> imRecord(int type,
                                        const char* sender,
                                        const char* receiver,
                                        const char* session,
                                        const char* text,
                                        const char* msgId = "r1") {
  auto m = std::make_unique<MXMessageInfo>();
  std::memset(m.get(), 0, sizeof(MXMessageInfo));
  m->msgType = type;
  mxsim::FillText(m->msgId, msgId);
  mxsim::FillText(m->sender, sender);
  mxsim::FillText(m->receiver, receiver);
  mxsim::FillText(m->sessionId, session);
  mxsim::FillText(m->msgContent, text);
  mxsim::FillText(m->senderNickName, "Nick");
  return m;
}

class ChatPageTest : public AgentSimTest {
 protected:
  void SetUp() override {
    AgentSimTest::SetUp();
    registerClientMetaTypes();
    CChatPageUI::resetSharedRowState();
    agent = IM_Agent::instance();
    // Sends leave on the ticks the test gives.
    agent->taskTimer()->stop();
    signInDirect();
    host.resize(800, 600);
    host.show();
    frameChat = new CNumToolButton(&host);
    screenChat = new CNumToolButton(&host);
    room.frameChat = frameChat;
    room.screenChat = screenChat;
    room.receiver = kMeeting;
    room.frameToolbarShown = true;
    room.frameToolbarH = 50;
    now = QDateTime::fromSecsSinceEpoch(1766131200);
    page = std::make_unique<CChatsPage>(&host, &room, &module,
                                        [this] { return now; });
    page->setSelfInfo("Me", "me@x");
  }
  void TearDown() override {
    page.reset();
    QCoreApplication::processEvents();
    agent->taskTimer()->start();
    AgentSimTest::TearDown();
  }
  // Delivers a record as the library does: from a thread of its own.
  void receive(std::unique_ptr<MXMessageInfo> m) {
    mxsim::FireFromThreads(1, [&](int) {
      mxsim::MessageTable()->onReceiveMessage(m.get());
    });
    QCoreApplication::processEvents();
  }
  void tick() {
    ASSERT_TRUE(QMetaObject::invokeMethod(agent->taskTimer(), "timeout"));
    drainAgentThread();
    mxsim::WaitIdle();
    QCoreApplication::processEvents();
  }
  // Texts of the chat window's message rows.
  QStringList messages() const {
    QStringList out;
    QListWidget* list = page->getChatPageUI()->chatList();
    for (int i = 0; i < list->count(); ++i)
      if (QWidget* w = list->itemWidget(list->item(i)))
        if (auto* e = w->findChild<QPlainTextEdit*>())
          out << e->toPlainText();
    return out;
  }
  ChatMsgItem* typeAndSend(const QString& text) {
    QSignalSpy sent(page->getChatPageUI(), &CChatPageUI::sig_sendMssage);
    CPlainTextEdit* input = page->getChatPageUI()->input();
    input->insertPlainText(text);
    QTest::keyClick(input, Qt::Key_Return);
    return sent.isEmpty() ? nullptr : sent[0][2].value<ChatMsgItem*>();
  }
  // The badge as the user sees it: empty while hidden.
  static QString badge(CNumToolButton* b) {
    auto* label = b->findChild<QLabel*>();
    return label && !label->isHidden() ? label->text() : QString();
  }
  static bool resendShown(ChatMsgItem* item) {
    auto* b = item->findChild<QPushButton*>("btn_resend_Msg");
    return b && !b->isHidden();
  }

  IM_Agent* agent = nullptr;
  QWidget host;
  CNumToolButton* frameChat = nullptr;
  CNumToolButton* screenChat = nullptr;
  FakeRoomWindow room;
  FakeChatModule module;
  QDateTime now;
  std::unique_ptr<CChatsPage> page;
};

TEST_F(ChatPageTest, OnlyThisMeetingsChatIsShown) {
  struct Case {
    const char* what;
    int type;
    const char* receiver;
    const char* session;
    const char* meeting;  // the room's IM receiver
    bool shown;
  } cases[] = {
      {"text to the meeting", 1, kMeeting, "", kMeeting, true},
      {"session is the meeting", 1, "me@x", kMeeting, kMeeting, true},
      {"private IM of a contact", 1, "me@x", "carol@x", kMeeting, false},
      {"another meeting", 1, "conf-78", "conf-78", kMeeting, false},
      {"control message", 26, kMeeting, kMeeting, kMeeting, false},
      {"picture", 2, kMeeting, kMeeting, kMeeting, false},
      {"no receiver yet", 1, "", "", "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room.receiver = c.meeting;
    const QString text = QString("t%1").arg(++n);
    const int before = messages().size();
    receive(imRecord(c.type, "ann@x", c.receiver, c.session,
                     text.toUtf8().constData()));
    EXPECT_EQ(messages().size(), before + (c.shown ? 1 : 0));
    if (c.shown)
      EXPECT_EQ(messages().last(), text);
  }
  // The chat module's own events are ignored.
  vexo::nyx::Message m;
  m.message = "room chat";
  EXPECT_EQ(module.current(), static_cast<vexo::nyx::IMChat::IListener*>(page.get()));
  module.firePublic(m);
  QCoreApplication::processEvents();
  EXPECT_FALSE(messages().contains("room chat"));
}

TEST_F(ChatPageTest, ReceivedMessagesCarryTheArrivalTimeAndTheAddressBookName) {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
          "usersInfo":[{"id":5,"departId":0,"userId":"ann@x","name":"Ann Lee"}]})"));
  QtLogCapture log;
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "zq-hello"));
  receive(imRecord(1, "zed@x", kMeeting, kMeeting, "zq-hey"));
  // What others wrote stays out of the log.
  EXPECT_TRUE(log.lines().filter("zq-").isEmpty());
  EXPECT_EQ(page->getChatBubble()->titleLabel()->text(),
            QString::fromUtf8("Nick对所有人说："));
  QListWidget* list = page->getChatPageUI()->chatList();
  auto* timeRow = qobject_cast<QLabel*>(list->itemWidget(list->item(0)));
  ASSERT_NE(timeRow, nullptr);
  EXPECT_EQ(timeRow->text(), now.toString("yyyy/MM/dd hh:mm:ss"));
  // The first sender's name row carries the address-book name.
  auto* nameRow = qobject_cast<ChatMsgItem*>(list->itemWidget(list->item(1)));
  ASSERT_NE(nameRow, nullptr);
  EXPECT_TRUE(nameRow->findChild<QLabel*>()->text().contains("Ann Lee"));
}

// The bubble is made with the first unread message, and stacks where it
// would have been made with the page: above the page, under the widgets
// the window made after the page (its toolbars).
TEST_F(ChatPageTest, TheBubbleComesWithTheFirstUnreadMessageUnderLaterSiblings) {
  auto* later = new QWidget(&host);
  later->show();
  EXPECT_TRUE(host.findChildren<CChatBubble*>().isEmpty());
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "m"));
  const QList<CChatBubble*> bubbles = host.findChildren<CChatBubble*>();
  ASSERT_EQ(bubbles.size(), 1);
  EXPECT_EQ(page->getChatBubble(), bubbles[0]);
  EXPECT_TRUE(bubbles[0]->isVisible());
  const QObjectList& order = host.children();
  EXPECT_EQ(order.indexOf(bubbles[0]), order.indexOf(page.get()) + 1);
  EXPECT_LT(order.indexOf(bubbles[0]), order.indexOf(later));
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "m2"));
  EXPECT_EQ(host.findChildren<CChatBubble*>().size(), 1);
}

TEST_F(ChatPageTest, UnreadBadgesCountToNinetyNineThenShowNinetyNinePlus) {
  for (int i = 1; i <= 100; ++i) {
    receive(imRecord(1, "ann@x", kMeeting, kMeeting, "m"));
    if (i == 1) {
      EXPECT_TRUE(page->getChatBubble()->isVisible());
      EXPECT_EQ(page->getChatBubble()->pos(), QPoint(400, 600 - 50 - 60));
    }
    if (i == 99)
      EXPECT_EQ(badge(frameChat), "99");
  }
  EXPECT_EQ(badge(frameChat), "99+");
  EXPECT_EQ(badge(screenChat), "99+");
  EXPECT_EQ(page->unreadCount(), 100);

  // A click on the bubble opens the window and clears the badges.
  QTest::mouseClick(page->getChatBubble()->messageLabel(), Qt::LeftButton);
  EXPECT_TRUE(page->getChatPageUI()->isVisible());
  EXPECT_FALSE(page->getChatBubble()->isVisible());
  EXPECT_EQ(page->unreadCount(), 0);
  EXPECT_EQ(badge(frameChat), "");
  EXPECT_EQ(badge(screenChat), "");
  // While the window is open: no bubble, no count.
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "open"));
  EXPECT_EQ(page->unreadCount(), 0);
  EXPECT_FALSE(page->getChatBubble()->isVisible());
  EXPECT_EQ(badge(frameChat), "");
  EXPECT_EQ(badge(screenChat), "");
  // Closed again, the next one counts from 1.
  page->getChatPageUI()->closeButton()->click();
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "closed"));
  EXPECT_EQ(badge(frameChat), "1");
}

TEST_F(ChatPageTest, MessagesAfterTheMeetingEndedAreDropped) {
  room.working = false;
  QtLogCapture log;
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "late"));
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_EQ(page->unreadCount(), 0);
  EXPECT_EQ(log.lines().filter("CChatsPage::slot_onPublicMessage").size(), 1);
}

TEST_F(ChatPageTest, OwnTextGoesToTheMeetingAsTypeOne) {
  QtLogCapture log;
  ChatMsgItem* item = typeAndSend("secret words");
  ASSERT_NE(item, nullptr);
  tick();
  const auto rows = mxsim::JournalOf("SendTextMessageEX");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text(0), kMeeting);
  EXPECT_EQ(rows[0].text(1), "secret words");
  EXPECT_EQ(rows[0].number(2), 1);
  EXPECT_EQ(rows[0].text(3), "");
  EXPECT_FALSE(resendShown(item));
  // The service's success leaves the row as sent.
  const auto rec = imRecord(1, "me@x", kMeeting, kMeeting, "secret words",
                            "m1");
  mxsim::FireFromThreads(1, [&](int) {
    mxsim::MessageTable()->onSendTextMessage(1, 200, rec.get());
  });
  QCoreApplication::processEvents();
  EXPECT_FALSE(resendShown(item));
  // Chat text stays out of the log.
  EXPECT_TRUE(log.lines().filter("secret words").isEmpty());
}

TEST_F(ChatPageTest, TextsNotSentOrRefusedOfferToBeSentAgain) {
  // No IM receiver: shown, not sent, marked.
  room.receiver.clear();
  ChatMsgItem* unsent = typeAndSend("lost");
  ASSERT_NE(unsent, nullptr);
  EXPECT_TRUE(resendShown(unsent));
  tick();
  EXPECT_TRUE(mxsim::JournalOf("SendTextMessageEX").empty());

  // The library refuses the send.
  room.receiver = kMeeting;
  mxsim::SetResult("SendTextMessageEX", 171139);
  ChatMsgItem* refused = typeAndSend("refused");
  tick();
  EXPECT_TRUE(resendShown(refused));
  mxsim::SetResult("SendTextMessageEX", 0);

  // Taken, then the service answers with a failure for its id.
  ChatMsgItem* failed = typeAndSend("failed");
  ChatMsgItem* fine = typeAndSend("fine");
  mxsim::SetMessageId("m-late");
  tick();
  mxsim::SetMessageId("m-fine");
  tick();
  EXPECT_FALSE(resendShown(failed));
  const auto rec = imRecord(1, "me@x", kMeeting, kMeeting, "failed", "m-late");
  mxsim::FireFromThreads(1, [&](int) {
    mxsim::MessageTable()->onSendTextMessage(2, 500, rec.get());
  });
  QCoreApplication::processEvents();
  EXPECT_TRUE(resendShown(failed));
  EXPECT_FALSE(resendShown(fine));

  // Sending again moves the row down and sends it.
  refused->findChild<QPushButton*>("btn_resend_Msg")->click();
  EXPECT_EQ(messages().filter("refused").size(), 1);
  EXPECT_EQ(messages().last(), "refused");
  tick();
  const auto rows = mxsim::JournalOf("SendTextMessageEX");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().text(1), "refused");
}

TEST_F(ChatPageTest, ControlMessagesGoAsTypeTwentySix) {
  page->sendControlMessage("bob@x", "{\"cmd\":1}", "ud", "{}");
  tick();
  const auto rows = mxsim::JournalOf("SendTextMessageEX");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text(0), "bob@x");
  EXPECT_EQ(rows[0].number(2), 26);
  EXPECT_EQ(rows[0].text(3), "ud");
  EXPECT_EQ(rows[0].text(4), "{}");
}

TEST_F(ChatPageTest, OpeningTheListCentresItOverTheFrameAndClearsTheCount) {
  QWidget frame;
  frame.setGeometry(100, 50, 1000, 800);
  room.frame = &frame;
  receive(imRecord(1, "ann@x", kMeeting, kMeeting, "m"));
  EXPECT_EQ(page->unreadCount(), 1);
  page->showChatsList(true);
  CChatPageUI* wnd = page->getChatPageUI();
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_EQ(wnd->pos(), QPoint(100 + (1000 - wnd->width()) / 2,
                               50 + (800 - wnd->height()) / 2));
  EXPECT_FALSE(page->getChatBubble()->isVisible());
  EXPECT_EQ(page->unreadCount(), 0);
  page->showChatsList(false);
  EXPECT_FALSE(wnd->isVisible());
}

// IM callbacks from the library's threads while the chat window opens
// and closes: every record arrives queued on the GUI thread.
TEST_F(ChatPageTest, CallbacksFromLibraryThreadsWhileTheWindowOpensAndCloses) {
  std::atomic<bool> stop{false};
  std::thread library([&] {
    int i = 0;
    while (!stop.load()) {
      mxsim::FireFromThreads(3, [&](int) {
        auto m = imRecord(1, "ann@x", kMeeting, kMeeting, "burst");
        mxsim::MessageTable()->onReceiveMessage(m.get());
      });
      if (++i >= 20)
        break;
    }
  });
  for (int i = 0; i < 50; ++i) {
    page->showChatsList(i % 2 == 0);
    QCoreApplication::processEvents();
  }
  library.join();
  stop = true;
  QCoreApplication::processEvents();
  EXPECT_EQ(messages().size(), 60);
}

// The chat window is built on its first use, not with the page; what came
// before (receivers joining, renamed and leaving, the own name, messages)
// is in it when it is built, in the order it came, and the count of unread
// messages was kept meanwhile.
TEST_F(ChatPageTest, TheChatWindowComesWithItsFirstUseHoldingWhatCameBefore) {
  struct Opening {
    const char* what;
    std::function<void(CChatsPage*)> open;
  } openings[] = {
      {"asked for", [](CChatsPage* p) { p->getChatPageUI(); }},
      {"the list opened", [](CChatsPage* p) { p->showChatsList(true); }},
      {"the bubble clicked",
       [](CChatsPage* p) {
         QMetaObject::invokeMethod(p->getChatBubble(), "sig_clcik_bubbleMsg");
       }},
  };
  int round = 0;
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    CChatPageUI::resetSharedRowState();
    page = std::make_unique<CChatsPage>(&host, &room, &module,
                                        [this] { return now; });
    page->setSelfInfo("Me", "me@x");
    vexo::nyx::User ann, bob;
    ann.userId = "ann@x";
    ann.userName = "Ann";
    bob.userId = "bob@x";
    bob.userName = "Bob";
    page->addUser(ann);
    page->addUser(bob);
    bob.userName = "Bobby";
    page->updateUser(bob);
    page->removeUser("ann@x");
    const QString first = QString("early-%1-a").arg(round);
    const QString second = QString("early-%1-b").arg(round++);
    receive(imRecord(1, "zed@x", kMeeting, kMeeting, first.toUtf8().constData()));
    receive(imRecord(1, "zed@x", kMeeting, kMeeting, second.toUtf8().constData()));
    page->showChatsList(false);
    EXPECT_EQ(page->builtChatPageUI(), nullptr);
    EXPECT_EQ(page->findChild<CChatPageUI*>(), nullptr);
    EXPECT_EQ(page->unreadCount(), 2);
    EXPECT_EQ(badge(frameChat), "2");

    o.open(page.get());
    CChatPageUI* wnd = page->builtChatPageUI();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(page->findChild<CChatPageUI*>(), wnd);
    EXPECT_EQ(messages(), QStringList({first, second}));
    QStringList receivers;
    for (int i = 0; i < wnd->receivers()->count(); ++i)
      receivers << wnd->receivers()->itemText(i);
    EXPECT_EQ(receivers, QStringList({QString::fromUtf8("所有人"), "Bobby"}));
    // The own name was there before the window: an own message's name row
    // carries it.
    typeAndSend("mine");
    QListWidget* list = wnd->chatList();
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
      if (auto* item = qobject_cast<ChatMsgItem*>(list->itemWidget(list->item(i))))
        if (QLabel* label = item->findChild<QLabel*>())
          names << label->text();
    EXPECT_TRUE(names.filter("Me").size() >= 1) << names.join("|").toStdString();
    // Later calls reach the built window at once.
    vexo::nyx::User cy;
    cy.userId = "cy@x";
    cy.userName = "Cy";
    page->addUser(cy);
    EXPECT_EQ(wnd->receivers()->count(), 3);
    page->getChatPageUI()->hide();
  }
}

}  // namespace
