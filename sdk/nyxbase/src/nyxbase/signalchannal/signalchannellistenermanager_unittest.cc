/*
 * Checks the order in which the manager calls its listeners, above all when a callback adds or
 * removes one during the walk. Each JournalListener appends its entries to one shared vector, so
 * comparing that vector with an expected list shows both who was called and in what order. The
 * last test uses a bare channel to check a default of the SignalChannel base class.
 */
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcbase {
namespace {

// Writes its name into a shared journal and runs an optional action.
class JournalListener : public SignalChannel::Listener {
 public:
  JournalListener(const std::string& name, std::vector<std::string>* journal)
      : name_(name), journal_(journal) {}
  // Runs after the journal entry is written, so a listener that removes itself still shows up for
  // the current call.
  std::function<void()> on_call;

  void OnStateChange(SignalChannel*, SignalChannel::SignalState state,
                     int code) override {
    // State and code are written as numbers: state 2 with code 5 gives A:s2/5.
    journal_->push_back(name_ + ":s" + std::to_string(state) + "/" +
                        std::to_string(code));
    if (on_call)
      on_call();
  }
  void OnReceive(SignalChannel*, const char* data, int len) override {
    journal_->push_back(name_ + ":" + std::string(data, len));
    if (on_call)
      on_call();
  }

 private:
  std::string name_;
  std::vector<std::string>* journal_;
};

class ListenerManagerTest : public ::testing::Test {
 protected:
  std::vector<std::string> journal_;
  JournalListener a_{"A", &journal_}, b_{"B", &journal_}, c_{"C", &journal_};
  SignalChannelListenerManager manager_;

  void AddAll() {
    manager_.AddListener(&a_);
    manager_.AddListener(&b_);
    manager_.AddListener(&c_);
  }
};

TEST_F(ListenerManagerTest, DuplicateAddIsRefusedAndCalledOnce) {
  EXPECT_EQ(0, manager_.AddListener(&a_));
  // The refused add leaves both lists alone, which the single journal entry below confirms.
  EXPECT_EQ(1021, manager_.AddListener(&a_));
  manager_.OnReceive(nullptr, "r", 1);
  EXPECT_EQ(std::vector<std::string>{"A:r"}, journal_);
  EXPECT_EQ(0, manager_.RemoveListener(&b_));  // unknown: harmless
}


TEST_F(ListenerManagerTest, ChangesDuringReceiveFollowTheDispatchRules) {
  // B removes itself: C still gets this record, B no later one.
  AddAll();
  b_.on_call = [this] { manager_.RemoveListener(&b_); };
  manager_.OnReceive(nullptr, "1", 1);
  manager_.OnReceive(nullptr, "2", 1);
  EXPECT_EQ((std::vector<std::string>{"A:1", "B:1", "C:1", "A:2", "C:2"}),
            journal_);
}

// B is taken out of the running walk as well as the registration, so it misses even the record
// during which A removed it.
TEST_F(ListenerManagerTest, RemovingALaterListenerSkipsItAtOnce) {
  AddAll();
  a_.on_call = [this] { manager_.RemoveListener(&b_); };
  manager_.OnReceive(nullptr, "1", 1);
  EXPECT_EQ((std::vector<std::string>{"A:1", "C:1"}), journal_);
}

TEST_F(ListenerManagerTest, ListenerAddedDuringReceiveGetsTheSameRecordLast) {
  manager_.AddListener(&a_);
  manager_.AddListener(&b_);
  // C is added while A runs and so stands behind B in the walk.
  a_.on_call = [this] {
    manager_.AddListener(&c_);
    a_.on_call = nullptr;
  };
  manager_.OnReceive(nullptr, "1", 1);
  EXPECT_EQ((std::vector<std::string>{"A:1", "B:1", "C:1"}), journal_);
}

TEST_F(ListenerManagerTest, SelfRemovalDuringStateChangeIsSafe) {
  AddAll();
  // A is at the front when it removes itself, so the walk must go on with B without popping
  // another entry.
  a_.on_call = [this] { manager_.RemoveListener(&a_); };
  manager_.OnStateChange(nullptr, SignalChannel::SS_CONNECTED, 5);
  manager_.OnStateChange(nullptr, SignalChannel::SS_DISCONNECTED, 0);
  EXPECT_EQ((std::vector<std::string>{"A:s2/5", "B:s2/5", "C:s2/5", "B:s4/0",
                                      "C:s4/0"}),
            journal_);
}

TEST_F(ListenerManagerTest, EmptyRecordAndNullEntries) {
  // The manager accepts null and the walk passes over it, so only A writes an entry.
  manager_.AddListener(nullptr);
  manager_.AddListener(&a_);
  manager_.OnReceive(nullptr, "", 0);
  EXPECT_EQ(std::vector<std::string>{"A:"}, journal_);
}

// A channel that overrides nothing of GetLocalAddress.
class BareChannel : public SignalChannel {
 public:
  // The test keeps its channel on the stack, so the counts are constants and nothing is deleted.
  int AddRef() const override { return 1; }
  int Release() const override { return 1; }
  std::string GetId() override { return ""; }
  int GetState() override { return 0; }
  int Connect(const std::string&, int) override { return 0; }
  int DisConnect() override { return 0; }
  int ReConnect() override { return 0; }
  int Send(const std::string&) override { return 0; }
  int Send(const char*, int) override { return 0; }
  int AddListener(Listener*) override { return 0; }
  int RemoveListener(Listener*) override { return 0; }
  std::string GetServerIp() override { return ""; }
  bool IsHttpsProxy() override { return false; }
};

TEST(SignalChannelTest, BaseGetLocalAddressLeavesOutputs) {
  BareChannel channel;
  // Values that a write would visibly replace; finding them unchanged shows that the base version
  // assigns neither output.
  std::string ip = "keep";
  int port = 77;
  channel.GetLocalAddress(ip, port);
  EXPECT_EQ("keep", ip);
  EXPECT_EQ(77, port);
}

}  // namespace
}  // namespace rtcbase
