#include "talk/app/webrtc/proxy.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

// A small stand-in for the peer-connection objects: reference-counted
// results, strings, lists, several arguments and an observer-registration
// part in a second base, like the stream and track interfaces.
class Item : public rtc::RefCountInterface {
 public:
  explicit Item(int n) : n(n) {}
  const int n;
};

class ObserverRegistration {
 public:
  virtual void RegisterObserver(void* observer) = 0;
  virtual void UnregisterObserver(void* observer) = 0;

 protected:
  virtual ~ObserverRegistration() {}
};

class WidgetInterface : public ObserverRegistration,
                        public rtc::RefCountInterface {
 public:
  virtual std::string label() const = 0;
  virtual std::vector<rtc::scoped_refptr<Item>> items() = 0;
  virtual rtc::scoped_refptr<Item> FindItem(int n) = 0;
  virtual bool AddItem(Item* item) = 0;
  virtual void Rename(const std::string& label) = 0;
  virtual int Sum5(int a, int b, int c, int d, int e) = 0;

 protected:
  ~WidgetInterface() override {}
};

BEGIN_PROXY_MAP(Widget)
  PROXY_CONSTMETHOD0(std::string, label)
  PROXY_METHOD0(std::vector<rtc::scoped_refptr<Item>>, items)
  PROXY_METHOD1(rtc::scoped_refptr<Item>, FindItem, int)
  PROXY_METHOD1(bool, AddItem, Item*)
  PROXY_METHOD1(void, Rename, const std::string&)
  PROXY_METHOD5(int, Sum5, int, int, int, int, int)
  PROXY_METHOD1(void, RegisterObserver, void*)
  PROXY_METHOD1(void, UnregisterObserver, void*)
END_PROXY()

class Widget : public WidgetInterface {
 public:
  Widget(rtc::Thread* owner, std::atomic<int>* off_thread_calls,
         std::atomic<bool>* destroyed_on_owner)
      : owner_(owner),
        off_thread_calls_(off_thread_calls),
        destroyed_on_owner_(destroyed_on_owner) {}
  ~Widget() override { *destroyed_on_owner_ = owner_->IsCurrent(); }

  std::string label() const override { return Check(), label_; }
  std::vector<rtc::scoped_refptr<Item>> items() override {
    Check();
    return items_;
  }
  rtc::scoped_refptr<Item> FindItem(int n) override {
    Check();
    for (auto& i : items_)
      if (i->n == n)
        return i;
    return nullptr;
  }
  bool AddItem(Item* item) override {
    Check();
    if (!item)
      return false;
    items_.push_back(item);
    return true;
  }
  void Rename(const std::string& label) override {
    Check();
    label_ = label;
  }
  int Sum5(int a, int b, int c, int d, int e) override {
    Check();
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e;
  }
  void RegisterObserver(void* o) override {
    Check();
    observers_.push_back(o);
  }
  void UnregisterObserver(void* o) override {
    Check();
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
      if (*it == o) {
        observers_.erase(it);
        return;
      }
    }
  }

  std::vector<void*> observers_;

 private:
  void Check() const {
    if (!owner_->IsCurrent())
      ++*off_thread_calls_;
  }

  rtc::Thread* const owner_;
  std::atomic<int>* const off_thread_calls_;
  std::atomic<bool>* const destroyed_on_owner_;
  std::string label_ = "w";
  std::vector<rtc::scoped_refptr<Item>> items_;
};

rtc::scoped_refptr<Item> NewItem(int n) {
  return new rtc::RefCountedObject<Item>(n);
}

class ProxyTest : public testing::Test {
 protected:
  void SetUp() override {
    owner_.SetName("owner", nullptr);
    ASSERT_TRUE(owner_.Start());
    widget_ = new rtc::RefCountedObject<Widget>(&owner_, &off_thread_calls_,
                                                &destroyed_on_owner_);
    proxy_ = WidgetProxy::Create(&owner_, widget_);
  }
  void TearDown() override {
    proxy_ = nullptr;
    widget_ = nullptr;
    owner_.Stop();
    EXPECT_EQ(0, off_thread_calls_.load());
  }

  rtc::Thread owner_;
  std::atomic<int> off_thread_calls_{0};
  std::atomic<bool> destroyed_on_owner_{false};
  rtc::scoped_refptr<Widget> widget_;
  rtc::scoped_refptr<WidgetInterface> proxy_;
};

