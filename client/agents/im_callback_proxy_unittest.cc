// The IM callbacks, fired as the library fires them from threads of its
// own: each record is copied at once and reaches a receiver on the GUI
// thread queued; records and notice bodies are built field by field.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include "agents/agent_request_map.h"
#include "agents/agent_sim_test.h"
#include "agents/im_agent.h"
#include "agents/im_callback_blocks.h"
#include "agents/im_callback_proxy.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/qt_log_capture.h"
#include "testing/tool_run.h"

namespace {

using ::testing::ElementsAre;

// Gives a heap record with its bytes, padding included, set to zero, so text fields start empty,
// numbers start at 0 and pointers start null. Use it only for plain C records: memset over a type
// with constructors, such as one holding a QString, would destroy its state. The caller owns the
// block, but not what pointers inside it refer to.
template <typename T>
std::unique_ptr<T> Zeroed() {
  std::unique_ptr<T> block(new T);
  std::memset(block.get(), 0, sizeof(T));
  return block;
}

// What a receiver on the GUI thread got from one signal, one tuple per
// delivery.
template <typename... Args>
using Calls = std::shared_ptr<std::vector<std::tuple<Args...>>>;

// Fixture for callbacks fired through the registered table. The agent is a singleton and outlives
// the test, while the receiver belongs to one test; destroying it drops the connections made with
// it as context, so nothing is delivered into a finished test's locals.
class ImCallbackTest : public AgentSimTest {
 protected:
  // The order matters: the base prepares the simulation first, and the timer is stopped before
  // sign-in, so that event processing from there on meets no tick of it.
  void SetUp() override {
    AgentSimTest::SetUp();
    agent = IM_Agent::instance();
    // Nothing here goes to the agent's thread: the callbacks emit on the
    // library's threads to receivers on this one, and the withdrawal
    // request runs its slot directly. The task timer stays still so that
    // delivering events here sends it no tick.
    agent->taskTimer()->stop();
    signInDirect();
    // The tests call through whatever table the simulation holds, so they mean something only if
    // it is the proxy's own. A test that registers another table has to put this one back, or the
    // next SetUp stops here.
    ASSERT_EQ(mxsim::MessageTable(), &IM_CallBackProxy::instance()->table());
  }
  // Waits for the simulation before logging out and uninitializing, so that its work does not
  // overlap the shutdown. Events queued up to then are drained while the receiver still exists,
  // instead of leaking into the next test. The timer is restarted last, after that drain, because
  // the agent is shared with later tests.
  void TearDown() override {
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
    QCoreApplication::processEvents();
    agent->taskTimer()->start();
  }
  // Looks the table up on each call instead of keeping a pointer, so a test goes through the slots
  // as registered at that moment, as the library would, and not straight to the proxy's functions.
  const MXMessageCallBackTable& table() { return *mxsim::MessageTable(); }

  // Runs |fire| on a thread of the simulated library, then delivers what it
  // queued to this (the GUI) thread.
  void Fire(const std::function<void()>& fire) {
    // The call returns once the simulated thread is done, which is why |fire| and its captures may
    // be held by reference. The emits ran on that thread, so the receiver's slots are still
    // waiting in this thread's event queue until processEvents runs them.
    mxsim::FireFromThreads(1, [&](int) { fire(); });
    QCoreApplication::processEvents();
  }

  // Records the deliveries of one signal. The argument types are deduced from the signal's
  // signature, so the tuple has exactly the signal's parameters; a comparison with a whole tuple
  // therefore also proves that no further value, such as the match key, is passed on.
  template <typename... Args>
  Calls<Args...> Watch(void (IM_Agent::*signal)(Args...)) {
    // The list is shared between the caller and the connected lambda, so it stays valid whichever
    // of the two goes first.
    auto calls = std::make_shared<std::vector<std::tuple<Args...>>>();
    // The receiver as context makes Qt choose the thread: an emit on a library thread is queued to
    // the GUI thread. The list is therefore written on the GUI thread only and needs no lock.
    QObject::connect(agent, signal, &receiver,
                     [calls](Args... args) { calls->emplace_back(args...); });
    return calls;
  }

