/*
 * Exercises the logging macros, the static threshold and prefix state of LogMessage, multi-line
 * dumps and the shortening of compiler function signatures. Most checks register a sink, log
 * through a macro and compare the exact lines the sink received. Because thresholds, prefixes and
 * sinks are shared by the whole process, the fixture puts them in a known state before a test and
 * restores them afterwards, and a test must unregister its sinks before they die. Statements under
 * the gate, which is the lowest threshold of the debug output and the sinks, must cost nothing, so
 * several tests count operand evaluations. Table-driven cases cover the gate, the option words and
 * the multi-line text rules.
 */
#include "webrtc/base/logging.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {

// Lives in rtc so that its qualified name is predictable.
class LoggingTestSubject {
 public:
  void Report() { LOG_F(LS_INFO) << "reporting"; }
  void ReportWithThis() { LOG_T_F(LS_INFO) << "reporting"; }
  std::string ToString() const { return "Subject[1]"; }
};

namespace {

// Every test starts from no sinks, no debug output and no prefixes, and
// leaves it so.
class LoggingTest : public ::testing::Test {
 protected:
  // The debug threshold is saved before it is overwritten, and is set to LS_NONE before the
  // assertion. From then on the gate depends on sinks alone, so a value other than LS_NONE means
  // that a sink is still registered.
  void SetUp() override {
    saved_debug_ = LogMessage::GetLogToDebug();
    LogMessage::LogToDebug(LS_NONE);
    ResetPrefixes();
    ASSERT_EQ(LS_NONE, LogMessage::GetMinLogSeverity())
        << "a sink of another test is still registered";
  }
  void TearDown() override {
    ResetPrefixes();
    LogMessage::LogToDebug(saved_debug_);
  }
  static void ResetPrefixes() {
    LogMessage::LogTimestamps(false);
    LogMessage::LogRealTimestamps(false);
    LogMessage::LogThreads(false);
  }

  LoggingSeverity saved_debug_ = LS_NONE;
};

// Counts how often a stream operand is evaluated.
struct Probe {
  int evaluated = 0;
  const char* operator()() {
    ++evaluated;
    return "probe";
  }
};

// Records which sink saw which line, across sinks.
class OrderSink : public LogSink {
 public:
  // Both sinks of a test append to one vector that the test owns, so the order of its entries is
  // the order of the calls. The vector must outlive the sink.
  OrderSink(const char* name, std::vector<std::string>* record)
      : name_(name), record_(record) {}
  void OnLogMessage(const std::string& message) override {
    record_->push_back(name_ + ":" + message);
  }

