#include <stdio.h>

#include <memory>
#include <mutex>
#include <vector>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/filereader.h"
#include "recbox/filereaderimp.h"
#include "recbox/rtpfilewriter.h"
#include "recbox/testing/h264_fixtures.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

using recbox_testing::Bytes;

// Keeps what it is given, with the fake time of each delivery.
class RecordingSink : public FileReaderSink {
 public:
  struct Unit {
    char kind;  // 'p' packet, 'a' auxiliary, 'h' H.264
    Bytes data;
    uint32_t at;
  };
  void OnPacket(const uint8_t* d, uint32_t n) override { Add('p', d, n); }
  void OnAuxPacket(const uint8_t* d, uint32_t n) override { Add('a', d, n); }
  void OnH264Frame(const uint8_t* d, uint32_t n) override { Add('h', d, n); }
  std::vector<Unit> units() {
    std::lock_guard<std::mutex> guard(mutex_);
    return units_;
  }

 private:
  void Add(char kind, const uint8_t* d, uint32_t n) {
    std::lock_guard<std::mutex> guard(mutex_);
    units_.push_back(Unit{kind, Bytes(d, d + n), rtc::Time()});
  }
  std::mutex mutex_;
  std::vector<Unit> units_;
};

// Waits of the readers move the fake clock instead of sleeping.
class FakeSleep {
 public:
  explicit FakeSleep(rtc::FakeClock* clock) {
    FileReaderImp::SetSleepForTesting([this, clock](int ms) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        waits_.push_back(ms);
      }
      clock->AdvanceMs(ms);
    });
  }
  ~FakeSleep() { FileReaderImp::SetSleepForTesting(nullptr); }
  std::vector<int> waits() {
    std::lock_guard<std::mutex> guard(mutex_);
    return waits_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> waits_;
};

class DumpFilesTest : public ::testing::Test {
 protected:
  std::string WriteDump(const std::vector<std::pair<Bytes, uint32_t>>& records,
                        const std::string& name = "d.rtp") {
    std::string path = dir_.file(name);
    std::unique_ptr<RtpFileWriter> w(RtpFileWriter::create(path.c_str()));
    EXPECT_NE(nullptr, w);
    for (const auto& r : records)
      EXPECT_EQ(1, w->WritePacket(r.first.data(), r.first.size(), r.second));
    return path;
  }
  void Replay(FileReader* reader) {
    ASSERT_TRUE(reader->start());
    reader->waitForEnd();
  }
  vexo::testing::TempDir dir_;
  rtc::ScopedFakeClock clock_{10000};
};

TEST_F(DumpFilesTest, RecordsHaveTheirGoldenBytes) {
  std::string path = dir_.file("g.rtp");
  std::unique_ptr<RtpFileWriter> w(RtpFileWriter::create(path.c_str()));
  const uint8_t payload[] = {0x0A, 0x0B, 0x0C};
  EXPECT_EQ(1, w->WritePacket(payload, 3, 1000));
  EXPECT_EQ(1, w->WriteAuxPacket(payload, 3, 1000));
  EXPECT_EQ(0, w->WritePacket(payload, 0, 1000));
  EXPECT_EQ(0, w->WritePacket(nullptr, 3, 1000));
  w.reset();
  Bytes expected = {0, 0, 0, 3, 0, 0, 0, 3, 0xE8, 0x0A, 0x0B, 0x0C,
                    0, 0, 0, 3, 1, 0, 0, 3, 0xE8, 0x0A, 0x0B, 0x0C};
  EXPECT_EQ(expected, recbox_testing::ReadBytes(path));
  EXPECT_EQ(nullptr, RtpFileWriter::create(dir_.file("no/such/x").c_str()));
  EXPECT_EQ(nullptr, RtpFileReader::create(dir_.file("missing").c_str()));
  EXPECT_EQ(nullptr, H264FileReader::create(dir_.file("missing").c_str()));
}

TEST_F(DumpFilesTest, ReplayIsPacedByTheStamps) {
  FakeSleep sleep(&clock_);
  std::vector<std::pair<Bytes, uint32_t>> records;
  for (int i = 0; i < 5; ++i)
    records.push_back({Bytes(10, static_cast<uint8_t>(i)), 5000 + 40 * i});
  std::string path = WriteDump(records);
  std::unique_ptr<RtpFileWriter> aux(RtpFileWriter::create(
      dir_.file("aux.rtp").c_str()));
  std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
  RecordingSink sink;
  reader->setSink(&sink);
  Replay(reader.get());
  std::vector<RecordingSink::Unit> units = sink.units();
  ASSERT_EQ(5u, units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ('p', units[i].kind);
    EXPECT_EQ(records[i].first, units[i].data);
    if (i > 0) {
      EXPECT_EQ(40u, units[i].at - units[i - 1].at);
    }
  }
  EXPECT_EQ((std::vector<int>{40, 40, 40, 40}), sleep.waits());
  EXPECT_EQ(0, reader->isRunning());
}

TEST_F(DumpFilesTest, RecordsWithoutStampComeFiveMillisecondsApart) {
  FakeSleep sleep(&clock_);
  std::string path = WriteDump({{Bytes(4, 1), 0}, {Bytes(4, 2), 0},
                                {Bytes(4, 3), 0}});
  // An auxiliary record goes to the other callback.
  {
    FILE* f = fopen(path.c_str(), "ab");
    const uint8_t aux[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0x77};
    fwrite(aux, 1, sizeof(aux), f);
    fclose(f);
  }
  std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
  RecordingSink sink;
  reader->setSink(&sink);
  Replay(reader.get());
  EXPECT_EQ((std::vector<int>{5, 5, 5}), sleep.waits());
  ASSERT_EQ(4u, sink.units().size());
  EXPECT_EQ('a', sink.units()[3].kind);
  EXPECT_EQ(Bytes{0x77}, sink.units()[3].data);
}

