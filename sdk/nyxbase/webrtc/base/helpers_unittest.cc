/*
 * Checks random strings and identifiers in two ways. With the default generator, the tests look at
 * lengths, character sets and whether draws differ, also between threads and across a fork. With a
 * scripted generator, they feed known bytes and check exact results, failures and logged errors.
 * The generator and the log sink are process-wide and point into the fixture, so TearDown must
 * undo both before the fixture goes away.
 */
#include "webrtc/base/helpers.h"

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/logging.h"

namespace rtc {
namespace {

// The same 64 characters in the same order as the default table. The terminating zero is not part
// of it, so the tests pass 64 as the size.
const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kDigits[] = "0123456789";

// Hands out scripted bytes, or fails when told to.
class ScriptedGenerator : public RandomGenerator {
 public:
  bool Init(const void* seed, size_t len) override {
    const char* bytes = static_cast<const char*>(seed);
    // Copied by length, since a seed need not end in a zero byte and may contain some.
    seeds.emplace_back(bytes, bytes + len);
    return init_succeeds;
  }
  bool Generate(void* buf, size_t len) override {
    ++generate_calls;
    // Running short is a failure too, and it consumes nothing: a test that feeds too few bytes
    // does not get made-up values.
    if (!generate_succeeds || bytes.size() < len)
      return false;
    uint8_t* out = static_cast<uint8_t*>(buf);
    for (size_t i = 0; i < len; ++i) {
      out[i] = bytes.front();
      bytes.pop_front();
    }
    return true;
  }

  bool init_succeeds = true;
  bool generate_succeeds = true;
  std::deque<uint8_t> bytes;
  std::vector<std::string> seeds;
  int generate_calls = 0;
};

class LogCollector : public LogSink {
 public:
  void OnLogMessage(const std::string& message) override {
    lines.push_back(message);
  }
  std::vector<std::string> lines;
};

// Installs a scripted generator and collects error lines for one test.
class ScriptedRandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetRandomGeneratorForTesting(&generator_);
    LogMessage::AddLogToStream(&log_, LS_ERROR);
  }
  void TearDown() override {
    LogMessage::RemoveLogToStream(&log_);
    SetRandomGeneratorForTesting(previous_);
  }
  void Feed(std::vector<uint8_t> bytes) {
    // Appends behind unread bytes, so a test can feed in several steps.
    generator_.bytes.insert(generator_.bytes.end(), bytes.begin(), bytes.end());
  }
  // Whether exactly one line was logged and it ends with |text| (after any
  // prefixes the logging options add).
  bool LoggedOnce(const std::string& text) {
    if (log_.lines.size() != 1)
      return false;
    const std::string& line = log_.lines[0];
    // The length is compared first, because the subtraction would wrap around for a line shorter
    // than |text|.
    return line.size() >= text.size() &&
           line.compare(line.size() - text.size(), text.size(), text) == 0;
  }

  ScriptedGenerator generator_;
  LogCollector log_;

 private:
  RandomGenerator* previous_ = nullptr;
};

TEST(RandomTest, StringsUseOnlyTheirTable) {
  struct Case {
    size_t len;
    const char* table;
    int table_size;
  } cases[] = {
      {16, kAlphabet, 64},
      {16, kDigits, 10},
      {1000, kDigits, 10},
      {0, kAlphabet, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.len << " of " << c.table);
    // Old content shows that the call replaces the string instead of appending to it.
    std::string str = "stale";
    ASSERT_TRUE(CreateRandomString(c.len, c.table, c.table_size, &str));
    EXPECT_EQ(c.len, str.size());
    EXPECT_EQ(std::string::npos,
              str.find_first_not_of(std::string(c.table, c.table_size)));
  }
}

TEST(RandomTest, DefaultStringsDrawFromTheWholeAlphabet) {
  std::string str = CreateRandomString(16);
  EXPECT_EQ(16u, str.size());
  std::string other;
  ASSERT_TRUE(CreateRandomString(16, &other));
  // 16 characters carry 96 random bits, so equal strings mean a fault and not chance.
  EXPECT_NE(str, other);

  // 4096 characters miss one of 64 with a chance of about e^-64.
  std::string many = CreateRandomString(4096);
  EXPECT_EQ(std::set<char>(kAlphabet, kAlphabet + 64),
            std::set<char>(many.begin(), many.end()));
}

TEST(RandomTest, IdentifiersDiffer) {
  std::set<uint32_t> ids;
  std::set<uint64_t> ids64;
  for (int i = 0; i < 100; ++i) {
    ids.insert(CreateRandomId());
    ids64.insert(CreateRandomId64());
    EXPECT_NE(0u, CreateRandomNonZeroId());
  }
  // 100 draws of 32 bits collide with a chance of about 10^-6.
  EXPECT_GE(ids.size(), 99u);
  // With 64 bits even one collision is out of reach, while the 32-bit set above may lose one.
  EXPECT_EQ(100u, ids64.size());
}

