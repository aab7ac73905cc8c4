/*
 * Checks the recording writer by writing files and reading them back, and covers the IKvfFile text
 * builders and parser, path normalization and the log level. ManualKvfClock makes stamps
 * predictable, ReadAll turns a file into records, and Describe turns a record into one line that
 * can be compared. Tests that read a file destroy its writer first, since bytes may sit in the
 * writer's buffer until it closes.
 */
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediacrate/kvf.h"
#include "mediacrate/testing/kvf_test_seam.h"
#include "testing/kvf_test_media.h"

namespace {

using mediacrate_testing::TempDir;

// A clock the test moves; the writers stamp with it while it is installed.
class ManualKvfClock {
 public:
  // The installed function holds this object's address, so the destructor has to uninstall it.
  // Passing nullptr makes an empty clock, and NowMs goes back to the steady clock.
  ManualKvfClock() {
    mediacrate_testing::InstallKvfClock([this] { return now_.load(); });
  }
  ~ManualKvfClock() { mediacrate_testing::InstallKvfClock(nullptr); }
  void Advance(int64_t ms) { now_ += ms; }

 private:
  // Starts far from zero so that a stamp taken from the raw clock, not from the writer's start,
  // would show up in the expected values.
  std::atomic<int64_t> now_{1000000};
};

// Collects records until next returns something other than kRecord, so the end of the file and a
// read error look alike here; the callers check the number or content of the records.
std::vector<KvfRecord> ReadAll(const std::string& name, int* dropped = nullptr) {
  std::vector<KvfRecord> records;
  IKvfReader* reader = IKvfReader::open(name);
  EXPECT_NE(reader, nullptr) << name;
  if (!reader)
    return records;
  KvfRecord record;
  while (reader->next(&record) == IKvfReader::kRecord)
    records.push_back(record);
  if (dropped)
    *dropped = reader->droppedRecords();
  IKvfReader::destroy(reader);
  return records;
}

// Gives kind@stamp, name, type, text and data size. An empty text leaves two spaces in a row, as
// in "3@5 user-a 0  0". Only the size of the data is shown, so its content needs a check of its
// own.
std::string Describe(const KvfRecord& r) {
  std::ostringstream out;
  out << static_cast<int>(r.kind) << "@" << r.stampMs << " " << r.name << " "
      << r.type << " " << r.text << " " << r.data.size();
  return out.str();
}

TEST(KvfWriterTest, RoundTripOfTheCallsInTheirOrderWithStamps) {
  TempDir dir;
  ManualKvfClock clock;
  const std::string name = dir.file("a.kvf");
  IKvfWriter* writer = IKvfWriter::create(name, false);
  ASSERT_NE(writer, nullptr);
  const std::string video(3000, '\x42');
  const std::string audio = mediacrate_testing::Tone(1000, 20);
  // The order an exporter item uses: metadata, the view, streams, media,
  // layout commands.
  EXPECT_EQ(writer->addMetaData("recordid", "e-1"), 0);
  EXPECT_EQ(writer->addMetaData("roomid", "room 7"), 0);
  clock.Advance(5);
  EXPECT_EQ(writer->addCommand("mergeview", IKvfFile::mergeview2string(1280, 720)),
            0);
  EXPECT_EQ(writer->addStream("user-a", 0, ""), 0);
  EXPECT_EQ(writer->addStream("cam-a", 0, ""), 0);
  EXPECT_EQ(writer->addCommand("video-add",
                               IKvfFile::videoadd2string("cam-a", 1, 0, 0, 1, 1)),
            0);
  clock.Advance(33);
  EXPECT_EQ(writer->writeMedia(
                "cam-a", 2, reinterpret_cast<const uint8_t*>(video.data()),
                video.size(), IKvfFile::videoparm2string(1, 1280, 720, 0, true)),
            0);
  clock.Advance(20);
  EXPECT_EQ(writer->writeMedia(
                "user-a", 1, reinterpret_cast<const uint8_t*>(audio.data()),
                audio.size(), IKvfFile::audioparm2string(0)),
            0);
  EXPECT_EQ(writer->addCommand("video-rmv", IKvfFile::videormv2string("cam-a")),
            0);
  // The last stamp is 5 + 33 + 20 ms after the writer was created.
  EXPECT_EQ(writer->durationMs(), 58);
  // The small records are still in the writer's 1 MiB buffer; without the flush the file would be
  // shorter than bytesWritten.
  EXPECT_EQ(writer->flush(), 0);
  EXPECT_EQ(writer->bytesWritten(), mediacrate_testing::FileSize(name));
  IKvfWriter::destroy(writer);

  const std::vector<KvfRecord> records = ReadAll(name);
  std::vector<std::string> got;
  for (const KvfRecord& r : records)
    got.push_back(Describe(r));
  // The leading numbers are the record kinds: 1 metadata, 2 command, 3 stream, 4 media. The sound
  // is 640 bytes: 20 ms at 16000 samples a second is 320 samples of two bytes.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "1@0 recordid 0 e-1 0",
                     "1@0 roomid 0 room 7 0",
                     "2@5 mergeview 0 w=1280;h=720; 0",
                     "3@5 user-a 0  0",
                     "3@5 cam-a 0  0",
                     "2@5 video-add 0 id=cam-a;z=1;x=0;y=0;w=1;h=1; 0",
                     "4@38 cam-a 2 codec=1;w=1280;h=720;r=0;key=1; 3000",
                     "4@58 user-a 1 codec=0;rate=16000;ch=1; 640",
                     "2@58 video-rmv 0 id=cam-a; 0",
                 }));
  // An assertion that stops the test, because the lines below index into the records.
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[6].data, video);
  EXPECT_EQ(records[7].data, audio);
}

