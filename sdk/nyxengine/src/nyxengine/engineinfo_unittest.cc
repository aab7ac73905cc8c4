// The engine's version texts, the application's system information and the
// log parameters.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxengine/logparams.h"
#include "src/nyxengine/sdkversion.h"
#include "src/nyxengine/systeminfo.h"

namespace rtcimp {
namespace {

using vexo::nyx::INYXEngine;

TEST(SdkVersionTest, NamesVersionPlatformAndBuild) {
  const std::string version = INYXEngine::getVersion();
  EXPECT_TRUE(std::regex_match(
      version, std::regex("v3\\.0\\.2\\.10 os:win build:[A-Z][a-z]{2} [ 0-9][0-9] "
                          "[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << version;
  EXPECT_EQ("win_v3.0.2.10", clientVersionTag());
  EXPECT_EQ(1004, INYXEngine::uploadLogFile("/tmp/any.log"));
}

TEST(SystemInfoTest, TakesMembersOfJsonAndKeepsThemOtherwise) {
  SystemInfo info;
  std::string os = "x", net = "x", endpoint = "x";
  info.get(&os, &net, &endpoint);
  EXPECT_EQ("", os + net + endpoint);

  info.set("{\"os\":\"Windows 10\",\"net\":\"wifi\",\"endpoint\":\"pc\"}");
  info.get(&os, &net, &endpoint);
  EXPECT_EQ("Windows 10", os);
  EXPECT_EQ("wifi", net);
  EXPECT_EQ("pc", endpoint);

  // Nested 2000 deep the JSON reader throws: a text it did not read.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  const std::string deepInside = "{\"os\":\"Linux\",\"net\":" + deep + "}";
  for (const std::string& not_an_object :
       {std::string("not json"), std::string("[1,2]"), std::string("\"os\""), std::string(),
        deep, deepInside}) {
    info.set(not_an_object);
    info.get(&os, &net, &endpoint);
    EXPECT_EQ("Windows 10", os) << not_an_object.substr(0, 40);
    EXPECT_EQ(not_an_object, info.text());
  }

  info.set("{\"os\":\"Debian\",\"net\":[1]}");
  info.get(&os, &net, &endpoint);
  EXPECT_EQ("Debian", os);
  EXPECT_EQ("", net);
  EXPECT_EQ("", endpoint);
}

class LogParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/nyx-logparams-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(path));
    folder_ = path;
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof(cwd_)));
    ASSERT_EQ(0, chdir(folder_.c_str()));
    RTCOption::Instance()->setTempDir("/before/");
  }
  void TearDown() override {
    INYXEngine::setLogParams("none", "");
    EXPECT_EQ(0, chdir(cwd_));
    EXPECT_EQ(0, system(("rm -rf '" + folder_ + "'").c_str()));
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
  char cwd_[4096];
};

TEST_F(LogParamsTest, TheFilesFolderBecomesTheTempFolder) {
  const std::string file = folder_ + "/nyx.log";
  EXPECT_EQ(0, INYXEngine::setLogParams("info", file));
  EXPECT_EQ(folder_ + "/", RTCOption::Instance()->getTempDir());
  EXPECT_EQ(folder_ + "/", INYXEngine::Instance()->getTempDir());
  const std::string text = ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("vexa nyx sdk: ver=v3.0.2.10 os:win build:"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find(". LogParams: params=info,filename=" + file));
}

TEST_F(LogParamsTest, ABackslashEndsAFolderToo) {
  std::string tempDir;
  EXPECT_EQ(0, applyLogParams("info", "logs\\nyx.log", &tempDir));
  EXPECT_EQ("logs\\", tempDir);
  EXPECT_EQ("logs\\", RTCOption::Instance()->getTempDir());
}

TEST_F(LogParamsTest, ANameWithoutFolderKeepsTheTempFolder) {
  std::string tempDir = "stale";
  EXPECT_EQ(0, applyLogParams("info", "nyx.log", &tempDir));
  EXPECT_EQ("", tempDir);
  EXPECT_EQ("/before/", RTCOption::Instance()->getTempDir());
}

TEST_F(LogParamsTest, TheWordStatsSwitchesStatisticsLogging) {
  EXPECT_EQ(0, INYXEngine::setLogParams("info stats", "nyx.log"));
  EXPECT_TRUE(RTCOption::Instance()->getLogStats());
  EXPECT_EQ(0, INYXEngine::setLogParams("info", "nyx.log"));
  EXPECT_FALSE(RTCOption::Instance()->getLogStats());
}

}  // namespace
}  // namespace rtcimp
