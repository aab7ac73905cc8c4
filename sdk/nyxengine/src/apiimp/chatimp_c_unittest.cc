/*
 * Runs the C chat functions against a fake engine, room and chat. The fixture makes a room, and
 * each test obtains its chat from that room as a FakeChat, so it can read what reached the chat
 * and fire the listener itself. Callbacks report through one shared list of strings. Chat uninit
 * needs the engine's working flag, which the fixture therefore holds up around the room's whole
 * life.
 */
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_chat.h"
#include "nyx/nyx_capi_room.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_room.h"

namespace {

using rtcimp::testing::FakeChat;
using rtcimp::testing::FakeEngine;

// At file scope because the tables take captureless lambdas, which can't reach a test's locals.
std::vector<std::string> g_heard;

class ChatCapiTest : public ::testing::Test {
 protected:
  ChatCapiTest() {
    g_heard.clear();
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init("r-chat", nullptr, &room_));
  }
  ~ChatCapiTest() override {
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }

  // The cast relies on the handle being the chat object's own address, not a wrapper around it.
  FakeChat* init(const NYXChatCallback* cb) {
    NYXHandle chat = nullptr;
    EXPECT_EQ(0, nyx_chat_init(room_, cb, &chat));
    return static_cast<FakeChat*>(chat);
  }

  NYXHandle room_ = nullptr;
};

// The time also names the sender: Msg(2, "b") comes from "u2".
vexo::nyx::Message Msg(int time, const std::string& text) {
  vexo::nyx::Message m;
  m.timestamp = time;
  m.fromId = "u" + std::to_string(time);
  m.fromName = "n";
  m.message = text;
  return m;
}

TEST_F(ChatCapiTest, SecondInitKeepsTheFirstTable) {
  const NYXChatCallback first = {
      [](NYXHandle, const NYXMessage* m) {
        g_heard.push_back(std::string("first ") + m->message);
      },
      nullptr};
  // Fills the private slot that the first table leaves null, so merging the tables would show up
  // as well as replacing them.
  const NYXChatCallback second = {
      [](NYXHandle, const NYXMessage*) { g_heard.push_back("second"); },
      [](NYXHandle, const NYXMessage*) { g_heard.push_back("second"); }};
  FakeChat* chat = init(&first);
  EXPECT_EQ(chat, init(&second));
  EXPECT_EQ(1, chat->listenerSets);
  chat->listener->onPublicMessage(Msg(1, "hello"));
  chat->listener->onPrivateMessage(Msg(2, "dropped"));
  EXPECT_EQ(std::vector<std::string>{"first hello"}, g_heard);
}

TEST_F(ChatCapiTest, MessagesAreLengthBytesZerosIncluded) {
  FakeChat* chat = init(nullptr);
  // No terminator at the end: length 3 must send 'h', 0, 'i', where a strlen would stop after "h".
  const char text[] = {'h', 0, 'i', 'x'};
  EXPECT_EQ(0, nyx_chat_sendPublicMessage(chat, text, 3));
  EXPECT_EQ(0, nyx_chat_sendPublicMessage(chat, text, 0));
  EXPECT_EQ(0, nyx_chat_sendPrivateMessage(chat, text, 1, "u7"));
  EXPECT_EQ((std::vector<std::string>{std::string(text, 3), "", "h"}),
            chat->sent);
  EXPECT_EQ("u7", chat->sentTo);
  EXPECT_EQ(1008, nyx_chat_sendPublicMessage(chat, nullptr, 3));
  EXPECT_EQ(1008, nyx_chat_sendPrivateMessage(chat, text, 1, nullptr));
  EXPECT_EQ(1008, nyx_chat_sendPublicMessage(nullptr, text, 1));
}

// With latestFirst set, begin skips from the newest message, otherwise from the oldest. Of a, b,
// c, d, begin 1 and capacity 2 skip d and give c, b.
struct HistoryCase {
  const char* name;
  int latestFirst;
  unsigned begin;
  unsigned capacity;
  std::vector<std::string> texts;
};

TEST_F(ChatCapiTest, HistoryGivesTheSmallerOfCountAndWhatIsKept) {
  FakeChat* chat = init(nullptr);
  chat->history = {Msg(1, "a"), Msg(2, "b"), Msg(3, "c"), Msg(4, "d")};
  const HistoryCase cases[] = {
      {"more wanted than kept", 0, 0, 10, {"a", "b", "c", "d"}},
      {"latest first from the second newest", 1, 1, 2, {"c", "b"}},
      {"oldest first from the third", 0, 2, 10, {"c", "d"}},
      {"none wanted", 0, 0, 0, {}},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    NYXMessage records[10];
    // Nonzero filler, so that text left unwritten or unterminated can't pass as an empty or ended
    // string.
    memset(records, 'x', sizeof(records));
    NYXMessage* array = records;
    // Goes in as the capacity and comes back as the number of records written.
    unsigned count = c.capacity;
    EXPECT_EQ(0, nyx_chat_getPublicHistoryMessage(chat, c.latestFirst, c.begin,
                                                  &count, &array));
    // Stops the test on a mismatch, since the loop indexes texts by count.
    ASSERT_EQ(c.texts.size(), count);
    for (unsigned i = 0; i < count; ++i)
      EXPECT_EQ(c.texts[i], records[i].message);
  }
  NYXMessage one;
  NYXMessage* array = &one;
  unsigned count = 1;
  // The chat's error code is passed on, yet the record and count are still filled in.
  chat->result = 1011;
  EXPECT_EQ(1011, nyx_chat_getPrivateHistoryMessage(chat, "u9", 1, 0, &count,
                                                    &array));
  EXPECT_EQ("u9", chat->historyUser);
  EXPECT_EQ(1u, count);
  EXPECT_STREQ("d", one.message);
  // The chat would still answer 1011, so 1008 shows that the arguments are checked first.
  EXPECT_EQ(1008, nyx_chat_getPublicHistoryMessage(chat, 0, 0, nullptr, &array));
  EXPECT_EQ(1008, nyx_chat_getPrivateHistoryMessage(chat, nullptr, 0, 0,
                                                    &count, &array));
}

TEST_F(ChatCapiTest, UninitWhileTheEngineDoesNotWorkKeepsTheAdapter) {
  const NYXChatCallback table = {
      [](NYXHandle, const NYXMessage*) { g_heard.push_back("heard"); },
      nullptr};
  FakeChat* chat = init(&table);
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_chat_uninit(chat));
  // The refused uninit must leave the listener installed and still forwarding to its table.
  chat->listener->onPublicMessage(Msg(1, "x"));
  EXPECT_EQ(std::vector<std::string>{"heard"}, g_heard);
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, nyx_chat_uninit(chat));
  // Reads the chat after its uninit: the fake outlives it and only loses its listener.
  EXPECT_EQ(nullptr, chat->listener);
  // A new init installs a fresh adapter with the new table.
  const NYXChatCallback other = {
      [](NYXHandle, const NYXMessage*) { g_heard.push_back("other"); },
      nullptr};
  init(&other);
  chat->listener->onPublicMessage(Msg(1, "x"));
  EXPECT_EQ((std::vector<std::string>{"heard", "other"}), g_heard);
}

}  // namespace