// Each refused call must return its own code and leave no trace in the file. The cases run in
// order on one writer, and the order matters: "removed stream" takes "s" away, so cases that need
// "s" declared stand before it.
TEST(KvfWriterTest, RefusedCalls) {
  TempDir dir;
  IKvfWriter* writer = IKvfWriter::create(dir.file("a.kvf"), false);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->addStream("s", 0, ""), 0);
  const uint8_t byte[2] = {1, 2};
  struct Case {
    const char* what;
    int want;
    std::function<int()> call;
  } cases[] = {
      {"empty key", kKvfBadArgument, [&] { return writer->addMetaData("", "v"); }},
      {"empty command", kKvfBadArgument, [&] { return writer->addCommand("", "p"); }},
      {"empty stream", kKvfBadArgument, [&] { return writer->addStream("", 0, ""); }},
      {"undeclared stream", kKvfUnknownStream,
       [&] { return writer->writeMedia("t", 1, byte, 2, ""); }},
      {"kind 3", kKvfBadArgument,
       [&] { return writer->writeMedia("s", 3, byte, 2, ""); }},
      {"no bytes", kKvfBadArgument,
       [&] { return writer->writeMedia("s", 1, byte, 0, ""); }},
      {"null data", kKvfBadArgument,
       [&] { return writer->writeMedia("s", 1, nullptr, 2, ""); }},
      {"key too long", kKvfBadArgument,
       [&] { return writer->addMetaData(std::string(70000, 'k'), "v"); }},
      {"frame too large", kKvfBadArgument,
       [&] {
         // 40 MiB, which the record encoder refuses before a byte is written, so the writer stays
         // usable for the cases that follow.
         static const std::string big(40u << 20, 'x');
         return writer->writeMedia(
             "s", 2, reinterpret_cast<const uint8_t*>(big.data()), big.size(),
             "");
       }},
      {"removed stream", kKvfUnknownStream,
       [&] {
         EXPECT_EQ(writer->removeStream("s"), 0);
         return writer->writeMedia("s", 1, byte, 2, "");
       }},
      {"unknown stream removed", kKvfUnknownStream,
       [&] { return writer->removeStream("never"); }},
  };
  for (Case& c : cases)
    EXPECT_EQ(c.call(), c.want) << c.what;
  // Nothing refused reached the file.
  IKvfWriter::destroy(writer);
  const std::vector<KvfRecord> records = ReadAll(dir.file("a.kvf"));
  // Only the declaration of "s" made before the cases is left; removing the stream writes no
  // record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, KvfRecord::kStream);
}