// Small draws come from a per-thread block of the secure generator's
// output: a forked child must not hand out what its parent hands out next,
// and two threads never see the same bytes.
TEST(RandomTest, ForkedChildAndOtherThreadsDrawTheirOwnBytes) {
  // With an empty block at the fork, parent and child would each fill a new one, and a reused
  // block would go unnoticed.
  CreateRandomId();  // the block now holds unused bytes
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint64_t id = CreateRandomId64();
    ssize_t written = write(fds[1], &id, sizeof(id));
    // _exit skips the exit handlers and stdio buffers the child inherited, so it does not finish
    // the test program a second time.
    _exit(written == sizeof(id) ? 0 : 1);
  }
  // With the parent's write end closed, the read below sees the end of the pipe if the child dies
  // without writing, instead of blocking.
  close(fds[1]);
  // Drawn after the fork: a child using its copy of the parent's block would get these same 8
  // bytes.
  const uint64_t parent_id = CreateRandomId64();
  uint64_t child_id = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof(child_id)),
            read(fds[0], &child_id, sizeof(child_id)));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_NE(parent_id, child_id);

  std::vector<uint64_t> drawn(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
  for (size_t i = 0; i < drawn.size(); ++i)
    threads.emplace_back([&drawn, i] { drawn[i] = CreateRandomId64(); });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(drawn.size(), std::set<uint64_t>(drawn.begin(), drawn.end()).size());
}

TEST(RandomTest, InitAcceptsAnySeed) {
  EXPECT_TRUE(InitRandom(12345));
  EXPECT_TRUE(InitRandom("seed", 4));
  // The default generator ignores the seed, so null with length 0 is fine.
  EXPECT_TRUE(InitRandom(nullptr, 0));
}

TEST_F(ScriptedRandomTest, StringsMapEachByteModuloTheTable) {
  // Modulo 64 the first four bytes give 0, 63, 0, 63, hence "A/A/"; modulo 10 the last three give
  // 9, 0, 5.
  Feed({0, 63, 64, 255, 9, 10, 255});
  std::string str;
  ASSERT_TRUE(CreateRandomString(4, &str));
  EXPECT_EQ("A/A/", str);
  ASSERT_TRUE(CreateRandomString(3, kDigits, 10, &str));
  EXPECT_EQ("905", str);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ScriptedRandomTest, FailedStringIsEmptyAndLogged) {
  generator_.generate_succeeds = false;
  std::string str = "stale";
  EXPECT_FALSE(CreateRandomString(8, kDigits, 10, &str));
  EXPECT_EQ("", str);
  // Checked before the next failures, since each of them logs a line of its own.
  EXPECT_TRUE(LoggedOnce("Failed to generate random string!\n"));

  str = "stale";
  EXPECT_FALSE(CreateRandomString(8, &str));
  EXPECT_EQ("", str);
  EXPECT_EQ("", CreateRandomString(8));
}

TEST_F(ScriptedRandomTest, EmptyTableGivesNoString) {
  // Bytes are at hand, so the failure comes from the empty table, which is refused before any
  // modulo by zero.
  Feed({1, 2, 3});
  std::string str = "stale";
  EXPECT_FALSE(CreateRandomString(3, kDigits, 0, &str));
  EXPECT_EQ("", str);
}

TEST_F(ScriptedRandomTest, IdsAreTakenInOrder) {
  Feed({1, 2, 3, 4});
  uint32_t expected;
  // The generator fills the identifier's bytes in memory order, so the expected value is built the
  // same way and fits any byte order.
  memcpy(&expected, "\x01\x02\x03\x04", 4);
  EXPECT_EQ(expected, CreateRandomId());

  Feed({0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55});
  // The first draw becomes the high half. Equal bytes within each half make the result independent
  // of byte order.
  EXPECT_EQ(0xAAAAAAAA55555555ull, CreateRandomId64());
}

TEST_F(ScriptedRandomTest, NonZeroIdDrawsAgainOnZero) {
  Feed({0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0});
  uint32_t expected;
  memcpy(&expected, "\x07\x00\x00\x00", 4);
  EXPECT_EQ(expected, CreateRandomNonZeroId());
  // Two draws of four zero bytes are thrown away, and the third is kept.
  EXPECT_EQ(3, generator_.generate_calls);
}

TEST_F(ScriptedRandomTest, InitPassesTheSeedOrLogsItsFailure) {
  int seed = 0x01020304;
  EXPECT_TRUE(InitRandom(seed));
  ASSERT_EQ(1u, generator_.seeds.size());
  // The integer arrives as its 4 bytes in memory order, not as decimal text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&seed), 4),
            generator_.seeds[0]);
  EXPECT_TRUE(log_.lines.empty());

  generator_.init_succeeds = false;
  EXPECT_FALSE(InitRandom("abc", 3));
  EXPECT_EQ("abc", generator_.seeds[1]);
  EXPECT_TRUE(LoggedOnce("Failed to init random generator!\n"));
}

using ScriptedRandomDeathTest = ScriptedRandomTest;

// An identifier that is not random must never be handed out.
TEST_F(ScriptedRandomDeathTest, FailedIdIsFatal) {
  // This style runs the test program anew for each death check instead of only forking, which
  // suits a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  generator_.generate_succeeds = false;
  // The error line goes to standard error too, ahead of the check.
  LoggingSeverity debug = LogMessage::GetLogToDebug();
  // The death happens in a child process whose collected lines are lost; the pattern is matched
  // against standard error.
  LogMessage::LogToDebug(LS_ERROR);
  EXPECT_DEATH(CreateRandomId(),
               "Failed to generate random id!.*Check failed: generated");
  // This and the next form draw through CreateRandomId, so its check stops them too.
  EXPECT_DEATH(CreateRandomId64(), "Check failed: generated");
  EXPECT_DEATH(CreateRandomNonZeroId(), "Check failed: generated");
  // The debug level is process-wide, so later tests need the old one back.
  LogMessage::LogToDebug(debug);
}

}  // namespace
}  // namespace rtc
