// A sox tone through the mixer adapter, in the 10 ms blocks a session's tap
// hands over: sox finds the same pitch in what comes out, the tail stays
// behind, and the stamps follow the sample count.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/audio/audioimp.h"

namespace rtcimp {
namespace {

std::string RunShell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

class TempPath {
 public:
  TempPath() {
    char name[] = "/tmp/pcm_adapter_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
      close(fd);
    path_ = name;
  }
  ~TempPath() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CollectingRender : public vexo::nyx::IAudioRender {
 public:
  void onAudioFormat(int, int) override {}
  void onAudioData(int64_t stamp, const char* data, unsigned length) override {
    stamps.push_back(stamp);
    bytes.insert(bytes.end(), data, data + length);
  }
  std::vector<int64_t> stamps;
  std::vector<char> bytes;
};

TEST(PcmAdapterToneTest, AToneKeepsItsPitchAndItsClock) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("sox"), "sox");
  const std::string raw = "-t raw -r 44100 -c 1 -b 16 -e signed-integer ";
  TempPath in;
  TempPath out;
  int status = 0;
  RunShell("sox -n " + raw + "'" + in.path() + "' synth 2 sine 1000 gain -3 2>&1",
      &status);
  ASSERT_EQ(0, status);
  std::ifstream file(in.path(), std::ios::binary);
  const std::vector<char> tone((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
  ASSERT_EQ(2u * 44100 * 2, tone.size());

  CollectingRender render;
  vexo::nyx::AudioCodecInst format;
  ASSERT_TRUE(ChoosePcmFormat(44100, 1, &format));
  DataCb2Listener adapter(&render, true, format);
  const unsigned block = 441 * 2;
  const int64_t start = 300000000000000000;  // far from any uptime
  for (size_t at = 0, i = 0; at < tone.size(); at += block, ++i) {
    adapter.onAudioData("", start + static_cast<int64_t>(i) * 10000000,
                        tone.data() + at, block);
  }
  const size_t frame = adapter.frameSize();
  EXPECT_EQ(0u, render.bytes.size() % frame);
  // A frame leaves only once more than a frame is stored, so something
  // always stays behind: at most the last block.
  ASSERT_LT(render.bytes.size(), tone.size());
  EXPECT_LE(tone.size() - render.bytes.size(), block);
  // The bytes come out as they went in.
  EXPECT_TRUE(std::equal(render.bytes.begin(), render.bytes.end(),
                         tone.begin()));
  for (size_t k = 1; k < render.stamps.size(); ++k) {
    const uint64_t samples = 1024ull * k;
    ASSERT_EQ(render.stamps[0] +
                  static_cast<int64_t>(samples * 1000000000ull / 44100),
              render.stamps[k])
        << k;
  }

  std::ofstream written(out.path(), std::ios::binary);
  written.write(render.bytes.data(),
                static_cast<std::streamsize>(render.bytes.size()));
  written.close();
  const std::string stat =
      RunShell("sox " + raw + "'" + out.path() + "' -n stat 2>&1", &status);
  ASSERT_EQ(0, status) << stat;
  const size_t at = stat.find("Rough   frequency:");
  ASSERT_NE(std::string::npos, at) << stat;
  const int frequency = atoi(stat.c_str() + at + 18);
  EXPECT_NEAR(1000, frequency, 20) << stat;
}

}  // namespace
}  // namespace rtcimp
