/*
 * Drives the public Trace calls, and LogMessage on top of them, and checks what arrives at a
 * recording callback and in files of a temporary folder. The fixture takes a trace reference,
 * opens the filter fully and installs the callback before a test, and undoes this afterwards,
 * because the trace object and the filter are shared by the whole process. Records are checked
 * column by column at fixed offsets, with a fake clock making the time distances predictable.
 * Further tests fill whole files to see them rotate or start over, and run several threads against
 * the reference count and the output.
 */
#include "webrtc/system_wrappers/include/trace.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/source/trace_impl.h"

namespace webrtc {
namespace {

// Where the columns of a record start.
const size_t kLevelColumn = 0;
// The level column is 12 characters wide. A record of level kTraceAll has none, so its later
// columns start 12 characters further left and these offsets do not apply to it.
const size_t kTimeColumn = 12;
// The time column takes 22 characters: 12 + 22 = 34.
const size_t kModuleColumn = 34;
// Module and id take 25 characters: 34 + 25 = 59. The thread column then fills 12 more, up to the
// text.
const size_t kThreadColumn = 59;

// Keeps a copy of what the trace delivers. A mutex guards the list, since Print runs on whichever
// threads add records while the test thread reads.
class RecordingCallback : public TraceCallback {
 public:
  struct Record {
    TraceLevel level;
    // With its terminating zero.
    std::string bytes;
    // The length as Print received it; it counts the terminating zero, so it equals bytes.size().
    int length;
    // Without it.
    std::string Text() const { return bytes.substr(0, bytes.size() - 1); }
  };

  void Print(TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // Built from pointer and length, so the terminating zero ends up inside the string and tests
    // can check it.
    records_.push_back({level, std::string(message, length), length});
  }

  // Returns a copy, so a caller can walk it without holding the mutex.
  std::vector<Record> Records() {
    std::lock_guard<std::mutex> guard(mutex_);
    return records_;
  }
  // Before the first record this yields a single zero byte at level kTraceNone, so Text() is empty
  // and bytes.back() still has a byte to return.
  Record Last() {
    std::lock_guard<std::mutex> guard(mutex_);
    return records_.empty() ? Record{kTraceNone, std::string(1, '\0'), 1}
                            : records_.back();
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(mutex_);
    return records_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<Record> records_;
};

// Gives a test one trace reference, an open filter, a recording callback and a folder of its own.
// A test that returns this reference has to take a new one before it ends, since TearDown returns
// one too.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test leaves the filter as it found it.
    EXPECT_EQ(static_cast<uint32_t>(kTraceDefault), Trace::level_filter());
    // Has to come before SetTraceCallback, which returns -1 while no trace exists.
    Trace::CreateTrace();
    Trace::set_level_filter(kTraceAll);
    ASSERT_EQ(0, Trace::SetTraceCallback(&callback_));
    // A writable array, because mkdtemp replaces the six X characters in place.
    char dir_template[] = "/tmp/trace_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    dir_ = dir_template;
  }

  void TearDown() override {
    // The callback is a member of the fixture and dies with it, so the trace has to let go of it
    // first. Returning the reference alone would not be enough if some other holder kept the trace
    // alive.
    Trace::SetTraceCallback(nullptr);
    // Closes a file that a test left open, before its folder is deleted.
    Trace::SetTraceFile(nullptr);
    Trace::ReturnTrace();
    Trace::set_level_filter(kTraceDefault);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, system(command.c_str()));
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // True for folders as well as files, since stat succeeds on both.
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }

  // Splits at '\n' and drops it. A line end at the very end of the file adds no empty last line,
  // and a file that cannot be opened gives an empty list.
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
    return lines;
  }

  // Adds "row <first>" up to "row <first + count - 1>": AddRows(0, 100000) ends with "row 99999".
  static void AddRows(int first, int count) {
    for (int i = first; i < first + count; ++i)
      Trace::Add(kTraceStateInfo, kTraceVoice, 1, "row %d", i);
  }

  // The time column and everything in front of it is made while the clock
  // stands at 1000; the previous record times start there.
  rtc::ScopedFakeClock clock_{1000};
  // The trace holds a plain pointer to this between SetUp and TearDown.
  RecordingCallback callback_;
  std::string dir_;
};

// A level and the exact text expected at the start of its record.
struct LevelCase {
  TraceLevel level;
  const char* column;
};

