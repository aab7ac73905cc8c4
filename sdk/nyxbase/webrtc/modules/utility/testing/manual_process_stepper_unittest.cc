/*
 * Drives the stepper and its pair of simulated clocks on a single thread, with no waiting and no
 * locks. The fake modules log the simulated time of each call and each attach or detach, so a test
 * can move time forward and then compare the whole history with exact values.
 */
#include "webrtc/modules/utility/testing/manual_process_stepper.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace testing {
namespace {

class FakeModule : public ProcessModule {
 public:
  explicit FakeModule(SimulatedClockPair* clocks, int64_t delay_ms)
      : clocks_(clocks), delay_ms_(delay_ms) {}

  int64_t NextProcessDelayMs() override { return delay_ms_; }
  int32_t Process() override {
    times.push_back(clocks_->TimeInMilliseconds());
    if (on_process)
      on_process();
    return 0;
  }
  void OnProcessThreadAttached(ProcessThread* thread) override {
    attached.push_back(thread);
  }

  std::vector<int64_t> times;
  std::vector<ProcessThread*> attached;
  std::function<void()> on_process;

 private:
  SimulatedClockPair* clocks_;
  int64_t delay_ms_;
};

TEST(SimulatedClockPairTest, MovesClockAndTickTogether) {
  SimulatedClockPair clocks(5000, 0xFFFFFF00u);
  const int64_t tick_before = TickTime::MillisecondTimestamp();
  EXPECT_EQ(0xFFFFFF00u, rtc::Time());
  // 0xFFFFFF00 + 0x200 is 0x100000100, of which the 32-bit time keeps 0x100.
  clocks.AdvanceTimeMilliseconds(0x200);
  EXPECT_EQ(5000 + 0x200, clocks.clock()->TimeInMilliseconds());
  EXPECT_EQ(0x100u, rtc::Time());
  // The extended tick carries on across the 32-bit wrap.
  EXPECT_EQ(tick_before + 0x200, TickTime::MillisecondTimestamp());
}

TEST(ManualProcessStepperTest, CallsModulesWhenDue) {
  SimulatedClockPair clocks(10000);
  ManualProcessStepper stepper(&clocks);
  FakeModule second(&clocks, 1000);
  FakeModule always(&clocks, -5);
  stepper.RegisterModule(&second);
  stepper.RegisterModule(&always);
  stepper.AdvanceTimeMilliseconds(3500);
  // The pass at 10000 only sets the first due time, 11000. Time ends at 13500, short of the fourth
  // one at 14000.
  EXPECT_EQ((std::vector<int64_t>{11000, 12000, 13000}), second.times);
  // A negative delay counts as 0: processed on every pass, and the stepper
  // moves at least 1 ms per pass.
  EXPECT_EQ(3501u, always.times.size());
  // The count is kept in the module's entry, so it has to be read before the module is
  // deregistered.
  EXPECT_EQ(3501, stepper.ProcessCount(&always));

  // WakeUp makes the next pass call the module at once.
  stepper.WakeUp(&second);
  stepper.RunPass();
  // Without the wake-up the module would have waited for 14000.
  EXPECT_EQ(13500, second.times.back());
}

TEST(ManualProcessStepperTest, AttachesOnStartAndDetachesOnStop) {
  SimulatedClockPair clocks;
  ManualProcessStepper stepper(&clocks);
  FakeModule early(&clocks, 10);
  stepper.RegisterModule(&early);
  EXPECT_TRUE(early.attached.empty());
  stepper.Start();
  FakeModule late(&clocks, 10);
  stepper.RegisterModule(&late);
  stepper.Stop();
  // Start attached |early|, while |late| was attached by RegisterModule because the stepper was
  // already started; Stop detached both.
  EXPECT_EQ((std::vector<ProcessThread*>{&stepper, nullptr}), early.attached);
  EXPECT_EQ((std::vector<ProcessThread*>{&stepper, nullptr}), late.attached);
  stepper.Start();
  stepper.DeRegisterModule(&late);
  EXPECT_EQ(nullptr, late.attached.back());
  FakeModule never(&clocks, 10);
  stepper.DeRegisterModule(&never);
  EXPECT_TRUE(never.attached.empty());
}

TEST(ManualProcessStepperTest, ModuleMayDeregisterItselfAndTasksRunInOrder) {
  SimulatedClockPair clocks;
  ManualProcessStepper stepper(&clocks);
  FakeModule once(&clocks, 0);
  FakeModule other(&clocks, 0);
  // Removes the entry RunPass is working on. The pass looks the module up again after Process and
  // moves on when it is gone, so |other| still gets its call.
  once.on_process = [&] { stepper.DeRegisterModule(&once); };
  stepper.RegisterModule(&once);
  stepper.RegisterModule(&other);

  std::vector<int> ran;
  class Task : public ProcessTask {
   public:
    Task(std::vector<int>* ran, int n) : ran_(ran), n_(n) {}
    void Run() override { ran_->push_back(n_); }

   private:
    std::vector<int>* ran_;
    int n_;
  };
  // The stepper takes ownership and deletes the task after it has run.
  stepper.PostTask(new Task(&ran, 1));
  stepper.PostTask(new Task(&ran, 2));
  stepper.AdvanceTimeMilliseconds(3);
  EXPECT_EQ(1u, once.times.size());
  // Moving 3 ms with a module that is always due makes passes at 0, 1, 2 and 3 ms from the start.
  // Both tasks already ran in the first of them, after the modules.
  EXPECT_EQ(4u, other.times.size());
  EXPECT_EQ((std::vector<int>{1, 2}), ran);
}

}  // namespace
}  // namespace testing
}  // namespace webrtc
