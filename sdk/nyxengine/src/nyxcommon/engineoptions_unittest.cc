/*
 * Checks option handling through both doors, typed pointers and text, against one EngineOptions
 * per test. Options are named by bare number, and a value is often set one way and read the other
 * so that both conversions are covered. Some effects land in process-wide state of the base layer,
 * which the fixture resets before and after each test. The last test runs a reader thread against
 * a setting thread.
 */
#include "src/nyxcommon/engineoptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using vexo::nyx::CameraCapability;
using vexo::nyx::EngineOption;

// Lets tests pass numbers that have no enumerator, such as 999 or a negative one.
EngineOption Eo(int code) {
  return static_cast<EngineOption>(code);
}

// The base layer keeps its options process-wide: each test starts from and
// leaves the defaults of a new engine there.
class EngineOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // installBaseDefaults covers only the option block and the publish capability, so 16, 18 and the
  // priority codec, which tests here change, are put back by hand. A separate instance does it,
  // leaving options_ as constructed.
  void Reset() {
    EngineOptions fresh;
    fresh.installBaseDefaults();
    fresh.setText(Eo(16), "1.0");
    fresh.setText(Eo(18), "0");
    setVideoPriorityCodec("VP8");
  }

  // GoogleTest builds a new fixture for each test, so the options the engine keeps need no reset.
  EngineOptions options_;
};

TEST_F(EngineOptionsTest, DefaultsOfANewEngine) {
  struct {
    int code;
    const char* text;
  } const cases[] = {
      {0, "false"},   {2, "normal"},   {4, "normal"}, {5, "false"},
      {6, "vp8"},     {7, ""},         {8, ""},       {9, "false"},
      {10, "true"},   {11, "false"},   {12, "true"},  {13, "true"},
      {24, ""},       {27, "true"},    {28, "true"},  {1000, "true"},
      {16, "1.000000"}, {18, "0"},
  };
  // 12, 13, 16, 18, 27 and 28 are answered by the base layer and show what Reset put there; the
  // others come from the members of options_.
  for (const auto& c : cases)
    EXPECT_EQ(c.text, options_.getText(Eo(c.code))) << c.code;
  EXPECT_EQ("{\"height\":480,\"maxFPS\":15,\"width\":640}\n",
            options_.getText(Eo(1)));
  CameraCapability capability;
  EXPECT_EQ(0, options_.getTyped(Eo(1), &capability));
  EXPECT_EQ(640, capability.width);
  EXPECT_EQ(480, capability.height);
  EXPECT_EQ(15, capability.maxFPS);
  // The rotation can be checked only through the typed read, as the JSON text leaves it out.
  EXPECT_EQ(0, capability.rotation);
  EXPECT_EQ("", options_.hardwareIdentifier());
}

TEST_F(EngineOptionsTest, EngineKeptOptionsBothWays) {
  // Bool options: typed set, typed and text read; text set, typed read.
  for (int code : {0, 5, 9, 10, 11, 1000}) {
    for (bool value : {true, false}) {
      bool in = value;
      ASSERT_EQ(0, options_.setTyped(Eo(code), &in)) << code;
      // Starts as the opposite, so a read that writes nothing fails the comparison below.
      bool out = !value;
      EXPECT_EQ(0, options_.getTyped(Eo(code), &out));
      EXPECT_EQ(value, out) << code;
      EXPECT_EQ(value ? "true" : "false", options_.getText(Eo(code)));
    }
    // Only "true" is true.
    EXPECT_EQ(0, options_.setText(Eo(code), "true"));
    EXPECT_EQ("true", options_.getText(Eo(code))) << code;
    // Comes after "true", so the change to "false" shows that the text was taken as false and not
    // ignored.
    EXPECT_EQ(0, options_.setText(Eo(code), "TRUE"));
    EXPECT_EQ("false", options_.getText(Eo(code))) << code;
  }
  // Any non-zero byte is true.
  unsigned char byte = 2;
  EXPECT_EQ(0, options_.setTyped(Eo(5), &byte));
  EXPECT_EQ("true", options_.getText(Eo(5)));

  for (int code : {7, 24}) {
    std::string in = "ISAC";
    EXPECT_EQ(0, options_.setTyped(Eo(code), &in));
    std::string out;
    EXPECT_EQ(0, options_.getTyped(Eo(code), &out));
    EXPECT_EQ("ISAC", out);
    // These strings are stored as given: no table of known names is applied.
    EXPECT_EQ(0, options_.setText(Eo(code), "region-2"));
    EXPECT_EQ("region-2", options_.getText(Eo(code)));
  }

  // 4 is the number of high quality and 2, below, that of normal.
  int32_t quality = 4;
  EXPECT_EQ(0, options_.setTyped(Eo(4), &quality));
  EXPECT_EQ("high", options_.getText(Eo(4)));
  // Unknown texts: normal quality, 4:3.
  EXPECT_EQ(0, options_.setText(Eo(4), "best"));
  int32_t out = 0;
  EXPECT_EQ(0, options_.getTyped(Eo(4), &out));
  EXPECT_EQ(2, out);
  EXPECT_EQ(0, options_.setText(Eo(3), "21_9"));
  EXPECT_EQ(0, options_.getTyped(Eo(3), &out));
  // 0 is 4:3, the ratio an unknown text falls back to.
  EXPECT_EQ(0, out);
  EXPECT_EQ("4_3", options_.getText(Eo(3)));
  EXPECT_EQ(0, options_.setText(Eo(3), "16_9"));
  EXPECT_EQ("16_9", options_.getText(Eo(3)));
}

