// The IM message records: defaults, copies, QVariant extraction and the
// trip through a queued signal between threads.

#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include "agents/agent_message.h"
#include "agents/agent_msg_type.h"
#include "agents/chat_msg_data.h"
#include "gtest/gtest.h"

// A Q_OBJECT class defined in a .cc file needs the .moc include at the end, which must come after
// this definition.
class ChatMsgEmitter : public QObject {
  Q_OBJECT

 Q_SIGNALS:
  void sig_message(ChatMsgData msg);
};

namespace {

TEST(ChatMsgData, DefaultRecordHasEmptyTextsZeroNumbersAndNoSuccess) {
  const ChatMsgData d;
  // The getters are listed by hand, so a new text field is covered only once it is added here.
  const QString texts[] = {
      d.msgId(), d.dateCreated(), d.sender(), d.receiver(), d.msgContent(), d.userData(),
      d.senderNickName(), d.fileName(), d.sessionId(), d.fileUrl(), d.userDataMsgId(),
      d.webTitle(), d.webImagePath(), d.webDesc(), d.webUrl(), d.GroupId(), d.FileFullPath(),
      d.shareCard_Pn_Account(), d.shareCard_Pn_ID(), d.shareCard_Pn_Name(),
      d.shareCard_Pn_Photourl(), d.shareCard_Type(), d.keyPointUuid(), d.FileUuid()};
  for (const QString& text : texts)
    EXPECT_TRUE(text.isEmpty());
  // The quint64 fields are checked apart below: in this braced list their conversion to qint64
  // would be narrowing and would not compile.
  const qint64 numbers[] = {
      d.msgType(), d.sessionType(), d.isAt(), d.type(), d.isSave(), d.isOfflinePush(),
      d.isHint(), d.isSyncMsg(), d.isReceiveOfflineMsg(), d.HandleResult(), d.ReadStatus(),
      d.Progress(), d.reserved()};
  for (qint64 n : numbers)
    EXPECT_EQ(n, 0);
  EXPECT_EQ(d.fileSize(), 0u);
  EXPECT_EQ(d.offset(), 0u);
  EXPECT_EQ(d.originFileSize(), 0u);
  EXPECT_EQ(d.localTime(), 0u);
  EXPECT_FALSE(d.isSuccess());
}

TEST(ChatMsgData, CopiesCarryEveryFieldTheLastIntegerIncluded) {
  ChatMsgData d;
  d.setMsgId("m1");
  d.setFileUuid("u1");
  d.setReserved(7);
  d.setIsSuccess(true);
  // The low 32 bits of this value are zero, so a copy that cut it to 32 bits would give 0.
  d.setOriginFileSize(5ULL << 32);
  ChatMsgData copy(d);
  ChatMsgData assigned;
  // Assigned after its declaration on purpose: written as one statement this would run the copy
  // constructor again, not the assignment.
  assigned = d;
  for (const ChatMsgData& c : {copy, assigned}) {
    EXPECT_EQ(c.msgId(), "m1");
    EXPECT_EQ(c.FileUuid(), "u1");
    EXPECT_EQ(c.reserved(), 7);
    EXPECT_TRUE(c.isSuccess());
    EXPECT_EQ(c.originFileSize(), 5ULL << 32);
  }
}

TEST(ChatMsgData, AVariantOfAnotherTypeGivesADefaultRecord) {
  // None of these converts to the record, not even the twin with the same field names; the cast
  // then gives a default record, never a partly filled one.
  const QVariant others[] = {QVariant(), QVariant(42), QVariant(QString("m1")),
                             QVariant::fromValue(Agent_Message())};
  for (const QVariant& v : others) {
    const ChatMsgData d = qvariant_cast<ChatMsgData>(v);
    EXPECT_TRUE(d.msgId().isEmpty()) << v.typeName();
    EXPECT_EQ(d.msgType(), 0) << v.typeName();
  }
  ChatMsgData stored;
  stored.setMsgId("m2");
  EXPECT_EQ(qvariant_cast<ChatMsgData>(QVariant::fromValue(stored)).msgId(), "m2");
}

// The signal is emitted on one thread and received on another, so the record is copied into an
// event through its registered meta type.
TEST(ChatMsgData, SizesAboveFourGigabytesSurviveAQueuedSignal) {
  qRegisterMetaType<ChatMsgData>("ChatMsgData");
  ChatMsgEmitter emitter;
  QObject receiver;  // lives on this (the GUI) thread
  QEventLoop loop;
  ChatMsgData received;
  QObject::connect(&emitter, &ChatMsgEmitter::sig_message, &receiver,
                   [&](ChatMsgData msg) {
                     received = msg;
                     loop.quit();
                   },
                   Qt::QueuedConnection);
  ChatMsgData sent;
  // Each value breaks differently if narrowed: the first would lose its top digit, the second
  // would turn into -1 as a signed number, and 4 << 30 is the first value past 32 bits and would
  // become 0.
  sent.setFileSize(0x123456789ULL);
  sent.setOffset(0xFFFFFFFFFFFFFFFFULL);
  sent.setOriginFileSize(4ULL << 30);
  sent.setMsgContent(QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));
  // Emitted from a thread of the library, as the callbacks do.
  std::thread library([&] { Q_EMIT emitter.sig_message(sent); });
  // Joined before the loop runs: the event already waits in this thread's queue, and the lambda's
  // references to locals are no longer in use by the other thread.
  library.join();
  // If the signal were lost, the loop would end after ten seconds and the checks below would fail
  // on the default record instead of hanging.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a bound, not a measure
  loop.exec();
  EXPECT_EQ(received.fileSize(), 0x123456789ULL);
  EXPECT_EQ(received.offset(), 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(received.originFileSize(), 4ULL << 30);
  EXPECT_EQ(received.msgContent(), QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));
}

TEST(AgentMessage, DefaultRecordAndRegisteredNames) {
  const Agent_Message m;
  EXPECT_TRUE(m.msgId.isEmpty());
  EXPECT_EQ(m.fileSize + m.originFileSize + m.offset, 0u);
  EXPECT_EQ(m.isSyncMsg, 0);
  EXPECT_NE(qRegisterMetaType<Agent_Message>("Agent_Message"), 0);
  EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<Agent_Message>()), "Agent_Message");
  // Registering twice is harmless.
  EXPECT_EQ(qRegisterMetaType<Agent_Message>("Agent_Message"), qMetaTypeId<Agent_Message>());
}

TEST(AgentMsgType, IsAFourByteMetaTypePassedAsItsNumber) {
  const int id = qRegisterMetaType<Agent_MsgType>("Agent_MsgType");
  EXPECT_EQ(QMetaType::sizeOf(id), 4);
  EXPECT_STREQ(QMetaType::typeName(id), "Agent_MsgType");
  // Kinds without a name pass through unchanged.
  const Agent_MsgType kind = static_cast<Agent_MsgType>(26);
  // The enum has a fixed underlying type, so holding 26 is well defined although no enumerator has
  // that value.
  const QVariant v = QVariant::fromValue(kind);
  EXPECT_EQ(static_cast<int>(v.value<Agent_MsgType>()), 26);
  EXPECT_EQ(static_cast<int>(Agent_MsgType_Conference), 50);
}

}  // namespace

#include "chat_msg_data_unittest.moc"