// Names are padded to ten characters and followed by "; ", which makes 12. kTraceTerseInfo has 12
// blanks instead, so its later columns stay aligned.
const LevelCase kLevelCases[] = {
    {kTraceStateInfo, "STATEINFO ; "},
    {kTraceWarning, "WARNING   ; "},
    {kTraceError, "ERROR     ; "},
    {kTraceCritical, "CRITICAL  ; "},
    {kTraceApiCall, "APICALL   ; "},
    {kTraceModuleCall, "MODULECALL; "},
    {kTraceMemory, "MEMORY    ; "},
    {kTraceTimer, "TIMER     ; "},
    {kTraceStream, "STREAM    ; "},
    {kTraceDebug, "DEBUG     ; "},
    {kTraceInfo, "DEBUGINFO ; "},
    {kTraceTerseInfo, "            "},
    // Not a single level: no column at all.
    {kTraceAll, ""},
};

TEST_F(TraceTest, LevelColumn) {
  for (const LevelCase& c : kLevelCases) {
    SCOPED_TRACE(c.column);
    Trace::Add(c.level, kTraceVoice, 0, "text");
    RecordingCallback::Record r = callback_.Last();
    EXPECT_EQ(c.level, r.level);
    EXPECT_EQ(c.column, r.bytes.substr(kLevelColumn, strlen(c.column)));
    // The time column opens with '(', so finding it right here proves the width of the level
    // column: 12 characters, or 0 for kTraceAll.
    EXPECT_EQ('(', r.bytes[strlen(c.column)]);
  }
}

// A module, an id and the 25 characters expected for both.
struct ModuleCase {
  TraceModule module;
  int32_t id;
  const char* column;
};

// The name is right-aligned in 12 characters. An id is shown as its upper and lower 16 bits, five
// characters wide each: 3 * 65536 + 2 gives 3 and 2, 65535 gives 0 and 65535, and 7 << 16 gives 7
// and 0. The id -1 is not split but printed whole in the same space.
const ModuleCase kModuleCases[] = {
    {kTraceVoice, 3 * 65536 + 2, "       VOICE:    3     2;"},
    {kTraceVoice, -1, "       VOICE:         -1;"},
    {kTraceRtpRtcp, 65535, "    RTP/RTCP:    0 65535;"},
    {kTraceAudioMixerServer, 0, " AUDIO MIX/S:    0     0;"},
    {kTraceVideoCapture, 7 << 16, "VIDEO CAPTUR:    7     0;"},
    {kTraceRemoteBitrateEstimator, 1, "     BWE RBE:    0     1;"},
    {kTraceUndefined, 5, "                         "},
    // Codes without a name keep the column blank as well.
    {static_cast<TraceModule>(12), 5, "                         "},
};

TEST_F(TraceTest, ModuleAndIdColumn) {
  for (const ModuleCase& c : kModuleCases) {
    SCOPED_TRACE(c.column);
    Trace::Add(kTraceWarning, c.module, c.id, "text");
    EXPECT_EQ(c.column, callback_.Last().bytes.substr(kModuleColumn, 25));
  }
}

TEST_F(TraceTest, ThreadColumnAndTextCloseTheRecord) {
  Trace::Add(kTraceError, kTraceVideo, 0, "frame %d of %s", 7, "x");
  RecordingCallback::Record r = callback_.Last();
  // Ten digits hold the largest 32-bit id; with "; " and the terminating zero that makes 13 of the
  // 16 bytes.
  char thread_column[16];
  snprintf(thread_column, sizeof(thread_column), "%10u; ",
           static_cast<unsigned>(rtc::CurrentThreadId()));
  EXPECT_EQ(thread_column, r.bytes.substr(kThreadColumn, 12));
  EXPECT_EQ("frame 7 of x", r.Text().substr(Trace::kBoilerplateLength));
  EXPECT_EQ('\0', r.bytes.back());
  // The text "frame 7 of x" has 12 characters, and the reported length counts the terminating zero
  // too.
  EXPECT_EQ(Trace::kBoilerplateLength + 12 + 1, r.length);
}

// The maximum message size includes the columns and the terminating zero, so the text keeps what
// is left after both; the rest of the 2000 characters is dropped.
TEST_F(TraceTest, LongTextIsCutToFitTheRecord) {
  std::string text(2000, 'y');
  Trace::Add(kTraceError, kTraceVideo, 0, "%s", text.c_str());
  RecordingCallback::Record r = callback_.Last();
  EXPECT_EQ(Trace::kTraceMaxMessageSize, r.length);
  EXPECT_EQ(
      std::string(Trace::kTraceMaxMessageSize - 1 - Trace::kBoilerplateLength,
                  'y'),
      r.Text().substr(Trace::kBoilerplateLength));
  EXPECT_EQ('\0', r.bytes.back());
}