TEST_F(ProxyTest, CallsFromAnotherThreadRunOnTheOwnerAndReturnCopies) {
  EXPECT_EQ("w", proxy_->label());
  proxy_->Rename(std::string("renamed"));  // a temporary, copied for the call
  EXPECT_EQ("renamed", proxy_->label());
  EXPECT_EQ(54321, proxy_->Sum5(1, 2, 3, 4, 5));
  EXPECT_FALSE(proxy_->AddItem(nullptr));

  rtc::scoped_refptr<Item> one = NewItem(1);
  rtc::scoped_refptr<Item> two = NewItem(2);
  EXPECT_TRUE(proxy_->AddItem(one));
  EXPECT_TRUE(proxy_->AddItem(two));
  EXPECT_EQ(2, one->RefCount());  // ours and the widget's

  {
    std::vector<rtc::scoped_refptr<Item>> items = proxy_->items();
    ASSERT_EQ(2u, items.size());
    // Each element of the copy carries its own reference.
    EXPECT_EQ(3, one->RefCount());
    EXPECT_EQ(3, two->RefCount());
  }
  EXPECT_EQ(2, one->RefCount());
  {
    rtc::scoped_refptr<Item> found = proxy_->FindItem(2);
    ASSERT_TRUE(found);
    EXPECT_EQ(two.get(), found.get());
    EXPECT_EQ(3, two->RefCount());
  }
  EXPECT_EQ(2, two->RefCount());
  EXPECT_FALSE(proxy_->FindItem(9));
}

TEST_F(ProxyTest, ObserverRegistrationReachesTheSecondBase) {
  int a = 0, b = 0;
  proxy_->RegisterObserver(&a);
  proxy_->RegisterObserver(&b);
  proxy_->UnregisterObserver(&a);
  owner_.Invoke<void>([&] {
    EXPECT_EQ(std::vector<void*>{&b}, widget_->observers_);
  });
}

TEST_F(ProxyTest, CallOnTheOwnerThreadRunsAtOnceWithoutPosting) {
  // Inside a call on the owner thread a nested proxy call must not wait for
  // the owner's own queue: it would never be served.
  owner_.Invoke<void>([&] {
    size_t queued = owner_.size();
    proxy_->Rename("inner");
    EXPECT_EQ("inner", proxy_->label());
    EXPECT_EQ(queued, owner_.size());
  });
}

TEST(ProxyOwnerThread, CallOnTheCurrentThreadPostsNothing) {
  rtc::TestThread test_thread;  // the owner is this thread, not pumped
  std::atomic<int> off{0};
  std::atomic<bool> on_owner{false};
  {
    rtc::scoped_refptr<WidgetInterface> proxy = WidgetProxy::Create(
        test_thread.thread(),
        new rtc::RefCountedObject<Widget>(test_thread.thread(), &off,
                                          &on_owner));
    proxy->Rename("x");
    EXPECT_EQ("x", proxy->label());
    EXPECT_TRUE(test_thread.thread()->empty());
  }
  EXPECT_TRUE(on_owner);
  EXPECT_TRUE(test_thread.thread()->empty());
  EXPECT_EQ(0, off.load());
}

TEST_F(ProxyTest, LastReleaseFromAnotherThreadDestroysTargetOnOwner) {
  widget_ = nullptr;  // the proxy now holds the only reference
  std::thread releaser([this] { proxy_ = nullptr; });
  releaser.join();
  EXPECT_TRUE(destroyed_on_owner_);
}

TEST_F(ProxyTest, ConcurrentCallersAreSerialisedOnTheOwner) {
  const int kThreads = 4;
  const int kCalls = 200;
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([this, t] {
      for (int i = 0; i < kCalls; ++i) {
        proxy_->AddItem(NewItem(t * kCalls + i));
        proxy_->label();
      }
    });
  }
  for (auto& c : callers)
    c.join();
  EXPECT_EQ(static_cast<size_t>(kThreads * kCalls), proxy_->items().size());
}

// An item whose destructor waits on another thread, as a capturer that is
// deleted on its own thread does.
class DeletedOnThread : public Item {
 public:
  explicit DeletedOnThread(rtc::Thread* home) : Item(0), home_(home) {}
  ~DeletedOnThread() { home_->Invoke<void>([] {}); }

 private:
  rtc::Thread* const home_;
};

// The last proxy reference goes on thread H while the target holds an item
// whose destructor sends to H: the owner waits on H inside the caller's
// wait on the owner. The caller serves its owner's sends meanwhile.
TEST_F(ProxyTest, LastReleaseServesTheOwnersSendBackToTheReleasingThread) {
  rtc::Thread home;
  home.SetName("home", nullptr);
  ASSERT_TRUE(home.Start());
  ASSERT_TRUE(proxy_->AddItem(new rtc::RefCountedObject<DeletedOnThread>(&home)));
  widget_ = nullptr;
  rtc::Event released(false, false);
  rtc::scoped_refptr<WidgetInterface> last = proxy_;
  proxy_ = nullptr;
  struct Releaser : public rtc::MessageHandler {
    void OnMessage(rtc::Message*) override {
      last = nullptr;
      done->Set();
    }
    rtc::scoped_refptr<WidgetInterface> last;
    rtc::Event* done = nullptr;
  } releaser;
  releaser.last = std::move(last);
  releaser.done = &released;
  home.Post(&releaser, 0, nullptr);
  if (!released.Wait(10000)) {
    // Both threads wait on each other for good and cannot be joined.
    fprintf(stderr, "the release deadlocked the two threads\n");
    fflush(stderr);
    _exit(1);
  }
  EXPECT_TRUE(destroyed_on_owner_);
  home.Stop();
}

}  // namespace
}  // namespace webrtc
