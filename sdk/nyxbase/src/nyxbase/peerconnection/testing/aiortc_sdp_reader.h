#pragma once

// aiortc's SDP parser as an outside reader of our texts: runs
// tests/fixtures/aiortc_sdp_reader.py (with /usr/bin/python3, whose
// packages hold aiortc) under the source root named by NYX_SOURCE_ROOT.
//
//   if (nyx_os::test_tools::ToolForStep(HaveAiortcSdpReader(),
//                                       "python3-aiortc")) {
//     std::string out;
//     EXPECT_TRUE(ReadSdpWithAiortc({offer}, &out)) << out;
//   }

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/ice/base/testing/outside_process.h"

namespace rtcimp {
namespace testing {

inline bool HaveAiortcSdpReader() {
  return system("/usr/bin/python3 -c 'import aiortc.sdp' >/dev/null 2>&1") == 0;
}

// What the reader printed for |texts|; false when it refused one.
inline bool ReadSdpWithAiortc(const std::vector<std::string>& texts,
                              std::string* out) {
  const char* root = getenv("NYX_SOURCE_ROOT");
  const std::string base =
      ::testing::TempDir() + "sdp_reader_" + std::to_string(getpid());
  std::vector<std::string> argv = {
      "/usr/bin/python3",
      std::string(root ? root : ".") + "/tests/fixtures/aiortc_sdp_reader.py"};
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string name = base + "_" + std::to_string(i) + ".sdp";
    std::ofstream(name, std::ios::binary) << texts[i];
    argv.push_back(name);
  }
  cricket::testing::OutsideProcess reader;
  EXPECT_TRUE(reader.Start(argv, base + ".out"));
  const int status = reader.Wait(30000);
  *out = reader.Output();
  for (size_t i = 2; i < argv.size(); ++i)
    unlink(argv[i].c_str());
  unlink((base + ".out").c_str());
  return status == 0;
}

}  // namespace testing
}  // namespace rtcimp