// The clock value for one record, its level and the distance its time column should show.
struct TimeStep {
  uint32_t tick;
  TraceLevel level;
  uint32_t delta;
};

// The steps build on each other and cannot be reordered: a distance is taken from the previous
// record of the same kind, with API calls counted apart from the other levels.
TEST_F(TraceTest, TimeColumnShowsTheTimeOfDayAndTheDistanceToTheLastRecord) {
  // Both previous times start at 1000. The record at 1007 shows 7, the API call at 1027 shows 27
  // because 1007 was not an API call, and the next plain record shows 1027 - 1007 = 20. A tick
  // that went back shows 0 but still becomes the new previous time, which is why 5 after 0 shows
  // 5. From 0xFFFFFFF0 to 0x10 the unsigned difference is 0x20, or 32.
  const TimeStep kSteps[] = {
      {1007, kTraceStateInfo, 7},
      // API calls keep their own previous time.
      {1027, kTraceApiCall, 27},
      {1027, kTraceStateInfo, 20},
      {1027, kTraceApiCall, 0},
      {1027 + 150000, kTraceWarning, 99999},  // Capped.
      {1000, kTraceWarning, 0},               // The tick went back.
      {0, kTraceWarning, 0},                  // No tick.
      {5, kTraceWarning, 5},
      {0xFFFFFFF0u, kTraceWarning, 0},  // Too far.
      {0x10, kTraceWarning, 32},        // Across the wrap.
  };
  // Fourteen characters for "(hh:mm:ss:mmm " and eight for "|ddddd) ", together the 22 of the
  // column. Numbers may be padded with blanks or zeros, but their last digit has to be there.
  const char kTimeColumnLayout[] =
      R"(\([ 0-9][0-9]:[ 0-9][0-9]:[ 0-9][0-9]:[ 0-9]{2}[0-9] )"
      R"(\|[ 0-9]{4}[0-9]\) )";
  for (const TimeStep& step : kSteps) {
    SCOPED_TRACE(step.tick);
    clock_.SetTickMs(step.tick);
    Trace::Add(step.level, kTraceVoice, 0, "t");
    // The levels in the steps have a 12-character level column, so the fixed offset fits them.
    std::string column = callback_.Last().bytes.substr(kTimeColumn, 22);
    ASSERT_THAT(column, ::testing::MatchesRegex(kTimeColumnLayout));
    int hour, minute, second, ms;
    unsigned delta;
    // Numeric conversions of sscanf skip leading blanks, so padded numbers parse as well.
    ASSERT_EQ(5, sscanf(column.c_str(), "(%d:%d:%d:%d |%u) ", &hour, &minute,
                        &second, &ms, &delta))
        << column;
    EXPECT_LT(hour, 24);
    EXPECT_LT(minute, 60);
    // A second of 60 is allowed, as struct tm can report a leap second.
    EXPECT_LT(second, 61);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(step.delta, delta);
  }
}

// Three records get through: the warning while its bit is set, and the two of level kTraceAll, the
// second of them under a filter of 0.
TEST_F(TraceTest, FilterLetsThroughItsLevelsAndAlwaysTheAllLevel) {
  Trace::set_level_filter(kTraceWarning | kTraceApiCall);
  EXPECT_EQ(static_cast<uint32_t>(kTraceWarning | kTraceApiCall),
            Trace::level_filter());
  Trace::Add(kTraceError, kTraceVoice, 0, "filtered");
  Trace::Add(kTraceNone, kTraceVoice, 0, "filtered");
  Trace::Add(kTraceWarning, kTraceVoice, 0, "kept");
  Trace::Add(kTraceAll, kTraceVoice, 0, "kept");
  Trace::set_level_filter(0);
  Trace::Add(kTraceWarning, kTraceVoice, 0, "filtered");
  Trace::Add(kTraceAll, kTraceVoice, 0, "kept");
  std::vector<RecordingCallback::Record> records = callback_.Records();
  ASSERT_EQ(3u, records.size());
  for (const RecordingCallback::Record& r : records)
    EXPECT_NE(std::string::npos, r.bytes.find("kept"));
}

