// Two signed-in clients in one meeting: testing/two_clients_xcheck.py runs
// two staged Corvala processes (beside this test program), each under Xvfb
// with its own D-Bus session, accessibility bus, data root and virtual
// devices, against the run's meeting service, account platform, IM and
// conference service, room server and test media server on 127.0.0.1. A
// starts a meeting and B joins it by number with its camera closed; A's
// shared desktop shows B a QR picture (read back with zbarimg) while A's
// frame hides behind its screen toolbar; A's mute all reaches the
// conference service naming B and closes B's microphone, the same request
// in B's name is refused; A asks for B's camera through the menu of B's
// row, B says yes and A's shot shows B's number; A kicks B, who shows the
// kick text and its main window; nothing crashes and no secret reaches the
// clients' files.

#include <QCoreApplication>

#include <iostream>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::HasPythonModules;
using nyx_os::test_tools::OnPath;

TEST(TwoClientsXTest, AHostsBJoinsAndTheHostsControlsReachB) {
  for (const char* tool :
       {"Xvfb", "xprop", "xdotool", "import", "convert", "display", "zbarimg",
        "qrencode", "protoc", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"})
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  NYX_REQUIRE_TOOL(HasPythonModules({"dogtail", "pyatspi", "google.protobuf"}),
                   "python3-dogtail python3-pyatspi python3-protobuf");
  const QString source = QString::fromUtf8(NYX_ROOMWINDOW_SOURCE_DIR);
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {source + "/testing/two_clients_xcheck.py",
       QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY),
       QString::fromUtf8(NYX_MEDIA_SERVER), QString::fromUtf8(NYX_SOURCE_FIXTURES),
       QString::fromUtf8(NYX_PDU_DIR)},
      170000);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}

}  // namespace
