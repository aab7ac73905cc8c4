// The newcomer's meeting, the client's milestone: client/testing/
// milestone_xcheck.py runs two staged Corvala clients (beside this test
// program), each under Xvfb with its own display, D-Bus session,
// accessibility bus, data root and virtual camera, microphone and speaker,
// against the meeting service and account platform, the IM and conference
// service and the room server with the test media server, all on
// 127.0.0.1. Driven through dogtail as a user drives them: both sign in,
// A makes a meeting and B joins it by number; each room window shows the
// other's numbered camera with rising frames and each speaker plays the
// other's tone; a chat text and A's shared screen reach B; both leave; a
// feedback uploads A's log archive; both quit with status 0 and leave no
// crash dump. Launch parameters and a named-pipe message then bring guests
// into a headless participant's meeting. No password, token or digest is
// in anything a client wrote or in the feedback archive.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(MilestoneXTest, TwoSignedInClientsMeetAndGuestsComeByLaunchAndPipe) {
  for (const char* tool :
       {"Xvfb", "xprop", "xdotool", "import", "convert", "display", "zbarimg",
        "qrencode", "socat", "openbox", "protoc", "dbus-daemon",
        "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi", "google.protobuf"}),
                   "python3-dogtail python3-pyatspi python3-protobuf");
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {QString::fromUtf8(NYX_CLIENT_TESTING_DIR) + "/milestone_xcheck.py",
       QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY),
       QString::fromUtf8(NYX_MEDIA_SERVER), QString::fromUtf8(NYX_SOURCE_FIXTURES),
       QString::fromUtf8(NYX_PDU_DIR)},
      175000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