  IM_Agent* agent = nullptr;
  // Created on the test's thread, and so belonging to it; this is what turns emits from other
  // threads into queued deliveries.
  QObject receiver;
};

// A message record with a distinct value in every field the client reads.
std::unique_ptr<MXMessageInfo> FullMessage(int msgType) {
  // The numbers below run from 3 to 10 without repeating and the texts differ too, so that two
  // fields swapped in the conversion show up as a mismatch in ExpectFullMessage. Change the two
  // functions together.
  auto m = Zeroed<MXMessageInfo>();
  m->msgType = msgType;
  mxsim::FillText(m->msgId, "id-1");
  mxsim::FillText(m->dateCreated, "20261219120000");
  mxsim::FillText(m->sender, "alice");
  mxsim::FillText(m->receiver, "bob");
  // Mixes ASCII with three-byte UTF-8 characters: 13 bytes become 9 QString characters. A
  // conversion by a one-byte encoding would give 13 characters and fail.
  mxsim::FillText(m->msgContent, "hello, 你好");
  mxsim::FillText(m->userData, "{\"k\":1}");
  mxsim::FillText(m->senderNickName, "Alice A.");
  mxsim::FillText(m->fileName, "a.png");
  mxsim::FillText(m->sessionId, "s-9");
  mxsim::FillText(m->fileUrl, "https://files/a.png");
  mxsim::FillText(m->userDataMsgId, "ud-2");
  m->sessionType = 3;
  // Above 4294967296, the range of 32 bits: cut to 32 bits it would arrive as 705032704. The
  // offset below is 2^32 + 5 and would shrink to 5; originFileSize would become 1705032704.
  m->fileSize = 5000000000ULL;
  m->offset = 4294967301ULL;
  m->isAt = 4;
  m->type = 5;
  m->isSave = 6;
  m->isOfflinePush = 7;
  m->isHint = 8;
  m->isSyncMsg = 9;
  m->isReceiveOfflineMsg = 10;
  mxsim::FillText(m->webTitle, "title");
  mxsim::FillText(m->webImagePath, "/img");
  mxsim::FillText(m->webDesc, "desc");
  mxsim::FillText(m->webUrl, "https://x");
  m->originFileSize = 6000000000ULL;
  return m;
}

// Counterpart of FullMessage. The kind is a parameter because the tests vary it to steer the
// callbacks; the other values are fixed. The checks are EXPECTs, so one wrong field does not hide
// the others.
void ExpectFullMessage(const ChatMsgData& m, int msgType) {
  EXPECT_EQ(m.msgType(), msgType);
  EXPECT_EQ(m.msgId(), "id-1");
  EXPECT_EQ(m.dateCreated(), "20261219120000");
  EXPECT_EQ(m.sender(), "alice");
  EXPECT_EQ(m.receiver(), "bob");
  EXPECT_EQ(m.msgContent(), QString::fromUtf8("hello, 你好"));
  EXPECT_EQ(m.userData(), "{\"k\":1}");
  EXPECT_EQ(m.senderNickName(), "Alice A.");
  EXPECT_EQ(m.fileName(), "a.png");
  EXPECT_EQ(m.sessionId(), "s-9");
  EXPECT_EQ(m.fileUrl(), "https://files/a.png");
  EXPECT_EQ(m.userDataMsgId(), "ud-2");
  EXPECT_EQ(m.sessionType(), 3);
  EXPECT_EQ(m.fileSize(), 5000000000ULL);
  EXPECT_EQ(m.offset(), 4294967301ULL);
  EXPECT_EQ(m.isAt(), 4);
  EXPECT_EQ(m.type(), 5);
  EXPECT_EQ(m.isSave(), 6);
  EXPECT_EQ(m.isOfflinePush(), 7);
  EXPECT_EQ(m.isHint(), 8);
  EXPECT_EQ(m.isSyncMsg(), 9);
  EXPECT_EQ(m.isReceiveOfflineMsg(), 10);
  EXPECT_EQ(m.webTitle(), "title");
  EXPECT_EQ(m.webImagePath(), "/img");
  EXPECT_EQ(m.webDesc(), "desc");
  EXPECT_EQ(m.webUrl(), "https://x");
  EXPECT_EQ(m.originFileSize(), 6000000000ULL);
  // Nothing of the library fills the rest.
  EXPECT_EQ(m.localTime(), 0u);
  // These fields have no source in the C record, so they must hold their defaults and not
  // leftovers of an earlier message.
  EXPECT_EQ(m.HandleResult(), 0);
  EXPECT_TRUE(m.GroupId().isEmpty());
  EXPECT_TRUE(m.FileFullPath().isEmpty());
  EXPECT_FALSE(m.isSuccess());
  EXPECT_TRUE(m.shareCard_Pn_Account().isEmpty());
  EXPECT_TRUE(m.FileUuid().isEmpty());
}

// ---------------------------------------------------------------------------
// The table.

TEST_F(ImCallbackTest, TableHoldsTheCallbacksInTheirSlotsAndNullInTheOthers) {
  using P = IM_CallBackProxy;
  // Pairs a slot's position in the table with the function expected there. The position is part of
  // the library's binary interface: one member too many or too few in the struct would shift the
  // later callbacks into the wrong events, often without a compiler error where signatures agree.
  const std::vector<std::pair<int, const void*>> filled = {
      {0, reinterpret_cast<const void*>(&P::callback_onSendTextMessage)},
      {1, reinterpret_cast<const void*>(&P::callback_onReceiveMessage)},
      {2, reinterpret_cast<const void*>(&P::callback_onReceiveOfflineMessage)},
      {3, reinterpret_cast<const void*>(&P::callback_onSendMediaFile)},
      {4, reinterpret_cast<const void*>(&P::callback_onDownloadFileComplete)},
      {5, reinterpret_cast<const void*>(&P::callback_onRateOfProgressAttach)},
      {6, reinterpret_cast<const void*>(&P::callback_onReceiveFile)},
      {7, reinterpret_cast<const void*>(&P::callback_onOfflineMessageCount)},
      {9, reinterpret_cast<const void*>(&P::callback_onOfflineMessageComplete)},
      {10, reinterpret_cast<const void*>(&P::callback_onRecordingTimeOut)},
      {11, reinterpret_cast<const void*>(&P::callback_onFinishedPlaying)},
      {12, reinterpret_cast<const void*>(&P::callback_onRecordingAmplitude)},
      {13, reinterpret_cast<const void*>(&P::callback_onDeleteMessage)},
      {14, reinterpret_cast<const void*>(&P::callback_onReceiveNoVersionMessage)},
      {15, reinterpret_cast<const void*>(&P::callback_onReceiveOpreateNoticeMessage)},
      {16, reinterpret_cast<const void*>(&P::callback_onSetTopContact)},
      {17, reinterpret_cast<const void*>(&P::callback_onGetTopContact)},
      {18, reinterpret_cast<const void*>(&P::callback_onWithDrawMessage)},
      {22, reinterpret_cast<const void*>(&P::callback_onReceiveServerUndefineMessage)},
      {26, reinterpret_cast<const void*>(&P::callback_onCreateGroup)},
      {27, reinterpret_cast<const void*>(&P::callback_onDismissGroup)},
      {28, reinterpret_cast<const void*>(&P::callback_onQuitGroup)},
      {29, reinterpret_cast<const void*>(&P::callback_onJoinGroup)},
      {30, reinterpret_cast<const void*>(&P::callback_onReplyRequestJoinGroup)},
      {31, reinterpret_cast<const void*>(&P::callback_onInviteJoinGroup)},
      {32, reinterpret_cast<const void*>(&P::callback_onReplyInviteJoinGroup)},
      {33, reinterpret_cast<const void*>(&P::callback_onQueryOwnGroup)},
      {34, reinterpret_cast<const void*>(&P::callback_onQueryGroupDetail)},
      {35, reinterpret_cast<const void*>(&P::callback_onModifyGroup)},
      {36, reinterpret_cast<const void*>(&P::callback_onSearchPublicGroup)},
      {37, reinterpret_cast<const void*>(&P::callback_onQueryGroupMember)},
      {38, reinterpret_cast<const void*>(&P::callback_onDeleteGroupMember)},
      {39, reinterpret_cast<const void*>(&P::callback_onQueryGroupMemberCard)},
      {40, reinterpret_cast<const void*>(&P::callback_onModifyGroupMemberCard)},
      {41, reinterpret_cast<const void*>(&P::callback_onForbidMemberSpeakGroup)},
      {43, reinterpret_cast<const void*>(&P::callback_onSetGroupMessageRule)},
      {44, reinterpret_cast<const void*>(&P::callback_onReceiveGroupNoticeMessage)},
      {45, reinterpret_cast<const void*>(&P::callback_onSetGroupMemberRole)},
      {47, reinterpret_cast<const void*>(&P::callback_onSearchPublicGroupPaging)},
  };
  // 39 filled slots and the 9 empty ones listed below make up the 48. The count catches an entry
  // dropped from the list by mistake.
  ASSERT_EQ(filled.size(), 39u);
  // Starts with null everywhere, so a slot that is not in the list is required to be empty rather
  // than left unchecked.
  std::vector<const void*> want(48, nullptr);
  for (const auto& f : filled)
    want[f.first] = f.second;
  // Reads the struct as an array of 48 pointers. This works because its slots are function
  // pointers lying one after another, of the same size as a data pointer on the platforms in use.
  const void* const* slots = reinterpret_cast<const void* const*>(mxsim::MessageTable());
  for (int i = 0; i < 48; ++i)
    EXPECT_EQ(slots[i], want[i]) << "slot " << i;
  // Names the empty slots a second time, independently of the list above. Had someone added slot 8
  // to both the table and the list, the loop would agree with itself and only this check would
  // fail.
  for (int empty : {8, 19, 20, 21, 23, 24, 25, 42, 46})
    EXPECT_EQ(slots[empty], nullptr) << empty;
}

// Puts a different table in place and asks for the agent twice. If instance() registered again,
// the simulation would hold the proxy's table instead of |other|.
TEST_F(ImCallbackTest, AskingForTheAgentAgainRegistersNothing) {
  // Lives on this test's stack while it is registered, so the proxy's table has to be put back
  // before the test returns.
  MXMessageCallBackTable other = {};
  ASSERT_EQ(SetMessageCallBackFunction(&other), 0);
  EXPECT_EQ(IM_Agent::instance(), agent);
  EXPECT_EQ(IM_Agent::instance(), agent);
  EXPECT_EQ(mxsim::MessageTable(), &other);
  // Back to the proxy's table for the tests that follow.
  SetMessageCallBackFunction(&IM_CallBackProxy::instance()->table());
}

TEST_F(ImCallbackTest, AMessageFromAForeignThreadReachesTheGuiThreadAsACopyAfterReturning) {
  ChatMsgData got;
  int deliveries = 0;
  QThread* deliveredOn = nullptr;
  QObject::connect(agent, &IM_Agent::sig_onReceiveMessage, &receiver, [&](ChatMsgData m) {
    got = m;
    ++deliveries;
    deliveredOn = QThread::currentThread();
  });
  // The record is created, passed and overwritten on the library's thread, before the GUI thread
  // processes an event. Had the client kept a pointer instead of a copy, the receiver would see x
  // characters in place of the texts.
  mxsim::FireFromThreads(1, [&](int) {
    auto m = FullMessage(1);
    table().onReceiveMessage(m.get());
    // The library reuses its record once the callback returned.
    std::memset(m.get(), 'x', sizeof(MXMessageInfo));
  });
  // Checked before events are processed: a direct connection would already have counted 1 here, on
  // the wrong thread.
  EXPECT_EQ(deliveries, 0);  // queued, not run on the library's thread
  QCoreApplication::processEvents();
  ASSERT_EQ(deliveries, 1);
  EXPECT_EQ(deliveredOn, QThread::currentThread());
  ExpectFullMessage(got, 1);
}

// Sends 300 messages of which every third, beginning with 0, is of kind 50: 100 go to the
// conference signal and 200 to the plain one. As both take the batched way to the GUI thread,
// their common order has to survive the split into two signals.
TEST_F(ImCallbackTest, ABurstOfMeetingAndPlainMessagesArrivesOnceEachInTheLibrarysOrder) {
  // One list for both signals: the order between them is the library's.
  std::vector<QString> order;
  QObject::connect(agent, &IM_Agent::sig_onReceiveMessage, &receiver,
                   [&](ChatMsgData m) { order.push_back("p" + m.msgId()); });
  QObject::connect(agent, &IM_Agent::sig_onReceiveConfMessage, &receiver,
                   [&](ChatMsgData m) { order.push_back("c" + m.msgId()); });
  constexpr int kMessages = 300;
  mxsim::FireFromThreads(1, [&](int) {
    // One record is refilled for all messages, as a library reusing its buffer would do. A batch
    // that kept pointers would deliver the last id 300 times.
    auto m = Zeroed<MXMessageInfo>();
    for (int i = 0; i < kMessages; ++i) {
      m->msgType = i % 3 == 0 ? 50 : 1;
      mxsim::FillText(m->msgId, std::to_string(i));
      table().onReceiveMessage(m.get());
    }
  });
  // The library's thread is done: nothing of it may wait for more.
  QCoreApplication::processEvents();
  // An assertion, because the loop below indexes the list. One round of processEvents has to be
  // enough: a remainder held back until the batch filled up would make the list too short.
  ASSERT_EQ(order.size(), size_t(kMessages));
  // The expected sequence begins c0, p1, p2, c3: the letter names the signal, the number the place
  // in the library's order.
  for (int i = 0; i < kMessages; ++i)
    EXPECT_EQ(order[i], QString(i % 3 == 0 ? "c%1" : "p%1").arg(i));
}

// Guards the seam between two paths: received messages travel in batches, the other events as
// queued signals of their own. If the five messages were simply delivered as one batch, the notice
// and the count would come before or after all of them instead of between.
TEST_F(ImCallbackTest, OtherEventsBetweenMessagesKeepTheirPlaceAmongThem) {
  std::vector<QString> order;
  QObject::connect(agent, &IM_Agent::sig_onReceiveMessage, &receiver,
                   [&](ChatMsgData m) { order.push_back("m" + m.msgId()); });
  QObject::connect(agent, &IM_Agent::sig_onReceiveOpreateNoticeMessage, &receiver,
                   [&](ChatMsgData m) { order.push_back("n" + m.msgId()); });
  QObject::connect(agent, &IM_Agent::sig_onOfflineMessageCount, &receiver,
                   [&](int count) { order.push_back("c" + QString::number(count)); });
  mxsim::FireFromThreads(1, [&](int) {
    auto m = Zeroed<MXMessageInfo>();
    // Sets the kind on each call because the notice below leaves 25 in the shared record.
    auto say = [&](const std::string& id) {
      m->msgType = 1;
      mxsim::FillText(m->msgId, id);
      table().onReceiveMessage(m.get());
    };
    say("1");
    say("2");
    // The notice reuses id 1 on purpose; its letter n tells it from the message m1 in the list.
    m->msgType = 25;
    mxsim::FillText(m->msgId, "1");
    table().onReceiveOpreateNoticeMessage(m.get());
    say("3");
    table().onOfflineMessageCount(7);
    say("4");
    say("5");
  });
  QCoreApplication::processEvents();
  // The letter tells the signal: m for a message, n for the operation notice, c for the offline
  // count. n1 must follow m2 and precede m3, just as it was fired.
  EXPECT_THAT(order, ElementsAre("m1", "m2", "n1", "m3", "c7", "m4", "m5"));
}

// ---------------------------------------------------------------------------
// Messages.

TEST_F(ImCallbackTest, ReceivedMessagesGoToTheConferenceSignalOnlyForKind50Online) {
  // One call and the number of deliveries expected on each of the three signals.
  struct Case {
    bool offline;
    int kind;
    int plain, conference, offlineCount;
  };
  // 49 and 51 enclose kind 50 from both sides, so a comparison by range instead of equality would
  // fail. The last case shows that the callback decides before the kind does: an offline message
  // of kind 50 stays on the offline signal.
  const Case cases[] = {{false, 49, 1, 0, 0}, {false, 50, 0, 1, 0}, {false, 51, 1, 0, 0},
                        {true, 50, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.offline ? " offline" : ""));
    auto plain = Watch(&IM_Agent::sig_onReceiveMessage);
    auto conference = Watch(&IM_Agent::sig_onReceiveConfMessage);
    auto offline = Watch(&IM_Agent::sig_onReceiveOfflineMessage);
    auto m = FullMessage(c.kind);
    Fire([&] {
      if (c.offline)
        table().onReceiveOfflineMessage(m.get());
      else
        table().onReceiveMessage(m.get());
    });
    EXPECT_EQ(int(plain->size()), c.plain);
    EXPECT_EQ(int(conference->size()), c.conference);
    ASSERT_EQ(int(offline->size()), c.offlineCount);
    // The counts above are exact, so these loops run over nothing where no delivery is expected.
    // Whatever did arrive must be the full record, not only an event of the right sort.
    for (const auto& call : *conference)
      ExpectFullMessage(std::get<0>(call), 50);
    for (const auto& call : *offline)
      ExpectFullMessage(std::get<0>(call), 50);
    receiver.disconnect();
    // Drops the connections Watch made, which run from the agent to the receiver. Without it the
    // next case's messages would also be appended to this case's lists.
    agent->disconnect(&receiver);
  }
}

