/*
 * Exercises the item registry with scripted items instead of real exporters. One kind of item
 * records its stops, deletion and other calls in a journal, so tests can compare the exact order
 * of events; the other stays silent for the test with two threads. A counter of live items,
 * checked when each test ends, shows an item that was never deleted.
 */
#include "src/localrecorder/exporterbaseimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

// Points at the running test's journal. JournalItem writes through it without a null check, so
// such items may only live while it is set.
std::vector<std::string>* g_journal = nullptr;
// Atomic because in the threads test the last reference to an item may be dropped on either
// thread.
std::atomic<int> g_alive{0};

// An item that writes its stops and deletion into the journal and opens
// with a scripted result.
class JournalItem : public ExporterItem {
 public:
  JournalItem(const std::string& eId, int openResult = 0)
      : ExporterItem(4), m_openResult(openResult) {
    info().exporterId = eId;
    ++g_alive;
  }
  ~JournalItem() override {
    --g_alive;
    g_journal->push_back("delete " + info().exporterId);
  }
  int checkedOpen(ExporterBase* owner) override {
    // The base open runs first so that the item gets its owner as usual; the scripted result
    // counts only if that succeeded.
    const int rv = ExporterItem::checkedOpen(owner);
    return rv != 0 ? rv : m_openResult;
  }
  void stop() override { g_journal->push_back("stop " + info().exporterId); }
  void setAppData(const std::string& appData) override {
    ExporterItem::setAppData(appData);
    g_journal->push_back("appData " + appData);
  }
  void pauseResume(bool isResume) override {
    g_journal->push_back(std::string(isResume ? "resume " : "pause ") +
                         info().exporterId);
  }
  void onMediaChanged() override {}

 private:
  const int m_openResult;
};

// An item that writes nothing and reads its data while it pauses, so that
// a use after its deletion shows.
class QuietItem : public ExporterItem {
 public:
  explicit QuietItem(const std::string& eId) : ExporterItem(4) {
    info().exporterId = eId;
    ++g_alive;
  }
  ~QuietItem() override {
    --g_alive;
    // Overwrites the id, so that a pause still reading it during or after the deletion collides
    // with this write or with freed memory.
    info().exporterId.assign(64, 'x');
  }
  void stop() override {}
  void pauseResume(bool) override {
    std::string id = info().exporterId;
    (void)id;
  }
  void onMediaChanged() override {}
};

// Each test resets the journal and the counter. Exporters are locals of the test body and so are
// destroyed before the fixture, which lets its destructor expect no live items.
class ExporterBaseTest : public ::testing::Test {
 protected:
  ExporterBaseTest() {
    g_journal = &journal_;
    g_alive = 0;
  }
  ~ExporterBaseTest() override {
    EXPECT_EQ(0, g_alive.load()) << "an item leaked";
    g_journal = nullptr;
  }

  std::vector<std::string> journal_;
  testing::FakeExporterOwner owner_;
};

TEST_F(ExporterBaseTest, CreateSetsTheViewFillsTheIdsAndRegisters) {
  ExporterBase exporter(&owner_);
  JournalItem* item = new JournalItem("e1");
  // A creator set beforehand must survive, while the empty room id is filled from the fake owner.
  // The second item below leaves its creator empty and gets "me".
  item->info().creatorId = "someone";
  ASSERT_EQ(
      0, exporter.createExporter(item, ExporterItem::ViewInfo(640, 360, 300)));
  EXPECT_EQ(640, item->view().width);
  EXPECT_EQ(15, item->view().fps);
  EXPECT_EQ("room-1", item->info().roomId);
  EXPECT_EQ("someone", item->info().creatorId);
  EXPECT_TRUE(exporter.hasItem("e1"));
  EXPECT_FALSE(exporter.hasItem("E1"));
  EXPECT_EQ(item, exporter.getVideoMixer("e1"));
  EXPECT_EQ(&exporter, item->owner());

  JournalItem* second = new JournalItem("e2");
  ASSERT_EQ(0, exporter.createExporter(second, ExporterItem::ViewInfo()));
  EXPECT_EQ("me", second->info().creatorId);
  EXPECT_EQ(2u, exporter.itemCount());
}

TEST_F(ExporterBaseTest, AnItemThatFailsToOpenIsDeleted) {
  ExporterBase exporter(&owner_);
  EXPECT_EQ(1008, exporter.createExporter(nullptr, ExporterItem::ViewInfo()));
  // The base open succeeds and the scripted 1015 then fails the item. createExporter passes that
  // code on unchanged.
  EXPECT_EQ(1015, exporter.createExporter(new JournalItem("e1", 1015),
                                          ExporterItem::ViewInfo()));
  EXPECT_FALSE(exporter.hasItem("e1"));
  // There is no "stop e1" entry: an item that failed to open is deleted without being stopped.
  EXPECT_EQ(std::vector<std::string>{"delete e1"}, journal_);
  EXPECT_EQ(0, g_alive.load());
}

