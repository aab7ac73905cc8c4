// The staged client's login window on Xvfb with its own buses, driven
// through the accessibility bus by testing/login_xvfb_check.py.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

// The Python script does the checking and reports through its exit code, so this test only makes
// sure its tools are there and runs it under a session bus of its own.
TEST(LoginXvfbTest, AUserTypesIntoTheLoginPageOfTheStagedClient) {
  for (const char* tool : {"Xvfb", "xprop", "xdotool", "import", "identify",
                           "dbus-daemon", "dbus-run-session",
                           "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}),
                   "python3-dogtail python3-pyatspi");
  // The directory lasts as long as this variable and is removed at the end of the test, so
  // whatever the script leaves in it can be looked at only while the test runs.
  QTemporaryDir dir;
  const ToolRun r = runTool(
      "dbus-run-session",
      {"--", "/usr/bin/python3",
       QString::fromUtf8(NYX_LOGIN_SOURCE_DIR "/testing/login_xvfb_check.py"),
       QCoreApplication::applicationDirPath(), dir.path()},
      240000);
  // On failure both output streams go into the message, since the exit code alone doesn't say
  // which step of the script went wrong.
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

// Works as the test above, but the script also gets the path of the REST service fixture, ahead of
// the directory; the arguments are positional, so their order must match the script.
TEST(LoginXvfbTest, TheDemoAccountSignsInAndAWrongPasswordShowsThePlatformsMessage) {
  for (const char* tool : {"Xvfb", "xprop", "xdotool", "import", "convert", "compare",
                           "identify", "openssl",
                           "dbus-daemon", "dbus-run-session",
                           "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi"}),
                   "python3-dogtail python3-pyatspi");
  QTemporaryDir dir;
  const ToolRun r = runTool(
      "dbus-run-session",
      {"--", "/usr/bin/python3",
       QString::fromUtf8(NYX_LOGIN_SOURCE_DIR "/testing/sign_in_xvfb_check.py"),
       QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_LOGIN_SOURCE_DIR "/../../tests/fixtures/rest_service.py"),
       dir.path()},
      240000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
