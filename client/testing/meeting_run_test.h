#pragma once

// A whole-program meeting run (a script on client/testing/meeting_run.py)
// as a test: the tools every run needs and the run's own ones are required
// (a missing one fails the test, it never skips), the script is handed the
// staged client's folder (beside this test program), the engine's C
// library, the test media server, the fixtures and the room server's
// message definitions, and must end with status 0 within |timeoutMs|. Its
// check lines are printed.
//
// The including target defines NYX_ENGINE_C_LIBRARY, NYX_MEDIA_SERVER,
// NYX_SOURCE_FIXTURES and NYX_PDU_DIR (client/CMakeLists.txt).

#include <QCoreApplication>
#include <QString>

#include <iostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/tool_run.h"

inline void RunMeetingCheck(
    const QString& script,
    const std::vector<const char*>& moreTools,
    int timeoutMs,
    const std::vector<std::string>& morePythonModules = {}) {
  using nyx_os::test_tools::HasPythonModules;
  using nyx_os::test_tools::OnPath;
  std::vector<const char*> tools = {
      "Xvfb",   "xprop",       "xdotool",
      "import", "convert",     "zbarimg",
      "protoc", "dbus-daemon", "/usr/libexec/at-spi-bus-launcher"};
  tools.insert(tools.end(), moreTools.begin(), moreTools.end());
  for (const char* tool : tools)
    NYX_REQUIRE_TOOL(OnPath(tool), tool);
  std::vector<std::string> modules = {"dogtail", "pyatspi", "google.protobuf"};
  std::string packages = "python3-dogtail python3-pyatspi python3-protobuf";
  for (const std::string& m : morePythonModules) {
    modules.push_back(m);
    packages += " python3-" + m;
  }
  NYX_REQUIRE_TOOL(HasPythonModules(modules), packages);
  const ToolRun r = runTool(
      "/usr/bin/python3",
      {script, QCoreApplication::applicationDirPath(),
       QString::fromUtf8(NYX_ENGINE_C_LIBRARY),
       QString::fromUtf8(NYX_MEDIA_SERVER),
       QString::fromUtf8(NYX_SOURCE_FIXTURES), QString::fromUtf8(NYX_PDU_DIR)},
      timeoutMs);
  EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
  std::cout << r.out.constData();
}