TEST_F(ExporterBaseTest, PerIdOperationsNeedARegisteredItem) {
  ExporterBase exporter(&owner_);
  ASSERT_EQ(0, exporter.createExporter(new JournalItem("e1"),
                                       ExporterItem::ViewInfo()));
  // Captures the log from here on, to check that an id without an item is reported as well as
  // refused.
  rtcbase::testing::SdkLogCapture capture;
  EXPECT_EQ(1011, exporter.updateInfo("x", "d"));
  EXPECT_TRUE(capture.Contains(" Failed: !isVaild(item)"));
  EXPECT_EQ(1011, exporter.selectAudio("x", "u2"));
  EXPECT_EQ(1011, exporter.selectSingleVideo("x", "u2_cam"));
  EXPECT_EQ(1011, exporter.selectMixedVideos(
                      "x", {ExporterItem::VideoInfo("u2_cam", 0, 0, 0, 0, 0)}));
  EXPECT_EQ(1011, exporter.pauseResume("x", true));
  EXPECT_EQ(nullptr, exporter.getVideoMixer("x"));

  EXPECT_EQ(0, exporter.updateInfo("e1", "data"));
  EXPECT_EQ("data", exporter.findById("e1")->info().appData);
  EXPECT_EQ(0, exporter.selectAudio("e1", "u2"));
  // Selecting the same user again changes nothing and is refused with 1001; the single video below
  // behaves alike.
  EXPECT_EQ(1001, exporter.selectAudio("e1", "u2"));
  EXPECT_EQ(0, exporter.selectSingleVideo("e1", "u2_cam"));
  EXPECT_EQ(1001, exporter.selectSingleVideo("e1", "u2_cam"));
  const ExporterItem::VideoInfos videos = {
      ExporterItem::VideoInfo("u2_cam", 0, 0, 0.5f, 0.5f, 0),
      ExporterItem::VideoInfo("u3_cam", 0.5f, 0, 0.5f, 0.5f, 1)};
  EXPECT_EQ(0, exporter.selectMixedVideos("e1", videos));
  // The same two videos in reverse order count as the same selection, so this is refused, and so
  // is the empty list after it.
  EXPECT_EQ(1001, exporter.selectMixedVideos("e1", {videos[1], videos[0]}));
  EXPECT_EQ(1001, exporter.selectMixedVideos("e1", {}));
  EXPECT_EQ(0, exporter.pauseResume("e1", false));
  EXPECT_EQ(0, exporter.findItem("e1"));
  // The journal holds only the two successful calls that JournalItem records; the refused calls
  // for "x" left no entry.
  EXPECT_EQ((std::vector<std::string>{"appData data", "pause e1"}), journal_);
}

TEST_F(ExporterBaseTest, RemoveStopsAndDeletesOnceAndStopAllEmpties) {
  ExporterBase exporter(&owner_);
  for (const char* id : {"e1", "e2", "e3"})
    ASSERT_EQ(0, exporter.createExporter(new JournalItem(id),
                                         ExporterItem::ViewInfo()));
  EXPECT_EQ(0, exporter.stopItem("e2"));
  // The second stop of "e2" and the stop of an id that was never registered both return 0 and add
  // nothing to the journal.
  EXPECT_EQ(0, exporter.stopItem("e2"));
  EXPECT_EQ(0, exporter.stopItem("never"));
  EXPECT_EQ(0, exporter.deleteItem("e3"));
  EXPECT_EQ((std::vector<std::string>{"stop e2", "delete e2", "stop e3",
                                      "delete e3"}),
            journal_);
  journal_.clear();
  // Added after two removals, "e4" joins the end of the list behind "e1". The journal below shows
  // that order, with each item deleted before the next one stops.
  ASSERT_EQ(0, exporter.createExporter(new JournalItem("e4"),
                                       ExporterItem::ViewInfo()));
  EXPECT_EQ(0, exporter.stopAll());
  EXPECT_EQ((std::vector<std::string>{"stop e1", "delete e1", "stop e4",
                                      "delete e4"}),
            journal_);
  EXPECT_EQ(0u, exporter.itemCount());
  EXPECT_EQ(0, exporter.stopAll());
}

// The application works on an item while the room's leave removes every
// item on the SDK thread: an operation under way keeps its item until it
// returns, and the item goes after that.
class ExporterBaseThreadsTest : public ExporterBaseTest {};

TEST_F(ExporterBaseThreadsTest, AnItemInUseOutlivesItsRemovalUntilTheUseEnds) {
  g_journal = nullptr;  // the journal is not written from two threads
  // Which thread gets ahead varies from run to run, so many short rounds with a fresh exporter are
  // used to hit different overlaps.
  for (int round = 0; round < 200; ++round) {
    ExporterBase exporter(&owner_);
    ASSERT_EQ(0, exporter.createExporter(new QuietItem("e1"),
                                         ExporterItem::ViewInfo()));
    std::atomic<bool> go{false};
    std::thread leave([&] {
      // Spinning on the flag, rather than starting the thread late, lets the removal begin close
      // to the first update below.
      while (!go.load()) {
      }
      exporter.stopAll();
    });
    go = true;
    for (int i = 0; i < 20; ++i) {
      const int rv = exporter.updateInfo("e1", "data " + std::to_string(i));
      // Both results are right: 0 while the item is still registered, 1011 once the removal has
      // taken it off the list. Any other code means that the lookup and the removal disturbed each
      // other.
      EXPECT_TRUE(rv == 0 || rv == 1011) << rv;
      exporter.pauseResume("e1", i % 2 == 0);
    }
    // The join comes before the count and before the exporter goes out of scope, since the thread
    // still uses it until then.
    leave.join();
    EXPECT_EQ(0u, exporter.itemCount());
  }
  g_journal = &journal_;
  // With every round's exporter gone, no reference may be left, so each of the 200 items must have
  // been deleted.
  EXPECT_EQ(0, g_alive.load());
}

TEST_F(ExporterBaseTest, TheExporterStopsWhatIsLeftWhenDestroyed) {
  {
    // The inner scope destroys the exporter before the journal is read. No stop is called here, so
    // both entries come from the destructor.
    ExporterBase exporter(&owner_);
    ASSERT_EQ(0, exporter.createExporter(new JournalItem("e1"),
                                         ExporterItem::ViewInfo()));
  }
  EXPECT_EQ((std::vector<std::string>{"stop e1", "delete e1"}), journal_);
}

}  // namespace
}  // namespace rtcimp
