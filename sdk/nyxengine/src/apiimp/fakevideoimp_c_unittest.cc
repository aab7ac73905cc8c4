// The application-fed capturers through C: one capturer per table, failed
// creations, destruction, the frames passed through and the start and stop
// notices on the capturer's own thread.

#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_fakevideo.h"
#include "src/apiimp/capi_fakevideo.h"
#include "src/apiimp/testing/fake_fakevideo.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeCapturer;

// Atomic because notices are counted on a capture thread while the test body runs on its own.
std::atomic<int> g_starts{0};
std::atomic<int> g_stops{0};
// Not atomic: it is compared only after the capture thread that wrote it has been joined.
std::thread::id g_startThread;

void OnStart() {
  g_startThread = std::this_thread::get_id();
  ++g_starts;
}
void OnStop() { ++g_stops; }

// Makes the C functions build FakeCapturer objects. Each test ends by destroying the handles in
// made_ and checking that no table entry and no live capturer is left. Adapters are not checked
// there, since they stay for the life of the process.
class FakeVideoCapiTest : public ::testing::Test {
 protected:
  FakeVideoCapiTest() {
    rtcimp::SetFakeVideoCapturerMaker(&FakeCapturer::maker());
    FakeCapturer::script().failCreate = false;
    g_starts = 0;
    g_stops = 0;
  }
  ~FakeVideoCapiTest() override {
    for (NYXHandle h : made_)
      nyx_fakeVideoCapturer_destory(h);
    EXPECT_EQ(0u, rtcimp::FakeVideoTableCount());
    EXPECT_EQ(0, FakeCapturer::script().alive.load());
    // Goes last: a destroy uses the maker installed at that moment, so the fakes must go while
    // their own maker is still in place.
    rtcimp::SetFakeVideoCapturerMaker(nullptr);
  }
  // |rv| is the expected result, and only a successful handle goes into made_. The table may be a
  // local that dies before the fixture's destructor runs: the adapter copies its entries, and its
  // address serves only as a key.
  NYXHandle create(const NYXFakeVideoCallback* table,
                   int fourcc = vexo::nyx::FOURCC_I420,
                   int rv = 0) {
    // A non-null start value, so that a failed create is seen to have written null.
    NYXHandle h = reinterpret_cast<NYXHandle>(1);
    EXPECT_EQ(rv, nyx_fakeVideoCapturer_create(&h, fourcc, 0, table));
    if (h && rv == 0)
      made_.push_back(h);
    return h;
  }
  // For a handle the test has destroyed itself: left in made_, it would be destroyed again by the
  // destructor.
  void forget(NYXHandle h) {
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (*it == h) {
        made_.erase(it);
        return;
      }
  }

  std::vector<NYXHandle> made_;
};

TEST_F(FakeVideoCapiTest, TheSameTableGivesTheSameCapturer) {
  // Equal contents but different addresses: the lookup goes by address, so these are two tables.
  const NYXFakeVideoCallback table = {OnStart, OnStop};
  const NYXFakeVideoCallback other = {OnStart, OnStop};
  NYXHandle first = create(&table);
  ASSERT_TRUE(first);
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    // The format of the second call is ignored.
    NYXHandle again = nullptr;
    // Called directly, because create() would put the same handle into made_ twice.
    EXPECT_EQ(0, nyx_fakeVideoCapturer_create(&again, vexo::nyx::FOURCC_H264,
                                              1, &table));
    EXPECT_EQ(first, again);
    EXPECT_TRUE(log.Contains("nyx_fakeVideoCapturer_create: ,find handle="));
  }
  EXPECT_EQ(vexo::nyx::FOURCC_I420,
            static_cast<FakeCapturer*>(first)->getFourFormat());
  // Another table (same contents) and null tables make capturers of their
  // own.
  NYXHandle second = create(&other);
  NYXHandle third = create(nullptr);
  NYXHandle fourth = create(nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(third, fourth);
  // Four live capturers but two entries: a null table skips both the lookup and the record.
  EXPECT_EQ(4, FakeCapturer::script().alive.load());
  EXPECT_EQ(2u, rtcimp::FakeVideoTableCount());
}

