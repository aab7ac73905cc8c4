// Joining meetings by number, the whole program:
// testing/join_by_number_xcheck.py runs staged Corvala clients (beside this
// test program) under Xvfb, each with its own D-Bus session, accessibility
// bus, data root and virtual devices, against the meeting service, the
// conference service, the room server and the test media server on
// 127.0.0.1. A member types a number on the join page and sees the
// headless host's numbered camera in its room frame; a guest joins a
// password room through the password dialog (a wrong password refused by
// the service's MD5 check, the right one let in); an invitation's refusal
// reaches the conference service with its code and its acceptance joins;
// no secret reaches what the clients wrote.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(JoinByNumberXTest, MembersGuestsAndInviteesJoinByNumber) {
  for (const char* tool :
       {"Xvfb", "xprop", "xdotool", "import", "convert", "zbarimg", "protoc",
        "openbox", "openssl", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi", "google.protobuf"}),
                   "python3-dogtail python3-pyatspi python3-protobuf");
  const QString source = QString::fromUtf8(NYX_LOBBY_SOURCE_DIR);
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {source + "/testing/join_by_number_xcheck.py",
       QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY),
       QString::fromUtf8(NYX_MEDIA_SERVER), QString::fromUtf8(NYX_SOURCE_FIXTURES),
       QString::fromUtf8(NYX_PDU_DIR)},
      170000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