TEST_F(ImCallbackTest, MessageResultsCarryTheRecordTheReasonAndLargeSizes) {
  auto sentText = Watch(&IM_Agent::sig_onSendTextMessage);
  auto sentMedia = Watch(&IM_Agent::sig_onSendMediaFile);
  auto downloaded = Watch(&IM_Agent::sig_onDownloadFileComplete);
  auto progress = Watch(&IM_Agent::sig_onRateOfProgressAttach);
  auto noVersion = Watch(&IM_Agent::sig_onReceiveNoVersionMessage);
  auto undefined = Watch(&IM_Agent::sig_onReceiveServerUndefineMessage);
  auto m = FullMessage(3);
  Fire([&] {
    table().onSendTextMessage(1, 200, m.get());
    table().onSendMediaFile(2, 404, m.get(), "status");
    table().onDownloadFileComplete(3, 500, m.get());
    // The match key is the largest unsigned value and the signal carries it as a signed int, so it
    // arrives as -1, with the same 32 bits. Both sizes lie above 32 bits and must not be cut. The
    // next call shows that a small key such as 7 stays as it is.
    table().onRateOfProgressAttach(4294967295u, 5000000001ULL, 9000000000ULL, m.get());
    table().onRateOfProgressAttach(7, 1, 2, m.get());
    table().onReceiveNoVersionMessage(m.get());
    table().onReceiveServerUndefineMessage(m.get());
  });
  // In the three results that follow, the first value delivered is the reason, not the match key;
  // the keys 1, 2 and 3 were chosen to differ from the reasons so that a mix-up shows.
  ASSERT_EQ(sentText->size(), 1u);
  EXPECT_EQ(std::get<0>(sentText->at(0)), 200);
  ExpectFullMessage(std::get<1>(sentText->at(0)), 3);
  ASSERT_EQ(sentMedia->size(), 1u);
  EXPECT_EQ(std::get<0>(sentMedia->at(0)), 404);
  ExpectFullMessage(std::get<1>(sentMedia->at(0)), 3);
  ASSERT_EQ(downloaded->size(), 1u);
  EXPECT_EQ(std::get<0>(downloaded->at(0)), 500);
  ExpectFullMessage(std::get<1>(downloaded->at(0)), 3);
  ASSERT_EQ(progress->size(), 2u);
  EXPECT_EQ(std::get<0>(progress->at(0)), -1);
  EXPECT_EQ(std::get<1>(progress->at(0)), 5000000001ULL);
  EXPECT_EQ(std::get<2>(progress->at(0)), 9000000000ULL);
  ExpectFullMessage(std::get<3>(progress->at(0)), 3);
  EXPECT_EQ(std::get<0>(progress->at(1)), 7);
  ASSERT_EQ(noVersion->size(), 1u);
  ExpectFullMessage(std::get<0>(noVersion->at(0)), 3);
  ASSERT_EQ(undefined->size(), 1u);
  ExpectFullMessage(std::get<0>(undefined->at(0)), 3);
}

// The order of the arguments is not the same across these events: the recording timeout passes its
// number before the session id, the end of playing passes it after. Whole tuples are compared to
// pin both down.
TEST_F(ImCallbackTest, ValueCallbacksPassTheirArgumentsOn) {
  auto count = Watch(&IM_Agent::sig_onOfflineMessageCount);
  auto complete = Watch(&IM_Agent::sig_onOfflineMessageComplete);
  auto timeOut = Watch(&IM_Agent::sig_onRecordingTimeOut);
  auto finished = Watch(&IM_Agent::sig_onFinishedPlaying);
  auto amplitude = Watch(&IM_Agent::sig_onRecordingAmplitude);
  auto deleted = Watch(&IM_Agent::sig_onDeleteMessage);
  auto setTop = Watch(&IM_Agent::sig_onSetTopContact);
  Fire([&] {
    table().onOfflineMessageCount(12);
    table().onOfflineMessageComplete();
    table().onRecordingTimeOut(60000, "s-1");
    table().onFinishedPlaying("s-2", 3);
    // 0.625 is 5/8 and exact in binary, so the comparison below needs no tolerance.
    table().onRecordingAmplitude(0.625, "s-3");
    table().onDeleteMessage(5, 404, 2, "m-9");
    table().onSetTopContact(6, 201);
  });
  ASSERT_EQ(count->size(), 1u);
  EXPECT_EQ(std::get<0>(count->at(0)), 12);
  EXPECT_EQ(complete->size(), 1u);
  ASSERT_EQ(timeOut->size(), 1u);
  EXPECT_EQ(timeOut->at(0), std::make_tuple(60000, QString("s-1")));
  ASSERT_EQ(finished->size(), 1u);
  EXPECT_EQ(finished->at(0), std::make_tuple(QString("s-2"), 3));
  ASSERT_EQ(amplitude->size(), 1u);
  EXPECT_EQ(amplitude->at(0), std::make_tuple(0.625, QString("s-3")));
  ASSERT_EQ(deleted->size(), 1u);
  EXPECT_EQ(deleted->at(0), std::make_tuple(404, 2, QString("m-9")));
  ASSERT_EQ(setTop->size(), 1u);
  EXPECT_EQ(std::get<0>(setTop->at(0)), 201);
}

// Covers the rule that a received file of kind 8 gets its user data replaced by JSON built from
// the four web fields, while other kinds keep the user data they came with.
TEST_F(ImCallbackTest, LinkPreviewFilesCarryCompactSortedJsonAsUserData) {
  struct Case {
    int kind;
    const char* title;
    const char* image;
    const char* desc;
    const char* url;
    const char* userData;
  };
  // The first case shows that empty texts still give all four keys. The second shows the escaping:
  // quotes and line feeds are escaped, slashes, ampersands and Chinese characters are not. The
  // third, of kind 7, keeps the {"k":1} that FullMessage put in. The keys come sorted: desc,
  // imgPath, title, url.
  const Case cases[] = {
      {8, "", "", "", "", "{\"desc\":\"\",\"imgPath\":\"\",\"title\":\"\",\"url\":\"\"}"},
      {8, "标题 \"q\"", "/图/a.png", "描述\n二", "https://例.cn/?a=1&b=2",
       "{\"desc\":\"描述\\n二\",\"imgPath\":\"/图/a.png\",\"title\":\"标题 \\\"q\\\"\","
       "\"url\":\"https://例.cn/?a=1&b=2\"}"},
      {7, "t", "i", "d", "u", "{\"k\":1}"},
  };
  auto files = Watch(&IM_Agent::sig_onReceiveFile);
  for (const Case& c : cases) {
    auto m = FullMessage(c.kind);
    mxsim::FillText(m->webTitle, c.title);
    mxsim::FillText(m->webImagePath, c.image);
    mxsim::FillText(m->webDesc, c.desc);
    mxsim::FillText(m->webUrl, c.url);
    Fire([&] { table().onReceiveFile(m.get()); });
    // back() on an empty list is undefined, so the test has to stop here if nothing arrived.
    ASSERT_FALSE(files->empty());
    // The watch is shared by all cases, so the newest delivery is the one of this case; the total
    // is checked after the loop.
    const ChatMsgData got = std::get<0>(files->back());
    EXPECT_EQ(got.userData(), QString::fromUtf8(c.userData)) << c.title;
    // The preview's own fields stay filled.
    EXPECT_EQ(got.webTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(got.webUrl(), QString::fromUtf8(c.url));
  }
  EXPECT_EQ(files->size(), 3u);
}

TEST(ImLinkPreviewJson, MatchesJqsCompactSortedForm) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("jq"), "jq");
  auto m = Zeroed<MXMessageInfo>();
  // Together the fields hold the characters where JSON writers tend to differ: quote, backslash,
  // slash, tab, line feed, a bare control character and text beyond ASCII.
  mxsim::FillText(m->webTitle, "标题 \"q\" \\ / \t");
  mxsim::FillText(m->webImagePath, "/图/a.png");
  mxsim::FillText(m->webDesc, "描述\n二 \x01");
  mxsim::FillText(m->webUrl, "https://例.cn/?a=1&b=2");
  const QByteArray ours = toLinkPreviewJson(m.get()).toUtf8();
  // jq parses our own output and prints it again, compact (-c) and with sorted keys (-S). Equal
  // bytes therefore prove two things: the text is valid JSON, and it is already in jq's form.
  // trimmed() removes the line feed jq ends its output with.
  const ToolRun jq = runTool("jq", {"-cS", "."}, 30000, ours);
  ASSERT_EQ(jq.exitCode, 0) << jq.err.constData();
  EXPECT_EQ(ours, jq.out.trimmed());
}

