/*
 * Pins down how engine options are stored, read back, refused and logged, and how they affect
 * objects made later. The options live in process-wide state, so the fixture resets them before
 * each of its tests, and tests outside the fixture put back what they change where later tests
 * could notice. Results are checked as plain numbers: 0 for success, 1004 for an option that is
 * not implemented in that direction and 1008 for an illegal argument. Log captures confirm which
 * writes leave a line and that key material does not appear in one.
 */
#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamfactory.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using vexo::nyx::EngineOption;

// A default-constructed block is written before each test, so values set by an earlier test do not
// leak into the next one.
class BaseOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine4BaseOptions empty;
    initEngineOption(empty);
  }
};

// Runs first in a whole-program run, before any test sets a codec.
TEST(PriorityCodecTest, StartsAsVp8AndIgnoresAnEmptyName) {
  EXPECT_EQ("VP8", getVideoPriorityCodec());
  // An empty name must leave the current choice alone. This is checked once against the initial
  // value and once against a chosen one, so falling back to VP8 would be noticed.
  setVideoPriorityCodec("");
  EXPECT_EQ("VP8", getVideoPriorityCodec());
  setVideoPriorityCodec("H265");
  EXPECT_EQ("H265", getVideoPriorityCodec());
  setVideoPriorityCodec("");
  EXPECT_EQ("H265", getVideoPriorityCodec());
  // The choice outlives the test, so the initial codec is put back for whatever runs next.
  setVideoPriorityCodec("VP8");
}

TEST_F(BaseOptionsTest, BoolOptionsReadBackWithoutALogLine) {
  for (EngineOption type : {vexo::nyx::eo_video_swap_wh,
                            vexo::nyx::eo_reserved_flag_1,
                            vexo::nyx::eo_reserved_flag_2}) {
    rtc::LogCapture capture;
    // Starts as the opposite of the expected value, so a getter that returns 0 without writing
    // would fail the check.
    bool out = true;
    EXPECT_EQ(0, getEngineOption(type, &out)) << type;
    EXPECT_FALSE(out) << type;
    bool on = true;
    EXPECT_EQ(0, setEngineOption(type, &on)) << type;
    EXPECT_EQ(0, getEngineOption(type, &out)) << type;
    EXPECT_TRUE(out) << type;
    bool off = false;
    EXPECT_EQ(0, setEngineOption(type, &off)) << type;
    EXPECT_EQ(0, getEngineOption(type, &out)) << type;
    EXPECT_FALSE(out) << type;
    EXPECT_FALSE(capture.Contains("rtcimp::setEngineOption")) << type;
  }
}

TEST_F(BaseOptionsTest, ServerHostAndPortReadBackAndAreLogged) {
  // Nonzero starting values show that the getter really writes the empty host and the zero port.
  std::string host = "x";
  int32_t port = 7;
  // Never set: the zero values, still with success.
  EXPECT_EQ(0, getEngineOption(vexo::nyx::eo_media_server_address, &host));
  EXPECT_EQ("", host);
  EXPECT_EQ(0, getEngineOption(vexo::nyx::eo_media_server_port, &port));
  EXPECT_EQ(0, port);

  rtc::LogCapture capture;
  std::string new_host = "10.1.2.3";
  int32_t new_port = 8443;
  EXPECT_EQ(0, setEngineOption(vexo::nyx::eo_media_server_address, &new_host));
  EXPECT_EQ(0, setEngineOption(vexo::nyx::eo_media_server_port, &new_port));
  EXPECT_EQ(0, getEngineOption(vexo::nyx::eo_media_server_address, &host));
  EXPECT_EQ(0, getEngineOption(vexo::nyx::eo_media_server_port, &port));
  EXPECT_EQ("10.1.2.3", host);
  EXPECT_EQ(8443, port);
  // The log line carries the option's number, here 25 for the host and 26 for the port, so these
  // texts also fix the numeric values of the two options.
  EXPECT_TRUE(
      capture.Contains("rtcimp::setEngineOption: type=25, value=10.1.2.3"));
  EXPECT_TRUE(capture.Contains("rtcimp::setEngineOption: type=26, value=8443"));
}

TEST_F(BaseOptionsTest, InitCopiesTheWholeBlock) {
  Engine4BaseOptions options;
  // Each option is a pair of a flag and a value. Reading reservedFlag2 back as true shows that the
  // value is copied even when its flag is false.
  options.swapWhByRotation = {true, true};
  options.reservedFlag1 = {true, true};
  options.reservedFlag2 = {false, true};  // A value without its flag.
  options.mediaServerHost = {true, "media.example"};
  options.mediaServerPort = {false, 0};
  EXPECT_EQ(0, initEngineOption(options));

  bool flag = false;
  getEngineOption(vexo::nyx::eo_video_swap_wh, &flag);
  EXPECT_TRUE(flag);
  getEngineOption(vexo::nyx::eo_reserved_flag_2, &flag);
  EXPECT_TRUE(flag);
  std::string host;
  getEngineOption(vexo::nyx::eo_media_server_address, &host);
  EXPECT_EQ("media.example", host);
}