TEST(KvfWriterTest, CreateFailsCleanly) {
  TempDir dir;
  // A folder stands where the file would go, so fopen for writing fails on it.
  mkdir(dir.file("x.kvf").c_str(), 0755);
  EXPECT_EQ(IKvfWriter::create("", false), nullptr);
  EXPECT_EQ(IKvfWriter::create(dir.file("missing/a.kvf"), false), nullptr);
  // A folder of that name is not written over.
  EXPECT_EQ(IKvfWriter::create(dir.file("x.kvf"), false), nullptr);
  // Deleting null does nothing, so a failed create may be passed on to destroy.
  IKvfWriter::destroy(nullptr);

  // One writer a name at a time in this process; the name is free again
  // once it is destroyed.
  IKvfWriter* first = IKvfWriter::create(dir.file("a.kvf"), true);
  ASSERT_NE(first, nullptr);
  // Refused by the name's registration and not by the file system, which would let the same file
  // be opened twice. The realtime flag plays no part in it.
  EXPECT_EQ(IKvfWriter::create(dir.file("a.kvf"), false), nullptr);
  IKvfWriter::destroy(first);
  IKvfWriter* again = IKvfWriter::create(dir.file("a.kvf"), false);
  EXPECT_NE(again, nullptr);
  IKvfWriter::destroy(again);
}

TEST(KvfWriterTest, AFailedWriteIsReportedAndStays) {
  // /dev/full takes the open and refuses every byte.
  IKvfWriter* writer = IKvfWriter::create("/dev/full", false);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(writer->addStream("s", 0, ""), 0);  // still in the buffer
  // 2 MiB is more than the 1 MiB file buffer, so this write has to reach the device and fails
  // there, while the small stream record before it did not.
  const std::string big(2u << 20, 'x');
  EXPECT_EQ(writer->writeMedia("s", 2,
                               reinterpret_cast<const uint8_t*>(big.data()),
                               big.size(), ""),
            kKvfWriteFailed);
  // The failure is sticky: both calls return on the failed state without trying the file again.
  EXPECT_EQ(writer->addMetaData("k", "v"), kKvfWriteFailed);
  EXPECT_EQ(writer->flush(), kKvfWriteFailed);
  IKvfWriter::destroy(writer);
}

TEST(KvfWriterTest, AUrlNameWritesNoFile) {
  TempDir dir;
  // The part taken from the temporary folder's path ties the name to this test's folder. Creating
  // the writer makes no connection; the name is only registered as a feed.
  const std::string url = "rtmp://127.0.0.1:1/live/" + dir.path().substr(5);
  IKvfWriter* writer = IKvfWriter::create(url, true);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->addMetaData("recordid", "e"), 0);
  // Without a file not even the header is counted, though the metadata call succeeds and its
  // record goes to the feed.
  EXPECT_EQ(writer->bytesWritten(), 0);
  IKvfWriter::destroy(writer);
}