TEST_F(ImCallbackTest, TopContactsComeInArrayOrderAndAMissingArrayAsNone) {
  auto top = Watch(&IM_Agent::sig_onGetTopContact);
  // Deliberately unsorted, so that a list sorted on the way would be noticed.
  const char* three[] = {"c", "a", "b"};
  QtLogCapture log;
  Fire([&] {
    // Four combinations: a good list, an empty one without an array, a count of 2 without an
    // array, and a count of 70000 that only three pointers stand behind. The last must be refused
    // by its count alone, before the array is read. Each still emits its signal, with its reason.
    table().onGetTopContact(1, 200, 3, three);
    table().onGetTopContact(2, 200, 0, nullptr);
    table().onGetTopContact(3, 404, 2, nullptr);
    table().onGetTopContact(4, 200, 70000, three);
  });
  ASSERT_EQ(top->size(), 4u);
  EXPECT_EQ(std::get<1>(top->at(0)), (QList<QString>{"c", "a", "b"}));
  EXPECT_TRUE(std::get<1>(top->at(1)).isEmpty());
  EXPECT_EQ(std::get<0>(top->at(2)), 404);
  EXPECT_TRUE(std::get<1>(top->at(2)).isEmpty());
  EXPECT_TRUE(std::get<1>(top->at(3)).isEmpty());
  // One line for each list that could not be read, none for an empty one.
  EXPECT_EQ(log.count("callback_onGetTopContact"), 2);
}

TEST_F(ImCallbackTest, AWithdrawalAnnouncesItsStoredRequestOnSuccessOnly) {
  auto withdrawn = Watch(&IM_Agent::sig_onWithDrawMessage);
  auto notices = Watch(&IM_Agent::sig_onReceiveOpreateNoticeMessage);
  // Shared by both connections below, 1 for the result and 2 for the notice, because separate
  // lists could not show which came first.
  std::vector<int> order;
  QObject::connect(agent, &IM_Agent::sig_onWithDrawMessage, &receiver,
                   [&](int) { order.push_back(1); });
  QObject::connect(agent, &IM_Agent::sig_onReceiveOpreateNoticeMessage, &receiver,
                   [&](ChatMsgData) { order.push_back(2); });
  // Fixes the key the simulation hands out, so that the test can answer with the same one. The
  // largest unsigned value shows that the key finds its stored request again even though it does
  // not fit a signed int.
  mxsim::SetKeys("WithDrawMessage", mxsim::KeyMode::kFixed, 4294967295u);
  // Runs directly on this thread and leaves the request in the store under the key; the callback
  // later takes it from there to build the notice.
  agent->slot_withDrawMessage("m-1", "chat-9", "me", 2);

  Fire([&] { table().onWithDrawMessage(4294967295u, 200); });
  EXPECT_THAT(order, ElementsAre(1, 2));
  ASSERT_EQ(notices->size(), 1u);
  // The notice is built from the stored request, as the callback itself is given only key and
  // reason. It has kind 25, like an operation notice from the library, and the conversation chat-9
  // serves both as session and as receiver.
  const ChatMsgData n = std::get<0>(notices->at(0));
  EXPECT_EQ(n.msgType(), 25);
  EXPECT_EQ(n.msgId(), "m-1");
  EXPECT_EQ(n.sessionId(), "chat-9");
  EXPECT_EQ(n.receiver(), "chat-9");
  EXPECT_EQ(n.sender(), "me");

  // A second result under the same key finds nothing left.
  Fire([&] { table().onWithDrawMessage(4294967295u, 200); });
  // The success is announced again although its request was already taken: the second notice has
  // the kind 25 and is otherwise empty. Receivers must therefore cope with a notice that has no
  // message id.
  ASSERT_EQ(notices->size(), 2u);
  const ChatMsgData second = std::get<0>(notices->at(1));
  EXPECT_EQ(second.msgType(), 25);
  EXPECT_TRUE(second.msgId().isEmpty());
  EXPECT_TRUE(second.sender().isEmpty());

  // A refused withdrawal: only its result, and the record leaves the store.
  mxsim::SetKeys("WithDrawMessage", mxsim::KeyMode::kFixed, 31);
  agent->slot_withDrawMessage("m-2", "chat-9", "me", 2);
  Fire([&] { table().onWithDrawMessage(31, 404); });
  EXPECT_EQ(notices->size(), 2u);
  // Three results in all: the two successes under the first key and this refusal. The notices stay
  // at two.
  ASSERT_EQ(withdrawn->size(), 3u);
  EXPECT_EQ(std::get<0>(withdrawn->at(2)), 404);
  QVariant left;
  // take() leaves the variant invalid when nothing is stored under the key, which proves that the
  // refusal removed its record too and did not leave it behind.
  AgentRequestMap::instance()->take(31, left);
  EXPECT_FALSE(left.isValid());
}

TEST_F(ImCallbackTest, AFailedTextSendDumpsItsArgumentsWithoutTheTexts) {
  auto m = FullMessage(1);
  // These two lengths come back in the dump: "secret words" has 12 bytes and the JSON below has
  // 15. Both contain the word searched for at the end.
  mxsim::FillText(m->msgContent, "secret words");
  mxsim::FillText(m->userData, "{\"secret\":true}");
  {
    // Lives in its own block so that this capture has ended before the next one starts. With
    // reason 200 nothing may be written.
    QtLogCapture log;
    Fire([&] { table().onSendTextMessage(9, 200, m.get()); });
    EXPECT_TRUE(log.lines().isEmpty()) << log.all().toStdString();
  }
  QtLogCapture log;
  Fire([&] { table().onSendTextMessage(9, 408, m.get()); });
  const QString rule(50, '-');
  // The exact text of the dump: the arguments first, then the record's fields, with the two texts
  // replaced by their sizes. A field added to the dump has to be added here, and a user's words
  // must not be.
  const QString want =
      "IM_CallBackProxy::callback_onSendTextMessage\n" + rule +
      "\n matchKey : 9\n reason : 408\n" + rule +
      "\n msgType : 1\n msgId : id-1\n dateCreated : 20261219120000\n sender : alice"
      "\n receiver : bob\n sessionId : s-9\n sessionType : 3\n msgContent : 12 bytes"
      "\n userData : 15 bytes\n isOfflinePush : 7\n isReceiveOfflineMsg : 10"
      "\n isSyncMsg : 9\n isHint : 8\n" +
      rule + "\n   ";
  EXPECT_THAT(log.lines(), ElementsAre(want));
  EXPECT_FALSE(log.all().contains("secret"));
}

TEST_F(ImCallbackTest, AnOperationNoticeWritesOneLineWithItsConversation) {
  auto notices = Watch(&IM_Agent::sig_onReceiveOpreateNoticeMessage);
  auto m = FullMessage(25);
  QtLogCapture log;
  Fire([&] { table().onReceiveOpreateNoticeMessage(m.get()); });
  // The line names the conversation and the two parties but not the message's text.
  EXPECT_THAT(log.lines(), ElementsAre("callback_onReceiveOpreateNoticeMessage, sessionId= s-9 "
                                       "sender= alice recever= bob"));
  ASSERT_EQ(notices->size(), 1u);
  ExpectFullMessage(std::get<0>(notices->at(0)), 25);
}

// A C field filled to its last byte has no terminating zero, so a conversion that looks for one
// would run on into the next field. Both ways to a record are tested: direct conversion, and
// packing followed by reading back.
TEST_F(ImCallbackTest, FieldsWithoutTerminatorAreReadToTheirEndOnly) {
  // A switch of the whole simulation, so it is turned off again as soon as the record is filled;
  // the record with kind 2 below is an ordinary one.
  mxsim::SetUnterminatedFields(true);
  auto m = FullMessage(1);
  mxsim::SetUnterminatedFields(false);
  // Converted at once, and packed for the GUI thread (behind another
  // record) and converted there.
  std::vector<char> packed;
  appendPackedMessage(&packed, FullMessage(2).get());
  appendPackedMessage(&packed, m.get());
  // A cursor that readPackedMessage moves past the record it read. The records have no separate
  // index, so they must be read in the order they were appended.
  const char* at = packed.data();
  ExpectFullMessage(readPackedMessage(&at), 2);
  const ChatMsgData fromPack = readPackedMessage(&at);
  // Both records together used up exactly the bytes written. A wrong length in either would leave
  // the cursor short of the end or beyond it.
  EXPECT_EQ(at, packed.data() + packed.size());
  for (const ChatMsgData& got : {toChatMsgData(m.get()), fromPack}) {
    // The sizes are those of the full fields. FillText repeats the text until a field is full, so
    // 65 bytes hold "id-1" 16 times and one more character.
    EXPECT_EQ(got.msgId().toUtf8().size(), 65);
    EXPECT_EQ(got.dateCreated().toUtf8().size(), 21);
    EXPECT_EQ(got.receiver().toUtf8().size(), 65);
    EXPECT_EQ(got.webUrl().toUtf8().size(), 4097);
    EXPECT_TRUE(got.msgId().startsWith("id-1id-1"));
  }
}

// A null record does not suppress the event: the signal is emitted with a default record, so that
// a sender waiting for its result still gets one, and one log line names the callback.
TEST_F(ImCallbackTest, AMissingRecordGivesTheDefaultRecordAndOneLine) {
  auto plain = Watch(&IM_Agent::sig_onReceiveMessage);
  auto files = Watch(&IM_Agent::sig_onReceiveFile);
  auto sent = Watch(&IM_Agent::sig_onSendTextMessage);
  QtLogCapture log;
  Fire([&] {
    table().onReceiveMessage(nullptr);
    table().onReceiveFile(nullptr);
    table().onSendTextMessage(1, 200, nullptr);
  });
  ASSERT_EQ(plain->size(), 1u);
  EXPECT_EQ(std::get<0>(plain->at(0)).msgType(), 0);
  EXPECT_TRUE(std::get<0>(plain->at(0)).msgId().isEmpty());
  ASSERT_EQ(files->size(), 1u);
  ASSERT_EQ(sent->size(), 1u);
  EXPECT_EQ(log.count("callback_onReceiveMessage: no message"), 1);
  EXPECT_EQ(log.count("callback_onReceiveFile: no message"), 1);
  EXPECT_EQ(log.count("callback_onSendTextMessage: no message"), 1);
}

