#include "src/nyxbase/rtsigslot.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcbase {
namespace {

// Writes "<name>:<value>" for every call into a shared log.
class Listener : public has_slots {
 public:
  Listener(const std::string& name, std::vector<std::string>* log)
      : name_(name), log_(log) {}
  void On(int value) { log_->push_back(name_ + ":" + std::to_string(value)); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(RtSigslotTest, EmitsInConnectionOrderIncludingRepeatedConnections) {
  std::vector<std::string> log;
  Listener a("a", &log);
  Listener b("b", &log);
  signal1<int> signal;
  signal.connect(&a, &Listener::On);
  signal.connect(&b, &Listener::On);
  signal.connect(&a, &Listener::On);
  signal(1);
  EXPECT_EQ((std::vector<std::string>{"a:1", "b:1", "a:1"}), log);

  log.clear();
  signal.disconnect(&a);
  signal(2);
  EXPECT_EQ(std::vector<std::string>{"b:2"}, log);
  signal.disconnect_all();
  EXPECT_TRUE(signal.is_empty());
}

TEST(RtSigslotTest, ADestroyedHolderIsNeverCalled) {
  std::vector<std::string> log;
  signal1<int> signal;
  Listener b("b", &log);
  {
    Listener a("a", &log);
    signal.connect(&a, &Listener::On);
    signal.connect(&b, &Listener::On);
  }
  signal(3);
  EXPECT_EQ(std::vector<std::string>{"b:3"}, log);
}

TEST(RtSigslotTest, ADestroyedSignalIsForgottenByItsHolders) {
  std::vector<std::string> log;
  Listener a("a", &log);
  signal1<int> live;
  live.connect(&a, &Listener::On);
  {
    signal1<int> gone;
    gone.connect(&a, &Listener::On);
  }
  // A copy of the holder is connected to every signal the holder lists:
  // the live one only (a listed dead signal would be used after its end).
  Listener copy(a);
  live(4);
  EXPECT_EQ((std::vector<std::string>{"a:4", "a:4"}), log);
  // Disconnecting everything reaches the live signal, and only it.
  a.disconnect_all();
  copy.disconnect_all();
  EXPECT_TRUE(live.is_empty());
}

TEST(RtSigslotTest, ACopiedHolderIsConnectedWhereTheOriginalIs) {
  std::vector<std::string> log;
  signal1<int> signal;
  Listener a("a", &log);
  signal.connect(&a, &Listener::On);
  {
    Listener copy(a);
    signal(4);
  }
  signal(5);
  EXPECT_EQ((std::vector<std::string>{"a:4", "a:4", "a:5"}), log);
}

// Slots that change the signal while it emits.
class Mutator : public has_slots {
 public:
  void DisconnectOther(int) {
    ++calls;
    signal->disconnect(other);
  }
  void DestroyOther(int) {
    ++calls;
    owned_other.reset();
  }
  void DestroySignal(int) {
    ++calls;
    owned_signal.reset();
  }
  void Count(int) { ++calls; }

  int calls = 0;
  signal1<int>* signal = nullptr;
  has_slots* other = nullptr;
  std::unique_ptr<Mutator> owned_other;
  std::unique_ptr<signal1<int>> owned_signal;
};

TEST(RtSigslotTest, ChangesDuringAnEmissionAreSafe) {
  {
    // A slot disconnects a later one: the later one is skipped.
    signal1<int> signal;
    Mutator first, second;
    first.signal = &signal;
    first.other = &second;
    signal.connect(&first, &Mutator::DisconnectOther);
    signal.connect(&second, &Mutator::Count);
    signal(0);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
    signal(0);
    EXPECT_EQ(0, second.calls);
  }
  {
    // A slot destroys a later holder: it is not called.
    signal1<int> signal;
    Mutator first;
    first.owned_other.reset(new Mutator());
    signal.connect(&first, &Mutator::DestroyOther);
    signal.connect(first.owned_other.get(), &Mutator::Count);
    signal(0);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(nullptr, first.owned_other);
  }
  {
    // A slot destroys the signal: the emission stops there.
    Mutator first, second;
    first.owned_signal.reset(new signal1<int>());
    first.owned_signal->connect(&first, &Mutator::DestroySignal);
    first.owned_signal->connect(&second, &Mutator::Count);
    (*first.owned_signal)(0);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
  }
}

}  // namespace
}  // namespace rtcbase