TEST_F(TraceTest, ReferencesKeepTheTraceAndNothingHappensWithoutOne) {
  // SetUp holds the first reference, so the ReturnTrace that follows must not delete the trace or
  // forget its callback.
  Trace::CreateTrace();  // A second reference.
  Trace::ReturnTrace();
  EXPECT_EQ(0, Trace::SetTraceCallback(&callback_));
  Trace::Add(kTraceWarning, kTraceVoice, 0, "kept");
  EXPECT_EQ(1u, callback_.Count());

  Trace::ReturnTrace();  // The last one.
  EXPECT_EQ(-1, Trace::SetTraceCallback(&callback_));
  // Fails without a trace, and without leaving an empty file behind.
  EXPECT_EQ(-1, Trace::SetTraceFile(Path("none.txt").c_str()));
  EXPECT_FALSE(Exists(Path("none.txt")));
  Trace::Add(kTraceWarning, kTraceVoice, 0, "lost");
  EXPECT_EQ(1u, callback_.Count());

  // A new trace starts without the old callback.
  Trace::CreateTrace();
  Trace::Add(kTraceWarning, kTraceVoice, 0, "lost");
  EXPECT_EQ(1u, callback_.Count());
  // For TearDown.
  EXPECT_EQ(0, Trace::SetTraceCallback(&callback_));
}

// The file and the callback have to receive the same record; they differ just in its end, a line
// end in one and a terminating zero in the other.
TEST_F(TraceTest, FileHasAHeaderAndOneLinePerRecord) {
  const std::string path = Path("trace.txt");
  ASSERT_EQ(0, Trace::SetTraceFile(path.c_str()));
  Trace::Add(kTraceWarning, kTraceVoice, 65538, "first");
  Trace::Add(kTraceError, kTraceVideo, -1, "second %d", 2);
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));  // Closes, flushing.

  std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(3u, lines.size());
  EXPECT_THAT(
      lines[0],
      ::testing::MatchesRegex(
          R"(Local Date: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) )"
          R"([0-9]{2} [0-9]{4} Local Time: [0-9]{2}:[0-9]{2}:[0-9]{2})"));
  std::vector<RecordingCallback::Record> records = callback_.Records();
  ASSERT_EQ(2u, records.size());
  // Text() drops the terminating zero and Lines() the line end, so both sides are the bare record.
  EXPECT_EQ(records[0].Text(), lines[1]);
  EXPECT_EQ(records[1].Text(), lines[2]);

  // A closed file takes nothing more.
  Trace::Add(kTraceWarning, kTraceVoice, 0, "after");
  EXPECT_EQ(3u, Lines(path).size());
}

TEST_F(TraceTest, SetTraceFileFailsForAFileThatCannotBeOpened) {
  // The folder "missing" does not exist, so opening fails with the plain name and also with the
  // counter in the name.
  EXPECT_EQ(-1, Trace::SetTraceFile(Path("missing/trace.txt").c_str()));
  EXPECT_EQ(-1, Trace::SetTraceFile(Path("missing/trace.txt").c_str(), true));
}

// Checks that the counter starts at 1 and that a full file is left only when another record
// arrives.
TEST_F(TraceTest, CounterMovesOnToTheNextFileAfterAFullOne) {
  // Otherwise the callback would keep copies of 100001 records in memory.
  Trace::SetTraceCallback(nullptr);
  ASSERT_EQ(0, Trace::SetTraceFile(Path("trace.txt").c_str(), true));
  EXPECT_TRUE(Exists(Path("trace_1.txt")));
  EXPECT_FALSE(Exists(Path("trace.txt")));

  // The header and 100000 records fill a file.
  AddRows(0, TraceImpl::kWrapRowCount);
  // The first file is full now, but the second is not created until there is a record to put in
  // it.
  EXPECT_FALSE(Exists(Path("trace_2.txt")));
  AddRows(TraceImpl::kWrapRowCount, 1);
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));

  std::vector<std::string> first = Lines(Path("trace_1.txt"));
  // One header line plus 100000 records.
  ASSERT_EQ(TraceImpl::kWrapRowCount + 1, first.size());
  EXPECT_EQ(0u, first[0].find("Local Date: "));
  EXPECT_EQ("row 0", first[1].substr(Trace::kBoilerplateLength));
  EXPECT_EQ("row 99999", first.back().substr(Trace::kBoilerplateLength));

  std::vector<std::string> second = Lines(Path("trace_2.txt"));
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ(0u, second[0].find("Local Date: "));
  EXPECT_EQ("row 100000", second[1].substr(Trace::kBoilerplateLength));
}