TEST_F(EngineOptionsTest, QualityAndRatioRecomputeTheCapability) {
  // Each set recomputes the capability from the current pair, so after the second one it must
  // match the table's entry for high quality at 16:9.
  EXPECT_EQ(0, options_.setText(Eo(3), "16_9"));
  EXPECT_EQ(0, options_.setText(Eo(2), "high"));
  CameraCapability capability;
  EXPECT_EQ(0, options_.getTyped(Eo(1), &capability));
  const CameraCapability expected = vexo::nyx::VideoDeviceOptions::
      getDefaultCapability(vexo::nyx::quality_high, vexo::nyx::ratio_16_9);
  // Without this, two empty capabilities would compare equal and the test would prove nothing.
  EXPECT_TRUE(expected.isValid());
  EXPECT_EQ(expected.width, capability.width);
  EXPECT_EQ(expected.height, capability.height);
  EXPECT_EQ("high", options_.getText(Eo(2)));
}

TEST_F(EngineOptionsTest, CodecChangesReachTheBaseLayerOnce) {
  EXPECT_EQ(0, options_.setText(Eo(6), "h265"));
  int32_t codec = 0;
  EXPECT_EQ(0, options_.getTyped(Eo(6), &codec));
  EXPECT_EQ(3, codec);
  // The base layer's name is in capitals, while the option's own text, checked next, is in small
  // letters.
  EXPECT_EQ("H265", getVideoPriorityCodec());
  EXPECT_EQ("h265", options_.getText(Eo(6)));

  EXPECT_EQ(0, options_.setText(Eo(6), "Vp9"));
  EXPECT_EQ("VP9", getVideoPriorityCodec());
  // Changes the base layer behind the engine's back. The engine still holds VP9, so setting "vp9"
  // finds no change and the "VP8" put here survives.
  setVideoPriorityCodec("VP8");
  // The same codec again changes nothing below.
  EXPECT_EQ(0, options_.setText(Eo(6), "vp9"));
  EXPECT_EQ("VP8", getVideoPriorityCodec());
  EXPECT_EQ("vp9", options_.getText(Eo(6)));

  EXPECT_EQ(0, options_.setText(Eo(6), "AV1"));  // Unknown: VP8.
  EXPECT_EQ("vp8", options_.getText(Eo(6)));
  // A number outside the codec table is accepted and stored, but reads as "vp8" in text.
  codec = 9;
  EXPECT_EQ(0, options_.setTyped(Eo(6), &codec));
  EXPECT_EQ("vp8", options_.getText(Eo(6)));
}

