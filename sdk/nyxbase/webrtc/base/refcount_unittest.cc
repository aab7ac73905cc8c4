#include "webrtc/base/refcount.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace rtc {
namespace {

// Reports its own destruction to the test.
class Tracked : public RefCountInterface {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* const destroyed_;
};

TEST(RefCountedObjectTest, CountsFromZeroAndDeletesOnLastRelease) {
  int destroyed = 0;
  Tracked* obj = new RefCountedObject<Tracked>(&destroyed);
  EXPECT_EQ(0, obj->RefCount());
  EXPECT_FALSE(obj->HasOneRef());
  EXPECT_EQ(1, obj->AddRef());
  EXPECT_TRUE(obj->HasOneRef());
  EXPECT_EQ(2, obj->AddRef());
  EXPECT_FALSE(obj->HasOneRef());
  EXPECT_EQ(1, obj->Release());
  EXPECT_EQ(0, destroyed);
  EXPECT_EQ(0, obj->Release());
  EXPECT_EQ(1, destroyed);
}

TEST(RefCountedObjectTest, ForwardsConstructorArguments) {
  struct Pair : RefCountInterface {
    Pair(std::unique_ptr<int> a, const std::string& b)
        : a(std::move(a)), b(b) {}
    std::unique_ptr<int> a;
    std::string b;
  };
  scoped_refptr<Pair> p(
      new RefCountedObject<Pair>(std::make_unique<int>(5), "five"));
  EXPECT_EQ(5, *p->a);
  EXPECT_EQ("five", p->b);
}

TEST(RefCountedObjectTest, CountsAreExactUnderConcurrentUse) {
  int destroyed = 0;
  Tracked* obj = new RefCountedObject<Tracked>(&destroyed);
  obj->AddRef();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([obj] {
      for (int i = 0; i < 100000; ++i) {
        obj->AddRef();
        obj->Release();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(1, obj->RefCount());
  EXPECT_EQ(0, destroyed);
  obj->Release();
  EXPECT_EQ(1, destroyed);
}

class ScopedRefptrTest : public ::testing::Test {
 protected:
  Tracked* Make() { return new RefCountedObject<Tracked>(&destroyed_); }
  int destroyed_ = 0;
};

TEST_F(ScopedRefptrTest, HoldsOneReferencePerPointer) {
  Tracked* obj = Make();
  {
    scoped_refptr<Tracked> a(obj);
    EXPECT_EQ(1, obj->RefCount());
    {
      scoped_refptr<Tracked> b(a);
      EXPECT_EQ(2, obj->RefCount());
      scoped_refptr<Tracked> c(std::move(b));
      EXPECT_EQ(nullptr, b.get());
      EXPECT_EQ(2, obj->RefCount());
    }
    EXPECT_EQ(1, obj->RefCount());
    EXPECT_EQ(0, destroyed_);
  }
  EXPECT_EQ(1, destroyed_);

  scoped_refptr<Tracked> empty;
  scoped_refptr<Tracked> from_null(nullptr);
  EXPECT_EQ(nullptr, empty.get());
}

TEST_F(ScopedRefptrTest, AssignmentReleasesTheOldObject) {
  scoped_refptr<Tracked> a(Make());
  scoped_refptr<Tracked> b(Make());
  a = b;
  EXPECT_EQ(1, destroyed_);
  EXPECT_EQ(2, b->RefCount());
  a = nullptr;
  EXPECT_EQ(1, b->RefCount());
  b = Make();
  EXPECT_EQ(2, destroyed_);
  Tracked* raw = b.release();
  EXPECT_EQ(1, raw->RefCount());
  EXPECT_EQ(0, raw->Release());
  EXPECT_EQ(3, destroyed_);
}

// A sole reference assigned to itself must not drop to zero on the way.
TEST_F(ScopedRefptrTest, SelfAssignmentKeepsTheObject) {
  scoped_refptr<Tracked> p(Make());
  Tracked* obj = p.get();
  scoped_refptr<Tracked>& self = p;
  p = self;
  EXPECT_EQ(0, destroyed_);
  p = obj;
  EXPECT_EQ(0, destroyed_);
  scoped_refptr<Tracked>& alias = p;
  p = std::move(alias);
  EXPECT_EQ(0, destroyed_);
  EXPECT_EQ(obj, p.get());
  EXPECT_EQ(1, obj->RefCount());
}

}  // namespace
}  // namespace rtc
