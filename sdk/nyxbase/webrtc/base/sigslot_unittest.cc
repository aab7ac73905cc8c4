#include "webrtc/base/sigslot.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"

namespace sigslot {
namespace {

// A holder that appends its name to a shared log when called, and then runs
// an optional action (which may destroy the holder itself).
class Recorder : public has_slots<> {
 public:
  Recorder(std::string* log, char name) : log_(log), name_(name) {}

  void OnSignal() {
    log_->push_back(name_);
    if (action_) {
      std::function<void()> action = action_;
      action();  // |this| may be gone now.
    }
  }
  void OnInt(int) { OnSignal(); }

  void set_action(std::function<void()> action) { action_ = std::move(action); }
  char name() const { return name_; }
  size_t sender_count() const { return senders_.size(); }
  bool has_sender(_signal_base_interface* s) const {
    return senders_.count(s) != 0;
  }

 private:
  std::string* const log_;
  const char name_;
  std::function<void()> action_;
};

// Exposes the connection list, to see that dead connections do not linger.
template <class... Args>
class TestSignal : public signal_with_thread_policy<single_threaded, Args...> {
 public:
  size_t connection_count() const { return this->connected_slots_.size(); }
};

TEST(SigslotTest, CallsSlotsInConnectionOrderWithTheArguments) {
  struct Sink : has_slots<> {
    void On5(int a, char b, const std::string& c, double d, int* e) {
      calls.push_back(std::to_string(a) + b + c + std::to_string(d) +
                      std::to_string(*e));
    }
    void On0() { calls.push_back("0"); }
    std::vector<std::string> calls;
  };
  Sink first, second;
  signal5<int, char, const std::string&, double, int*> sig5;
  sig5.connect(&second, &Sink::On5);
  sig5.connect(&first, &Sink::On5);
  int e = 7;
  sig5(1, 'x', "y", 0.5, &e);
  sig5.emit(2, 'z', "w", 1.5, &e);
  EXPECT_EQ(std::vector<std::string>({"1xy0.5000007", "2zw1.5000007"}),
            second.calls);
  EXPECT_EQ(second.calls, first.calls);

  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  signal0<> sig0;
  sig0.connect(&c, &Recorder::OnSignal);
  sig0.connect(&a, &Recorder::OnSignal);
  sig0.connect(&b, &Recorder::OnSignal);
  sig0();
  EXPECT_EQ("cab", log);
}

TEST(SigslotTest, ConnectAcceptsAMemberFunctionOfABaseClass) {
  struct Derived : Recorder {
    using Recorder::Recorder;
  };
  std::string log;
  Derived d(&log, 'd');
  signal1<int> sig;
  sig.connect(&d, &Recorder::OnInt);
  sig(1);
  EXPECT_EQ("d", log);
}

TEST(SigslotTest, DuplicateConnectionsAreEachCalledAndAllGoOnDisconnect) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b');
  TestSignal<> sig;
  sig.connect(&a, &Recorder::OnSignal);
  sig.connect(&b, &Recorder::OnSignal);
  sig.connect(&a, &Recorder::OnSignal);
  EXPECT_EQ(1u, a.sender_count());
  sig.emit();
  EXPECT_EQ("aba", log);

  sig.disconnect(&a);
  EXPECT_EQ(0u, a.sender_count());
  EXPECT_EQ(1u, sig.connection_count());
  log.clear();
  sig.emit();
  EXPECT_EQ("b", log);

  // Disconnecting a holder that is not connected changes nothing.
  sig.disconnect(&a);
  sig.emit();
  EXPECT_EQ("bb", log);
}

// What a slot does to the connections of the signal that is calling it.
enum class Action {
  kNone,
  kDisconnectSelf,
  kDisconnectTarget,
  kDestroySelf,
  kDestroyTarget,
  kConnectTarget,
  kDisconnectAll,
  kCopySelf,
};

struct MutationCase {
  const char* name;
  int actor;  // Index of the holder that acts (a=0 ...), on the first call.
  Action action;
  int target;
  const char* first_emission;
  const char* second_emission;
};

// a, b and c are connected in that order; d is not connected.
const MutationCase kMutationCases[] = {
    {"Nothing", 1, Action::kNone, 0, "abc", "abc"},
    {"SelfDisconnect", 1, Action::kDisconnectSelf, 1, "abc", "ac"},
    {"LastDisconnectsItself", 2, Action::kDisconnectSelf, 2, "abc", "ab"},
    {"DisconnectNext", 1, Action::kDisconnectTarget, 2, "ab", "ab"},
    {"DisconnectPrevious", 1, Action::kDisconnectTarget, 0, "abc", "bc"},
    {"DisconnectTwoAhead", 0, Action::kDisconnectTarget, 2, "ab", "ab"},
    {"DestroyNext", 1, Action::kDestroyTarget, 2, "ab", "ab"},
    {"DestroyPrevious", 1, Action::kDestroyTarget, 0, "abc", "bc"},
    {"DestroySelf", 1, Action::kDestroySelf, 1, "abc", "ac"},
    {"ConnectNew", 0, Action::kConnectTarget, 3, "abcd", "abcd"},
    {"DisconnectAll", 1, Action::kDisconnectAll, 0, "ab", ""},
    {"CopySelf", 0, Action::kCopySelf, 0, "abca", "abca"},
};

class SigslotMutationTest : public ::testing::TestWithParam<MutationCase> {
 protected:
  void SetUp() override {
    for (char name : std::string("abcd"))
      holders_.emplace_back(new Recorder(&log_, name));
    for (int i = 0; i < 3; ++i)
      sig_.connect(holders_[i].get(), &Recorder::OnSignal);
  }

