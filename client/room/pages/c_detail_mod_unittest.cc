#include "room/pages/c_detail_mod.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "gtest/gtest.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"
#include "testing/thread_handover.h"

namespace {

// A module as the engine offers them: one listener, set and cleared.
class TestModule {
 public:
  class IListener {
   public:
    virtual void onValue(const std::string& value) = 0;
    virtual void onCount(int count) = 0;

   protected:
    ~IListener() = default;
  };

  int setListener(IListener* listener) {
    std::lock_guard<std::mutex> lock(mutex);
    this->listener = listener;
    registrations.push_back(listener);
    return 0;
  }
  // Calls the listener as the engine thread would.
  void fireValue(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onValue(value);
  }
  void fireCount(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onCount(count);
  }

  std::mutex mutex;
  IListener* listener = nullptr;
  std::vector<IListener*> registrations;
};

}  // namespace

class TestPage : public CDetailMod<TestModule, TestModule::IListener> {
  Q_OBJECT
 public:
  TestPage(QWidget* parent, RoomWindowFace* room, TestModule* module)
      : CDetailMod(parent, room, module) {
    connect(this, SIGNAL(sig_onValue(const std::string&)), this,
            SLOT(slot_onValue(const std::string&)));
    connect(this, SIGNAL(sig_onCount(int)), this, SLOT(slot_onCount(int)));
    startListening();
  }
  // The listener operations are this class's: once its destructor has run,
  // a call made meanwhile would reach the abstract base.
  ~TestPage() override { stopListening(); }

  void onValue(const std::string& value) override {
    deliver([&] { Q_EMIT sig_onValue(value); });
  }
  void onCount(int count) override {
    deliver([&] { Q_EMIT sig_onCount(count); });
  }

  std::vector<std::string> seen;
  std::atomic<int> slotCalls{0};

 Q_SIGNALS:
  void sig_onValue(const std::string& value);
  void sig_onCount(int count);

 private Q_SLOTS:
  void slot_onValue(const std::string& value) {
    ++slotCalls;
    if (!roomWorking("TestPage::slot_onValue"))
      return;
    seen.push_back(value);
  }
  void slot_onCount(int count) {
    ++slotCalls;
    if (!roomWorking("TestPage::slot_onCount"))
      return;
    seen.push_back("#" + std::to_string(count));
  }
};

namespace {

class DetailModTest : public testing::Test {
 protected:
  DetailModTest() { engine.start(); }
  ~DetailModTest() override {
    engine.quit();
    engine.wait();
  }
  // Runs |work| on the engine's callback thread and lets the GUI thread
  // take the queued events.
  void onEngine(std::function<void()> work) {
    runOnThread(&engine, std::move(work));
    QCoreApplication::processEvents();
  }

  FakeRoomWindow room;
  TestModule module;
  QThread engine;
};

TEST_F(DetailModTest, RegistersAtOnceAndUnregistersWhenDestroyed) {
  auto page = std::make_unique<TestPage>(nullptr, &room, &module);
  TestModule::IListener* asListener = page.get();
  EXPECT_EQ(module.listener, asListener);
  EXPECT_EQ(page->module(), &module);
  page.reset();
  ASSERT_EQ(module.registrations.size(), 2u);
  EXPECT_EQ(module.registrations[1], nullptr);
}

TEST_F(DetailModTest, EngineEventsReachTheSlotsInOrderWithCopiedValues) {
  TestPage page(nullptr, &room, &module);
  onEngine([&] {
    std::string transient = "first";
    module.fireValue(transient);
    transient.assign("overwritten after the call");
    module.fireCount(7);
    auto freed = std::make_unique<std::string>("second, from memory freed");
    module.fireValue(*freed);
    freed.reset();
  });
  EXPECT_EQ(page.seen, (std::vector<std::string>{
                           "first", "#7", "second, from memory freed"}));
}

TEST_F(DetailModTest, EventsWhileTheRoomWindowLeavesAreDroppedWithTheLine) {
  TestPage page(nullptr, &room, &module);
  room.working = false;
  QtLogCapture log;
  onEngine([&] { module.fireValue("late"); });
  EXPECT_EQ(page.slotCalls, 1);
  EXPECT_TRUE(page.seen.empty());
  EXPECT_EQ(log.count("TestPage::slot_onValue  return; _room_wnd.is_working()  "
                      "false"),
            1)
      << log.all().toStdString();
}

TEST_F(DetailModTest, AReleasedModuleIsNeverCalledAgain) {
  TestPage page(nullptr, &room, &module);
  page.releaseModule();
  EXPECT_EQ(page.module(), nullptr);
  EXPECT_EQ(module.listener, nullptr);
  // A call the engine had already started is dropped.
  TestModule::IListener* stale = &page;
  onEngine([&] { stale->onValue("stale"); });
  EXPECT_EQ(page.slotCalls, 0);
  EXPECT_EQ(module.registrations.size(), 2u);
}

TEST_F(DetailModTest, EventsQueuedBeforeDestructionNeverReachThePage) {
  auto page = std::make_unique<TestPage>(nullptr, &room, &module);
  runOnThread(&engine, [&] { module.fireValue("queued"); });
  page.reset();
  QCoreApplication::processEvents();
  SUCCEED();
}

// Three engine threads call the listener while pages come and go: a page
// is registered, takes calls and goes while the calls continue. The queued
// events of a page that went are dropped with it; the GUI thread takes the
// events only once the callers are joined, since Qt's own queue locks are
// invisible to the thread checker.
TEST_F(DetailModTest, ListenerCallsFromThreeThreadsWhilePagesComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<int> fired{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      int n = 0;
      while (!stop) {
        if (t == 1)
          module.fireCount(++n);
        else
          module.fireValue("v");
        ++fired;
      }
    });
  }
  for (int round = 0; round < 50; ++round) {
    auto page = std::make_unique<TestPage>(nullptr, &room, &module);
    const int before = fired;
    while (fired < before + 30)
      std::this_thread::yield();
    page.reset();
  }
  auto last = std::make_unique<TestPage>(nullptr, &room, &module);
  const int before = fired;
  while (fired < before + 30)
    std::this_thread::yield();
  last->stopListening();
  stop = true;
  for (auto& c : callers)
    c.join();
  QCoreApplication::processEvents();
  EXPECT_GT(last->slotCalls, 0);
  EXPECT_EQ(module.listener, nullptr);
}

}  // namespace

#include "c_detail_mod_unittest.moc"
