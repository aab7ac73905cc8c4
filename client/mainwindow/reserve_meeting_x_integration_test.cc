// Two signed-in clients and a reserved meeting: testing/reserve_meeting_xcheck.py
// runs two staged Corvala (each on its own display, buses and data root)
// against the services of client/testing/meeting_run.py, driven through
// the accessibility bus. A reserves a meeting with B invited (the IM
// service records a reserved create for 16 with the empty agenda's compact
// JSON, then the invitation); B's not-started tab shows it after a refresh
// and its detail page both members; A cancels it on its detail page and
// B's list empties; A starts a meeting with B picked and B's in-progress
// tab shows it within its refresh; nothing crashes and no secret is
// written.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(ReserveMeetingXTest, TwoClientsReserveCancelAndStartAMeetingTheOtherSees) {
  for (const char* tool : {"Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg",
                           "protoc", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi", "google.protobuf", "gi"}),
                   "python3-dogtail python3-pyatspi python3-protobuf python3-gi");
  const QString source = QString::fromUtf8(NYX_MAINWINDOW_SOURCE_DIR);
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {source + "/testing/reserve_meeting_xcheck.py", QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY), QString::fromUtf8(NYX_MEDIA_SERVER),
       QString::fromUtf8(NYX_SOURCE_FIXTURES), QString::fromUtf8(NYX_PDU_DIR)},
      170000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