// With a single file name, the record after a full file goes back to the start of the same file,
// behind a new header.
TEST_F(TraceTest, WithoutCounterAFullFileStartsOver) {
  Trace::SetTraceCallback(nullptr);
  const std::string path = Path("plain.log");
  ASSERT_EQ(0, Trace::SetTraceFile(path.c_str()));
  AddRows(0, TraceImpl::kWrapRowCount);
  // "again" is as long as "row 0" and the header has a fixed width, so the new lines cover exactly
  // the first two old ones and leave the following lines whole.
  Trace::Add(kTraceStateInfo, kTraceVoice, 1, "%s", "again");
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));

  std::vector<std::string> lines = Lines(path);
  // Written over from the start; the rest of the old rows stay behind.
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(0u, lines[0].find("Local Date: "));
  EXPECT_EQ("again", lines[1].substr(Trace::kBoilerplateLength));
  EXPECT_EQ("row 99999", lines.back().substr(Trace::kBoilerplateLength));
}

// A record that finds the next file impossible to open is lost, but the trace goes on and the
// following record tries the same number again.
TEST_F(TraceTest, FailedMoveToTheNextFileDropsTheRecordAndIsTriedAgain) {
  Trace::SetTraceCallback(nullptr);
  ASSERT_EQ(0, Trace::SetTraceFile(Path("trace.txt").c_str(), true));
  // A folder where the next file should go.
  ASSERT_EQ(0, mkdir(Path("trace_2.txt").c_str(), 0700));
  AddRows(0, TraceImpl::kWrapRowCount);
  // This record triggers the move to trace_2.txt, which fails because a folder has that name.
  Trace::Add(kTraceStateInfo, kTraceVoice, 1, "dropped");
  ASSERT_EQ(0, rmdir(Path("trace_2.txt").c_str()));
  // With the folder gone, the move succeeds under the number 2; the failed attempt did not use it
  // up.
  Trace::Add(kTraceStateInfo, kTraceVoice, 1, "kept");
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));

  std::vector<std::string> first = Lines(Path("trace_1.txt"));
  // The dropped record was not squeezed into the full first file either.
  ASSERT_EQ(TraceImpl::kWrapRowCount + 1, first.size());
  EXPECT_EQ("row 99999", first.back().substr(Trace::kBoilerplateLength));
  std::vector<std::string> second = Lines(Path("trace_2.txt"));
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ("kept", second[1].substr(Trace::kBoilerplateLength));
  EXPECT_FALSE(Exists(Path("trace_3.txt")));
}

// A base name, a counter and the name that should come out.
struct FileNameCase {
  const char* name;
  uint32_t counter;
  const char* expected;
};

// Needs no fixture: CreateFileName is static and works without a trace object.
TEST(TraceFileNameTest, CounterGoesBeforeTheExtensionOfTheLastPathElement) {
  const FileNameCase kCases[] = {
      {"trace.txt", 1, "trace_1.txt"},
      {"/tmp/logs/trace.txt", 12, "/tmp/logs/trace_12.txt"},
      {"trace", 2, "trace_2"},
      {"dir/x.y.log", 3, "dir/x.y_3.log"},
      // A dot in a folder is not the file's extension.
      {"/var/my.logs/trace", 4, "/var/my.logs/trace_4"},
      {"trace_5.txt", 6, "trace_5_6.txt"},
  };
  for (const FileNameCase& c : kCases) {
    char out[FileWrapper::kMaxFileNameSize];
    ASSERT_TRUE(TraceImpl::CreateFileName(c.name, c.counter, out, sizeof(out)));
    EXPECT_STREQ(c.expected, out);
  }
  // "trace_1.txt" needs 12 bytes with its terminating zero, so 8 are too few.
  char small[8];
  EXPECT_FALSE(TraceImpl::CreateFileName("trace.txt", 1, small, sizeof(small)));
}