TEST_F(DumpFilesTest, OversizeRecordEndsTheReplay) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  std::string path = WriteDump({{Bytes(100, 1), 10}, {Bytes(2049, 2), 20},
                                {Bytes(100, 3), 30}});
  std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
  RecordingSink sink;
  reader->setSink(&sink);
  reader->setNoWait(true);
  Replay(reader.get());
  ASSERT_EQ(1u, sink.units().size());
  EXPECT_TRUE(capture.Contains("rtp record too long: 2049 buffer: 2048"));
  // A record of exactly the buffer's size is fine.
  std::string fits = WriteDump({{Bytes(2048, 1), 10}}, "fits.rtp");
  std::unique_ptr<FileReader> r2(RtpFileReader::create(fits.c_str()));
  RecordingSink s2;
  r2->setSink(&s2);
  r2->setNoWait(true);
  Replay(r2.get());
  EXPECT_EQ(1u, s2.units().size());
}

TEST_F(DumpFilesTest, LoopStartsAgainAndStopEndsForGood) {
  FakeSleep sleep(&clock_);
  std::string path = WriteDump({{Bytes(4, 1), 100}, {Bytes(4, 2), 120}});
  std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
  auto shared = std::make_shared<RecordingSink>();
  reader->setSharedSink(shared);
  reader->setLoop(true);
  ASSERT_TRUE(reader->start());
  while (shared->units().size() < 7)
    rtc::Thread::SleepMs(1);
  reader->stop();
  EXPECT_EQ(0, reader->isRunning());
  std::vector<RecordingSink::Unit> units = shared->units();
  for (size_t i = 0; i < units.size(); ++i)
    EXPECT_EQ(Bytes(4, i % 2 ? 2 : 1), units[i].data) << i;
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  EXPECT_FALSE(reader->start());
  EXPECT_TRUE(capture.Contains("fd is null."));
}

TEST_F(DumpFilesTest, StopPercentEndsAPacedReplayAndNoWaitLiftsIt) {
  std::vector<std::pair<Bytes, uint32_t>> records;
  for (int i = 0; i < 100; ++i)
    records.push_back({Bytes(1000, static_cast<uint8_t>(i)), 0});
  std::string path = WriteDump(records);
  const struct {
    bool no_wait;
    size_t delivered;
  } kCases[] = {
      // The first tenth record past half of the file ends it.
      {false, 60},
      {true, 100},
  };
  for (const auto& c : kCases) {
    FakeSleep sleep(&clock_);
    std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
    RecordingSink sink;
    reader->setSink(&sink);
    reader->setNoWait(c.no_wait);
    reader->setStopPercent(50);
    Replay(reader.get());
    EXPECT_EQ(c.delivered, sink.units().size()) << "noWait " << c.no_wait;
  }
}

TEST_F(DumpFilesTest, SharedSinkIsHeldWeakly) {
  std::string path = WriteDump({{Bytes(4, 1), 0}, {Bytes(4, 2), 0}});
  std::unique_ptr<FileReader> reader(RtpFileReader::create(path.c_str()));
  auto shared = std::make_shared<RecordingSink>();
  std::weak_ptr<RecordingSink> weak = shared;
  reader->setSharedSink(shared);
  shared.reset();
  EXPECT_TRUE(weak.expired());
  RecordingSink plain;
  reader->setSink(&plain);
  reader->setNoWait(true);
  Replay(reader.get());
  EXPECT_EQ(2u, plain.units().size());
  reader->clearSinks();
}

TEST_F(DumpFilesTest, H264FileIsDeliveredUnitByUnit) {
  FakeSleep sleep(&clock_);
  std::string raw = recbox_testing::MakeH264(dir_.file("v.h264"), 640, 480, 150,
                                             "keyint=15");
  ASSERT_FALSE(raw.empty());
  // Every unit with a 4-byte start code, junk in front.
  std::vector<Bytes> nals = recbox_testing::SplitNals(
      recbox_testing::ReadBytes(raw));
  Bytes file = {0x12, 0x34, 0x00, 0x01};
  std::vector<Bytes> expected;
  for (Bytes nal : nals) {
    size_t sc = h264::StartCodeLength(nal.data(), nal.size());
    Bytes unit = {0, 0, 0, 1};
    unit.insert(unit.end(), nal.begin() + sc, nal.end());
    if (unit.size() > H264FilePaser::kBufferBytes)
      continue;
    expected.push_back(unit);
    file.insert(file.end(), unit.begin(), unit.end());
  }
  ASSERT_GT(file.size(), 3u * H264FilePaser::kBufferBytes);
  std::string path = dir_.file("units.h264");
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  std::unique_ptr<FileReader> reader(H264FileReader::create(path.c_str()));
  RecordingSink sink;
  reader->setSink(&sink);
  Replay(reader.get());
  std::vector<RecordingSink::Unit> units = sink.units();
  ASSERT_EQ(expected.size(), units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ('h', units[i].kind);
    EXPECT_EQ(expected[i], units[i].data) << i;
  }
  for (int wait : sleep.waits())
    EXPECT_EQ(30, wait);
}

}  // namespace