// Option 39 is written only, and no line shows a key, refused or taken.
TEST_F(BaseOptionsTest, SdesKeyIsCheckedTakenByNewSessionsAndNeverShown) {
  // Read before this test sets a key, because the row with an empty text expects to get exactly
  // this one back.
  const std::string library = SessionSdesKey();
  // 38 + 2 = 40 characters, ending in the two Base64 symbols that are neither letters nor digits.
  const std::string engines = std::string(38, 'k') + "+/";
  // The rows build on each other and must keep their order: a refused key is expected to leave the
  // key of the first row in force, and the empty text then ends its use.
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::string sessions;  // what a session starting now takes
  } const cases[] = {
      {"40 Base64 characters", engines, 0, engines},
      {"one short: the last key stays", std::string(39, 'x'), 1008, engines},
      {"one long", std::string(41, 'y'), 1008, engines},
      {"not Base64", std::string(39, 'z') + "-", 1008, engines},
      {"empty: the library's own again", "", 0, library},
      {"set once more", engines, 0, engines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row keeps the counts below from including lines of earlier rows.
    rtc::LogCapture capture(rtc::LS_INFO);
    std::string text = c.text;
    EXPECT_EQ(c.result, setEngineOption(vexo::nyx::eo_sdes_key, &text));
    EXPECT_EQ(c.sessions, SessionSdesKey());
    // An empty text is contained in any string, so the check would be meaningless for that row.
    if (!c.text.empty()) {
      EXPECT_FALSE(capture.Contains(c.text));
    }
    // The key already in force must not appear either, even when a different one is refused.
    EXPECT_FALSE(capture.Contains(engines));
    EXPECT_EQ(c.result == 0 ? 0u : 1u,
              capture.Count("refused an SDES key of " +
                            std::to_string(c.text.size()) + " characters"));
    if (c.result == 0 && !c.text.empty()) {
      EXPECT_TRUE(
          capture.Contains("rtcimp::setEngineOption: type=39, value=***"));
    }
  }
  // Reading must fail and also leave the caller's string untouched, so that no part of the key
  // gets out that way.
  std::string out = "unchanged";
  EXPECT_EQ(1004, getEngineOption(vexo::nyx::eo_sdes_key, &out));
  EXPECT_EQ("unchanged", out);
  // Null is an error and does not count as the empty text that brings back the library's own key.
  EXPECT_EQ(1008, setEngineOption(vexo::nyx::eo_sdes_key, nullptr));
}

TEST_F(BaseOptionsTest, OtherNumbersAreNotImplementedAndChangeNothing) {
  for (int number : {0, 11, 13, 18, 24, 29, 2000, -1}) {
    const EngineOption type = static_cast<EngineOption>(number);
    // One variable serves both calls: the setter must refuse it, and the getter must then leave
    // 12345 in place.
    int32_t value = 12345;
    EXPECT_EQ(1004, setEngineOption(type, &value)) << number;
    EXPECT_EQ(1004, getEngineOption(type, &value)) << number;
    EXPECT_EQ(12345, value) << number;
  }
  int32_t port = 0;
  getEngineOption(vexo::nyx::eo_media_server_port, &port);
  EXPECT_EQ(0, port);
}

TEST_F(BaseOptionsTest, NullValueIsAnIllegalArgument) {
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_EQ(1008, setEngineOption(vexo::nyx::eo_video_swap_wh, nullptr));
  EXPECT_EQ(1008, getEngineOption(vexo::nyx::eo_media_server_address, nullptr));
  // An option that is not implemented is reported as such before the value is looked at. Hence
  // 1004 instead of 1008, and only two of the three calls log a null value.
  EXPECT_EQ(1004, setEngineOption(vexo::nyx::eo_reserved_flags, nullptr));
  EXPECT_EQ(2u, capture.Count("invalid value: null"));
}

TEST_F(BaseOptionsTest, StreamFactoryLimitsFollowOption12) {
  struct Case {
    bool swap;
    float down, up, cut;
  } cases[] = {{true, 4.1f, 4.1f, 0.34f}, {false, 7.1f, 5.1f, 5.0f}};
  for (const Case& c : cases) {
    bool swap = c.swap;
    // The option is set before Create(), and each case makes its own factory, so the limits read
    // below belong to this setting.
    setEngineOption(vexo::nyx::eo_video_swap_wh, &swap);
    rtcbase::scoped_refptr<StreamFactory> factory = StreamFactory::Create();
    EXPECT_FLOAT_EQ(c.down,
                    factory->resolution_filter().GetScaleDownAreaLimit());
    EXPECT_FLOAT_EQ(c.up, factory->resolution_filter().GetScaleUpAreaLimit());
    EXPECT_FLOAT_EQ(c.cut, factory->resolution_filter().GetCutRatioLimit());
  }
}

TEST(VideoOptionTest, RecordsTheTriple) {
  EXPECT_TRUE(SetVideoOption(1280, 720, 30));
}

TEST(WebrtcLogFileTest, AppliesTheWordsToTheMediaStackLogger) {
  // The severity is process-wide, so it is remembered here and put back at the end, where thread
  // and time prefixes are switched off as well.
  const rtc::LoggingSeverity before = rtc::LogMessage::GetLogToDebug();
  EXPECT_TRUE(SetWebrtcLogFile("ignored.log", "error debug"));
  EXPECT_EQ(rtc::LS_ERROR, rtc::LogMessage::GetLogToDebug());
  // A null file name is accepted just like a real one, and the level words still take effect.
  EXPECT_TRUE(SetWebrtcLogFile(nullptr, "warning debug"));
  EXPECT_EQ(rtc::LS_WARNING, rtc::LogMessage::GetLogToDebug());
  rtc::LogMessage::LogToDebug(before);
  rtc::LogMessage::LogThreads(false);
  rtc::LogMessage::LogTimestamps(false);
}

}  // namespace
}  // namespace rtcimp