TEST_F(EngineOptionsTest, DefaultCapabilityFromJsonOrRefusedWith1028) {
  std::vector<std::string> records;
  // The sink refers to a local while options_ outlives the test body. That holds because TearDown
  // works on another instance and never triggers this sink.
  options_.setRecordSink([&records](int level, const std::string& text) {
    records.push_back(std::to_string(level) + " " + text);
  });
  EXPECT_EQ(0, options_.setText(
                   Eo(1), "{\"width\": 1280, \"height\": 720, \"maxFPS\": 30}"));
  EXPECT_EQ("{\"height\":720,\"maxFPS\":30,\"width\":1280}\n",
            options_.getText(Eo(1)));
  // The ratio was never set here; it is derived from 1280x720.
  EXPECT_EQ("16_9", options_.getText(Eo(3)));

  // Without a frame rate the stored one stays. (Without a size the table
  // knows no capability.)
  CameraCapability size(640, 360, 0);
  EXPECT_EQ(0, options_.setTyped(Eo(1), &size));
  EXPECT_EQ("{\"height\":360,\"maxFPS\":30,\"width\":640}\n",
            options_.getText(Eo(1)));
  // Refused although a rate is given: the check looks at this argument alone, before any merging
  // with the stored size.
  CameraCapability rate(0, 0, 25);
  EXPECT_EQ(1028, options_.setTyped(Eo(1), &rate));
  // The refusal just above was recorded too; clearing leaves exactly one record to expect further
  // down.
  records.clear();
  // Sets the state that the later refusals must leave untouched: 1280x720 at 25.
  CameraCapability wide(1280, 720, 25);
  EXPECT_EQ(0, options_.setTyped(Eo(1), &wide));

  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  CameraCapability odd(1234, 567, 30);
  EXPECT_EQ(1028, options_.setTyped(Eo(1), &odd));
  EXPECT_TRUE(capture.Contains(
      "rtcimp::NYXEngineImp::setOption: ,NotSupportResolution cap=[ 1234 * "
      "567, 30]"));
  ASSERT_EQ(1u, records.size());
  // The record has no blank after the colon, unlike the log line above.
  EXPECT_EQ(
      "3 rtcimp::NYXEngineImp::setOption:,NotSupportResolution cap=[ 1234 * "
      "567, 30]",
      records[0]);
  EXPECT_EQ("{\"height\":720,\"maxFPS\":25,\"width\":1280}\n",
            options_.getText(Eo(1)));

  // Texts that are no object of integers give a zero capability.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  // The string "1280", the number 1e99 and the array [1] are not 32-bit integers, so those members
  // count as 0. The nested brackets go beyond the depth the reader accepts. In each case the
  // stored capability must stay.
  for (const char* text : {"not json", "[]", "\"x\"", "{\"width\":\"1280\"}",
                           "{\"width\":1e99,\"height\":[1]}", "",
                           deep.c_str()}) {
    options_.setText(Eo(1), text);
    EXPECT_EQ("{\"height\":720,\"maxFPS\":25,\"width\":1280}\n",
              options_.getText(Eo(1)))
        << text;
  }
}

TEST_F(EngineOptionsTest, ReservedFlagsAreBothFlags) {
  bool on = true;
  bool off = false;
  // One write to 13 must show up in 27 and in 28.
  EXPECT_EQ(0, options_.setTyped(Eo(13), &off));
  EXPECT_EQ("false", options_.getText(Eo(27)));
  EXPECT_EQ("false", options_.getText(Eo(28)));
  EXPECT_EQ(0, options_.setTyped(Eo(13), &on));
  EXPECT_EQ("true", options_.getText(Eo(27)));
  EXPECT_EQ("true", options_.getText(Eo(28)));
  EXPECT_EQ("true", options_.getText(Eo(13)));
  // Only 28 is cleared. 27 stays true, so 13 must now read false.
  EXPECT_EQ(0, options_.setText(Eo(28), "false"));
  // Starts true, so the false below must have been written by the read.
  bool both = true;
  EXPECT_EQ(0, options_.getTyped(Eo(13), &both));
  EXPECT_FALSE(both);
  EXPECT_EQ("false", options_.getText(Eo(13)));
}

TEST_F(EngineOptionsTest, BaseLayerOptionsKeepItsAnswers) {
  EXPECT_EQ(0, options_.setText(Eo(16), "2.5"));
  EXPECT_EQ("2.500000", options_.getText(Eo(16)));
  // The text converts without trouble; it is the base layer that refuses the value 12.5, and 2.5
  // stays.
  EXPECT_EQ(1008, options_.setText(Eo(16), "12.5"));
  EXPECT_EQ("2.500000", options_.getText(Eo(16)));
  // The number at the start counts and the rest is dropped; "none" has no number and gives 0.
  EXPECT_EQ(0, options_.setText(Eo(18), "42ms"));
  EXPECT_EQ("42", options_.getText(Eo(18)));
  EXPECT_EQ(0, options_.setText(Eo(18), "none"));
  EXPECT_EQ("0", options_.getText(Eo(18)));
  EXPECT_EQ(0, options_.setText(Eo(25), "10.0.0.9"));
  EXPECT_EQ("10.0.0.9", options_.getText(Eo(25)));
  int32_t port = 0;
  EXPECT_EQ(0, options_.setText(Eo(26), "3478"));
  EXPECT_EQ(0, options_.getTyped(Eo(26), &port));
  EXPECT_EQ(3478, port);
  EXPECT_EQ("3478", options_.getText(Eo(26)));
  // 14 and 15 are no options of the base layer.
  bool flag = true;
  // Both codes lie in the range passed to RTCOption, so this 1004 is the base layer's answer and
  // not that of the engine's own switch.
  EXPECT_EQ(1004, options_.setTyped(Eo(14), &flag));
  EXPECT_EQ(1004, options_.getTyped(Eo(15), &flag));
}

