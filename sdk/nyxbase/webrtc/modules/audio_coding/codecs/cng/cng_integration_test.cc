// ffmpeg's comfort-noise decoder reads the SIDs our encoder writes. ffmpeg
// has no raw comfort-noise format and does not decode payload type 13 from
// RTP, so it writes a NUT file with its own comfort-noise encoder (order 10,
// eleven-byte packets) and we put our order-10 SIDs in place of its packets
// before it decodes the file.

#include <math.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

// The SID our encoder writes for white noise at |db| dB below full scale.
std::vector<uint8_t> SidFor(double db) {
  CNG_enc_inst* enc = nullptr;
  WebRtcCng_CreateEnc(&enc);
  WebRtcCng_InitEnc(enc, 8000, 100, 10);
  std::vector<int16_t> noise(80);
  unsigned seed = 9;
  const double amplitude = 32768 * pow(10, db / 20) * sqrt(3.0);
  for (auto& s : noise) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(amplitude * (((seed >> 8) & 0xFFFF) / 65535.0 * 2 - 1));
  }
  uint8_t sid[13];
  int16_t bytes = 0;
  WebRtcCng_Encode(enc, noise.data(), 80, sid, &bytes, 1);
  WebRtcCng_FreeEnc(enc);
  return std::vector<uint8_t>(sid, sid + bytes);
}

// RMS in dB relative to full scale of what ffmpeg decodes from a stream
// whose every packet is |sid|; 1 on failure.
double FfmpegNoiseDb(const std::vector<uint8_t>& sid) {
  testing::TempFile nut(".nut"), raw(".raw");
  int status = -1;
  testing::RunCommand("ffmpeg -v error -y -f lavfi -i anoisesrc=r=8000:a=0.1:d=2 "
                      "-c:a comfortnoise -f nut " + nut.path() + " 2>&1",
                      &status);
  if (status != 0)
    return 1;
  std::istringstream packets(testing::RunCommand(
      "ffprobe -v error -show_entries packet=pos,size -of default=noprint_wrappers=1 " +
      nut.path()));
  std::vector<uint8_t> file = testing::ReadFile(nut.path());
  long size = -1, pos = -1;
  int replaced = 0;
  for (std::string line; std::getline(packets, line);) {
    if (line.rfind("size=", 0) == 0)
      size = std::stol(line.substr(5));
    if (line.rfind("pos=", 0) == 0)
      pos = std::stol(line.substr(4));
    if (size >= 0 && pos >= 0) {
      if (size != static_cast<long>(sid.size()) ||
          pos + size > static_cast<long>(file.size()))
        return 1;
      std::copy(sid.begin(), sid.end(), file.begin() + pos);
      ++replaced;
      size = pos = -1;
    }
  }
  if (replaced < 10 || !testing::WriteFile(nut.path(), file.data(), file.size()))
    return 1;
  testing::RunCommand("ffmpeg -v error -y -i " + nut.path() + " -f s16le -ac 1 " +
                          raw.path() + " 2>&1",
                      &status);
  const std::vector<int16_t> samples = testing::ReadSamples(raw.path());
  if (status != 0 || samples.size() < 8000)
    return 1;
  double sum = 0;
  for (size_t i = 1600; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return 10 * log10(sum / (samples.size() - 1600) / (32768.0 * 32768.0));
}

TEST(CngFfmpegTest, FfmpegReadsOurLevelByte) {
  const std::vector<uint8_t> loud = SidFor(-20), quiet = SidFor(-40);
  ASSERT_EQ(11u, loud.size());
  ASSERT_EQ(11u, quiet.size());
  EXPECT_NEAR(20, loud[0], 1);
  EXPECT_NEAR(40, quiet[0], 1);
  const double loud_db = FfmpegNoiseDb(loud);
  const double quiet_db = FfmpegNoiseDb(quiet);
  ASSERT_LT(loud_db, 0);
  ASSERT_LT(quiet_db, 0);
  RecordProperty("ffmpeg_loud_db", std::to_string(loud_db));
  RecordProperty("ffmpeg_quiet_db", std::to_string(quiet_db));
  // The level byte counts dB below full scale: 20 apart is 20 dB.
  EXPECT_NEAR(static_cast<double>(quiet[0] - loud[0]), loud_db - quiet_db, 1.5);
  // ffmpeg plays the level a few dB under the byte's -dBov.
  EXPECT_NEAR(-static_cast<double>(loud[0]), loud_db, 8.0);
}

}  // namespace
}  // namespace webrtc
