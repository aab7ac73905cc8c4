/*
 * Drives the chat module of a joined room from both ends and checks its result codes, its stored
 * history and its notices. Outgoing text is read back from the frames the main channel carried;
 * incoming text is injected as packets, and its notices are awaited by pumping the main thread.
 * JoinWithA comes first in each test, apart from sends that are meant to be refused before the
 * join.
 */
#include "src/chat/chatimp.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_chat.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// kinds_, messages_ and threads_ grow together in Add, so one index describes the same message in
// the three lists. The getters return copies, which a test can walk while further messages come
// in.
class RecordingChatListener : public vexo::nyx::IMChat::IListener {
 public:
  void onPublicMessage(const vexo::nyx::Message& message) override {
    Add("public", message);
  }
  void onPrivateMessage(const vexo::nyx::Message& message) override {
    Add("private", message);
  }
  std::vector<vexo::nyx::Message> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  Lines kinds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kinds_;
  }
  std::vector<rtcbase::RtThread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  // Run once, by the next message, on the listener's thread.
  void RunDuringNext(std::function<void()> run) {
    std::lock_guard<std::mutex> lock(mutex_);
    during_ = std::move(run);
  }

 private:
  void Add(const char* kind, const vexo::nyx::Message& message) {
    std::function<void()> run;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kinds_.push_back(kind);
      messages_.push_back(message);
      threads_.push_back(rtcbase::RtThread::current());
      // Swapping with the empty local takes the closure out and clears during_ in one step, so it
      // runs once. It is called after the lock is given back, because mutex_ is not recursive and
      // the closure may read messages().
      run.swap(during_);
    }
    if (run)
      run();
  }
  std::mutex mutex_;
  std::function<void()> during_;
  Lines kinds_;
  std::vector<vexo::nyx::Message> messages_;
  std::vector<rtcbase::RtThread*> threads_;
};

std::string TextBody(const std::string& content, int32_t timestamp) {
  room_pdu::TextMsg text;
  text.set_content(content);
  text.set_timestamp(timestamp);
  return room_pdu::SerializeBody(text);
}

Lines Texts(const std::vector<vexo::nyx::Message>& messages) {
  Lines texts;
  for (const vexo::nyx::Message& m : messages)
    texts.push_back(m.message);
  return texts;
}

class ChatTest : public testing::JoinedRoom {
 protected:
  ChatImp* chat() { return room_->getChatImp(); }
  void JoinWithA() {
    JoinRoom();
    // Packets address users by number, the chat calls by id: "a" is 21 here, and the joined user
    // "u1" is 11, as the private frames sent to them show.
    Announce({{"a", 21}, {"u10", 30}});
    chat()->setListener(&chat_);
  }
  // The text messages the main channel carried, as "type dst content".
  Lines SentTexts() {
    Lines lines;
    for (const std::string& frame : main()->Sent()) {
      room_pdu::Packet packet;
      room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet);
      if (packet.type() != room_pdu::PUBLIC_TEXT_MSG &&
          packet.type() != room_pdu::PRIVATE_TEXT_MSG)
        continue;
      room_pdu::TextMsg text;
      text.ParsePartialFromString(packet.body());
      lines.push_back(std::to_string(packet.type()) + " " +
                      std::to_string(packet.dst()) + " " +
                      text.content());
    }
    return lines;
  }
  bool PumpUntilMessages(size_t count) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return chat_.messages().size() >= count; });
  }
  RecordingChatListener chat_;
};

TEST_F(ChatTest, MessagesGoUnderTheirKeysAndAreKeptBeforeTheSend) {
  JoinWithA();
  EXPECT_EQ(0, chat()->sendPublicMessage("hello all"));
  EXPECT_EQ(0, chat()->sendPrivateMessage("hello a", "a"));
  EXPECT_EQ(0, chat()->sendPrivateMessage("to me", "u1"));
  // Public text carries destination 0; a private text carries the receiver's number, 21 for "a". A
  // message to oneself is sent like any other.
  EXPECT_EQ((Lines{"3001 0 hello all", "3002 21 hello a", "3002 11 to me"}),
            SentTexts());
  // A failed send keeps the message all the same.
  // (The room does not hear of the channel's state: it is still working.)
  main()->RemoveListener(room_.get());
  main()->DeliverState(rtcbase::SignalChannel::SS_RECONNECTING);
  EXPECT_EQ(1016, chat()->sendPublicMessage("lost"));

  // count goes in as the largest number wanted and comes back as the number delivered, so it is
  // set again before the next query.
  unsigned count = 10;
  std::vector<vexo::nyx::Message> out;
  ASSERT_EQ(0, chat()->getPublicHistoryMessage(false, 0, count, out));
  EXPECT_EQ((Lines{"hello all", "lost"}), Texts(out));
  EXPECT_EQ("u1", out[0].fromId);
  EXPECT_EQ("Una", out[0].fromName);
  count = 10;
  ASSERT_EQ(0, chat()->getPrivateHistoryMessage("a", false, 0, count, out));
  EXPECT_EQ((Lines{"hello a"}), Texts(out));
  EXPECT_EQ(1011, chat()->getPrivateHistoryMessage("b", false, 0, count, out));
  // out still held "hello a" from the query before, so this shows that a failed query clears it
  // too.
  EXPECT_TRUE(out.empty());
  EXPECT_STREQ("dummyUserId_vexo_nyx_publicchat", kPublicChatUserId);
}