TEST_F(FakeVideoCapiTest, AFailedCreateRecordsNothing) {
  const NYXFakeVideoCallback table = {OnStart, OnStop};
  FakeCapturer::script().failCreate = true;
  // Compared with a count taken beforehand, not with zero: adapters of earlier tests are still
  // held.
  const size_t adapters = rtcimp::FakeVideoAdapterCount();
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    // The log shows the format in decimal: 0x30323449 is 808596553.
    EXPECT_EQ(nullptr, create(&table, 0x30323449, 1001));
    EXPECT_TRUE(log.Contains(
        "create FakeVideoCapturer failed. fourFormat=808596553,isScreen=0"));
  }
  EXPECT_EQ(0u, rtcimp::FakeVideoTableCount());
  // The adapter of the failed attempt was still owned by the create's local pointer and went with
  // it.
  EXPECT_EQ(adapters, rtcimp::FakeVideoAdapterCount());
  // The next create with the same table makes a capturer, not a null one.
  FakeCapturer::script().failCreate = false;
  NYXHandle h = create(&table);
  EXPECT_TRUE(h);
  EXPECT_EQ(1u, rtcimp::FakeVideoTableCount());
  NYXHandle out = reinterpret_cast<NYXHandle>(1);
  // A null |out| is refused first, although the table has a capturer by now.
  EXPECT_EQ(1008, nyx_fakeVideoCapturer_create(nullptr, 0, 0, &table));
  EXPECT_EQ(0, nyx_fakeVideoCapturer_create(&out, 0, 0, &table));
  EXPECT_EQ(h, out);
}

TEST_F(FakeVideoCapiTest, DestroyForgetsOnlyItsOwnTable) {
  const NYXFakeVideoCallback a = {OnStart, nullptr};
  const NYXFakeVideoCallback b = {nullptr, OnStop};
  NYXHandle first = create(&a);
  NYXHandle second = create(&b);
  EXPECT_EQ(0, nyx_fakeVideoCapturer_destory(first));
  forget(first);
  EXPECT_EQ(1u, rtcimp::FakeVideoTableCount());
  NYXHandle again = nullptr;
  // Format 0 does not matter here: the table is found before the maker is asked.
  EXPECT_EQ(0, nyx_fakeVideoCapturer_create(&again, 0, 0, &b));
  EXPECT_EQ(second, again);
  // A new capturer for the table of the destroyed one.
  NYXHandle renewed = create(&a);
  EXPECT_TRUE(renewed);
  EXPECT_EQ(2, FakeCapturer::script().alive.load());
  // A null handle gives 0 and drops no entry that has a capturer.
  EXPECT_EQ(0, nyx_fakeVideoCapturer_destory(nullptr));
  EXPECT_EQ(2u, rtcimp::FakeVideoTableCount());
}

TEST_F(FakeVideoCapiTest, FramesPassThroughWithTheCapturersResults) {
  NYXHandle raw = create(nullptr);
  NYXHandle h264 = create(nullptr, vexo::nyx::FOURCC_H264);
  FakeCapturer* rawCapturer = static_cast<FakeCapturer*>(raw);
  const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(nyx_fakeVideoisRunning(nullptr));
  EXPECT_FALSE(nyx_fakeVideoisRunning(raw));
  // 1015 is the capturer's own answer before start(), handed on unchanged.
  EXPECT_EQ(1015, nyx_fakeVideoCapturer_inputCapturedFrame(
                      raw, 0, vexo::nyx::FOURCC_I420, 2, 2, data, 6, 0, false));
  rawCapturer->start();
  EXPECT_TRUE(nyx_fakeVideoisRunning(raw));
  EXPECT_EQ(0, nyx_fakeVideoCapturer_inputCapturedFrame(
                   raw, 42, vexo::nyx::FOURCC_I420, 2, 2, data, 6, 90, true));
  EXPECT_EQ("42|808596553|2x2|6|90|keep", rawCapturer->last);
  // The capturer refuses rotation 45; the C function itself checks only the handle. The null
  // handles at the end give the same 1008 without reaching a capturer.
  EXPECT_EQ(1008, nyx_fakeVideoCapturer_inputCapturedFrame(
                      raw, 0, vexo::nyx::FOURCC_I420, 2, 2, data, 6, 45, false));
  // The I420 capturer refuses an encoded frame even while running; the H264 one below takes it.
  EXPECT_EQ(1004, nyx_fakeVideoCapturer_inputEncodedFrame(raw, 0, 2, 2, data, 6));
  static_cast<FakeCapturer*>(h264)->start();
  EXPECT_EQ(0, nyx_fakeVideoCapturer_inputEncodedFrame(h264, 0, 640, 360, data,
                                                       6));
  EXPECT_EQ("640x360|6", static_cast<FakeCapturer*>(h264)->last);
  EXPECT_EQ(1008, nyx_fakeVideoCapturer_inputCapturedFrame(
                      nullptr, 0, 0, 2, 2, data, 6, 0, false));
  EXPECT_EQ(1008,
            nyx_fakeVideoCapturer_inputEncodedFrame(nullptr, 0, 2, 2, data, 6));
}