TEST_F(EngineOptionsTest, WriteOnlyReadOnlyAndUnknownCodes) {
  bool flag = true;
  int32_t number = 5;
  std::string text = "t";
  // Written, never read back.
  EXPECT_EQ(0, options_.setTyped(Eo(32), &flag));
  EXPECT_EQ(1004, options_.getTyped(Eo(32), &flag));
  EXPECT_EQ("", options_.getText(Eo(32)));
  // Switched off again because Reset does not touch 32 and the base layer keeps it for the whole
  // process.
  flag = false;
  EXPECT_EQ(0, options_.setTyped(Eo(32), &flag));
  EXPECT_EQ(0, options_.setTyped(Eo(2000), &text));
  EXPECT_EQ(1004, options_.getTyped(Eo(2000), &text));
  EXPECT_EQ(0, options_.setTyped(Eo(2001), &number));
  EXPECT_EQ(1004, options_.getTyped(Eo(2001), &number));
  EXPECT_EQ(0, options_.setText(Eo(2002), "MAC_0011223344"));
  // hardwareIdentifier is the one way to read 2002; the typed and text reads below give nothing.
  EXPECT_EQ("MAC_0011223344", options_.hardwareIdentifier());
  EXPECT_EQ(1004, options_.getTyped(Eo(2002), &text));
  EXPECT_EQ("", options_.getText(Eo(2002)));

  // Read only: the configuration's REST address.
  options_.setRestUri("https://rest.example:8443");
  // The two refusals differ in origin: the typed set finds no case for 8, and the text set finds
  // no form for it.
  EXPECT_EQ(1004, options_.setTyped(Eo(8), &text));
  EXPECT_EQ(1004, options_.setText(Eo(8), "x"));
  EXPECT_EQ("https://rest.example:8443", options_.getText(Eo(8)));

  // The first code is -86, a negative one; the others lie just beside codes in use, such as 39,
  // 1000 and 2002.
  for (int code : {14 - 100, 40, 999, 1001, 2003}) {
    EXPECT_EQ(1004, options_.setTyped(Eo(code), &number)) << code;
    EXPECT_EQ(1004, options_.setText(Eo(code), "1")) << code;
    EXPECT_EQ(1004, options_.getTyped(Eo(code), &number)) << code;
    EXPECT_EQ("", options_.getText(Eo(code))) << code;
  }
}

TEST_F(EngineOptionsTest, NullValuesAreRefused) {
  // The codes cover each route: kept by the engine, the capability, both parts of the base layer,
  // the flag pair and an unknown code. 999 gives 1008 because null is checked first.
  for (int code : {0, 1, 6, 7, 12, 13, 16, 999}) {
    EXPECT_EQ(1008, options_.setTyped(Eo(code), nullptr)) << code;
    EXPECT_EQ(1008, options_.getTyped(Eo(code), nullptr)) << code;
  }
}

TEST_F(EngineOptionsTest, ReadersOnOtherThreadsWhileTheApplicationSets) {
  std::atomic<bool> stop(false);
  std::mutex mutex;
  std::condition_variable readMore;
  int rounds = 0;
  std::thread reader([&] {
    while (!stop.load()) {
      std::string codec;
      options_.getTyped(Eo(7), &codec);
      CameraCapability capability;
      options_.getTyped(Eo(1), &capability);
      options_.getText(Eo(4));
      // Taken only after the reads, so the test's own mutex never keeps them from overlapping with
      // a set.
      std::lock_guard<std::mutex> lock(mutex);
      ++rounds;
      readMore.notify_all();
    }
  });
  // The reader is under way before the first set, and reads again after
  // each: every set lands among its rounds.
  const auto aRoundMore = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    const int seen = rounds;
    // Waits for a round that ends after the count was taken. The ten seconds turn a stuck reader
    // into a failure instead of a hang.
    return readMore.wait_for(lock, std::chrono::seconds(10),
                             [&] { return rounds > seen; });
  };
  bool reading = aRoundMore();
  // EXPECT and not ASSERT: an early return would destroy a thread that has not been joined, which
  // ends the process.
  EXPECT_TRUE(reading);
  // Stops at the first failed wait, as otherwise up to 200 waits of ten seconds could add up.
  for (int i = 0; i < 200 && reading; ++i) {
    options_.setText(Eo(7), i % 2 ? "OPUS" : "ISAC");
    options_.setText(Eo(2), i % 2 ? "low" : "high");
    options_.setText(Eo(4), "normal");
    reading = aRoundMore();
    EXPECT_TRUE(reading) << i;
  }
  // Must come before join, since the reader loops until it sees this flag.
  stop = true;
  reader.join();
  // The last round is 199, an odd number, so "OPUS" and "low" are the final values.
  EXPECT_EQ("OPUS", options_.getText(Eo(7)));
  EXPECT_EQ("low", options_.getText(Eo(2)));
}

}  // namespace
}  // namespace rtcimp