// ---------------------------------------------------------------------------
// Groups.

std::unique_ptr<MXGroupDetailInfo> Detail(const char* domain) {
  // Like FullMessage, fills distinct values; only the domain is left to the caller, because its
  // treatment differs between the two callbacks that use this record.
  auto d = Zeroed<MXGroupDetailInfo>();
  mxsim::FillText(d->groupId, "g100");
  mxsim::FillText(d->groupName, "团队");
  mxsim::FillText(d->text3, "t3");
  d->type = 4;
  mxsim::FillText(d->province, "p");
  mxsim::FillText(d->city, "c");
  d->scope = 7;
  mxsim::FillText(d->declared, "d");
  mxsim::FillText(d->text9, "t9");
  d->value10 = 10;
  d->value11 = 11;
  d->value12 = 12;
  mxsim::FillText(d->groupDomain, domain);
  d->isDiscuss = 1;
  return d;
}

TEST_F(ImCallbackTest, GroupDetailsDecodeTheDomainOnlyWhenReadBack) {
  auto created = Watch(&IM_Agent::sig_onCreateGroup);
  auto detail = Watch(&IM_Agent::sig_onQueryGroupDetail);
  auto d = Detail("aGVsbG8=");
  Fire([&] {
    table().onCreateGroup(1, 200, d.get());
    table().onQueryGroupDetail(2, 404, d.get());
  });
  ASSERT_EQ(created->size(), 1u);
  ASSERT_EQ(detail->size(), 1u);
  EXPECT_EQ(std::get<0>(detail->at(0)), 404);
  // Both callbacks share the same conversion, so one set of checks serves both. The loop leaves
  // out the domain, the one field where they differ.
  for (const Agent_GroupDetailInfo& g :
       {std::get<1>(created->at(0)), std::get<1>(detail->at(0))}) {
    EXPECT_EQ(g.groupId, "g100");
    EXPECT_EQ(g.groupName, QString::fromUtf8("团队"));
    EXPECT_EQ(g.text3, "t3");
    EXPECT_EQ(g.type, 4);
    EXPECT_EQ(g.province, "p");
    EXPECT_EQ(g.city, "c");
    EXPECT_EQ(g.scope, 7);
    EXPECT_EQ(g.declared, "d");
    EXPECT_EQ(g.text9, "t9");
    EXPECT_EQ(std::make_tuple(g.value10, g.value11, g.value12), std::make_tuple(10, 11, 12));
    EXPECT_EQ(g.isDiscuss, 1);
  }
  // The creation result passes the domain on as stored; the detail query decodes it, here even
  // though its reason is 404. Decoding in both places would make this line fail.
  EXPECT_EQ(std::get<1>(created->at(0)).groupDomain, "aGVsbG8=");
  EXPECT_EQ(std::get<1>(detail->at(0)).groupDomain, "hello");
}

TEST(ImGroupDomain, DecodesLikeCoreutilsIgnoringGarbage) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("base64"), "base64");
  // Base64 of UTF-8 text, with and without padding, with characters outside
  // the alphabet, and no Base64 at all.
  const char* cases[] = {"aGVsbG8=", "5Zui6Zif", "aGVs bG8*", "aGVs\nbG8=", "not base64!", ""};
  for (const char* stored : cases) {
    SCOPED_TRACE(stored);
    // The stored text goes in on standard input. -d decodes and -i skips characters outside the
    // alphabet, which is the leniency expected of decodeGroupDomain.
    const ToolRun coreutils = runTool("base64", {"-d", "-i"}, 30000, QByteArray(stored));
    // coreutils stops with an error on a truncated final group but has
    // printed what it decoded; that is what we compare.
    EXPECT_EQ(decodeGroupDomain(QString::fromUtf8(stored)), QString::fromUtf8(coreutils.out));
  }
  // A fixed result that does not come from the tool: 8 characters decode to 6 bytes, which are two
  // Chinese characters of 3 bytes each in UTF-8.
  EXPECT_EQ(decodeGroupDomain("5Zui6Zif"), QString::fromUtf8("团队"));
}

TEST_F(ImCallbackTest, OwnGroupsReadEachElementAndMarkMeetingGroups) {
  struct Group {
    int kind;
    const char* name;
    int wantKind;
  };
  // Only kind 0 together with exactly the name ConfGroup becomes kind 101. The second case differs
  // in letter case, the third has one character more, and the fourth has the right name but kind
  // 7, which must not be overwritten.
  const Group groups[] = {{0, "ConfGroup", 101}, {0, "confgroup", 0}, {0, "ConfGroupX", 0},
                          {7, "ConfGroup", 7}};
  std::vector<MXGroupSimpleInfo> array(4);
  std::memset(array.data(), 0, sizeof(MXGroupSimpleInfo) * array.size());
  // The library lays its elements out at this distance. With another size the first group would
  // still be read correctly and the later ones from the wrong place, which is why the tests use
  // several elements.
  static_assert(sizeof(MXGroupSimpleInfo) == 832, "element stride");
  for (int i = 0; i < 4; ++i) {
    MXGroupSimpleInfo& g = array[i];
    g.kind = groups[i].kind;
    mxsim::FillText(g.groupId, "g" + std::to_string(i));
    mxsim::FillText(g.groupName, groups[i].name);
    mxsim::FillText(g.text4, "t" + std::to_string(i));
    // The values depend on both field and element: group 0 has 5, 6, 7, 8 and group 1 has 6, 7, 8,
    // 9. The flag alternates, so a constant would not pass.
    g.value5 = 5 + i;
    g.value6 = 6 + i;
    g.value7 = 7 + i;
    g.value8 = 8 + i;
    g.flag9 = uint8_t(i % 2);
  }
  auto own = Watch(&IM_Agent::sig_onQueryOwnGroup);
  Fire([&] { table().onQueryOwnGroup(1, 200, 4, array.data()); });
  ASSERT_EQ(own->size(), 1u);
  const QList<Agent_GroupSimpleInfo> list = std::get<1>(own->at(0));
  ASSERT_EQ(list.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].kind, groups[i].wantKind);
    EXPECT_EQ(list[i].groupId, QString("g%1").arg(i));
    EXPECT_EQ(list[i].groupName, groups[i].name);
    EXPECT_EQ(list[i].text4, QString("t%1").arg(i));
    EXPECT_EQ(std::make_tuple(list[i].value5, list[i].value6, list[i].value7, list[i].value8),
              std::make_tuple(5 + i, 6 + i, 7 + i, 8 + i));
    EXPECT_EQ(list[i].flag9, i % 2 == 1);
  }
}

TEST_F(ImCallbackTest, SearchesReadEachElementAndThePagedOneKeepsItsPage) {
  std::vector<MXGroupSearchInfo> array(3);
  std::memset(array.data(), 0, sizeof(MXGroupSearchInfo) * array.size());
  static_assert(sizeof(MXGroupSearchInfo) == 824, "element stride");
  for (int i = 0; i < 3; ++i) {
    mxsim::FillText(array[i].groupId, "g" + std::to_string(i));
    mxsim::FillText(array[i].groupName, "n" + std::to_string(i));
    mxsim::FillText(array[i].text3, "t" + std::to_string(i));
    mxsim::FillText(array[i].declared, "d" + std::to_string(i));
    array[i].value5 = 50 + i;
    array[i].value6 = 60 + i;
    array[i].value7 = 70 + i;
    array[i].flag8 = 1;
  }
  auto plain = Watch(&IM_Agent::sig_onSearchPublicGroup);
  auto paged = Watch(&IM_Agent::sig_onSearchPublicGroupPaging);
  Fire([&] {
    table().onSearchPublicGroup(1, 200, 2, "kw", 3, array.data());
    // Reason, search type, keyword and page all differ from the call above, so values taken from
    // the wrong search would be noticed. The array is the same, so one loop can check both lists.
    table().onSearchPublicGroupPaging(2, 201, 3, "kw2", 3, array.data(), 17);
  });
  ASSERT_EQ(plain->size(), 1u);
  ASSERT_EQ(paged->size(), 1u);
  EXPECT_EQ(std::get<0>(plain->at(0)), 200);
  EXPECT_EQ(std::get<1>(plain->at(0)), 2);
  EXPECT_EQ(std::get<2>(plain->at(0)), "kw");
  EXPECT_EQ(std::get<0>(paged->at(0)), 201);
  EXPECT_EQ(std::get<1>(paged->at(0)), 3);
  EXPECT_EQ(std::get<2>(paged->at(0)), "kw2");
  EXPECT_EQ(std::get<4>(paged->at(0)), 17);
  for (const QList<Agent_GroupSearchInfo>& list :
       {std::get<3>(plain->at(0)), std::get<3>(paged->at(0))}) {
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(list[i].groupId, QString("g%1").arg(i));
      EXPECT_EQ(list[i].groupName, QString("n%1").arg(i));
      EXPECT_EQ(list[i].text3, QString("t%1").arg(i));
      EXPECT_EQ(list[i].declared, QString("d%1").arg(i));
      EXPECT_EQ(std::make_tuple(list[i].value5, list[i].value6, list[i].value7),
                std::make_tuple(50 + i, 60 + i, 70 + i));
      EXPECT_TRUE(list[i].flag8);
    }
  }
}