TEST_F(FakeVideoCapiTest, NoticesRunOnTheCapturersThread) {
  const NYXFakeVideoCallback table = {OnStart, OnStop};
  FakeCapturer* capturer = static_cast<FakeCapturer*>(create(&table));
  std::thread::id captureThread;
  std::thread engine([&] {
    captureThread = std::this_thread::get_id();
    capturer->start();
    capturer->stop();
  });
  engine.join();
  EXPECT_EQ(1, g_starts.load());
  EXPECT_EQ(1, g_stops.load());
  // The adapter calls the table directly on the thread that called start().
  EXPECT_EQ(captureThread, g_startThread);
  // A null entry is skipped.
  const NYXFakeVideoCallback stopOnly = {nullptr, OnStop};
  FakeCapturer* quiet = static_cast<FakeCapturer*>(create(&stopOnly));
  quiet->start();
  quiet->stop();
  EXPECT_EQ(1, g_starts.load());
  EXPECT_EQ(2, g_stops.load());
}

// Two outcomes pass: the later thread finds the entry, or both make a capturer and the second to
// record destroys its own and returns the kept one. The destroy ending each round clears the
// entry, so the next round races again.
TEST_F(FakeVideoCapiTest, CreatesWithOneTableOnTwoThreadsShareACapturer) {
  const NYXFakeVideoCallback table = {OnStart, OnStop};
  for (int round = 0; round < 20; ++round) {
    NYXHandle a = nullptr;
    NYXHandle b = nullptr;
    std::thread other([&] {
      EXPECT_EQ(0, nyx_fakeVideoCapturer_create(&b, 0, 0, &table));
    });
    EXPECT_EQ(0, nyx_fakeVideoCapturer_create(&a, 0, 0, &table));
    other.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(1, FakeCapturer::script().alive.load());
    EXPECT_EQ(0, nyx_fakeVideoCapturer_destory(a));
  }
}

// The engine's capture thread starts and stops a capturer over and over
// while the application makes and destroys other capturers, with and
// without tables.
TEST_F(FakeVideoCapiTest, NoticesWhileTheApplicationCreatesAndDestroys) {
  const NYXFakeVideoCallback table = {OnStart, OnStop};
  FakeCapturer* busy = static_cast<FakeCapturer*>(create(&table));
  std::atomic<bool> done(false);
  std::thread engine([&] {
    for (int i = 0; i < 500; ++i) {
      busy->start();
      busy->stop();
    }
    done = true;
  });
  std::vector<NYXFakeVideoCallback> tables(8, table);
  int cycles = 0;
  // Runs at least 50 cycles even if the engine thread finishes early. Only odd cycles pass a
  // table, so entries 1, 3, 5 and 7 of the eight are used.
  while (!done || cycles < 50) {
    NYXFakeVideoCallback& t = tables[cycles % tables.size()];
    NYXHandle h = nullptr;
    ASSERT_EQ(0, nyx_fakeVideoCapturer_create(&h, 0, 0,
                                              cycles % 2 ? &t : nullptr));
    EXPECT_FALSE(nyx_fakeVideoisRunning(h));
    // The count is not used; the call only adds contention for the lock.
    rtcimp::FakeVideoTableCount();
    ASSERT_EQ(0, nyx_fakeVideoCapturer_destory(h));
    ++cycles;
  }
  engine.join();
  // Exact, because only |busy| is ever started: the other capturers add no notices.
  EXPECT_EQ(500, g_starts.load());
  EXPECT_EQ(500, g_stops.load());
}

}  // namespace
