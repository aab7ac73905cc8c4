// Our G.722 stream decoded by ffmpeg's G.722 decoder matches our decoder.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

TEST(G722FfmpegTest, FfmpegDecodesOurStreamLikeOurDecoder) {
  std::vector<int16_t> pcm = testing::Sine(16000, 1, 700, 0.4, 16000);
  // Then a second of noise.
  unsigned seed = 11;
  for (int i = 0; i < 16000; ++i) {
    seed = seed * 1103515245u + 12345u;
    pcm.push_back(static_cast<int16_t>(static_cast<int>((seed >> 16) % 8001) - 4000));
  }
  G722EncInst* enc = nullptr;
  ASSERT_EQ(0, WebRtcG722_CreateEncoder(&enc));
  WebRtcG722_EncoderInit(enc);
  G722DecInst* dec = nullptr;
  ASSERT_EQ(0, WebRtcG722_CreateDecoder(&dec));
  WebRtcG722_DecoderInit(dec);
  std::vector<uint8_t> stream;
  std::vector<int16_t> ours;
  for (size_t at = 0; at < pcm.size(); at += 320) {
    uint8_t bytes[160];
    int16_t samples[320];
    int16_t type;
    ASSERT_EQ(160, WebRtcG722_Encode(enc, &pcm[at], 320, bytes));
    ASSERT_EQ(320, WebRtcG722_Decode(dec, bytes, 160, samples, &type));
    stream.insert(stream.end(), bytes, bytes + 160);
    ours.insert(ours.end(), samples, samples + 320);
  }
  WebRtcG722_FreeEncoder(enc);
  WebRtcG722_FreeDecoder(dec);

  testing::TempFile in(".g722"), out(".raw");
  ASSERT_TRUE(testing::WriteFile(in.path(), stream.data(), stream.size()));
  int status = -1;
  testing::RunCommand("ffmpeg -v error -y -f g722 -i " + in.path() +
                          " -f s16le -ac 1 -ar 16000 " + out.path() + " 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<int16_t> theirs = testing::ReadSamples(out.path());
  ASSERT_EQ(ours.size(), theirs.size());
  for (const auto& part : {std::make_pair<size_t, size_t>(0, 16000),
                           std::make_pair<size_t, size_t>(16000, 32000)}) {
    std::vector<int16_t> a(ours.begin() + part.first, ours.begin() + part.second);
    std::vector<int16_t> b(theirs.begin() + part.first,
                           theirs.begin() + part.second);
    const double snr = testing::BestSnrDb(a, b, 100, 0);
    RecordProperty("snr_db_" + std::to_string(part.first), std::to_string(snr));
    EXPECT_GE(snr, 40.0) << "from sample " << part.first;
  }
  size_t differing = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    differing += ours[i] != theirs[i];
  RecordProperty("differing_samples", std::to_string(differing));
  printf("G.722: %zu of %zu samples differ between ffmpeg and our decoder\n",
         differing, ours.size());
}

// ffmpeg's G.722 encoder, given the same samples, writes the same code
// words as ours: both follow the recommendation's quantisers and filters.
TEST(G722FfmpegTest, FfmpegEncoderWritesOurCodeWords) {
  std::vector<int16_t> pcm = testing::Sine(16000, 1, 440, 0.5, 8000);
  unsigned seed = 5;
  for (int i = 0; i < 8000; ++i) {
    seed = seed * 1103515245u + 12345u;
    pcm.push_back(static_cast<int16_t>(static_cast<int>((seed >> 16) % 12001) - 6000));
  }
  G722EncInst* enc = nullptr;
  ASSERT_EQ(0, WebRtcG722_CreateEncoder(&enc));
  WebRtcG722_EncoderInit(enc);
  std::vector<uint8_t> ours(pcm.size() / 2);
  for (size_t at = 0; at < pcm.size(); at += 320)
    WebRtcG722_Encode(enc, &pcm[at], 320, &ours[at / 2]);
  WebRtcG722_FreeEncoder(enc);

  testing::TempFile in(".raw"), out(".g722");
  ASSERT_TRUE(testing::WriteFile(in.path(), pcm.data(), pcm.size() * 2));
  int status = -1;
  testing::RunCommand("ffmpeg -v error -y -f s16le -ar 16000 -ac 1 -i " + in.path() +
                          " -c:a g722 -f g722 " + out.path() + " 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<uint8_t> theirs = testing::ReadFile(out.path());
  ASSERT_EQ(ours.size(), theirs.size());
  size_t differing = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    differing += ours[i] != theirs[i];
  printf("G.722: %zu of %zu code words differ between ffmpeg's encoder and ours\n",
         differing, ours.size());
  EXPECT_EQ(0u, differing);
}

}  // namespace
}  // namespace webrtc