TEST_F(ChatTest, RefusalsKeepAndSendNothing) {
  struct Case {
    const char* name;
    const char* message;
    const char* toId;  // null: public
    int result;
  } cases[] = {{"public empty", "", nullptr, 1008},
               {"private empty text", "", "a", 1008},
               {"private empty id", "x", "", 1008},
               {"unknown user", "x", "zz", 1011}};
  // "a" is not announced yet, but the answer is 1015 and not 1011: the join is checked before the
  // receiver is looked up.
  EXPECT_EQ(1015, chat()->sendPublicMessage("early"));
  EXPECT_EQ(1015, chat()->sendPrivateMessage("early", "a"));
  JoinWithA();
  for (const Case& c : cases) {
    const int rv = c.toId ? chat()->sendPrivateMessage(c.message, c.toId)
                          : chat()->sendPublicMessage(c.message);
    EXPECT_EQ(c.result, rv) << c.name;
  }
  EXPECT_TRUE(SentTexts().empty());
  unsigned count = 10;
  std::vector<vexo::nyx::Message> out;
  EXPECT_EQ(0, chat()->getPublicHistoryMessage(false, 0, count, out));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(1011, chat()->getPrivateHistoryMessage("zz", false, 0, count, out));
}

TEST_F(ChatTest, ReceivedMessagesReachTheListenerWithTheSenderAndItsTime) {
  JoinWithA();
  Send(room_pdu::PUBLIC_TEXT_MSG, TextBody("from a", 1234), 21);
  Send(room_pdu::PRIVATE_TEXT_MSG, TextBody("only you", 0), 21);
  // Number 99 was never announced. The message is delivered and kept all the same, with an empty
  // sender id and name.
  Send(room_pdu::PUBLIC_TEXT_MSG, TextBody("who?", 7), 99);
  const int32_t before =
      static_cast<int32_t>(CRtTimeValue::GetTimeOfDay().GetSec());
  ASSERT_TRUE(PumpUntilMessages(3));
  const std::vector<vexo::nyx::Message> got = chat_.messages();
  EXPECT_EQ((Lines{"public", "private", "public"}), chat_.kinds());
  EXPECT_EQ(1234, got[0].timestamp);
  EXPECT_EQ("a", got[0].fromId);
  EXPECT_EQ("name-a", got[0].fromName);
  // No time from the sender: the own clock's.
  EXPECT_NEAR(before, got[1].timestamp, 2);
  EXPECT_EQ("", got[2].fromId);
  EXPECT_EQ("", got[2].fromName);
  for (rtcbase::RtThread* thread : chat_.threads())
    EXPECT_EQ(rtcbase::RtThread::mainThread(), thread);

  // Sent and received private messages share the participant's list.
  ASSERT_EQ(0, chat()->sendPrivateMessage("answer", "a"));
  unsigned count = 10;
  std::vector<vexo::nyx::Message> out;
  ASSERT_EQ(0, chat()->getPrivateHistoryMessage("a", false, 0, count, out));
  EXPECT_EQ((Lines{"only you", "answer"}), Texts(out));
  count = 10;
  ASSERT_EQ(0, chat()->getPublicHistoryMessage(false, 0, count, out));
  EXPECT_EQ((Lines{"from a", "who?"}), Texts(out));
}

// The closure runs inside the notice of "first" and leaves the room while "second" waits. left
// starts at -1, so that 0 proves the leave ran and succeeded. Both results are captured by
// reference and read after JoinCaller().
TEST_F(ChatTest, AListenerMayLeaveWhileTheNextMessageWaits) {
  JoinWithA();
  bool returned = false;
  int left = -1;
  chat_.RunDuringNext([&] {
    returned = CallWhileNextMessageWaits(room_pdu::PUBLIC_TEXT_MSG,
                                         TextBody("second", 2), 21,
                                         [&] { left = room_->leave(0); });
  });
  Send(room_pdu::PUBLIC_TEXT_MSG, TextBody("first", 1), 21);
  ASSERT_TRUE(PumpUntilMessages(1));
  JoinCaller();
  EXPECT_TRUE(returned);
  EXPECT_EQ(0, left);
  EXPECT_EQ("first", Texts(chat_.messages())[0]);
}

