// The key state of typing detection against a real X server, with keys
// pressed through xdotool's test extension.

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "nyx_os/audio_system.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"

namespace nyx_os {
namespace {

class X11KeyPressProviderTest : public testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(XvfbServer::Available(), "Xvfb");
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xdotool"), "xdotool");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    provider_ = CreateX11KeyPressProvider(server_.name().c_str());
  }
  void TearDown() override {
    provider_.reset();
    server_.Stop();
  }
  void Key(const char* action, const char* key) {
    const std::string command = "DISPLAY=" + server_.name() + " xdotool " +
                                action + " " + key;
    ASSERT_EQ(0, system(command.c_str())) << command;
  }

  XvfbServer server_;
  std::unique_ptr<KeyPressProvider> provider_;
};

TEST_F(X11KeyPressProviderTest, TypingKeysCountAndModifiersDoNot) {
  EXPECT_FALSE(provider_->KeyPressedSinceLastQuery());
  struct Case {
    const char* key;
    bool typing;
  };
  const Case cases[] = {{"a", true},       {"space", true}, {"7", true},
                        {"F5", true},      {"Left", true},  {"Shift_L", false},
                        {"Control_L", false}};
  for (const Case& c : cases) {
    Key("keydown", c.key);
    EXPECT_EQ(c.typing, provider_->KeyPressedSinceLastQuery()) << c.key;
    Key("keyup", c.key);
    EXPECT_FALSE(provider_->KeyPressedSinceLastQuery()) << c.key;
  }
}

TEST_F(X11KeyPressProviderTest, LostServerOrNoDisplayMeansNoKey) {
  Key("keydown", "a");
  EXPECT_TRUE(provider_->KeyPressedSinceLastQuery());
  server_.Stop();
  EXPECT_FALSE(provider_->KeyPressedSinceLastQuery());
  EXPECT_FALSE(provider_->KeyPressedSinceLastQuery());
  // A display that does not exist.
  EXPECT_FALSE(CreateX11KeyPressProvider(":9999")->KeyPressedSinceLastQuery());
}

}  // namespace
}  // namespace nyx_os
