/*
 * Drives the module through its public interface, with in-memory streams for byte-exact checks and
 * temporary files where rewinding or durations matter. Most sizes rest on one figure: 16 kHz mono
 * 16-bit audio takes 320 bytes for 10 ms, which is one block. The cases cover end of playout,
 * start and stop windows, looping, notifications, header rewriting, refused starts and file
 * durations. RecordingEvents gathers the callbacks so that a test can check how often they fired.
 */
#include "webrtc/modules/utility/source/media_file_impl.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/memory_streams.h"

namespace webrtc {
namespace {

using testing::MemoryInStream;
using testing::MemoryOutStream;
using testing::WavBuilder;

// Stores the callbacks for later checks. The id is kept just for the end of playout, and the
// progress lists keep repeated reports, so a notification sent twice shows up as an extra element.
class RecordingEvents : public FileEvents {
 public:
  void OnPlayProgress(int32_t, uint32_t ms) override { progress.push_back(ms); }
  void OnRecordProgress(int32_t, uint32_t ms) override {
    record_progress.push_back(ms);
  }
  void OnPlayEnded(int32_t id) override {
    ++play_ended;
    last_id = id;
  }
  void OnRecordEnded(int32_t) override { ++record_ended; }
  std::vector<uint32_t> progress, record_progress;
  int play_ended = 0;
  int record_ended = 0;
  // Starts at -1 so that a callback that did not run cannot be mistaken for one carrying the
  // module's id of 7.
  int32_t last_id = -1;
};

std::string TempPath(const char* name) {
  // mkdtemp writes the directory name over the X characters, so this must be a writable array and
  // not a pointer to a literal. A new directory per call keeps tests from sharing files.
  char dir[] = "/tmp/mediafileXXXXXX";
  std::string d = mkdtemp(dir);
  return d + "/" + name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // A failed ASSERT returns from this helper alone; the calling test carries on and fails later on
  // the absent file.
  ASSERT_TRUE(f);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The fields are payload type, name, frequency, packet size, channels and bit rate. L16 is told
// apart by its frequency, so the 16000 here has to agree with the file format used beside it.
const CodecInst kL16_16k = {-1, "L16", 16000, 320, 1, 256000};
const CodecInst kPcmu = {0, "PCMU", 8000, 160, 1, 64000};

TEST(MediaFileModuleTest, RawPcmEndsOnceWithoutLooping) {
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(7));
  RecordingEvents events;
  m->SetFileEvents(&events);
  // 1280 bytes are four blocks of 320, so 40 ms of audio.
  MemoryInStream in(std::vector<uint8_t>(640 * 2, 1));
  ASSERT_EQ(0, m->PlayStream(&in, 0, kFileFormatPcm16kHzFile, &kL16_16k, 0, 0));
  int8_t buf[640];
  size_t len = sizeof(buf);
  ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(320u, len);
  uint32_t pos = 0;
  EXPECT_EQ(0, m->PositionMs(&pos));
  EXPECT_EQ(10u, pos);
  // Three more reads use up the stream exactly; the end is not yet noticed, since the fourth block
  // is still a full one.
  for (int i = 0; i < 3; ++i) {
    len = sizeof(buf);
    ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  }
  // The fifth read finds nothing left. It succeeds with a length of 0, and the single end callback
  // comes from this call.
  len = sizeof(buf);
  ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(0u, len);
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_EQ(1, events.play_ended);
  EXPECT_EQ(7, events.last_id);
  // Once playout has ended a read is an error instead of another empty block, and the position is
  // reported as 0 along with the failure.
  len = sizeof(buf);
  EXPECT_EQ(-1, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(1, events.play_ended);
  EXPECT_EQ(-1, m->PositionMs(&pos));
  EXPECT_EQ(0u, pos);
}

TEST(MediaFileModuleTest, StartStopWindowNeedsTwentyMs) {
  // A stop of 0 leaves the end open, so 20 to 0 is valid although the stop is the smaller number.
  struct {
    uint32_t start, stop;
    int result;
  } cases[] = {{0, 0, 0}, {0, 10, -1}, {0, 20, 0}, {30, 40, -1},
               {30, 50, 0}, {50, 30, -1}, {20, 0, 0}};
  for (const auto& c : cases) {
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    // 3200 bytes hold 100 ms. Skipping to the start position happens inside PlayStream, so the
    // stream must be longer than the largest valid start, 30 ms.
    MemoryInStream in(std::vector<uint8_t>(320 * 10, 0));
    EXPECT_EQ(c.result, m->PlayStream(&in, 0, kFileFormatPcm16kHzFile, &kL16_16k,
                                      c.start, c.stop))
        << c.start << "-" << c.stop;
  }
}

TEST(MediaFileModuleTest, FileLoopsThroughRewind) {
  const std::string path = TempPath("loop.pcm");
  // Two blocks, so the nine reads below run over the end four times, at the third, fifth, seventh
  // and ninth read.
  WriteFile(path, std::vector<uint8_t>(320 * 2, 5));
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  RecordingEvents events;
  m->SetFileEvents(&events);
  ASSERT_EQ(0, m->PlayFile(path.c_str(), 0, /*loop=*/true, kFileFormatPcm16kHzFile,
                           &kL16_16k, 0, 0));
  int8_t buf[640];
  for (int i = 0; i < 9; ++i) {
    size_t len = sizeof(buf);
    ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
    ASSERT_EQ(320u, len) << i;
  }
  EXPECT_EQ(0, events.play_ended);
  EXPECT_EQ(0, m->StopPlaying());
  // A second stop finds nothing playing and says so with -1.
  EXPECT_EQ(-1, m->StopPlaying());
}

TEST(MediaFileModuleTest, NotificationReportedOnceWhenReached) {
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  RecordingEvents events;
  m->SetFileEvents(&events);
  MemoryInStream in(std::vector<uint8_t>(320 * 6, 0));
  // The notification is due at 30 ms, which the third block reaches. Five reads go on to 50 ms and
  // must not report it again.
  ASSERT_EQ(0, m->PlayStream(&in, 30, kFileFormatPcm16kHzFile, &kL16_16k, 0, 0));
  int8_t buf[640];
  for (int i = 0; i < 5; ++i) {
    size_t len = sizeof(buf);
    m->ReadPlayoutBlock(buf, &len);
  }
  EXPECT_THAT(events.progress, ::testing::ElementsAre(30u));
}

TEST(MediaFileModuleTest, WavHeaderRewrittenOnStop) {
  MemoryOutStream out;
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  ASSERT_EQ(0, m->RecordToStream(&out, kFileFormatWavFile, kL16_16k, 0));
  std::vector<int8_t> block(320, 0);
  // 100 blocks of 320 bytes make 32000 bytes, or 1000 ms.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(0, m->IncomingAudioData(block.data(), block.size()));
  uint32_t ms = 0;
  EXPECT_EQ(0, m->RecordedMs(&ms));
  EXPECT_EQ(1000u, ms);
  // Offset 40 holds the size of the data chunk. It stays 0 while recording because the header goes
  // out before the length is known.
  EXPECT_EQ(0u, Le32At(out.bytes(), 40));
  ASSERT_EQ(0, m->StopRecording());
  // The unchanged total of 44 plus 32000 shows that the final header replaced the first one and
  // was not appended. The RIFF size at offset 4 is 36 + 32000 = 32036.
  ASSERT_EQ(44u + 32000, out.bytes().size());
  EXPECT_EQ(32036u, Le32At(out.bytes(), 4));
  EXPECT_EQ(32000u, Le32At(out.bytes(), 40));
  EXPECT_EQ(16000u, Le32At(out.bytes(), 24));
}

TEST(MediaFileModuleTest, WavRecordingToFilePlaysBack) {
  const std::string path = TempPath("rec.wav");
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  ASSERT_EQ(0, m->RecordToFile(path.c_str(), kFileFormatWavFile, kL16_16k, 0, 0));
  // A ramp from -8000 to 7900 has negative and positive samples with differing bytes, so a swapped
  // byte order or a shifted block would fail the comparison.
  std::vector<int16_t> block(160);
  for (int i = 0; i < 160; ++i)
    block[i] = static_cast<int16_t>(i * 100 - 8000);
  for (int i = 0; i < 5; ++i)
    m->IncomingAudioData(reinterpret_cast<int8_t*>(block.data()), 320);
  ASSERT_EQ(0, m->StopRecording());
  // No codec is passed: for WAV it is taken from the file's own header. The module that made the
  // recording is used again for playing.
  ASSERT_EQ(0, m->PlayFile(path.c_str(), 0, false, kFileFormatWavFile, nullptr, 0, 0));
  CodecInst codec;
  ASSERT_EQ(0, m->CurrentCodec(&codec));
  EXPECT_STREQ("L16", codec.plname);
  int16_t back[160];
  size_t len = sizeof(back);
  ASSERT_EQ(0, m->ReadPlayoutBlock(reinterpret_cast<int8_t*>(back), &len));
  ASSERT_EQ(320u, len);
  EXPECT_EQ(0, memcmp(block.data(), back, 320));
  uint32_t duration = 0;
  // Five blocks make a file of 1644 bytes; less the 44 of the header, at 32 bytes a millisecond,
  // that is 50 ms.
  EXPECT_EQ(0, m->DurationOfFile(path.c_str(), &duration, kFileFormatWavFile, 16000));
  EXPECT_EQ(50u, duration);
}

TEST(MediaFileModuleTest, RecordFormatsAndRefusals) {
  std::vector<int8_t> block(320, 3);
  {
    MemoryOutStream out;
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    EXPECT_EQ(-1, m->RecordToStream(&out, kFileFormatPcm32kHzFile, kL16_16k, 0));
    EXPECT_FALSE(m->IsRecording());
  }
  {
    // Pass-through writes the buffers unchanged, no header.
    MemoryOutStream out;
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    CodecInst aac = {114, "AAC", 16000, 1024, 1, 32000};
    ASSERT_EQ(0, m->RecordToStream(&out, kFileFormatPassThroughStream, aac, 0));
    // Lengths of 17 and 5 fit no frame size, and the total of 22 shows that nothing was added
    // around them.
    EXPECT_EQ(0, m->IncomingAudioData(block.data(), 17));
    EXPECT_EQ(0, m->IncomingAudioData(block.data(), 5));
    EXPECT_EQ(22u, out.bytes().size());
    EXPECT_EQ(0, m->StopRecording());
  }
  {
    // A codec below 1 kHz would divide the duration by zero.
    MemoryOutStream out;
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    CodecInst slow = {114, "AAC", 500, 1024, 1, 32000};
    ASSERT_EQ(0, m->RecordToStream(&out, kFileFormatPassThroughStream, slow, 0));
    // The start is accepted; the refusal comes with the first data.
    EXPECT_EQ(-1, m->IncomingAudioData(block.data(), 17));
  }
  {
    // Stereo only as WAV.
    MemoryOutStream out;
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    CodecInst stereo_pcmu = {110, "PCMU", 8000, 160, 2, 64000};
    // The refused start leaves the module free, so the WAV recording on the next line can use the
    // same object and stream.
    EXPECT_EQ(-1, m->RecordToStream(&out, kFileFormatPreencodedFile, stereo_pcmu, 0));
    EXPECT_EQ(0, m->RecordToStream(&out, kFileFormatWavFile, stereo_pcmu, 0));
    EXPECT_TRUE(m->IsStereo());
  }
  {
    // A failing write stops the recording and reports its end.
    MemoryOutStream out;
    // Room for the header and one block, so the second block is the write that fails.
    out.FailAfter(44 + 320);
    RecordingEvents events;
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    m->SetFileEvents(&events);
    ASSERT_EQ(0, m->RecordToStream(&out, kFileFormatWavFile, kL16_16k, 0));
    EXPECT_EQ(0, m->IncomingAudioData(block.data(), 320));
    EXPECT_EQ(-1, m->IncomingAudioData(block.data(), 320));
    EXPECT_FALSE(m->IsRecording());
    EXPECT_EQ(1, events.record_ended);
  }
  {
    // Playing and recording exclude each other.
    MemoryOutStream out;
    MemoryInStream in(std::vector<uint8_t>(640, 0));
    std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
    ASSERT_EQ(0, m->PlayStream(&in, 0, kFileFormatPcm16kHzFile, &kL16_16k, 0, 0));
    EXPECT_EQ(-1, m->RecordToStream(&out, kFileFormatWavFile, kL16_16k, 0));
  }
}

TEST(MediaFileModuleTest, PreencodedPlaybackChecksTheCodecByte) {
  // The first byte is the codec number, here the one PCMU maps to. Then come two frames, with
  // little-endian lengths 3, 0 and 2, 0 before their payloads of three and two bytes.
  std::vector<uint8_t> file = {7, 3, 0, 1, 2, 3, 2, 0, 9, 9};
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  CodecInst pcma = {8, "PCMA", 8000, 160, 1, 64000};
  MemoryInStream wrong(file);
  EXPECT_EQ(-1, m->PlayStream(&wrong, 0, kFileFormatPreencodedFile, &pcma, 0, 0));
  EXPECT_EQ(-1, m->PlayStream(&wrong, 0, kFileFormatPreencodedFile, nullptr, 0, 0));
  // A fresh stream is needed, since the refused attempt has already read the codec byte of the
  // other one.
  MemoryInStream in(file);
  RecordingEvents events;
  m->SetFileEvents(&events);
  ASSERT_EQ(0, m->PlayStream(&in, 0, kFileFormatPreencodedFile, &kPcmu, 0, 0));
  int8_t buf[100];
  size_t len = sizeof(buf);
  ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(3u, len);
  len = sizeof(buf);
  ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(2u, len);
  len = sizeof(buf);
  ASSERT_EQ(0, m->ReadPlayoutBlock(buf, &len));
  EXPECT_EQ(0u, len);
  EXPECT_EQ(1, events.play_ended);
}

TEST(MediaFileModuleTest, DurationOfFileTable) {
  const std::string pcm = TempPath("d.pcm");
  WriteFile(pcm, std::vector<uint8_t>(32000, 0));
  const std::string ilbc = TempPath("d.lbc");
  std::string h = "#!iLBC30\n";
  std::vector<uint8_t> ib(h.begin(), h.end());
  // Nine header bytes and ten frames of 50 make 509 bytes. The estimate counts the header too, so
  // 509 * 240 / 400 gives 305 ms and not 300.
  ib.resize(9 + 50 * 10, 0);
  WriteFile(ilbc, ib);
  const std::string bad_wav = TempPath("d.wav");
  // Bytes per second below 1000 would divide by zero.
  auto wav = WavBuilder().Fmt(1, 1, 8000, 16).Data(std::vector<uint8_t>(1600)).Build();
  // Offset 28 holds the bytes per second. The original 16000 fits in the low two bytes, so
  // changing these two makes the whole field 10.
  wav[28] = 10;
  wav[29] = 0;
  WriteFile(bad_wav, wav);
  struct {
    std::string path;
    FileFormats format;
    uint32_t freq;
    int result;
    uint32_t ms;
  } cases[] = {
      {pcm, kFileFormatPcm16kHzFile, 16000, 0, 1000},
      {pcm, kFileFormatPcm8kHzFile, 8000, 0, 2000},
      {pcm, kFileFormatPcm32kHzFile, 32000, -1, 0},
      {pcm, kFileFormatPcm16kHzFile, 44100, -1, 0},
      {ilbc, kFileFormatCompressedFile, 8000, 0, 509 * 240 / 400},
      {pcm, kFileFormatCompressedFile, 8000, -1, 0},
      {bad_wav, kFileFormatWavFile, 8000, -1, 0},
      {"", kFileFormatPcm16kHzFile, 16000, -1, 0},
      {"/nonexistent/x.pcm", kFileFormatPcm16kHzFile, 16000, -1, 0},
  };
  std::unique_ptr<MediaFileModule> m(MediaFileModule::Create(0));
  for (const auto& c : cases) {
    // A value no case expects, which proves that a failing call sets the result to 0 and does not
    // leave it alone.
    uint32_t ms = 12345;
    EXPECT_EQ(c.result, m->DurationOfFile(c.path.c_str(), &ms, c.format, c.freq))
        << c.path << " " << c.format;
    EXPECT_EQ(c.ms, ms);
  }
}

}  // namespace
}  // namespace webrtc