TEST_F(ImCallbackTest, MembersAreReadPerElementAndDumpedOnFailureOnly) {
  std::vector<MXGroupMemberInfo> array(2);
  std::memset(array.data(), 0, sizeof(MXGroupMemberInfo) * array.size());
  static_assert(sizeof(MXGroupMemberInfo) == 340, "element stride");
  for (int i = 0; i < 2; ++i) {
    mxsim::FillText(array[i].member, "u" + std::to_string(i));
    mxsim::FillText(array[i].text2, "nick" + std::to_string(i));
    array[i].value3 = 3 + i;
    array[i].value4 = 4 + i;
    array[i].value5 = 5 + i;
  }
  auto members = Watch(&IM_Agent::sig_onQueryGroupMember);
  {
    QtLogCapture log;
    // The same call twice, once with reason 200 and once with 404. Only the second may write to
    // the log, but both must deliver the two members.
    Fire([&] { table().onQueryGroupMember(8, 200, "g1", 2, array.data()); });
    EXPECT_TRUE(log.lines().isEmpty());
  }
  QtLogCapture log;
  Fire([&] { table().onQueryGroupMember(9, 404, "g1", 2, array.data()); });
  const QString rule(50, '-');
  // The dump gives the number of members and not their names.
  EXPECT_THAT(log.lines(), ElementsAre("IM_CallBackProxy::callback_onQueryGroupMember\n" + rule +
                                       "\n matchKey : 9\n reason : 404\n groupid : g1"
                                       "\n count : 2\n" +
                                       rule + "\n   "));
  ASSERT_EQ(members->size(), 2u);
  for (const auto& call : *members) {
    EXPECT_EQ(std::get<1>(call), "g1");
    const QList<Agent_GroupMember> list = std::get<2>(call);
    ASSERT_EQ(list.size(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(list[i].member, QString("u%1").arg(i));
      EXPECT_EQ(list[i].text2, QString("nick%1").arg(i));
      EXPECT_EQ(std::make_tuple(list[i].value3, list[i].value4, list[i].value5),
                std::make_tuple(3 + i, 4 + i, 5 + i));
    }
  }
  EXPECT_EQ(std::get<0>(members->at(1)), 404);
}

TEST_F(ImCallbackTest, PlainGroupResultsPassTheirValuesOn) {
  auto dismissed = Watch(&IM_Agent::sig_onDismissGroup);
  auto quit = Watch(&IM_Agent::sig_onQuitGroup);
  auto joined = Watch(&IM_Agent::sig_onJoinGroup);
  auto replied = Watch(&IM_Agent::sig_onReplyRequestJoinGroup);
  auto invited = Watch(&IM_Agent::sig_onInviteJoinGroup);
  auto repliedInvite = Watch(&IM_Agent::sig_onReplyInviteJoinGroup);
  auto removed = Watch(&IM_Agent::sig_onDeleteGroupMember);
  auto banned = Watch(&IM_Agent::sig_onForbidMemberSpeakGroup);
  auto rule = Watch(&IM_Agent::sig_onSetGroupMessageRule);
  auto role = Watch(&IM_Agent::sig_onSetGroupMemberRole);
  // Not in sorted order, to show that the invited members keep the array's order.
  const char* two[] = {"u2", "u1"};
  Fire([&] {
    table().onDismissGroup(1, 200, "g1");
    table().onQuitGroup(2, 404, "g2");
    table().onJoinGroup(3, 500, "g3");
    table().onReplyRequestJoinGroup(4, 200, "g4", "u4", 1);
    table().onInviteJoinGroup(5, 403, "g5", two, 2, 9);
    // No array and a count of 0 is a regular empty list, not a broken one.
    table().onInviteJoinGroup(6, 200, "g6", nullptr, 0, 0);
    table().onReplyInviteJoinGroup(7, 201, "g7", "boss", 2);
    table().onDeleteGroupMember(8, 200, "g8", "u8");
    table().onForbidMemberSpeakGroup(9, 200, "g9", "u9", 1);
    table().onSetGroupMessageRule(10, 200, "g10", 1);
    table().onSetGroupMessageRule(11, 200, "g11", 0x100);  // low byte 0
    table().onSetGroupMemberRole(12, 404);
  });
  EXPECT_THAT(*dismissed, ElementsAre(std::make_tuple(200, QString("g1"))));
  EXPECT_THAT(*quit, ElementsAre(std::make_tuple(404, QString("g2"))));
  EXPECT_THAT(*joined, ElementsAre(std::make_tuple(500, QString("g3"))));
  EXPECT_THAT(*replied, ElementsAre(std::make_tuple(200, QString("g4"), QString("u4"), 1)));
  EXPECT_THAT(*invited,
              ElementsAre(std::make_tuple(403, QString("g5"), QStringList{"u2", "u1"}, 9),
                          std::make_tuple(200, QString("g6"), QStringList(), 0)));
  EXPECT_THAT(*repliedInvite, ElementsAre(std::make_tuple(201, QString("g7"), QString("boss"), 2)));
  EXPECT_THAT(*removed, ElementsAre(std::make_tuple(200, QString("g8"), QString("u8"))));
  EXPECT_THAT(*banned, ElementsAre(std::make_tuple(200, QString("g9"), QString("u9"), 1)));
  // Only the lowest byte of the notice value counts. 0x100 is 256, so a plain test against 0 would
  // give true where false is expected.
  EXPECT_THAT(*rule, ElementsAre(std::make_tuple(200, QString("g10"), true),
                                 std::make_tuple(200, QString("g11"), false)));
  EXPECT_THAT(*role, ElementsAre(std::make_tuple(404)));
}

TEST_F(ImCallbackTest, ModificationAndMemberCardsCopyEveryField) {
  auto mod = Zeroed<MXModifyGroupInfo>();
  mxsim::FillText(mod->groupId, "g1");
  mxsim::FillText(mod->groupName, "name");
  mod->type = 2;
  mxsim::FillText(mod->province, "p");
  mxsim::FillText(mod->city, "c");
  mod->scope = 3;
  mxsim::FillText(mod->declared, "d");
  mod->permission = 4;
  mxsim::FillText(mod->groupDomain, "aGVsbG8=");  // passed as it is
  mod->isDiscuss = 1;
  auto card = Zeroed<MXGroupMemberCard>();
  mxsim::FillText(card->member, "u1");
  mxsim::FillText(card->groupId, "g1");
  mxsim::FillText(card->text3, "t3");
  mxsim::FillText(card->text4, "t4");
  mxsim::FillText(card->text5, "t5");
  mxsim::FillText(card->text6, "t6");
  card->value7 = 7;
  card->value8 = 8;
  card->value9 = 9;
  auto modified = Watch(&IM_Agent::sig_onModifyGroup);
  auto queried = Watch(&IM_Agent::sig_onQueryGroupMemberCard);
  auto changed = Watch(&IM_Agent::sig_onModifyGroupMemberCard);
  Fire([&] {
    table().onModifyGroup(1, 200, mod.get());
    table().onQueryGroupMemberCard(2, 404, card.get());
    table().onModifyGroupMemberCard(3, 200, card.get());
  });
  ASSERT_EQ(modified->size(), 1u);
  const Agent_ModifyGroupInfo m = std::get<1>(modified->at(0));
  // The domain arrives in its encoded form, unlike in the group detail query, so whoever reads a
  // modification must not expect clear text.
  EXPECT_EQ(std::make_tuple(m.groupId, m.groupName, m.type, m.province, m.city, m.scope,
                            m.declared, m.permission, m.groupDomain, m.isDiscuss),
            std::make_tuple(QString("g1"), QString("name"), 2, QString("p"), QString("c"), 3,
                            QString("d"), 4, QString("aGVsbG8="), 1));
  ASSERT_EQ(queried->size(), 1u);
  ASSERT_EQ(changed->size(), 1u);
  // A reason of 404 does not keep the card back: the loop below finds its fields filled as in the
  // successful call.
  EXPECT_EQ(std::get<0>(queried->at(0)), 404);
  for (const Agent_GroupMemberCard& c : {std::get<1>(queried->at(0)), std::get<1>(changed->at(0))})
    EXPECT_EQ(std::make_tuple(c.member, c.groupId, c.text3, c.text4, c.text5, c.text6, c.value7,
                              c.value8, c.value9),
              std::make_tuple(QString("u1"), QString("g1"), QString("t3"), QString("t4"),
                              QString("t5"), QString("t6"), 7, 8, 9));
}

TEST_F(ImCallbackTest, MissingGroupRecordsAndBrokenCountsGiveDefaultsAndOneLineEach) {
  auto created = Watch(&IM_Agent::sig_onCreateGroup);
  auto own = Watch(&IM_Agent::sig_onQueryOwnGroup);
  auto members = Watch(&IM_Agent::sig_onQueryGroupMember);
  auto card = Watch(&IM_Agent::sig_onQueryGroupMemberCard);
  auto modified = Watch(&IM_Agent::sig_onModifyGroup);
  // A single element behind counts of 65536 and -1: reading by the count would run far past it.
  MXGroupSimpleInfo one = {};
  QtLogCapture log;
  Fire([&] {
    table().onCreateGroup(1, 200, nullptr);
    // Three kinds of broken list: a count without an array, a count that is too large, and a
    // negative one. All three give an empty list and still emit the signal.
    table().onQueryOwnGroup(2, 200, 3, nullptr);
    table().onQueryOwnGroup(3, 200, 65536, &one);
    table().onQueryOwnGroup(4, 200, -1, &one);
    table().onQueryGroupMember(5, 200, "g", 2, nullptr);
    table().onQueryGroupMemberCard(6, 200, nullptr);
    table().onModifyGroup(7, 200, nullptr);
  });
  ASSERT_EQ(created->size(), 1u);
  EXPECT_TRUE(std::get<1>(created->at(0)).groupId.isEmpty());
  ASSERT_EQ(own->size(), 3u);
  for (const auto& call : *own)
    EXPECT_TRUE(std::get<1>(call).isEmpty());
  ASSERT_EQ(members->size(), 1u);
  EXPECT_TRUE(std::get<2>(members->at(0)).isEmpty());
  ASSERT_EQ(card->size(), 1u);
  ASSERT_EQ(modified->size(), 1u);
  EXPECT_EQ(log.count("callback_onCreateGroup"), 1);
  EXPECT_EQ(log.count("callback_onQueryOwnGroup"), 2);  // none for -1
  // The comma belongs to the pattern: without it the line of callback_onQueryGroupMemberCard would
  // match as well and the count would be 2.
  EXPECT_EQ(log.count("callback_onQueryGroupMember,"), 1);
  EXPECT_EQ(log.count("callback_onQueryGroupMemberCard"), 1);
  EXPECT_EQ(log.count("callback_onModifyGroup"), 1);
}

// ---------------------------------------------------------------------------
// Group notices.

template <typename Body>
void FillHead(Body& b, const std::string& tag) {
  // Prefixes each text with the caller's tag, so that a value shows which body and which field it
  // came from; "t4-group" can only be the group id of body t4. ExpectHead checks the same five.
  mxsim::FillText(b.head.sender, tag + "-sender");
  mxsim::FillText(b.head.groupId, tag + "-group");
  mxsim::FillText(b.head.groupName, tag + "-name");
  mxsim::FillText(b.head.dateCreated, tag + "-date");
  mxsim::FillText(b.head.member, tag + "-member");
}

// The client's records hold these fields directly, while the C bodies keep them in a nested head,
// so this takes the record itself. Usable only for records that have all five.
template <typename Record>
void ExpectHead(const Record& r, const QString& tag) {
  EXPECT_EQ(r.sender, tag + "-sender");
  EXPECT_EQ(r.groupId, tag + "-group");
  EXPECT_EQ(r.groupName, tag + "-name");
  EXPECT_EQ(r.dateCreated, tag + "-date");
  EXPECT_EQ(r.member, tag + "-member");
}

class ImNoticeTest : public ImCallbackTest {
 protected:
  // Wraps a body in a notice and fires it. The type alone tells the callback how to read the
  // untyped body, so the caller must pass the struct that belongs to the type. The notice may live
  // on the stack, since Fire returns only after the callback has finished.
  void Notify(int type, const void* body) {
    MXGroupNotice notice;
    std::memset(&notice, 0, sizeof(notice));
    notice.type = type;
    notice.body = body;
    Fire([&] { table().onReceiveGroupNoticeMessage(&notice); });
  }
};

// Walks through the handled types and gives each a body of its own layout. Where several types
// share a layout, one body is sent under each of them and has to come out on different signals.
TEST_F(ImNoticeTest, EachTypeFillsItsRecordFieldByField) {
  auto t0 = Watch(&IM_Agent::sig_onRequestJoinGroupNtyMsg);
  auto t1 = Watch(&IM_Agent::sig_onInviteJoinGroupNtyMsg);
  auto t2 = Watch(&IM_Agent::sig_onMemberJoinedGroupNtyMsg);
  auto t3 = Watch(&IM_Agent::sig_onDismissGroupNtyMsg);
  auto t4 = Watch(&IM_Agent::sig_onQuitGroupNtyMsg);
  auto t5 = Watch(&IM_Agent::sig_onRemoveGroupMemberNtyMsg);
  auto t6 = Watch(&IM_Agent::sig_onReplyRequestJoinGroupNtyMsg);
  auto t7 = Watch(&IM_Agent::sig_onReplyInviteJoinGroupNtyMsg);
  auto t8 = Watch(&IM_Agent::sig_onModifyGroupNtyMsg);
  auto t10 = Watch(&IM_Agent::sig_onChangeMemberRoleMsg);

  auto b0 = Zeroed<MXRequestJoinGroupNotice>();
  FillHead(*b0, "t0");
  mxsim::FillText(b0->text6, "six");
  mxsim::FillText(b0->text7, "seven");
  b0->value8 = 8;
  Notify(0, b0.get());
  ASSERT_EQ(t0->size(), 1u);
  const auto r0 = std::get<0>(t0->at(0));
  ExpectHead(r0, "t0");
  EXPECT_EQ(std::make_tuple(r0.text6, r0.text7, r0.value8),
            std::make_tuple(QString("six"), QString("seven"), 8));

  // The invitation's body begins with an integer: its texts lie 4 bytes on.
  auto b1 = Zeroed<MXInviteJoinGroupNotice>();
  // 0x31 is the character 1. Were the head read from the start of the body, the sender would come
  // out as "1" on a little-endian machine instead of the tagged text.
  b1->value1 = 0x31;
  FillHead(*b1, "t1");
  mxsim::FillText(b1->text7, "seven");
  mxsim::FillText(b1->text8, "eight");
  const char* raw = reinterpret_cast<const char*>(b1.get());
  // Checks the layout itself before the callback is trusted with it: the sender follows the 4-byte
  // integer at once, and the member lies at 253, which is 249 bytes into the head.
  ASSERT_STREQ(raw + 4, "t1-sender");
  ASSERT_STREQ(raw + 253, "t1-member");
  Notify(1, b1.get());
  ASSERT_EQ(t1->size(), 1u);
  const auto r1 = std::get<0>(t1->at(0));
  EXPECT_EQ(r1.value1, 0x31);
  ExpectHead(r1, "t1");
  EXPECT_EQ(std::make_tuple(r1.text7, r1.text8), std::make_tuple(QString("seven"), QString("eight")));

  auto b2 = Zeroed<MXMemberJoinedGroupNotice>();
  FillHead(*b2, "t2");
  mxsim::FillText(b2->text6, "six");
  mxsim::FillText(b2->text7, "seven");
  Notify(2, b2.get());
  ASSERT_EQ(t2->size(), 1u);
  ExpectHead(std::get<0>(t2->at(0)), "t2");
  EXPECT_EQ(std::get<0>(t2->at(0)).text7, "seven");

  auto b3 = Zeroed<MXDismissGroupNotice>();
  FillHead(*b3, "t3");
  Notify(3, b3.get());
  ASSERT_EQ(t3->size(), 1u);
  const auto r3 = std::get<0>(t3->at(0));
  // Compares four texts only; the member that FillHead also wrote is left out here.
  EXPECT_EQ(std::make_tuple(r3.sender, r3.groupId, r3.groupName, r3.dateCreated),
            std::make_tuple(QString("t3-sender"), QString("t3-group"), QString("t3-name"),
                            QString("t3-date")));

  auto b4 = Zeroed<MXGroupMemberNotice>();
  FillHead(*b4, "t4");
  mxsim::FillText(b4->text6, "six");
  // Three types with one body layout but three signals. That each list holds exactly one entry
  // shows that no type reaches a neighbour's signal.
  for (int type : {4, 5, 8})
    Notify(type, b4.get());
  ASSERT_EQ(t4->size(), 1u);
  ASSERT_EQ(t5->size(), 1u);
  ASSERT_EQ(t8->size(), 1u);
  ExpectHead(std::get<0>(t4->at(0)), "t4");
  ExpectHead(std::get<0>(t5->at(0)), "t4");
  ExpectHead(std::get<0>(t8->at(0)), "t4");
  EXPECT_EQ(std::get<0>(t4->at(0)).text6, "six");
  EXPECT_EQ(std::get<0>(t5->at(0)).text6, "six");
  EXPECT_EQ(std::get<0>(t8->at(0)).text6, "six");
  EXPECT_EQ(std::get<0>(t8->at(0)).value7, 0);  // no source in the body

  auto b6 = Zeroed<MXReplyJoinGroupNotice>();
  FillHead(*b6, "t6");
  mxsim::FillText(b6->text6, "six");
  mxsim::FillText(b6->text7, "seven");
  // Negative, to show that the sign survives the copy in both replies.
  b6->value8 = -8;
  Notify(6, b6.get());
  Notify(7, b6.get());
  ASSERT_EQ(t6->size(), 1u);
  ASSERT_EQ(t7->size(), 1u);
  const auto r6 = std::get<0>(t6->at(0));
  const auto r7 = std::get<0>(t7->at(0));
  ExpectHead(r6, "t6");
  ExpectHead(r7, "t6");
  EXPECT_EQ(std::make_tuple(r6.text6, r6.text7, r6.value8),
            std::make_tuple(QString("six"), QString("seven"), -8));
  EXPECT_EQ(std::make_tuple(r7.text6, r7.text7, r7.value8),
            std::make_tuple(QString("six"), QString("seven"), -8));

  auto b10 = Zeroed<MXChangeMemberRoleNotice>();
  FillHead(*b10, "t10");
  mxsim::FillText(b10->text6, "six");
  b10->value7 = 2;
  Notify(10, b10.get());
  ASSERT_EQ(t10->size(), 1u);
  ExpectHead(std::get<0>(t10->at(0)), "t10");
  EXPECT_EQ(std::get<0>(t10->at(0)).text6, "six");
  EXPECT_EQ(std::get<0>(t10->at(0)).value7, 2);
}

TEST_F(ImNoticeTest, ANicknameNoticePutsTheGroupFirstAndWritesOneLine) {
  auto t11 = Watch(&IM_Agent::sig_onModifyGroupMemberInfo);
  auto b = Zeroed<MXModifyMemberInfoNotice>();
  FillHead(*b, "t11");
  mxsim::FillText(b->text7, "seven");
  mxsim::FillText(b->modifyDic, "{\"nick\":\"新\"}");
  QtLogCapture log;
  Notify(11, b.get());
  ASSERT_EQ(t11->size(), 1u);
  const Agent_ModifyGroupMemberInfo r = std::get<0>(t11->at(0));
  // The record begins with the group while the C body begins with the sender, so this one cannot
  // be copied in the body's order. The tuple names the fields one by one to catch a shift.
  EXPECT_EQ(std::make_tuple(r.groupId, r.groupName, r.member, r.dateCreated, r.sender,
                            r.modifyDic, r.text7),
            std::make_tuple(QString("t11-group"), QString("t11-name"), QString("t11-member"),
                            QString("t11-date"), QString("t11-sender"),
                            QString::fromUtf8("{\"nick\":\"新\"}"), QString("seven")));
  // The log line has the change itself but not text7, which reaches only the record.
  EXPECT_THAT(log.lines(),
              ElementsAre(QString::fromUtf8(
                  "群成员昵称修改返回的通知消息   pInfo->groupId:  t11-group   pInfo->groupName: "
                  " t11-name   pInfo->dateCreated:  t11-date   pInfo->member:  t11-member  "
                  " pInfo->sender:  t11-sender   pInfo->modifyDic:  {\"nick\":\"新\"}")));
}

TEST_F(ImNoticeTest, AJoinNoticeListsItsEntriesInOrder) {
  auto t12 = Watch(&IM_Agent::sig_onJoinGroupNoticeInfo);
  std::vector<MXJoinGroupNoticeEntry> entries(3);
  // As with the group lists, a wrong size would garble the second and third entry, not the first.
  static_assert(sizeof(MXJoinGroupNoticeEntry) == 194, "entry stride");
  for (int i = 0; i < 3; ++i) {
    std::memset(&entries[i], 0, sizeof(entries[i]));
    mxsim::FillText(entries[i].member, "u" + std::to_string(i));
    mxsim::FillText(entries[i].text2, "nick" + std::to_string(i));
  }
  auto b = Zeroed<MXJoinGroupNoticeInfo>();
  FillHead(*b, "t12");
  mxsim::FillText(b->text6, "six");
  b->count = 3;
  // Only borrowed: the vector has to live until Notify returns, and the client must have copied
  // the entries by then.
  b->entries = entries.data();
  Notify(12, b.get());
  // An empty join notice is still announced, with a count of 0 and no members. It differs from a
  // notice without a body, which is dropped.
  b->count = 0;
  b->entries = nullptr;
  Notify(12, b.get());
  ASSERT_EQ(t12->size(), 2u);
  const Agent_JoinGroupNoticeInfo three = std::get<0>(t12->at(0));
  ExpectHead(three, "t12");
  EXPECT_EQ(three.text6, "six");
  EXPECT_EQ(three.count, 3);
  ASSERT_EQ(three.members.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(three.members[i].member, QString("u%1").arg(i));
    EXPECT_EQ(three.members[i].text2, QString("nick%1").arg(i));
    // No number was filled in for the entries, so the member record keeps its default here.
    EXPECT_EQ(three.members[i].value3, 0);
  }
  const Agent_JoinGroupNoticeInfo none = std::get<0>(t12->at(1));
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.members.isEmpty());
}