TEST_F(ChatTest, PagingRunsBothWaysFromBegin) {
  JoinWithA();
  for (const char* text : {"m1", "m2", "m3"})
    ASSERT_EQ(0, chat()->sendPublicMessage(text));
  // begin counts from the oldest message going forward and from the newest in reverse. With m1,
  // m2, m3 stored, forward from 1 skips m1 and gives m2, m3; reverse from 1 skips m3 and gives m2,
  // m1. A begin past the last message, such as reverse from 3, gives an empty page and still
  // returns 0.
  struct Case {
    bool reverse;
    unsigned begin;
    unsigned count;
    Lines texts;
  } cases[] = {{false, 1, 5, {"m2", "m3"}},
               {true, 1, 5, {"m2", "m1"}},
               {true, 3, 5, {}},
               {false, 0, 0, {}},
               {false, 5, 2, {}},
               {true, 0, 2, {"m3", "m2"}},
               {false, 0, 2, {"m1", "m2"}}};
  for (const Case& c : cases) {
    unsigned count = c.count;
    std::vector<vexo::nyx::Message> out(3);  // emptied first
    ASSERT_EQ(0, chat()->getPublicHistoryMessage(c.reverse, c.begin, count,
                                                 out));
    EXPECT_EQ(c.texts, Texts(out)) << c.reverse << " " << c.begin;
    EXPECT_EQ(c.texts.size(), count) << c.reverse << " " << c.begin;
  }
  unsigned count = 1;
  std::vector<vexo::nyx::Message> out;
  EXPECT_EQ(1008, chat()->getPrivateHistoryMessage("", false, 0, count, out));
}

TEST_F(ChatTest, AConversationKeepsItsNewestMessagesUpToTheCap) {
  JoinWithA();
  // Five more than the cap pushes out n0 to n4, so the oldest left is n5 and the newest is
  // numbered kMaxMessages + 4. The history is read without pumping: it does not depend on the
  // listener having been told.
  for (size_t i = 0; i < ChatImp::kMaxMessages + 5; ++i)
    Send(room_pdu::PRIVATE_TEXT_MSG, TextBody("n" + std::to_string(i), 1), 21);
  unsigned count = 1;
  std::vector<vexo::nyx::Message> out;
  ASSERT_EQ(0, chat()->getPrivateHistoryMessage("a", false, 0, count, out));
  EXPECT_EQ((Lines{"n5"}), Texts(out));
  count = 100000;
  ASSERT_EQ(0, chat()->getPrivateHistoryMessage("a", true, 0, count, out));
  EXPECT_EQ(ChatImp::kMaxMessages, count);
  EXPECT_EQ("n" + std::to_string(ChatImp::kMaxMessages + 4), out[0].message);
}

TEST_F(ChatTest, UnInitEmptiesTheHistoryAndANewInitStartsAfresh) {
  JoinWithA();
  ASSERT_EQ(0, chat()->sendPublicMessage("before"));
  ASSERT_EQ(0, chat()->sendPrivateMessage("before", "a"));
  ChatImp* module = chat();
  module->UnInit();
  EXPECT_EQ(nullptr, module->getRoom());
  unsigned count = 5;
  std::vector<vexo::nyx::Message> out;
  // An unbound module has no conversations, not even the public one, hence 1011 instead of an
  // empty page; a send answers 1005.
  EXPECT_EQ(1011, module->getPublicHistoryMessage(false, 0, count, out));
  EXPECT_EQ(1005, module->sendPublicMessage("unbound"));
  module->Init(room_.get(), room_->worker(), rtcbase::RtThread::mainThread());
  count = 5;
  // Init brings the public conversation back, empty, so the query succeeds with a count of 0. The
  // private one with "a" is not brought back, so asking for it fails with 1011.
  EXPECT_EQ(0, module->getPublicHistoryMessage(false, 0, count, out));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(1011, module->getPrivateHistoryMessage("a", false, 0, count, out));
  EXPECT_EQ(nullptr, vexo::nyx::IMChat::getChat(nullptr));
  EXPECT_EQ(module, vexo::nyx::IMChat::getChat(room_.get()));
}

}  // namespace
}  // namespace rtcimp
