/*
 * Tests the option store through its public calls and through the codec variables behind some of
 * the options. One table drives a set-then-get test for each row; a second lists the defaults,
 * which are read once while the program loads and once after a reset. The store is a single
 * process-wide object, so a value set by one test is still there for the next. Tests that rely on
 * defaults therefore call ResetForTesting first.
 */
#include "src/nyxbase/rtcoption.h"

#include <math.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/fileutils.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"

namespace rtcimp {
namespace {

using vexo::nyx::EngineOption;

// Selects the C++ type whose address is passed to the store. The text option has no kind here,
// because it does not fit a table of doubles and has a test of its own.
enum class Kind { kFloat, kInt, kBool };

// One set followed by one get. The value is a double for every kind and is converted to the
// option's type before use; a bool is written as 0 or 1.
struct RangeCase {
  const char* name;
  int option;
  Kind kind;
  double value;
  int result;
  // What getOption answers afterwards (the default when refused).
  double stored;
};

const RangeCase kRangeCases[] = {
    {"playout_low_edge", 16, Kind::kFloat, 0.2, 0, 0.2},
    {"playout_high_edge", 16, Kind::kFloat, 10.0, 0, 10.0},
    {"playout_below", 16, Kind::kFloat, 0.19, 1008, 1.0},
    {"playout_above", 16, Kind::kFloat, 10.01, 1008, 1.0},
    {"playout_nan", 16, Kind::kFloat, NAN, 1008, 1.0},
    {"record_mid", 17, Kind::kFloat, 2.5, 0, 2.5},
    {"record_zero", 17, Kind::kFloat, 0.0, 1008, 1.0},
    {"delay_offset", 18, Kind::kInt, -40, 0, -40},
    {"aec_off", 19, Kind::kBool, 0, 0, 0},
    {"da_echo_on", 20, Kind::kBool, 1, 0, 1},
    {"ns_off", 21, Kind::kBool, 0, 0, 0},
    {"agc_off", 22, Kind::kBool, 0, 0, 0},
    {"highpass_off", 23, Kind::kBool, 0, 0, 0},
    {"capture_encoded_on", 29, Kind::kBool, 1, 0, 1},
    {"ns_level", 30, Kind::kInt, 0, 0, 0},
    {"processing_dump_on", 31, Kind::kBool, 1, 0, 1},
    {"caps_short_on", 32, Kind::kBool, 1, 0, 1},
    {"stored_level_zero", 33, Kind::kInt, 0, 1008, 3},
    {"stored_level_four", 33, Kind::kInt, 4, 1008, 3},
    {"stored_level_two", 33, Kind::kInt, 2, 0, 2},
    {"stored_level_one", 33, Kind::kInt, 1, 0, 1},
    // Options 34 to 38 answer what was set.
    {"qp_min", 34, Kind::kInt, 20, 0, 20},
    {"qp_max", 35, Kind::kInt, 45, 0, 45},
    {"svc_temporal_off", 36, Kind::kBool, 0, 0, 0},
    {"decoded_delivery_off", 37, Kind::kBool, 0, 0, 0},
    {"fec_decode_off", 38, Kind::kBool, 0, 0, 0},
    {"test_int", 2001, Kind::kInt, 7, 0, 7},
};

class RTCOptionRangeTest : public ::testing::TestWithParam<RangeCase> {
 protected:
  // Without the reset a refused row could read back an earlier row's value, such as the 10.0 of
  // playout_high_edge, instead of the default.
  void SetUp() override { RTCOption::ResetForTesting(); }
};

// In the row playout_below, setOption gets 0.19f and answers 1008; getOption must still answer 0
// and deliver 1.0. The get is expected to succeed in every row, including the refused ones.
TEST_P(RTCOptionRangeTest, GetAfterSetAnswersTheStoredValue) {
  const RangeCase& c = GetParam();
  RTCOption* store = RTCOption::Instance();
  const EngineOption option = static_cast<EngineOption>(c.option);
  switch (c.kind) {
    case Kind::kFloat: {
      float value = static_cast<float>(c.value);
      EXPECT_EQ(c.result, store->setOption(option, &value));
      // No gain row stores -1, so a getOption that answered 0 without writing would be noticed.
      float got = -1;
      EXPECT_EQ(0, store->getOption(option, &got));
      EXPECT_FLOAT_EQ(static_cast<float>(c.stored), got);
      break;
    }
    case Kind::kInt: {
      int value = static_cast<int>(c.value);
      EXPECT_EQ(c.result, store->setOption(option, &value));
      int got = -1;
      EXPECT_EQ(0, store->getOption(option, &got));
      EXPECT_EQ(static_cast<int>(c.stored), got);
      break;
    }
    case Kind::kBool: {
      bool value = c.value != 0;
      EXPECT_EQ(c.result, store->setOption(option, &value));
      // Starts as the opposite of what was set. Every bool row stores what it sets, so a get that
      // wrote nothing would fail the comparison.
      bool got = !value;
      EXPECT_EQ(0, store->getOption(option, &got));
      EXPECT_EQ(c.stored != 0, got);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RTCOptionRangeTest,
                         ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

struct DefaultCase {
  int option;
  Kind kind;
  double value;
};

// The order matters: StoredValues returns its results in the order of these rows, and the defaults
// test pairs the two lists by index.
const DefaultCase kDefaults[] = {
    {16, Kind::kFloat, 1.0}, {17, Kind::kFloat, 1.0}, {18, Kind::kInt, 0},
    {19, Kind::kBool, 1},    {20, Kind::kBool, 0},    {21, Kind::kBool, 1},
    {22, Kind::kBool, 1},    {23, Kind::kBool, 1},    {29, Kind::kBool, 0},
    {30, Kind::kInt, 2},     {31, Kind::kBool, 0},    {32, Kind::kBool, 0},
    {33, Kind::kInt, 3},     {34, Kind::kInt, 10},    {35, Kind::kInt, 50},
    {36, Kind::kBool, 1},    {37, Kind::kBool, 1},    {38, Kind::kBool, 1},
    {2001, Kind::kInt, 0},
};

// Every default option value as the store answers it, in kDefaults order,
// the text option last.
std::vector<double> StoredValues(std::string* text) {
  RTCOption* store = RTCOption::Instance();
  std::vector<double> values;
  for (const DefaultCase& d : kDefaults) {
    const EngineOption option = static_cast<EngineOption>(d.option);
    // Stays in the list when getOption fails. No default has this value, so a failed read shows up
    // as a mismatch rather than being skipped.
    double value = -12345;
    if (d.kind == Kind::kFloat) {
      float got = 0;
      if (store->getOption(option, &got) == 0)
        value = got;
    } else if (d.kind == Kind::kInt) {
      int got = -1;
      if (store->getOption(option, &got) == 0)
        value = got;
    } else {
      // Starts as the opposite of the expected default, so a get that succeeds without writing
      // cannot pass for a correct one.
      bool got = d.value == 0;
      if (store->getOption(option, &got) == 0)
        value = got ? 1 : 0;
    }
    values.push_back(value);
  }
  *text = "not read";
  // On failure the text stays "not read", which the test tells apart from the empty default.
  store->getOption(vexo::nyx::eo_test_rtc_string_1, text);
  return values;
}

// What the store holds when the program has just loaded the library, before
// any test sets or resets an option.
std::string g_text_at_load;
// Runs as a static initialiser, before main and so before any test. The text it fills has to be
// defined above it: initialisation follows the order within a file, and a string constructed later
// would lose what was written. The option values must be ready without any constructor, since the
// order between files is not fixed.
const std::vector<double> g_values_at_load = StoredValues(&g_text_at_load);

// Holds the initialisers and ResetForTesting to the same table, so a default changed in just one
// of the two places fails here.
TEST(RTCOptionTest, DefaultsAreThoseOfALoadedLibraryAndOfAReset) {
  std::string text_after_reset;
  RTCOption::ResetForTesting();
  const std::vector<double> after_reset = StoredValues(&text_after_reset);
  // Stops the test on a size mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(std::size(kDefaults), g_values_at_load.size());
  for (size_t i = 0; i < std::size(kDefaults); ++i) {
    SCOPED_TRACE(kDefaults[i].option);
    EXPECT_FLOAT_EQ(static_cast<float>(kDefaults[i].value),
                    static_cast<float>(g_values_at_load[i]));
    EXPECT_FLOAT_EQ(static_cast<float>(kDefaults[i].value),
                    static_cast<float>(after_reset[i]));
  }
  EXPECT_EQ("", g_text_at_load);
  EXPECT_EQ("", text_after_reset);
  EXPECT_EQ("", RTCOption::Instance()->getTrustedRootCertificateFile());
}

// Several of the numbers border the ranges in use: 15 and 24 enclose 16 to 23, 28 and 39 enclose
// 29 to 38, and 1999 and 2002 enclose the two test options.
TEST(RTCOptionTest, NumbersOutsideTheStoreAreNotImplemented) {
  RTCOption* store = RTCOption::Instance();
  for (int number : {0, 12, 13, 14, 15, 24, 25, 28, 39, 1000, 1999, 2002}) {
    SCOPED_TRACE(number);
    int value = 1;
    EXPECT_EQ(1004,
              store->setOption(static_cast<EngineOption>(number), &value));
    EXPECT_EQ(1004,
              store->getOption(static_cast<EngineOption>(number), &value));
    // Neither refused call may have written through the pointer, so the value is still the 1 it
    // started with.
    EXPECT_EQ(1, value);
  }
}

TEST(RTCOptionTest, NullValueIsAnIllegalArgument) {
  RTCOption::ResetForTesting();
  RTCOption* store = RTCOption::Instance();
  EXPECT_EQ(1008, store->setOption(vexo::nyx::eo_audio_aec, nullptr));
  EXPECT_EQ(1008, store->getOption(vexo::nyx::eo_audio_aec, nullptr));
  // Starts as the opposite of the default, so the last check shows both that the get wrote a value
  // and that the refused null set changed nothing.
  bool aec = false;
  ASSERT_EQ(0, store->getOption(vexo::nyx::eo_audio_aec, &aec));
  EXPECT_TRUE(aec);
}

TEST(RTCOptionTest, AnyNonZeroByteIsTrue) {
  RTCOption* store = RTCOption::Instance();
  // A bool cannot properly hold 2, so the value is passed as a raw byte. setOption compares it
  // with zero and stores true.
  unsigned char byte = 2;
  ASSERT_EQ(0, store->setOption(vexo::nyx::eo_audio_ns, &byte));
  bool ns = false;
  ASSERT_EQ(0, store->getOption(vexo::nyx::eo_audio_ns, &ns));
  EXPECT_TRUE(ns);
}

TEST(RTCOptionTest, TextOptionIsCopied) {
  RTCOption::ResetForTesting();
  RTCOption* store = RTCOption::Instance();
  std::string text = "abc";
  ASSERT_EQ(0, store->setOption(vexo::nyx::eo_test_rtc_string_1, &text));
  // Changing the caller's string after the set must not reach the store, which has to hold its own
  // copy and not the pointer.
  text = "changed";
  std::string got;
  ASSERT_EQ(0, store->getOption(vexo::nyx::eo_test_rtc_string_1, &got));
  EXPECT_EQ("abc", got);
}

TEST(RTCOptionTest, LogLines) {
  RTCOption::ResetForTesting();
  RTCOption* store = RTCOption::Instance();
  // Capturing starts after the reset and the first Instance call, so that only the lines of the
  // calls below are counted. The LS_INFO threshold also lets the more severe warning of the
  // refused gain through.
  rtc::LogCapture capture(rtc::LS_INFO);
  float scale = 0.5f;
  store->setOption(vexo::nyx::eo_audio_playout_scale, &scale);
  scale = 0.19f;
  store->setOption(vexo::nyx::eo_audio_playout_scale, &scale);
  bool on = true;
  store->setOption(vexo::nyx::eo_audio_processing_dump, &on);
  // Level 0 is refused, yet its line is expected, because setOption logs integers before it checks
  // the range.
  int level = 0;
  store->setOption(vexo::nyx::eo_stored_level, &level);
  std::string text = "xyz";
  store->setOption(vexo::nyx::eo_test_rtc_string_1, &text);
  int number = 9;
  store->setOption(vexo::nyx::eo_test_rtc_int_1, &number);
  store->setLogStats(true);

  // The object's address differs from run to run, so it is matched by a pattern and not by its
  // text.
  const std::string kThis = " this=0x[0-9a-f]+";
  const std::string kFn = "rtcimp::RTCOption::";
  // These are regular expressions, which is why the brackets of the range are escaped. Together
  // with the prefix and the address they have to match the whole line.
  const char* const kExpected[] = {
      "setOption: type=16, value=0.5",
      "setOption: invalid value: \\[0.2, 10.0\\], curr=0.19",
      "setOption: type=31, value=1",
      "setOption: type=33, value=0",
      "setOption: eo_test_rtc_string_1:=xyz",
      "setOption: eo_test_rtc_int_1:=9",
      "setLogStats: logStats=1",
  };
  const std::vector<std::string> lines = capture.Lines();
  // An assertion, not an expectation: more lines than expected would make the loop read past the
  // end of kExpected.
  ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(
        std::regex_match(lines[i], std::regex(kFn + kExpected[i] + kThis)))
        << lines[i];
  }
  EXPECT_TRUE(store->getLogStats());
  // The switch belongs to the shared store, so it is turned off again for the tests that follow.
  store->setLogStats(false);
  EXPECT_FALSE(store->getLogStats());
}

TEST(RTCOptionTest, TempDirIsCreatedAndShared) {
  // mkdtemp writes the final name into this array, so it must be writable.
  char templ[] = "/tmp/rtcopt_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(templ));
  const std::string root = templ;
  // Neither "a" nor "b" exists yet, so the folder appears only if missing parents are created too.
  const std::string dir = root + "/a/b/";
  RTCOption* store = RTCOption::Instance();
  store->setTempDir(dir);
  EXPECT_EQ(dir, store->getTempDir());
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(dir, rtc::GetGlobalTempFolder());

  // Without the final separator the last name is still a folder.
  const std::string bare = root + "/c";
  // setTempDir adds the separator for the creation; without it "c" would count as a file name and
  // the folder would be missing.
  store->setTempDir(bare);
  EXPECT_TRUE(std::filesystem::is_directory(bare));
  std::filesystem::remove_all(root);
}

// Option 38 is the switch every audio decoder reads.
TEST(RTCOptionTest, OptionThirtyEightSwitchesAudioDecoding) {
  RTCOption::ResetForTesting();
  RTCOption* store = RTCOption::Instance();
  unsigned char off = 0, on = 1;
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(38), &off));
  EXPECT_FALSE(webrtc::g_audio_decoding_enabled.load());
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(38), &on));
  EXPECT_TRUE(webrtc::g_audio_decoding_enabled.load());
  // Switched off once more so that the reset has something to undo; after the previous step the
  // value is already the default.
  store->setOption(static_cast<EngineOption>(38), &off);
  RTCOption::ResetForTesting();
  EXPECT_TRUE(webrtc::g_audio_decoding_enabled.load());
}

