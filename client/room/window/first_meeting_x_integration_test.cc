// The first real meeting: testing/first_meeting_xcheck.py runs the staged
// Corvala (beside this test program) as a guest of a headless participant
// (the engine through its C library, driven by ctypes) in a free room of
// the room test server and the test media server, under Xvfb with its own
// D-Bus session and accessibility bus, the client joining through its own
// join road (IM service, conference, room parameters, room token). The
// client shows the participant's numbered camera, both hear each other's
// tone, the participants list follows the host (a second participant's
// forged host change is dropped by the server), the participant's leave
// takes its view away, the leave button ends the meeting and releases the
// guest's engine, nothing crashes and no token reaches the client's files.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(FirstMeetingXTest, TheStagedClientMeetsAHeadlessHostAsAGuest) {
  for (const char* tool :
       {"Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg", "protoc",
        "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi", "google.protobuf"}),
                   "python3-dogtail python3-pyatspi python3-protobuf");
  const QString source = QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR);
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {source + "/testing/first_meeting_xcheck.py",
       QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY),
       QString::fromUtf8(NYX_MEDIA_SERVER), QString::fromUtf8(NYX_SOURCE_FIXTURES),
       QString::fromUtf8(NYX_PDU_DIR)},
      280000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