// Pins the exact texts. The fractions are sums of powers of two, so they are exact as floats and
// print without rounding digits. Audio codec 9 shows the result for a codec with no known format:
// rate and channels are 0.
TEST(KvfFileTest, BuilderTexts) {
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {IKvfFile::mergeview2string(640, 360), "w=640;h=360;"},
      {IKvfFile::mergeview2string(65535, 0), "w=65535;h=0;"},
      {IKvfFile::videoadd2string("cam", 3, 0.25f, 0.5f, 0.5f, 0.125f),
       "id=cam;z=3;x=0.25;y=0.5;w=0.5;h=0.125;"},
      // An id cannot break the text's form.
      {IKvfFile::videoadd2string("a;b=c", 0, 0, 0, 1, 1),
       "id=a_b_c;z=0;x=0;y=0;w=1;h=1;"},
      {IKvfFile::videormv2string("cam"), "id=cam;"},
      {IKvfFile::videotype2string("screen-1", 1), "id=screen-1;type=1;"},
      {IKvfFile::videoparm2string(1, 1280, 720, 0, true),
       "codec=1;w=1280;h=720;r=0;key=1;"},
      {IKvfFile::videoparm2string(3, 320, 180, 0, false),
       "codec=3;w=320;h=180;r=0;key=0;"},
      {IKvfFile::audioparm2string(0), "codec=0;rate=16000;ch=1;"},
      {IKvfFile::audioparm2string(9), "codec=9;rate=0;ch=0;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want);
}

// The last semicolon is optional and a pair splits at its first equals sign, so "a=b=c;" gives a
// the value "b=c". An empty value is accepted; an empty key, a part without an equals sign and an
// empty part are not.
TEST(KvfFileTest, ParamsOfTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"", true, {}},
      {"w=640;h=360;", true, {{"w", "640"}, {"h", "360"}}},
      {"w=640;h=360", true, {{"w", "640"}, {"h", "360"}}},
      {"id=;", true, {{"id", ""}}},
      {"a=b=c;", true, {{"a", "b=c"}}},
      {"w640;", false, {}},
      {"=5;", false, {}},
      {"w=1;;", false, {}},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> got;
    EXPECT_EQ(IKvfFile::string2params(c.text, &got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

// Backslashes become slashes, and repeated slashes and "." parts vanish. ".." removes the part
// before it: at the root it is dropped, while in a relative path with nothing left to remove it
// stays. The folder flag decides whether the result ends in a slash, and a URL is left as it is,
// double slash included.
TEST(KvfPathTest, NormalizePathname) {
  struct Case {
    const char* path;
    bool folder;
    const char* want;
  } cases[] = {
      {"r/a.kvf", false, "r/a.kvf"},
      {"r\\\\sub\\a.kvf", false, "r/sub/a.kvf"},
      {"/tmp//r/./a.kvf", false, "/tmp/r/a.kvf"},
      {"/tmp/r/../a.kvf", false, "/tmp/a.kvf"},
      {"/../../a.kvf", false, "/a.kvf"},
      {"../a.kvf", false, "../a.kvf"},
      {"r/../../a.kvf", false, "../a.kvf"},
      {"/tmp/r/", false, "/tmp/r"},
      {"/tmp/r", true, "/tmp/r/"},
      {"/", false, "/"},
      {"", true, "./"},
      {"", false, ""},
      {"rtmp://h/live//x", false, "rtmp://h/live//x"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    vexo::normalizePathname(path, c.folder);
    EXPECT_EQ(path, c.want) << c.path << " folder=" << c.folder;
  }
}

TEST(KvfLogTest, LinesGoToTheSinkFromTheLevelOn) {
  std::vector<std::string> lines;
  EXPECT_EQ(vexo::setLogParams("warning",
                               [&](const std::string& l) { lines.push_back(l); }),
            0);
  EXPECT_EQ(IKvfReader::open("/nonexistent/a.kvf"), nullptr);  // an error
  TempDir dir;
  IKvfWriter::destroy(IKvfWriter::create(dir.file("a.kvf"), false));  // info
  // The failed open logged an error, which passes the "warning" level; the writer's creation
  // logged only at info, which does not.
  EXPECT_EQ(lines.size(), 1u);
  // The sink refers to the local vector, so logging is silenced before the test returns. The open
  // below fails again and must add no line.
  EXPECT_EQ(vexo::setLogParams("none", nullptr), 0);
  EXPECT_EQ(IKvfReader::open("/nonexistent/a.kvf"), nullptr);
  EXPECT_EQ(lines.size(), 1u);
  // An unknown level name is reported with 1.
  EXPECT_EQ(vexo::setLogParams("loud", nullptr), 1);
}

}  // namespace
