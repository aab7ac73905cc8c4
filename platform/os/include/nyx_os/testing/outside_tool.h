#pragma once

// For tests that need an outside program, Python module or GStreamer
// element. scripts/install-deps installs every one, so a missing tool fails
// the test: a run that skipped would pass without checking what it claims.
// Where only one step needs the tool, that step alone is left out and the
// rest of the test runs: a failure under CI, a note elsewhere.
//
//   NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("tshark"), "tshark");
//   ... the whole test needs it ...
//
//   if (nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
//                                    "tshark")) {
//     ... one step needs it; the rest of the test runs anyway ...
//   }

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nyx_os {
namespace test_tools {

// Whether |program| (a bare name looked up on the PATH, or a path) can be
// run.
inline bool OnPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0;
  const char* path = getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Whether GStreamer has every one of |elements|.
inline bool HasGstElements(const std::vector<std::string>& elements) {
  for (const std::string& element : elements) {
    const std::string command =
        "gst-inspect-1.0 " + element + " >/dev/null 2>&1";
    if (system(command.c_str()) != 0)
      return false;
  }
  return true;
}

// Whether Debian's Python (/usr/bin/python3, not the first python3 on the
// PATH) imports every one of |modules|.
inline bool HasPythonModules(const std::vector<std::string>& modules) {
  if (access("/usr/bin/python3", X_OK) != 0)
    return false;
  for (const std::string& module : modules) {
    const std::string command =
        "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
    if (system(command.c_str()) != 0)
      return false;
  }
  return true;
}

// Whether this run is CI's, where every tool must be there.
inline bool RunningUnderCi() {
  const char* ci = getenv("CI");
  return ci && *ci && strcmp(ci, "0") != 0 && strcmp(ci, "false") != 0;
}

inline std::string MissingToolText(const std::string& what) {
  return what + " is missing (scripts/install-deps installs it)";
}

// For one step of a test: true when the tool is there. Otherwise the step
// is to be left out: under CI the test fails (and goes on), elsewhere a
// note says what was not checked.
inline bool ToolForStep(bool available, const std::string& what) {
  if (available)
    return true;
  if (RunningUnderCi()) {
    ADD_FAILURE() << MissingToolText(what) << ", and CI needs every tool";
  } else {
    std::cout << "[  NOTE    ] step left out: " << MissingToolText(what)
              << std::endl;
  }
  return false;
}

}  // namespace test_tools
}  // namespace nyx_os

// Ends the test with a failure when the tool it needs is missing:
// scripts/install-deps installs every one, so a missing tool is a broken
// machine, never a reason to pass without checking. A statement; use it in
// the test body or SetUp.
#define NYX_REQUIRE_TOOL(available, what)                                  \
  GTEST_AMBIGUOUS_ELSE_BLOCKER_                                            \
  if (available) {                                                         \
  } else                                                                   \
    GTEST_FAIL() << ::nyx_os::test_tools::MissingToolText(what)