TEST_F(ImNoticeTest, UnknownTypesNullNoticesAndMissingBodiesEmitNothing) {
  std::vector<std::shared_ptr<void>> watches;
  int emitted = 0;
  // A generic lambda, because the four signals carry different record types; one counter serves
  // them all.
  const auto count = [&](auto) { ++emitted; };
  QObject::connect(agent, &IM_Agent::sig_onRequestJoinGroupNtyMsg, &receiver, count);
  QObject::connect(agent, &IM_Agent::sig_onModifyGroupNtyMsg, &receiver, count);
  QObject::connect(agent, &IM_Agent::sig_onJoinGroupNoticeInfo, &receiver, count);
  QObject::connect(agent, &IM_Agent::sig_onChangeMemberRoleMsg, &receiver, count);
  auto body = Zeroed<MXJoinGroupNoticeInfo>();
  QtLogCapture log;
  // 9 lies in a gap between handled types, 13 above them and -1 below. These and the null notice
  // are dropped without a word; the log is checked before the next step, which does write.
  Notify(9, body.get());
  Notify(13, body.get());
  Notify(-1, body.get());
  Fire([&] { table().onReceiveGroupNoticeMessage(nullptr); });
  EXPECT_TRUE(log.lines().isEmpty());
  // Here the type is known but its body is null: nothing is emitted, as there is no record to
  // fill, and one line is written for each.
  Notify(0, nullptr);
  Notify(12, nullptr);
  EXPECT_EQ(emitted, 0);
  EXPECT_EQ(log.count("without a body"), 2);
}