 private:
  std::string name_;
  std::vector<std::string>* record_;
};

TEST(LoggingInitialStateTest, NothingIsBuiltOrWrittenUntilTheGateIsLowered) {
  // A fresh process, so that no other test has touched the state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, and the threadsafe style starts the test binary again for
  // it instead of continuing from a fork. The child reports through its exit code, since a failed
  // expectation inside it would not reach the parent. The pattern "^$" also requires that nothing
  // was written to standard error.
  EXPECT_EXIT(
      {
        Probe probe;
        LOG(LS_ERROR) << probe();
        LOG_V(LS_ERROR) << probe();
        LOG_F(LS_ERROR) << probe();
        LOG_E(LS_ERROR, ERRNO, 2) << probe();
        LogMultiline(LS_ERROR, "x", true, "text\n", 5, false, nullptr);
        const bool fresh = LogMessage::GetMinLogSeverity() == LS_NONE &&
                           LogMessage::GetLogToDebug() == LS_NONE &&
                           !LogMessage::Loggable(LS_ERROR) &&
                           !LOG_CHECK_LEVEL(LS_ERROR) && probe.evaluated == 0;
        exit(fresh ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(LoggingTest, StatementsBelowTheGateEvaluateNoOperand) {
  Probe probe;
  // With no sink and no debug output the gate is LS_NONE, so even an error is below it and the
  // operand must stay unevaluated.
  LOG(LS_ERROR) << probe();
  EXPECT_EQ(0, probe.evaluated);

  // Registering the capture lowers the gate to LS_INFO. The verbose and sensitive statements that
  // follow remain below it, whichever macro variant is used.
  LogCapture capture(LS_INFO);
  LoggingTestSubject subject;
  LOG(LS_VERBOSE) << probe();
  LOG_V(LS_SENSITIVE) << probe();
  LOG_F(LS_VERBOSE) << probe();
  LOG_J(LS_VERBOSE, &subject) << probe();
  EXPECT_EQ(0, probe.evaluated);
  EXPECT_TRUE(capture.Messages().empty());

  LOG(LS_INFO) << probe();
  LOG_V(LS_ERROR) << probe();
  // Two admitted statements give exactly two evaluations, so an operand is evaluated once per
  // statement and not once more for the check.
  EXPECT_EQ(2, probe.evaluated);
  EXPECT_EQ((std::vector<std::string>{"probe\n", "probe\n"}),
            capture.Messages());
}

// One combination of thresholds with the gate it must produce. The gate is an int so that the test
// can compare it with its loop counter.
struct GateCase {
  LoggingSeverity debug;
  std::vector<LoggingSeverity> sinks;
  int gate;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case, instead of dumping the bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* os) {
  *os << "debug " << c.debug << ", sinks";
  for (LoggingSeverity sev : c.sinks)
    *os << " " << sev;
}

class LoggingGateTest : public LoggingTest,
                        public ::testing::WithParamInterface<GateCase> {};

TEST_P(LoggingGateTest, GateIsTheLowestThreshold) {
  const GateCase& c = GetParam();
  LogMessage::LogToDebug(c.debug);
  // The captures are held by pointer so that each keeps its address while the vector grows.
  std::vector<std::unique_ptr<LogCapture>> sinks;
  for (LoggingSeverity sev : c.sinks)
    sinks.emplace_back(new LogCapture(sev));
  EXPECT_EQ(c.gate, LogMessage::GetMinLogSeverity());
  EXPECT_EQ(c.debug, LogMessage::GetLogToDebug());
  // Walks the severities from the lowest up to, but not including, LS_NONE. With a gate of
  // LS_WARNING, LS_INFO must not be loggable while LS_WARNING itself must be, so the comparison
  // includes the gate.
  for (int sev = LS_SENSITIVE; sev < LS_NONE; ++sev) {
    EXPECT_EQ(sev >= c.gate,
              LogMessage::Loggable(static_cast<LoggingSeverity>(sev)))
        << sev;
  }
  // Destroying the captures has to unregister them, after which the debug threshold alone decides
  // the gate.
  sinks.clear();
  EXPECT_EQ(c.debug, LogMessage::GetMinLogSeverity());
}

// The same two sinks appear in both orders to show that registration order does not affect the
// minimum. A debug threshold below the sink's wins as well: debug at info with a sink at error
// gives info. A sink at LS_NONE does not hide another one at LS_SENSITIVE.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    LoggingGateTest,
    ::testing::Values(
        GateCase{LS_NONE, {}, LS_NONE},
        GateCase{LS_WARNING, {}, LS_WARNING},
        GateCase{LS_NONE, {LS_VERBOSE, LS_WARNING}, LS_VERBOSE},
        GateCase{LS_NONE, {LS_WARNING, LS_VERBOSE}, LS_VERBOSE},
        GateCase{LS_INFO, {LS_ERROR}, LS_INFO},
        GateCase{LS_ERROR, {LS_NONE, LS_SENSITIVE}, LS_SENSITIVE}));

TEST_F(LoggingTest, SinksGetWhatTheirThresholdAdmitsInRegistrationOrder) {
  std::vector<std::string> record;
  OrderSink verbose("verbose", &record);
  OrderSink warning("warning", &record);
  LogMessage::AddLogToStream(&verbose, LS_VERBOSE);
  LogMessage::AddLogToStream(&warning, LS_WARNING);
  EXPECT_EQ(LS_WARNING, LogMessage::GetLogToStream(&warning));
  // Without an argument the call gives the lowest threshold among the sinks, here verbose. Once
  // the last sink is removed it gives LS_NONE, as checked at the end.
  EXPECT_EQ(LS_VERBOSE, LogMessage::GetLogToStream());

  // The verbose line reaches one sink, the warning reaches both with the first registered served
  // first, and the sensitive line reaches neither. That makes three records for three statements.
  LOG(LS_VERBOSE) << "v";
  LOG(LS_WARNING) << "w";
  LOG(LS_SENSITIVE) << "s";
  EXPECT_EQ(
      (std::vector<std::string>{"verbose:v\n", "verbose:w\n", "warning:w\n"}),
      record);

  // Removing the lower sink raises the gate: a verbose statement is no
  // longer built at all.
  LogMessage::RemoveLogToStream(&verbose);
  EXPECT_EQ(LS_WARNING, LogMessage::GetMinLogSeverity());
  Probe probe;
  LOG(LS_VERBOSE) << probe();
  EXPECT_EQ(0, probe.evaluated);

  LogMessage::RemoveLogToStream(&warning);
  EXPECT_EQ(LS_NONE, LogMessage::GetMinLogSeverity());
  EXPECT_EQ(LS_NONE, LogMessage::GetLogToStream());
}

// One sink may be registered more than once, and each registration has a threshold of its own. The
// first removal drops the info entry and leaves the error entry, so the gate rises to LS_ERROR and
// the next error is recorded a single time. A second removal is needed before the sink goes out of
// scope.
TEST_F(LoggingTest, RemoveTakesOnlyTheFirstRegistrationOfASink) {
  std::vector<std::string> record;
  OrderSink sink("s", &record);
  LogMessage::AddLogToStream(&sink, LS_INFO);
  LogMessage::AddLogToStream(&sink, LS_ERROR);
  LogMessage::RemoveLogToStream(&sink);
  EXPECT_EQ(LS_ERROR, LogMessage::GetMinLogSeverity());
  LOG(LS_ERROR) << "e";
  EXPECT_EQ((std::vector<std::string>{"s:e\n"}), record);
  LogMessage::RemoveLogToStream(&sink);
  EXPECT_EQ(LS_NONE, LogMessage::GetMinLogSeverity());
}

TEST_F(LoggingTest, DebugOutputIsStandardErrorAtItsThreshold) {
  LogMessage::LogToDebug(LS_WARNING);
  ::testing::internal::CaptureStderr();
  LOG(LS_INFO) << "below";
  // The percent sequences must come out unchanged, which shows that the text is not used as a
  // format string. The line under the threshold must be absent from the captured output.
  LOG(LS_WARNING) << "100% %s %n";
  EXPECT_EQ("100% %s %n\n", ::testing::internal::GetCapturedStderr());
}

// Option strings: the words and the debug threshold they leave, checked with
// the prefix of one info line sent to a sink.
struct OptionCase {
  const char* params;
  LoggingSeverity debug;  // Expected; the debug threshold starts at error.
  const char* prefix;     // Regular expression of the line before "x\n".
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << "\"" << c.params << "\"";
}

class LoggingOptionTest : public LoggingTest,
                          public ::testing::WithParamInterface<OptionCase> {};

TEST_P(LoggingOptionTest, ConfigureLogging) {
  const OptionCase& c = GetParam();
  LogMessage::LogToDebug(LS_ERROR);
  LogMessage::ConfigureLogging(c.params);
  EXPECT_EQ(c.debug, LogMessage::GetLogToDebug());
  // No sink exists yet, so the gate must equal the debug threshold. The capture is registered only
  // after this check, because its LS_INFO threshold would lower the gate: a case that expects
  // LS_ERROR would then read LS_INFO.
  EXPECT_EQ(c.debug, LogMessage::GetMinLogSeverity());

  LogCapture capture(LS_INFO);
  // Keep the line off standard error.
  LogMessage::LogToDebug(LS_NONE);
  LOG(LS_INFO) << "x";
  ASSERT_EQ(1u, capture.Messages().size());
  const std::string line = capture.Messages()[0];
  // MatchesRegex has to match the whole line, so a case with an empty prefix also proves that no
  // prefix was written.
  EXPECT_THAT(line, ::testing::MatchesRegex(std::string(c.prefix) + "x\n"))
      << "\"" << c.params << "\" gave: " << line;
}

// Elapsed time as seconds and milliseconds. The seconds have at least three digits but may have
// more, as in "[1234:567] ".
#define TSTAMP "\\[[0-9]{3,}:[0-9]{3}\\] "
#define REALTSTAMP "[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
#define THREAD "\\[[0-9a-f]+\\] "

// The word "debug" on its own sets the threshold to verbose, while a preceding severity word
// replaces that default. In "error debug verbose" the last word comes too late to change the
// result. Without "debug" the threshold stays at the starting LS_ERROR. When both time words are
// given, the wall-clock form replaces the elapsed one, and the thread prefix follows the time.
INSTANTIATE_TEST_SUITE_P(
    Words,
    LoggingOptionTest,
    ::testing::Values(
        OptionCase{"", LS_ERROR, ""},
        OptionCase{"debug", LS_VERBOSE, ""},
        OptionCase{"sensitive debug", LS_SENSITIVE, ""},
        OptionCase{"info debug", LS_INFO, ""},
        OptionCase{"warning debug", LS_WARNING, ""},
        OptionCase{"none debug", LS_NONE, ""},
        // A severity word applies only to the words after it.
        OptionCase{"error debug verbose", LS_ERROR, ""},
        OptionCase{"  warning   debug  ", LS_WARNING, ""},
        // Unknown words are ignored; the words are
        // case-sensitive.
        OptionCase{"bogus INFO debug", LS_VERBOSE, ""},
        OptionCase{"tstamp", LS_ERROR, TSTAMP},
        OptionCase{"thread", LS_ERROR, THREAD},
        OptionCase{"tstamp thread info debug", LS_INFO, TSTAMP THREAD},
        OptionCase{"realtstamp", LS_ERROR, REALTSTAMP},
        OptionCase{"tstamp realtstamp thread", LS_ERROR, REALTSTAMP THREAD}));

// The elapsed milliseconds are split at 1000: 12345 gives 12 seconds and 345 ms, padded to
// "[012:345] ". For 1234567 the seconds part grows to four digits instead of being cut or turned
// into minutes.
TEST_F(LoggingTest, ElapsedTimestampCountsFromTheLogStart) {
  struct {
    uint32_t elapsed_ms;
    const char* prefix;
  } const cases[] = {
      {0, "[000:000] "},
      {5, "[000:005] "},
      {12345, "[012:345] "},
      {1234567, "[1234:567] "},
  };
  ScopedFakeClock clock;
  // Ticks are set relative to the logger's own start time, so the expected prefixes hold whatever
  // value that start has.
  const uint32_t start = LogMessage::LogStartTime();
  LogMessage::LogTimestamps(true);
  LogCapture capture;
  for (const auto& c : cases) {
    capture.Clear();
    clock.SetTickMs(start + c.elapsed_ms);
    LOG(LS_INFO) << "x";
    EXPECT_EQ(std::vector<std::string>{std::string(c.prefix) + "x\n"},
              capture.Messages());
  }
}

// The expected text is built from the id of the thread that logs, since the id differs from run to
// run. The hex digits carry neither padding nor a 0x.
TEST_F(LoggingTest, ThreadPrefixIsTheThreadIdInLowercaseHex) {
  char expected[32];
  snprintf(expected, sizeof(expected), "[%x] x\n",
           static_cast<unsigned>(CurrentThreadId()));
  LogMessage::LogThreads(true);
  LogCapture capture;
  LOG(LS_INFO) << "x";
  EXPECT_EQ(std::vector<std::string>{expected}, capture.Messages());
}

TEST_F(LoggingTest, ErrorContextEndsTheLine) {
  LogCapture capture;
  LOG_E(LS_ERROR, ERRNO, ENOENT) << "open";
  // LOG_ERRNO takes its code from errno, so the value is assigned right before the statement,
  // where no other call can change it.
  errno = EACCES;
  LOG_ERRNO(LS_WARNING) << "read";
  LOG_E(LS_ERROR, HRESULT, 5) << "call";
  LOG_E(LS_ERROR, ERRNO, -1) << "odd";
  // The suffix depends on the kind of error. ERRNO adds the code as eight hex digits and the
  // strerror text, HRESULT 5 gives the code without a text here, and NONE adds nothing even though
  // a code is passed. A negative code is shown as its 32-bit pattern, so -1 becomes 0xffffffff.
  LOG_E(LS_ERROR, NONE, 7) << "plain";
  EXPECT_EQ(
      (std::vector<std::string>{
          std::string("open : [0x00000002] ") + strerror(ENOENT) + "\n",
          std::string("read : [0x0000000d] ") + strerror(EACCES) + "\n",
          "call : [0x00000005]\n",
          std::string("odd : [0xffffffff] ") + strerror(-1) + "\n", "plain\n"}),
      capture.Messages());
}

// Zero is "No error" with or without a table. A code found in the table gives its label, and any
// other falls back to eight hex digits: 4660 is 0x00001234 and -2 is 0xfffffffe. LASTLABEL ends
// the table, which is passed without a length.
TEST_F(LoggingTest, ErrorName) {
  static const ConstantLabel kTable[] = {TLABEL(10035, "WSAEWOULDBLOCK"),
                                         KLABEL(EINVAL), LASTLABEL};
  struct {
    int code;
    const ConstantLabel* table;
    const char* name;
  } const cases[] = {
      {0, kTable, "No error"},           {0, nullptr, "No error"},
      {10035, kTable, "WSAEWOULDBLOCK"}, {EINVAL, kTable, "EINVAL"},
      {4660, kTable, "0x00001234"},      {4660, nullptr, "0x00001234"},
      {-2, kTable, "0xfffffffe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name, ErrorName(c.code, c.table)) << c.code;
  // An unlisted code gives null here, whereas ErrorName gives the hex form for the same code.
  EXPECT_EQ(nullptr, FindLabel(4660, kTable));
}

TEST_F(LoggingTest, SlowSinkIsFollowedByAWarning) {
  // A sink that takes |delay_ms| of the fake clock for every line.
  class SlowSink : public LogCapture {
   public:
    SlowSink(FakeClock* clock, uint32_t delay_ms)
        : clock_(clock), delay_ms_(delay_ms) {}
    // Moves the fake clock while the logger is waiting for the sink, so the logger sees the call
    // take exactly the chosen time without any real delay.
    void OnLogMessage(const std::string& message) override {
      clock_->AdvanceMs(delay_ms_);
      LogCapture::OnLogMessage(message);
    }

   private:
    // Borrowed: the clock is declared before the sinks in the test, so it outlives them.
    FakeClock* clock_;
    uint32_t delay_ms_;
  };

  ScopedFakeClock clock;
  {
    // One millisecond under the limit gives no warning, and 50 ms in the next block does. Each
    // sink has its own block, so the first is gone before the second one logs and its delay cannot
    // add to the measured time.
    SlowSink sink(&clock, 49);
    LOG(LS_INFO) << "abc";
    EXPECT_EQ(std::vector<std::string>{"abc\n"}, sink.Messages());
  }
  {
    // The warning goes through the same slow sink without warning again.
    SlowSink sink(&clock, 50);
    LOG(LS_INFO) << "abc";
    // The byte count in the warning includes the newline: "abc" counts as 4 and "de" as 3.
    LOG(LS_INFO) << "de";
    EXPECT_EQ((std::vector<std::string>{
                  "abc\n", "Slow log: took 50ms to write 4 bytes.\n", "de\n",
                  "Slow log: took 50ms to write 3 bytes.\n"}),
              sink.Messages());
  }
}

TEST_F(LoggingTest, SinksAreNeverCalledConcurrently) {
  // Detects overlapping calls: exchange returns the previous flag, so true means that another
  // thread is still inside. The message counter is a plain int on purpose of the rule under test,
  // as calls that never overlap need no atomic increment.
  class ExclusiveSink : public LogSink {
   public:
    void OnLogMessage(const std::string& message) override {
      if (inside_.exchange(true))
        overlaps_.fetch_add(1);
      // Give another thread the chance to enter while this one is inside.
      std::this_thread::yield();
      // On a loaded machine waiting for the lock can take 50 ms, which adds
      // "Slow log" warnings; only the test's own lines are counted.
      if (message.find(" message ") != std::string::npos)
        ++count_;
      inside_.store(false);
    }
    std::atomic<bool> inside_{false};
    std::atomic<int> overlaps_{0};
    int count_ = 0;
  };

  ExclusiveSink sink;
  LogMessage::AddLogToStream(&sink, LS_INFO);
  const int kThreads = 4;
  const int kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied, because the loop variable changes while the threads run.
    // kMessages needs no capture, being a constant known at compile time.
    threads.emplace_back([t] {
      for (int i = 0; i < kMessages; ++i)
        LOG(LS_INFO) << "thread " << t << " message " << i;
    });
  }
  // All threads must have ended before the sink is unregistered and its plain counter read. A full
  // run delivers 4 × 200 = 800 lines, so a lost or repeated line shows up in the count.
  for (std::thread& thread : threads)
    thread.join();
  LogMessage::RemoveLogToStream(&sink);
  EXPECT_EQ(0, sink.overlaps_.load());
  EXPECT_EQ(kThreads * kMessages, sink.count_);
}

TEST_F(LoggingTest, FunctionAndObjectPrefixes) {
  LogCapture capture;
  LoggingTestSubject subject;
  subject.Report();
  subject.ReportWithThis();
  LOG_J(LS_INFO, &subject) << "joined";
  // The object's address changes between runs, so the expected prefix is made by streaming the
  // same pointer. LOG_T_F puts it before the function name, while LOG_J uses the text from
  // ToString instead.
  std::ostringstream self;
  self << &subject;
  EXPECT_EQ((std::vector<std::string>{
                "rtc::LoggingTestSubject::Report: reporting\n",
                self.str() + ": rtc::LoggingTestSubject::ReportWithThis: "
                             "reporting\n",
                "Subject[1]: joined\n"}),
            capture.Messages());
}

// A signature is reduced to its qualified name: return type, parameters, trailing qualifiers,
// template arguments and ABI tags go. Angle brackets and parentheses that belong to an operator's
// name must survive, as in "operator<" and "operator()". A lambda is reported as the function
// around it, but a local class keeps its own name after that function. Both spellings of the
// anonymous namespace give "{anonymous}", so the results agree between GCC and clang.
TEST(QualifiedFunctionNameTest, Table) {
  struct {
    const char* pretty;
    const char* name;
  } const cases[] = {
      {"virtual void rtc::Thread::Start(rtc::Runnable*)", "rtc::Thread::Start"},
      {"rtc::Thread::Thread()", "rtc::Thread::Thread"},
      {"virtual rtc::Thread::~Thread()", "rtc::Thread::~Thread"},
      {"static bool rtc::Foo::Bar(int)", "rtc::Foo::Bar"},
      {"bool rtc::Foo::Bar(int) const", "rtc::Foo::Bar"},
      {"const char* rtc::Foo::Name() const volatile &&", "rtc::Foo::Name"},
      {"int main()", "main"},
      {"main", "main"},
      {"", ""},
      // Template arguments, of the class and of the function.
      {"std::string rtc::Foo<T>::Name() const & [with T = int; std::string = "
       "std::__cxx11::basic_string<char>]",
       "rtc::Foo::Name"},
      {"std::map<int, std::pair<int, int> > rtc::Cache<K, V>::Get(const K&) "
       "[with K = int; V = int]",
       "rtc::Cache::Get"},
      {"void rtc::Thread::Post(T) [with T = double]", "rtc::Thread::Post"},
      {"std::string rtc::Foo::Name[abi:cxx11]() const", "rtc::Foo::Name"},
      {"void rtc::Outer<(rtc::Kind)1>::Inner::Run(void (*)(int))",
       "rtc::Outer::Inner::Run"},
      // Operators.
      {"bool rtc::Foo<T>::operator()(int) [with T = char]",
       "rtc::Foo::operator()"},
      {"rtc::Foo<T>::operator bool() const [with T = char]",
       "rtc::Foo::operator bool"},
      {"bool rtc::Foo<T>::operator<(const rtc::Foo<T>&) const [with T = char]",
       "rtc::Foo::operator<"},
      {"rtc::Foo& rtc::Foo::operator<<(int)", "rtc::Foo::operator<<"},
      {"bool rtc::operator==(const rtc::Foo&, const rtc::Foo&)",
       "rtc::operator=="},
      // Lambdas, local classes and a function returning a function pointer.
      {"rtc::Thread::Thread()::<lambda(int)>", "rtc::Thread::Thread"},
      {"rtc::Thread::Local() const::<lambda()>", "rtc::Thread::Local"},
      {"void rtc::Thread::Local() const::L::Run()",
       "rtc::Thread::Local::L::Run"},
      {"int (* rtc::Thread::Fn())(int)", "rtc::Thread::Fn"},
      {"void rtc::{anonymous}::Helper()", "rtc::{anonymous}::Helper"},
      // The same as clang writes them.
      {"void rtc::(anonymous namespace)::Helper()", "rtc::{anonymous}::Helper"},
      {"auto rtc::Thread::Local() const::(anonymous class)::operator()() const",
       "rtc::Thread::Local"},
      {"auto rtc::Thread::Thread()::(lambda at a.cc:3:5)::operator()(int) const",
       "rtc::Thread::Thread"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.name, QualifiedFunctionName(c.pretty)) << c.pretty;
  // A null signature is accepted and gives an empty name, like an empty signature.
  EXPECT_EQ("", QualifiedFunctionName(nullptr));
}

// Feeds in signatures made by the compiler in use, so a format that the table does not foresee
// shows up here. The class in the expected name is the one GoogleTest generates from the suite and
// test names. The local struct stays in the result, while the lambda is folded into TestBody.
TEST(QualifiedFunctionNameTest, FromTheCompiler) {
  struct Local {
    static std::string Name() { return RTC_FUNC; }
  };
  EXPECT_EQ(
      "rtc::{anonymous}::QualifiedFunctionNameTest_FromTheCompiler_Test::"
      "TestBody::Local::Name",
      Local::Name());
  auto lambda = [] { return std::string(RTC_FUNC); };
  EXPECT_EQ(
      "rtc::{anonymous}::QualifiedFunctionNameTest_FromTheCompiler_Test::"
      "TestBody",
      lambda());
}

// LogMultiline: the lines it logs for one block of data.
class LogMultilineTest : public LoggingTest {
 protected:
  void SetUp() override {
    // The base must run first, since it asserts that no sink is registered and the capture would
    // break that. TearDown goes the opposite way and drops the capture before the thresholds are
    // restored.
    LoggingTest::SetUp();
    capture_.reset(new LogCapture(LS_VERBOSE));
  }
  void TearDown() override {
    capture_.reset();
    LoggingTest::TearDown();
  }

  std::vector<std::string> Log(const std::string& data,
                               bool input,
                               bool hex_mode,
                               LogMultilineState* state) {
    // Earlier lines are dropped so that the result holds just those of this call. The data is
    // passed with its size, which lets zero bytes through.
    capture_->Clear();
    LogMultiline(LS_INFO, "lbl", input, data.data(), data.size(), hex_mode,
                 state);
    return capture_->Lines();
  }

  std::unique_ptr<LogCapture> capture_;
};

TEST_F(LogMultilineTest, HexModeRowsOf24Bytes) {
  std::string data;
  // Bytes 0 to 23 fill one row. All are control characters except byte 1, replaced by 'A' to show
  // that a printable byte appears as itself in the text column and as 41 in the hex column.
  for (int i = 0; i < 24; ++i)
    data += static_cast<char>(i == 1 ? 'A' : i);
  // Six more bytes start a second, partial row. DEL is shown as a dot, and both columns are padded
  // with spaces to the full width: 6 + 18 = 24 for the text and 13 + 42 = 55 for the hex.
  data += "Hello\x7f";
  const std::vector<std::string> lines = Log(data, false, true, nullptr);
  EXPECT_EQ(
      (std::vector<std::string>{
          "lbl >> .A" + std::string(22, '.') + " " +
              "00410203 04050607 08090a0b 0c0d0e0f 10111213 14151617" + "   ",
          "lbl >> Hello." + std::string(18, ' ') + " " + "48656c6c 6f7f" +
              std::string(42, ' ') + " ",
      }),
      lines);
  // Text column 24, hex column 55.
  EXPECT_EQ(7u + 24 + 1 + 55 + 1, lines[0].size());
}

// One block of input-direction text with the lines it must give. The counters are the pending
// number of unprintable bytes before and after the call, which LogMultilineState carries from one
// block to the next.
struct MultilineCase {
  const char* name;
  std::string data;
  size_t counter_before;
  std::vector<std::string> lines;
  size_t counter_after;
};

void PrintTo(const MultilineCase& c, std::ostream* os) {
  *os << c.name;
}

class LogMultilineTextTest
    : public LogMultilineTest,
      public ::testing::WithParamInterface<MultilineCase> {};

TEST_P(LogMultilineTextTest, Lines) {
  const MultilineCase& c = GetParam();
  LogMultilineState state;
  // Index 1 counts for input and index 0 for output. The 77 is an arbitrary marker that must come
  // through unchanged.
  state.unprintable_count_[1] = c.counter_before;
  state.unprintable_count_[0] = 77;  // The other direction is left alone.
  EXPECT_EQ(c.lines, Log(c.data, true, false, &state));
  EXPECT_EQ(c.counter_after, state.unprintable_count_[1]);
  EXPECT_EQ(77u, state.unprintable_count_[0]);
}

// Counts include line ends. In "Unprintable" the pending bytes are 4 + 4 + 1 + 3 = 12, reported
// once "Hello world" ends the run; "ab" is then logged because no run is active. "CarriedCount"
// starts at 5, and the short "xy" line adds 3 to make 8. "HighBytes" adds 6 to 2 and logs nothing
// yet. Outside such a run an empty line is still logged, and trailing white space is removed.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    LogMultilineTextTest,
    ::testing::Values(
        MultilineCase{"Http",
                      "GET / HTTP/1.1\r\nHost: x  \t\r\n\r\n",
                      0,
                      {"lbl << GET / HTTP/1.1", "lbl << Host: x", "lbl << "},
                      0},
        MultilineCase{"Privacy",
                      "user=a\nPasswd=secret\nMy Email: a@b.c",
                      0,
                      {"lbl << user=a", "lbl << ## omitted for privacy ##",
                       "lbl << ## omitted for privacy ##"},
                      0},
        // Unprintable, then a short line and white space while unprintable.
        MultilineCase{"Unprintable",
                      "\x01\x02\x03\nabc\n\n  \nHello world\nab\n",
                      0,
                      {"lbl << ## 12 consecutive unprintable ##",
                       "lbl << Hello world", "lbl << ab"},
                      0},
        // A zero byte ends the search for line ends: the rest is one line.
        MultilineCase{"ZeroByte", std::string("ab\0cd\nef", 8), 0, {}, 8},
        MultilineCase{
            "CarriedCount",
            "xy\nlong enough\n",
            5,
            {"lbl << ## 8 consecutive unprintable ##", "lbl << long enough"},
            0},
        MultilineCase{"HighBytes", "caf\xc3\xa9\n", 2, {}, 8}),
    [](const ::testing::TestParamInfo<MultilineCase>& info) {
      // GoogleTest appends this to the test name, so each case name must be unique and free of
      // spaces and punctuation.
      return std::string(info.param.name);
    });

// The three bytes, newline included, stay pending because no printable line follows. A call with
// null data reports them and resets the count, so a second such call has nothing to log.
TEST_F(LogMultilineTest, NullDataFlushesThePendingCount) {
  LogMultilineState state;
  Log(std::string("\x01\x02\n", 3), false, false, &state);
  EXPECT_EQ(3u, state.unprintable_count_[0]);
  LogMultiline(LS_INFO, "lbl", false, nullptr, 0, false, &state);
  EXPECT_EQ(std::vector<std::string>{"lbl >> ## 3 consecutive unprintable ##"},
            capture_->Lines());
  EXPECT_EQ(0u, state.unprintable_count_[0]);

  capture_->Clear();
  LogMultiline(LS_INFO, "lbl", false, nullptr, 0, false, &state);
  EXPECT_TRUE(capture_->Lines().empty());
}

// The fixture's capture sets the gate at verbose, so a sensitive dump is dropped whole. The count
// must stay at 3: the first call may not add its 2 bytes, and the null-data call may not flush.
TEST_F(LogMultilineTest, BelowTheGateNothingHappens) {
  LogMultilineState state;
  state.unprintable_count_[1] = 3;
  capture_->Clear();
  LogMultiline(LS_SENSITIVE, "lbl", true, "\x01\n", 2, false, &state);
  LogMultiline(LS_SENSITIVE, "lbl", true, nullptr, 0, false, &state);
  EXPECT_TRUE(capture_->Lines().empty());
  EXPECT_EQ(3u, state.unprintable_count_[1]);
}

}  // namespace
}  // namespace rtc