  void Act(const MutationCase& c) {
    Recorder* target = holders_[c.target].get();
    switch (c.action) {
      case Action::kNone:
        break;
      case Action::kDisconnectSelf:
      case Action::kDisconnectTarget:
        sig_.disconnect(target);
        break;
      case Action::kDestroySelf:
      case Action::kDestroyTarget:
        holders_[c.target].reset();
        break;
      case Action::kConnectTarget:
        sig_.connect(target, &Recorder::OnSignal);
        break;
      case Action::kDisconnectAll:
        sig_.disconnect_all();
        break;
      case Action::kCopySelf:
        copies_.emplace_back(new Recorder(*target));
        break;
    }
  }

  std::string log_;
  TestSignal<> sig_;
  std::vector<std::unique_ptr<Recorder>> holders_;
  std::vector<std::unique_ptr<Recorder>> copies_;
};

TEST_P(SigslotMutationTest, EmissionSurvivesAndSkipsWhatWasRemoved) {
  const MutationCase& c = GetParam();
  bool done = false;
  holders_[c.actor]->set_action([this, &c, &done] {
    if (done)
      return;
    done = true;
    Act(c);
  });
  sig_.emit();
  EXPECT_EQ(c.first_emission, log_);
  log_.clear();
  sig_.emit();
  EXPECT_EQ(c.second_emission, log_);
  // Removed connections are freed once the emission is over, and every
  // holder's senders agree with the signal.
  EXPECT_EQ(strlen(c.second_emission), sig_.connection_count());
  for (const auto& holder : holders_) {
    if (holder) {
      const bool connected = strchr(c.second_emission, holder->name());
      EXPECT_EQ(connected, holder->has_sender(&sig_)) << holder->name();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mutations,
    SigslotMutationTest,
    ::testing::ValuesIn(kMutationCases),
    [](const ::testing::TestParamInfo<MutationCase>& info) {
      return std::string(info.param.name);
    });

TEST(SigslotTest, RemovalInsideANestedEmissionHoldsForTheOuterOne) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  TestSignal<> sig;
  sig.connect(&a, &Recorder::OnSignal);
  sig.connect(&b, &Recorder::OnSignal);
  sig.connect(&c, &Recorder::OnSignal);
  int depth = 0;
  b.set_action([&] {
    if (++depth == 1) {
      sig.emit();
    } else {
      sig.disconnect(&c);
    }
  });
  sig.emit();
  // Outer a b, inner a b (which removes c), and the outer walk skips c.
  EXPECT_EQ("abab", log);
  EXPECT_EQ(2u, sig.connection_count());
}

TEST(SigslotTest, DestroyedHolderIsForgottenBySignals) {
  std::string log;
  TestSignal<> sig1;
  TestSignal<int> sig2;
  Recorder stays(&log, 's');
  {
    Recorder goes(&log, 'g');
    sig1.connect(&goes, &Recorder::OnSignal);
    sig1.connect(&stays, &Recorder::OnSignal);
    sig2.connect(&goes, &Recorder::OnInt);
  }
  EXPECT_EQ(1u, sig1.connection_count());
  EXPECT_EQ(0u, sig2.connection_count());
  sig1.emit();
  sig2.emit(1);
  EXPECT_EQ("s", log);
}

TEST(SigslotTest, DestroyedSignalIsForgottenByHolders) {
  std::string log;
  Recorder a(&log, 'a');
  signal0<> stays;
  stays.connect(&a, &Recorder::OnSignal);
  {
    signal0<> goes;
    goes.connect(&a, &Recorder::OnSignal);
    goes.connect(&a, &Recorder::OnSignal);
    EXPECT_EQ(2u, a.sender_count());
  }
  EXPECT_EQ(1u, a.sender_count());
  EXPECT_TRUE(a.has_sender(&stays));
  // The copy asks each sender to duplicate: a dangling one would be used.
  Recorder copy(a);
  stays.emit();
  EXPECT_EQ("aa", log);
}

TEST(SigslotTest, DisconnectAllTellsEveryHolder) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b');
  TestSignal<> sig;
  signal0<> other;
  sig.connect(&a, &Recorder::OnSignal);
  sig.connect(&b, &Recorder::OnSignal);
  other.connect(&a, &Recorder::OnSignal);
  sig.disconnect_all();
  EXPECT_EQ(0u, sig.connection_count());
  EXPECT_EQ(0u, b.sender_count());
  EXPECT_TRUE(a.has_sender(&other));
  sig.emit();
  other.emit();
  EXPECT_EQ("a", log);
}

TEST(SigslotTest, HolderDisconnectAllLeavesEverySignal) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b');
  TestSignal<> sig1, sig2;
  sig1.connect(&a, &Recorder::OnSignal);
  sig2.connect(&a, &Recorder::OnSignal);
  sig2.connect(&b, &Recorder::OnSignal);
  a.disconnect_all();
  EXPECT_EQ(0u, a.sender_count());
  EXPECT_EQ(0u, sig1.connection_count());
  sig1.emit();
  sig2.emit();
  EXPECT_EQ("b", log);
}