TEST_F(ImCallbackTest, FourLibraryThreadsAtOnceDeliverEveryEventOnceWithItsOwnRecord) {
  // 4 threads with 50 rounds each need 200 keys, 91000 to 91199, so that no two calls take the
  // same stored request.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50;
  constexpr quint32 kFirstKey = 91000;
  // The withdrawals the agent would have stored, one per result to come.
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      ChatMsgData request;
      request.setMsgId(QString("w-%1-%2").arg(t).arg(i));
      request.setSender("me");
      // Thread t and round i get the key 91000 + 50t + i; thread 3 in round 49 has 91199. The
      // firing loop below has to compute it the same way.
      AgentRequestMap::instance()->insert(kFirstKey + t * kPerThread + i,
                                          QVariant::fromValue(request));
    }
  }
  auto received = Watch(&IM_Agent::sig_onReceiveMessage);
  auto withdrawn = Watch(&IM_Agent::sig_onWithDrawMessage);
  auto notices = Watch(&IM_Agent::sig_onReceiveOpreateNoticeMessage);
  auto quit = Watch(&IM_Agent::sig_onQuitGroupNtyMsg);
  // Events from one thread first, as a running program has had them: Qt
  // fills a queued connection's argument types at its first emit and grows
  // this thread's queue of posted events to what it has held, both under
  // locks of the uninstrumented Qt that the thread checker cannot see.
  Fire([&] {
    auto m = Zeroed<MXMessageInfo>();
    auto body = Zeroed<MXGroupMemberNotice>();
    MXGroupNotice notice = {};
    notice.type = 4;
    notice.body = body.get();
    // 400 rounds, twice as many as the 200 of the real run, so that the queue has already been
    // larger than it will need to be.
    for (int i = 0; i < kThreads * kPerThread * 2; ++i) {
      table().onReceiveMessage(m.get());
      // Key 1 lies outside the stored range, so the warm-up takes none of the requests meant for
      // the real run.
      table().onWithDrawMessage(1, 200);
      table().onReceiveGroupNoticeMessage(&notice);
    }
  });
  // Fire has already delivered the warm-up's events, so clearing now leaves only those of the
  // parallel run to be counted.
  received->clear();
  withdrawn->clear();
  notices->clear();
  quit->clear();
  mxsim::FireFromThreads(kThreads, [&](int t) {
    // Each thread has records of its own. Sharing them would be a race in the test itself and
    // would hide one in the client.
    auto m = Zeroed<MXMessageInfo>();
    auto body = Zeroed<MXGroupMemberNotice>();
    MXGroupNotice notice = {};
    notice.type = 4;
    notice.body = body.get();
    for (int i = 0; i < kPerThread; ++i) {
      const std::string id = std::to_string(t) + "-" + std::to_string(i);
      m->msgType = 1;
      mxsim::FillText(m->msgId, id);
      // Ties the content to the id, so that a record put together from two threads' messages can
      // be recognised later.
      mxsim::FillText(m->msgContent, "text " + id);
      table().onReceiveMessage(m.get());
      table().onWithDrawMessage(kFirstKey + t * kPerThread + i, 200);
      mxsim::FillText(body->head.member, id);
      table().onReceiveGroupNoticeMessage(&notice);
    }
  });
  constexpr size_t kAll = kThreads * kPerThread;
  // The group notice is fired last in each round, so its count is the one to wait for. The limit
  // of 100 rounds makes a lost event fail the checks below instead of hanging the test.
  for (int i = 0; i < 100 && quit->size() < kAll; ++i)
    QCoreApplication::processEvents();
  ASSERT_EQ(received->size(), kAll);
  ASSERT_EQ(withdrawn->size(), kAll);
  ASSERT_EQ(notices->size(), kAll);
  ASSERT_EQ(quit->size(), kAll);
  // A set drops duplicates, so 200 deliveries together with 200 distinct ids mean that nothing was
  // lost and nothing came twice.
  QSet<QString> ids, withdrawnIds, members;
  for (const auto& call : *received) {
    const ChatMsgData& m = std::get<0>(call);
    EXPECT_EQ(m.msgContent(), "text " + m.msgId());
    ids << m.msgId();
  }
  for (const auto& call : *notices) {
    EXPECT_EQ(std::get<0>(call).msgType(), 25);
    withdrawnIds << std::get<0>(call).msgId();
  }
  for (const auto& call : *quit)
    members << std::get<0>(call).member;
  EXPECT_EQ(size_t(ids.size()), kAll);
  EXPECT_EQ(size_t(withdrawnIds.size()), kAll);
  // Needed beside the count: if a single withdrawal missed its request, 199 ids and one empty text
  // would still add up to 200 distinct values.
  EXPECT_FALSE(withdrawnIds.contains(QString()));
  EXPECT_EQ(size_t(members.size()), kAll);
}

// ---------------------------------------------------------------------------
// Records.

TEST(ImGroupRecords, DefaultsAreEmptyAndCopiesKeepTheirLists) {
  const Agent_JoinGroupNoticeInfo none;
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.members.isEmpty());
  EXPECT_TRUE(none.sender.isEmpty());
  const Agent_GroupDetailInfo detail;
  // The sum is a short way to look at several numbers at once; an uninitialized one would most
  // likely show up here.
  EXPECT_EQ(detail.type + detail.scope + detail.value10 + detail.isDiscuss, 0);
  EXPECT_TRUE(detail.groupDomain.isEmpty());
  EXPECT_FALSE(Agent_GroupSimpleInfo().flag9);
  EXPECT_EQ(Agent_ModifyGroupNtyMsg().value7, 0);

  Agent_JoinGroupNoticeInfo two;
  two.count = 2;
  Agent_GroupMember m;
  m.member = "u1";
  two.members << m;
  m.member = "u2";
  two.members << m;
  Agent_JoinGroupNoticeInfo copy = two;
  // Qt's lists share their data until one of them is written to. This write has to detach |two|
  // from |copy|, which must still hold u1.
  two.members[0].member = "changed";
  ASSERT_EQ(copy.members.size(), 2);
  EXPECT_EQ(copy.members[0].member, "u1");
  EXPECT_EQ(copy.count, 2);
  // Through a QVariant, as a queued signal carries it.
  const QVariant v = QVariant::fromValue(copy);
  EXPECT_EQ(v.value<Agent_JoinGroupNoticeInfo>().members[1].member, "u2");
}

}  // namespace