// Options 34 to 37 are the settings the video codecs read.
TEST(RTCOptionTest, OptionsThirtyFourToThirtySevenReachTheVideoCodecs) {
  RTCOption::ResetForTesting();
  RTCOption* store = RTCOption::Instance();
  // Both numbers differ from the defaults 10 and 50, and both switches go from true to off, so the
  // checks on the codec variables cannot pass on untouched values.
  int qp_min = 20, qp_max = 40;
  unsigned char off = 0;
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(34), &qp_min));
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(35), &qp_max));
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(36), &off));
  EXPECT_EQ(0, store->setOption(static_cast<EngineOption>(37), &off));
  EXPECT_EQ(20, webrtc::g_h264_qp_min.load());
  EXPECT_EQ(40, webrtc::g_h264_qp_max.load());
  EXPECT_FALSE(webrtc::g_h264_svc_temporal.load());
  EXPECT_FALSE(webrtc::g_video_decoded_delivery.load());
  // The codec variables are defined outside the store, but ResetForTesting has to restore them as
  // well.
  RTCOption::ResetForTesting();
  EXPECT_EQ(10, webrtc::g_h264_qp_min.load());
  EXPECT_EQ(50, webrtc::g_h264_qp_max.load());
  EXPECT_TRUE(webrtc::g_h264_svc_temporal.load());
  EXPECT_TRUE(webrtc::g_video_decoded_delivery.load());
}

}  // namespace
}  // namespace rtcimp