TEST(SigslotTest, CopiedHolderIsConnectedWhereTheOriginalIs) {
  std::string log;
  Recorder original(&log, 'o'), other(&log, 'x');
  TestSignal<> sig1;
  TestSignal<int> sig2;
  sig1.connect(&original, &Recorder::OnSignal);
  sig1.connect(&other, &Recorder::OnSignal);
  sig2.connect(&original, &Recorder::OnInt);
  {
    Recorder copy(original);
    EXPECT_TRUE(copy.has_sender(&sig1));
    EXPECT_TRUE(copy.has_sender(&sig2));
    // Copies are appended, after every existing connection.
    sig1.emit();
    EXPECT_EQ("oxo", log);
    log.clear();
    sig2.emit(1);
    EXPECT_EQ("oo", log);
  }
  // The copy took its own connections with it; the original keeps its.
  log.clear();
  sig1.emit();
  sig2.emit(1);
  EXPECT_EQ("oxo", log);
  EXPECT_EQ(2u, sig1.connection_count());
}

TEST(SigslotTest, AssignedHolderKeepsItsOwnConnections) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b');
  signal0<> sig_a, sig_b;
  sig_a.connect(&a, &Recorder::OnSignal);
  sig_b.connect(&b, &Recorder::OnSignal);
  static_cast<has_slots<>&>(b) = a;
  EXPECT_FALSE(b.has_sender(&sig_a));
  EXPECT_TRUE(b.has_sender(&sig_b));
  sig_a.emit();
  sig_b.emit();
  EXPECT_EQ("ab", log);
}

TEST(SigslotTest, CopiedSignalCallsTheSameHolders) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b');
  auto original = std::make_unique<signal0<>>();
  original->connect(&a, &Recorder::OnSignal);
  original->connect(&b, &Recorder::OnSignal);
  signal0<> copy(*original);
  EXPECT_TRUE(a.has_sender(&copy));
  original.reset();
  copy.emit();
  EXPECT_EQ("ab", log);
  EXPECT_EQ(1u, a.sender_count());
}

TEST(SigslotTest, SlotMayDestroyTheSignal) {
  std::string log;
  Recorder a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  auto sig = std::make_unique<signal0<multi_threaded_local>>();
  sig->connect(&a, &Recorder::OnSignal);
  sig->connect(&b, &Recorder::OnSignal);
  sig->connect(&c, &Recorder::OnSignal);
  int depth = 0;
  b.set_action([&] {
    if (++depth == 1)
      sig->emit();  // Destroyed from the inner emission.
    else
      sig.reset();
  });
  sig->emit();
  // Outer a b, inner a b; c is never reached.
  EXPECT_EQ("abab", log);
  EXPECT_EQ(0u, a.sender_count());
  EXPECT_EQ(0u, c.sender_count());
}

// A multi-threaded signal holds its lock while emitting, so once disconnect
// returns on another thread, that holder's slot is not running and will not
// run again: the holder may then be destroyed.
TEST(SigslotTest, MultiThreadedDisconnectWaitsForTheEmission) {
  struct Listener : has_slots<> {
    void OnEvent(int) {
      if (!alive.load())
        ++calls_after_disconnect;
      called.Set();
    }
    std::atomic<bool> alive{true};
    std::atomic<int> calls_after_disconnect{0};
    rtc::Event called{false, false};
  };

  signal1<int, multi_threaded_local> sig;
  std::atomic<bool> stop{false};
  std::atomic<int> late_calls{0};
  std::thread emitter([&] {
    while (!stop.load())
      sig.emit(1);
  });

  for (int i = 0; i < 200; ++i) {
    auto listener = std::make_unique<Listener>();
    sig.connect(listener.get(), &Listener::OnEvent);
    ASSERT_TRUE(listener->called.Wait(5000));
    sig.disconnect(listener.get());
    listener->alive = false;
    // Give a racing emission the chance to call it once more.
    sig.emit(2);
    late_calls += listener->calls_after_disconnect.load();
  }
  stop = true;
  emitter.join();
  EXPECT_EQ(0, late_calls.load());
}

}  // namespace
}  // namespace sigslot
