// The pending requests by match key: stores, takes, key 0, expiry on a fake
// clock, and answers that come before the call returned or from several of
// the library's threads at once.

#include <atomic>
#include <thread>
#include <vector>

#include <QString>
#include <QVariant>

#include "agents/agent_request_map.h"
#include "agents/chat_msg_data.h"
#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"

namespace {

ChatMsgData Record(const QString& msgId) {
  ChatMsgData record;
  record.setMsgId(msgId);
  return record;
}

QString MsgIdOf(const QVariant& v) {
  return v.value<ChatMsgData>().msgId();
}

struct FakeClock {
  qint64 now = 1000;
  AgentRequestMap::Clock clock() {
    return [this] { return now; };
  }
};

TEST(AgentRequestMap, TakeFindsNothingOnAnEmptyMapOrForAnUnknownKey) {
  AgentRequestMap map;
  QVariant out;
  map.take(7, out);
  EXPECT_FALSE(out.isValid());
  map.insert(8, QVariant::fromValue(Record("a")));
  map.take(7, out);
  EXPECT_FALSE(out.isValid());
  EXPECT_EQ(map.size(), 1);
  // An unknown key leaves what the caller passed untouched.
  QVariant preset(QString("preset"));
  map.take(9, preset);
  EXPECT_EQ(preset.toString(), "preset");
}

TEST(AgentRequestMap, SecondInsertReplacesTheFirstAndATakeRemovesIt) {
  AgentRequestMap map;
  map.insert(5, QVariant::fromValue(Record("first")));
  map.insert(5, QVariant::fromValue(Record("second")));
  QVariant out;
  map.value(5, out);
  EXPECT_EQ(MsgIdOf(out), "second");
  QVariant taken;
  map.take(5, taken);
  EXPECT_EQ(MsgIdOf(taken), "second");
  QVariant again;
  map.take(5, again);
  EXPECT_FALSE(again.isValid());
  EXPECT_EQ(map.size(), 0);
}

TEST(AgentRequestMap, KeyZeroOfARefusedCallIsNotStored) {
  AgentRequestMap map;
  map.insert(0, QVariant::fromValue(Record("refused")));
  EXPECT_EQ(map.size(), 0);
  quint32 key = 99;
  const int result = map.call([](quint32* k) { *k = 0; return 171550; },
                              QVariant::fromValue(Record("refused")), &key);
  EXPECT_EQ(result, 171550);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(map.size(), 0);
}

TEST(AgentRequestMap, EntriesOlderThanThirtyMinutesAreDroppedAtTheNextInsert) {
  struct Case {
    qint64 age;
    bool kept;
  };
  const Case cases[] = {
      {0, true},
      {AgentRequestMap::kMaxAgeMs, true},
      {AgentRequestMap::kMaxAgeMs + 1, false},
      {24LL * 3600 * 1000, false},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    AgentRequestMap map(clock.clock());
    map.insert(1, QVariant::fromValue(Record("old")));
    clock.now += c.age;
    QVariant out;
    map.value(1, out);
    EXPECT_TRUE(out.isValid()) << c.age << ": nothing is dropped before the next insert";
    map.insert(2, QVariant::fromValue(Record("new")));
    EXPECT_EQ(map.size(), c.kept ? 2 : 1) << c.age;
    QVariant late;
    map.take(1, late);
    EXPECT_EQ(late.isValid(), c.kept) << c.age;
  }
}

TEST(AgentRequestMap, AKeyStoredAgainKeepsItsNewerEntryWhenTheOldOneExpires) {
  FakeClock clock;
  AgentRequestMap map(clock.clock());
  map.insert(1, QVariant::fromValue(Record("old")));
  clock.now += 20 * 60 * 1000;
  map.insert(1, QVariant::fromValue(Record("renewed")));
  clock.now += 20 * 60 * 1000;  // the first store is 40 minutes old
  map.insert(2, QVariant::fromValue(Record("other")));
  QVariant out;
  map.take(1, out);
  EXPECT_EQ(MsgIdOf(out), "renewed");
}

class AgentRequestMapWithLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    mxsim::Use();
    mxsim::Reset();
    ASSERT_EQ(MXSDK_Initialize(), 0);
    char user[MXSDK_LOGIN_TEXT] = "alice";
    char empty[MXSDK_LOGIN_TEXT] = "";
    MXLoginInfo login = {1, user, empty, empty, empty, empty, empty};
    ASSERT_EQ(Login(&login), 0);
  }
  void TearDown() override {
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
  }
};

TEST_F(AgentRequestMapWithLibrary, AnAnswerBeforeTheCallReturnedFindsItsRecord) {
  AgentRequestMap map;
  mxsim::SetAnswerBeforeReturn(true);
  std::atomic<bool> found{false};
  mxsim::Script("WithDrawMessage", [&](const mxsim::Row& row) {
    QVariant out;
    map.take(row.key, out);  // waits for the store the call is making
    found = MsgIdOf(out) == "m-1";
  });
  quint32 key = 0;
  map.call([](quint32* k) { return WithDrawMessage(k, "m-1", 1); },
           QVariant::fromValue(Record("m-1")), &key);
  mxsim::WaitIdle();
  EXPECT_NE(key, 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(map.size(), 0);
}

TEST_F(AgentRequestMapWithLibrary, StoresFromTwoThreadsAreTakenByFourCallbackThreads) {
  // The record's type is registered once before the threads, as the program
  // registers its types at start-up: a first registration racing on two
  // threads runs inside Qt's registry, under locks ThreadSanitizer cannot see.
  qRegisterMetaType<ChatMsgData>();
  AgentRequestMap map;
  constexpr int kPerThread = 200;
  // The GUI thread's and the agent thread's requests.
  auto store = [&](const char* prefix) {
    for (int i = 0; i < kPerThread; ++i) {
      map.call([](quint32* k) { return DeleteMessage(k, 1, "m"); },
               QVariant::fromValue(Record(QString("%1%2").arg(prefix).arg(i))));
    }
  };
  std::thread agent(store, "agent");
  store("gui");
  agent.join();
  ASSERT_EQ(map.size(), 2 * kPerThread);
  // Keys were handed out from 1; four library threads answer a quarter each.
  std::atomic<int> taken{0};
  mxsim::FireFromThreads(4, [&](int t) {
    for (quint32 key = 1 + t; key <= 2 * kPerThread; key += 4) {
      QVariant out;
      map.take(key, out);
      if (out.canConvert<ChatMsgData>())
        ++taken;
    }
  });
  EXPECT_EQ(taken.load(), 2 * kPerThread);
  EXPECT_EQ(map.size(), 0);
}

TEST(AgentRequestMap, InstanceIsOneMapForEveryThread) {
  std::vector<AgentRequestMap*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&seen, i] { seen[i] = AgentRequestMap::instance(); });
  for (auto& t : threads)
    t.join();
  for (AgentRequestMap* map : seen)
    EXPECT_EQ(map, AgentRequestMap::instance());
}

}  // namespace
