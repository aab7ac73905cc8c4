/*
 * Parses replies written as JSON text, passes them to readMcuConfig and compares the resulting
 * configuration with what the text holds. The tests go from a complete reply to reuse of a filled
 * configuration, switches other than 1 and members of the wrong type. What is absent or unusable
 * is expected as "", 0, false or an empty list. The first test also checks the two log lines.
 */
#include "src/nyxcommon/mcuconfig.h"

#include <string>

#include <json/json.h>

#include <memory>

#include "gtest/gtest.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

// Both switches are 1, so both sections are read. The second ICE server leaves out username and
// credential, to show a missing member beside a filled one.
constexpr char kFullReply[] = R"({
  "ret": 0, "msg": "ok",
  "room_server": {"uri": "tcp://10.0.0.5:8443", "protocol": "tcp"},
  "is_cluster": true,
  "ice_servers": [
    {"url": "turn:10.0.0.7:3478", "username": "u1", "credential": "c1"},
    {"url": "stun:10.0.0.8:3478"}
  ],
  "open_statistic": 1,
  "statistic_config": {"app_id": "a", "report_mode": "udp",
                       "udp_server_addr": "10.0.0.9:9000",
                       "http_server_addr": "http://s", "sampling_rate": "5",
                       "trace_id": "t"},
  "open_logger": 1,
  "logger_config": {"app_id": "la", "report_mode": "udp",
                    "udp_server_addr": "10.0.0.9:9001", "trace_id": "lt",
                    "log_level": "2"},
  "rest_uri": "https://rest.example"
})";

// The reply object of |body|, as the REST client hands it over.
Json::Value Reply(const std::string& body) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value reply;
  std::string errors;
  // Does not stop the test on a parse failure: the fatal ASSERT macros cannot be used in a
  // function that returns a value. The body is printed to tell which reply failed.
  EXPECT_TRUE(reader->parse(body.data(), body.data() + body.size(), &reply,
                            &errors))
      << body;
  return reply;
}

TEST(McuConfigReplyTest, FullReplyFillsEveryMemberInOrder) {
  // Created before the read, so that the lines logged by the read fall within its lifetime.
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
  McuConfig config;
  readMcuConfig(Reply(kFullReply), &config);
  EXPECT_TRUE(config.isCluster);
  EXPECT_EQ("tcp://10.0.0.5:8443", config.roomServerUri);
  EXPECT_EQ("tcp", config.roomServerProtocol);
  EXPECT_EQ("https://rest.example", config.restUri);
  // Fatal, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(2u, config.iceServers.size());
  EXPECT_EQ("turn:10.0.0.7:3478", config.iceServers[0].url);
  EXPECT_EQ("u1", config.iceServers[0].username);
  EXPECT_EQ("c1", config.iceServers[0].credential);
  EXPECT_EQ("stun:10.0.0.8:3478", config.iceServers[1].url);
  EXPECT_EQ("", config.iceServers[1].credential);
  EXPECT_EQ(1, config.openStatistic);
  EXPECT_EQ("10.0.0.9:9000", config.statisticConfig.udpServerAddr);
  EXPECT_EQ("http://s", config.statisticConfig.httpServerAddr);
  EXPECT_EQ("5", config.statisticConfig.samplingRate);
  EXPECT_EQ(1, config.openLogger);
  EXPECT_EQ("10.0.0.9:9001", config.loggerConfig.udpServerAddr);
  EXPECT_EQ("2", config.loggerConfig.logLevel);
  // The function name in front comes from the RTLOG_F macro; readMcuConfig itself streams the text
  // from "statistic" on.
  EXPECT_TRUE(capture.Contains(
      "rtcimp::readMcuConfig: statistic appid=a,report mode=udp,"
      "udp=10.0.0.9:9000,http=http://s,samprate=5,traceid = t"));
  EXPECT_TRUE(capture.Contains(
      "rtcimp::readMcuConfig: log appid=la,report mode=udp,"
      "udp=10.0.0.9:9001,traceid=lt,loglevel=2"));
}

TEST(McuConfigReplyTest, ReadingStartsFromAnEmptyConfiguration) {
  McuConfig config;
  readMcuConfig(Reply(kFullReply), &config);
  // An object without the members, then three replies that are no object at all and are read as a
  // null value.
  for (const char* body : {"{\"ret\": 0}", "[1, 2]", "\"x\"", "null"}) {
    // Reads into the configuration filled above, so a member that the reset missed would still
    // show its old value.
    readMcuConfig(Reply(body), &config);
    EXPECT_EQ("", config.roomServerUri) << body;
    EXPECT_EQ("", config.restUri) << body;
    EXPECT_TRUE(config.iceServers.empty()) << body;
    EXPECT_FALSE(config.isCluster) << body;
    EXPECT_EQ(0, config.openStatistic) << body;
    EXPECT_EQ("", config.statisticConfig.appId) << body;
  }
}

TEST(McuConfigReplyTest, SwitchesOtherThanOneLeaveTheirConfigEmpty) {
  McuConfig config;
  // The 2 is an integer and is kept, yet it does not open the section; null is no integer and
  // reads as 0. Both sections hold an app_id that would show up if they were read.
  readMcuConfig(Reply(
                    R"({"open_statistic": 2, "statistic_config": {"app_id": "a"},
                       "open_logger": null, "logger_config": {"app_id": "b"}})"),
                &config);
  EXPECT_EQ(2, config.openStatistic);
  EXPECT_EQ("", config.statisticConfig.appId);
  EXPECT_EQ(0, config.openLogger);
  EXPECT_EQ("", config.loggerConfig.appId);
  EXPECT_TRUE(config.iceServers.empty());
  EXPECT_FALSE(config.isCluster);
}

TEST(McuConfigReplyTest, MembersOfAnUnexpectedTypeCountAsAbsent) {
  McuConfig config;
  // Each member has a type its reader refuses, apart from open_logger, which is a real 1 and so
  // leads into a section that is an array instead of an object.
  readMcuConfig(Reply(
                    R"({"room_server": "tcp://x", "is_cluster": "yes",
                       "ice_servers": [7, "stun:x", {"url": ["a"]},
                                       {"url": 3478, "username": true}],
                       "open_statistic": "1", "open_logger": 1,
                       "logger_config": [1, 2], "rest_uri": {"a": 1}})"),
                &config);
  EXPECT_EQ("", config.roomServerUri);
  EXPECT_FALSE(config.isCluster);
  // Only the objects among the entries are servers; numbers and flags read
  // as their text.
  ASSERT_EQ(2u, config.iceServers.size());
  // This is the entry with an array as url: the entry is an object and so still counts as a
  // server, with an empty url. The 7 and "stun:x" before it are skipped.
  EXPECT_EQ("", config.iceServers[0].url);
  EXPECT_EQ("3478", config.iceServers[1].url);
  EXPECT_EQ("true", config.iceServers[1].username);
  EXPECT_EQ(0, config.openStatistic);
  // The switch is on, but the array is replaced by the null value, so the fields of the section
  // read as "".
  EXPECT_EQ(1, config.openLogger);
  EXPECT_EQ("", config.loggerConfig.appId);
  EXPECT_EQ("", config.restUri);

  // The number 1 counts as true, and an object in place of the server list gives no servers. The
  // two servers of the read before must be gone as well.
  readMcuConfig(Reply(R"({"is_cluster": 1, "ice_servers": {}})"), &config);
  EXPECT_TRUE(config.isCluster);
  EXPECT_TRUE(config.iceServers.empty());
}

}  // namespace
}  // namespace rtcimp