// Nothing may be lost or doubled: 4 threads with 200 records give 800 callbacks and, with the
// header, 801 lines.
TEST_F(TraceTest, ConcurrentRecordsAndReferencesAreSafe) {
  const std::string path = Path("busy.txt");
  ASSERT_EQ(0, Trace::SetTraceFile(path.c_str()));
  const int kThreads = 4;
  const int kRecords = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRecords; ++i) {
        // Alternating the levels makes the threads update both previous times, the one for API
        // calls and the one for the others.
        Trace::Add(i % 2 ? kTraceApiCall : kTraceWarning, kTraceVoice, t,
                   "%d:%d", t, i);
      }
    });
  }
  // Other users come and go meanwhile; this test's reference keeps the trace.
  threads.emplace_back([] {
    for (int i = 0; i < 200; ++i) {
      Trace::CreateTrace();
      Trace::ReturnTrace();
    }
  });
  for (std::thread& t : threads)
    t.join();
  // Closes the file, so that its lines can be counted after the threads have ended.
  ASSERT_EQ(0, Trace::SetTraceFile(nullptr));
  EXPECT_EQ(static_cast<size_t>(kThreads * kRecords), callback_.Count());
  EXPECT_EQ(static_cast<size_t>(kThreads * kRecords + 1), Lines(path).size());
}

// Runs without the fixture's reference, so the count can drop to zero and the trace be deleted and
// created again while the writer keeps adding. The level kTraceAll passes whatever the filter is.
TEST(TraceLifetimeTest, CreationAndReleaseRaceWithRecords) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done.load())
      Trace::Add(kTraceAll, kTraceVoice, 0, "race");
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t) {
    users.emplace_back([] {
      for (int i = 0; i < 300; ++i) {
        Trace::CreateTrace();
        Trace::Add(kTraceAll, kTraceVoice, 0, "user");
        Trace::ReturnTrace();
      }
    });
  }
  for (std::thread& t : users)
    t.join();
  // Set after the users have ended, so the writer overlaps with their whole run.
  done.store(true);
  writer.join();
  // Every reference was returned.
  EXPECT_EQ(-1, Trace::SetTraceCallback(nullptr));
}

// A logging severity and the trace level it turns into.
struct SeverityCase {
  rtc::LoggingSeverity severity;
  TraceLevel level;
};

const SeverityCase kSeverityCases[] = {
    {rtc::LS_SENSITIVE, kTraceInfo}, {rtc::LS_VERBOSE, kTraceInfo},
    {rtc::LS_INFO, kTraceTerseInfo}, {rtc::LS_WARNING, kTraceWarning},
    {rtc::LS_ERROR, kTraceError},    {rtc::LS_NONE, kTraceNone},
};

// Severities map to trace levels, and LS_NONE produces no record at all.
TEST_F(TraceTest, LogMessageTracesWithTheMappedLevelAndItsPlace) {
  for (const SeverityCase& c : kSeverityCases) {
    SCOPED_TRACE(c.severity);
    size_t before = callback_.Count();
    // The LogMessage is a temporary that dies at the end of this statement, so the finished record
    // can be checked right after it. The path mixes both kinds of slashes, and just the part
    // behind the last one, "mixer.cc", is kept.
    LogMessage("/src/media/audio\\mixer.cc", 42, c.severity).stream()
        << "value " << 5;
    if (c.level == kTraceNone) {
      EXPECT_EQ(before, callback_.Count());
      continue;
    }
    ASSERT_EQ(before + 1, callback_.Count());
    RecordingCallback::Record r = callback_.Last();
    EXPECT_EQ(c.level, r.level);
    // A log message belongs to no module, so the 25 characters of module and id stay blank.
    EXPECT_EQ(std::string(25, ' '), r.bytes.substr(kModuleColumn, 25));
    EXPECT_EQ("(mixer.cc:42): value 5",
              r.Text().substr(Trace::kBoilerplateLength));
  }
}

TEST_F(TraceTest, LogMessageIsLoggableWhenTheFilterHasItsLevel) {
  // Opens the filter for the levels of LS_WARNING and LS_INFO; LS_ERROR is not loggable although
  // it is more severe, since the filter is a set of bits and not a threshold.
  Trace::set_level_filter(kTraceWarning | kTraceTerseInfo);
  const struct {
    rtc::LoggingSeverity severity;
    bool loggable;
  } kCases[] = {
      {rtc::LS_SENSITIVE, false}, {rtc::LS_VERBOSE, false},
      {rtc::LS_INFO, true},       {rtc::LS_WARNING, true},
      {rtc::LS_ERROR, false},     {rtc::LS_NONE, false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.loggable, LogMessage::Loggable(c.severity)) << c.severity;
  // Even the full filter does not make LS_NONE loggable.
  Trace::set_level_filter(kTraceAll);
  EXPECT_FALSE(LogMessage::Loggable(rtc::LS_NONE));
}

}  // namespace
}  // namespace webrtc
