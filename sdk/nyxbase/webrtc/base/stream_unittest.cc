#include "webrtc/base/stream.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

// A stream driven by a script: reads hand out |input| at most |read_chunk|
// bytes at a time, writes take at most |write_chunk| bytes into |output|.
// Every |block_every|-th call (counted per direction) reports SR_BLOCK
// instead; |write_limit| bytes after which writes fail with |write_error|.
class ScriptedStream : public StreamInterface {
 public:
  explicit ScriptedStream(const std::string& input = std::string())
      : input(input) {}
  ~ScriptedStream() override {
    if (destroyed)
      *destroyed = true;
  }

  StreamState GetState() const override { return SS_OPEN; }

  StreamResult Read(void* buffer,
                    size_t buffer_len,
                    size_t* read,
                    int* /*error*/) override {
    if (read_block_every > 0 && ++read_calls % read_block_every == 0)
      return SR_BLOCK;
    if (read_pos == input.size())
      return fail_at_end ? SR_ERROR : SR_EOS;
    size_t n = std::min({buffer_len, read_chunk, input.size() - read_pos});
    memcpy(buffer, input.data() + read_pos, n);
    read_pos += n;
    if (read)
      *read = n;
    return SR_SUCCESS;
  }

  StreamResult Write(const void* data,
                     size_t data_len,
                     size_t* written,
                     int* error) override {
    ++write_attempts;
    if (write_block_every > 0 && ++write_calls % write_block_every == 0)
      return SR_BLOCK;
    if (output.size() >= write_limit) {
      if (error)
        *error = write_error;
      return SR_ERROR;
    }
    size_t n = std::min({data_len, write_chunk, write_limit - output.size()});
    output.append(static_cast<const char*>(data), n);
    if (written)
      *written = n;
    return SR_SUCCESS;
  }

  void Close() override {}

  std::string input;
  size_t read_pos = 0;
  size_t read_chunk = SIZE_MAX;
  int read_block_every = 0;
  int read_calls = 0;
  bool fail_at_end = false;  // SR_ERROR instead of SR_EOS

  std::string output;
  size_t write_chunk = SIZE_MAX;
  int write_block_every = 0;
  int write_calls = 0;
  int write_attempts = 0;
  size_t write_limit = SIZE_MAX;
  int write_error = 0;

  bool* destroyed = nullptr;
};

// Records the events a stream signals.
class EventRecorder : public sigslot::has_slots<> {
 public:
  struct Event {
    StreamInterface* stream;
    int events;
    int error;
  };
  void OnEvent(StreamInterface* stream, int events, int error) {
    events_.push_back({stream, events, error});
  }
  std::vector<Event> events_;
};

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>('a' + (i * 7) % 26);
  return data;
}

// --- Posted events ---------------------------------------------------------

TEST(StreamInterfaceTest, PostedEventIsSignalledFromTheThreadsQueue) {
  NullSocketServer ss;
  Thread thread(&ss);
  ScriptedStream stream;
  EventRecorder recorder;
  stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
  const int live_before = MessageData::LiveCount();

  stream.PostEvent(&thread, SE_READ | SE_WRITE, 7);
  EXPECT_TRUE(recorder.events_.empty());  // not from inside the call

  Message msg;
  ASSERT_TRUE(thread.Get(&msg, 0));
  EXPECT_EQ(0xF1F1u, msg.message_id);
  thread.Dispatch(&msg);

  ASSERT_EQ(1u, recorder.events_.size());
  EXPECT_EQ(&stream, recorder.events_[0].stream);
  EXPECT_EQ(SE_READ | SE_WRITE, recorder.events_[0].events);
  EXPECT_EQ(7, recorder.events_[0].error);
  EXPECT_EQ(live_before, MessageData::LiveCount());  // the payload is gone
}

TEST(StreamInterfaceTest, OtherMessagesAreIgnored) {
  ScriptedStream stream;
  EventRecorder recorder;
  stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
  Message msg;
  msg.phandler = &stream;
  msg.message_id = 1;
  stream.OnMessage(&msg);
  EXPECT_TRUE(recorder.events_.empty());
}

TEST(StreamInterfaceTest, BaseHasNoPositionSizeOrBuffers) {
  ScriptedStream stream;
  uint32_t value = 0;
  size_t len = 0;
  EXPECT_FALSE(stream.SetPosition(0));
  EXPECT_FALSE(stream.GetPosition(&value));
  EXPECT_FALSE(stream.GetSize(&value));
  EXPECT_FALSE(stream.GetAvailable(&value));
  EXPECT_FALSE(stream.GetWriteRemaining(&value));
  EXPECT_FALSE(stream.Flush());
  EXPECT_TRUE(stream.ReserveSize(100));
  EXPECT_EQ(nullptr, stream.GetReadData(&len));
  EXPECT_EQ(nullptr, stream.GetWriteBuffer(&len));
}

// --- WriteAll / ReadAll ------------------------------------------------------

TEST(StreamInterfaceTest,
     WriteAllLoopsOverShortWritesAndReportsWhereItStopped) {
  ScriptedStream sink;
  sink.write_chunk = 3;
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, sink.WriteAll("abcdefgh", 8, &written, nullptr));
  EXPECT_EQ(8u, written);
  EXPECT_EQ("abcdefgh", sink.output);

  ScriptedStream failing;
  failing.write_chunk = 3;
  failing.write_limit = 5;
  failing.write_error = 42;
  int error = 0;
  EXPECT_EQ(SR_ERROR, failing.WriteAll("abcdefgh", 8, &written, &error));
  EXPECT_EQ(5u, written);
  EXPECT_EQ(42, error);
}

TEST(StreamInterfaceTest, ReadAllStopsAtTheEndWithWhatItGot) {
  ScriptedStream source("abcde");
  source.read_chunk = 2;
  char buffer[8];
  size_t read = 0;
  EXPECT_EQ(SR_EOS, source.ReadAll(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(5u, read);
  EXPECT_EQ("abcde", std::string(buffer, read));
}

// --- ReadLine ----------------------------------------------------------------

struct ReadLineCase {
  const char* name;
  std::string input;
  std::vector<std::pair<std::string, StreamResult>> lines;  // until SR_EOS
};

class ReadLineTest : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(ReadLineTest, SplitsAtLineFeedsAndKeepsCarriageReturns) {
  const ReadLineCase& c = GetParam();
  MemoryStream stream(c.input.data(), c.input.size());
  for (const auto& expected : c.lines) {
    std::string line = "stale";
    EXPECT_EQ(expected.second, stream.ReadLine(&line));
    EXPECT_EQ(expected.first, line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    ReadLineTest,
    ::testing::Values(
        ReadLineCase{"Crlf",
                     std::string("ab\r\ncd"),
                     {{"ab\r", SR_SUCCESS}, {"cd", SR_SUCCESS}, {"", SR_EOS}}},
        ReadLineCase{"Lf",
                     "a\nb\n",
                     {{"a", SR_SUCCESS}, {"b", SR_SUCCESS}, {"", SR_EOS}}},
        ReadLineCase{"EmptyLines",
                     "\n\nx",
                     {{"", SR_SUCCESS},
                      {"", SR_SUCCESS},
                      {"x", SR_SUCCESS},
                      {"", SR_EOS}}},
        ReadLineCase{"LastLineWithoutEnd",
                     "tail",
                     {{"tail", SR_SUCCESS}, {"", SR_EOS}}},
        ReadLineCase{"Nothing", "", {{"", SR_EOS}, {"", SR_EOS}}}),
    [](const ::testing::TestParamInfo<ReadLineCase>& info) {
      return info.param.name;
    });

TEST(StreamInterfaceTest, ReadLineReportsALineCutByABlockAsTheBlock) {
  // A line cut by a block is not a whole line: the block is returned, the
  // part read so far is kept in the line, and the rest follows.
  ScriptedStream stream("ab\n");
  stream.read_block_every = 3;  // a, b, block
  std::string line;
  EXPECT_EQ(SR_BLOCK, stream.ReadLine(&line));
  EXPECT_EQ("ab", line);
  stream.read_block_every = 0;
  EXPECT_EQ(SR_SUCCESS, stream.ReadLine(&line));
  EXPECT_EQ("", line);
  EXPECT_EQ(SR_EOS, stream.ReadLine(&line));

  ScriptedStream failing("cut");
  failing.fail_at_end = true;
  EXPECT_EQ(SR_ERROR, failing.ReadLine(&line));
  EXPECT_EQ("cut", line);

  NullStream null_stream;
  EXPECT_EQ(SR_ERROR, null_stream.ReadLine(&line));
  EXPECT_EQ("", line);
}

// --- Flow ------------------------------------------------------------------

struct FlowCase {
  const char* name;
  size_t data_size;
  size_t buffer_size;
  size_t read_chunk;
  int read_block_every;
  size_t write_chunk;
  int write_block_every;
};

class FlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTest, RepeatedFlowsAfterBlocksDeliverEveryByteInOrder) {
  const FlowCase& c = GetParam();
  const std::string data = Pattern(c.data_size);
  ScriptedStream source(data);
  source.read_chunk = c.read_chunk;
  source.read_block_every = c.read_block_every;
  ScriptedStream sink;
  sink.write_chunk = c.write_chunk;
  sink.write_block_every = c.write_block_every;

  std::vector<char> buffer(c.buffer_size);
  size_t data_len = 0;
  StreamResult result = SR_BLOCK;
  int calls = 0;
  while (result == SR_BLOCK && calls++ < 100000) {
    result = Flow(&source, buffer.data(), buffer.size(), &sink, &data_len);
    ASSERT_LE(data_len, buffer.size());
  }
  EXPECT_EQ(SR_SUCCESS, result);
  EXPECT_EQ(0u, data_len);
  EXPECT_EQ(data, sink.output);
}

INSTANTIATE_TEST_SUITE_P(
    Pumps,
    FlowTest,
    ::testing::Values(
        // name, data, buffer, read chunk, read blocks, write chunk, write
        // blocks
        FlowCase{"NothingBlocks", 1000, 64, SIZE_MAX, 0, SIZE_MAX, 0},
        FlowCase{"SinkBlocksAfterPartOfTheBuffer", 1000, 64, SIZE_MAX, 0, 10,
                 3},
        FlowCase{"SourceBlocksWithDataBuffered", 1000, 64, 7, 4, SIZE_MAX, 0},
        FlowCase{"BothBlock", 5000, 100, 33, 5, 17, 2},
        FlowCase{"OneByteBuffer", 50, 1, 1, 3, 1, 2},
        FlowCase{"SourceEndsAtOnce", 0, 16, SIZE_MAX, 0, SIZE_MAX, 0}),
    [](const ::testing::TestParamInfo<FlowCase>& info) {
      return info.param.name;
    });

TEST(FlowTest, ABlockedSinkKeepsTheRemainderAtTheStartOfTheBuffer) {
  ScriptedStream source("0123456789");
  ScriptedStream sink;
  sink.write_chunk = 4;
  sink.write_block_every = 2;  // 4 bytes, then a block
  char buffer[16];
  size_t data_len = 0;
  EXPECT_EQ(SR_BLOCK, Flow(&source, buffer, sizeof(buffer), &sink, &data_len));
  EXPECT_EQ("0123", sink.output);
  ASSERT_EQ(6u, data_len);
  EXPECT_EQ("456789", std::string(buffer, data_len));
}

TEST(FlowTest, AFailingSinkEndsTheFlowWithItsResult) {
  ScriptedStream source("0123456789");
  NullStream never_read;
  ScriptedStream sink;
  sink.write_limit = 3;
  char buffer[4];
  size_t data_len = 0;
  EXPECT_EQ(SR_ERROR, Flow(&source, buffer, sizeof(buffer), &sink, &data_len));
  EXPECT_EQ("012", sink.output);
  EXPECT_EQ(1u, data_len);
  EXPECT_EQ(SR_ERROR,
            Flow(&never_read, buffer, sizeof(buffer), &sink, nullptr));
}

// --- MemoryStream ----------------------------------------------------------

TEST(MemoryStreamTest, StartsAtTheBeginningOfACopyOfItsText) {
  MemoryStream stream("hello");
  uint32_t value = 99;
  EXPECT_EQ(SS_OPEN, stream.GetState());
  ASSERT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(5u, value);
  ASSERT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(0u, value);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 16);

  char buffer[3];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("hel", std::string(buffer, read));
  ASSERT_TRUE(stream.GetAvailable(&value));
  EXPECT_EQ(2u, value);
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("lo", std::string(buffer, read));
  EXPECT_EQ(SR_EOS, stream.Read(buffer, sizeof(buffer), &read, nullptr));

  stream.Close();  // stays readable
  EXPECT_EQ(SS_OPEN, stream.GetState());
  EXPECT_TRUE(stream.SetPosition(0));
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, 1, &read, nullptr));
}

TEST(MemoryStreamTest, EmptyStreamEndsAtOnceAndGrowsOnWrite) {
  MemoryStream stream;
  char c;
  EXPECT_EQ(SR_EOS, stream.Read(&c, 1, nullptr, nullptr));
  EXPECT_EQ(nullptr, stream.GetBuffer());

  const std::string data = Pattern(3000);
  size_t written = 0;
  // Writes of an odd size cross many capacity ends; nothing may get lost
  // when the data moves to a larger allocation.
  for (size_t pos = 0; pos < data.size(); pos += 7) {
    size_t n = std::min<size_t>(7, data.size() - pos);
    ASSERT_EQ(SR_SUCCESS,
              stream.WriteAll(data.data() + pos, n, &written, nullptr));
    ASSERT_EQ(n, written);
  }
  uint32_t size = 0;
  ASSERT_TRUE(stream.GetSize(&size));
  EXPECT_EQ(data.size(), size);
  EXPECT_EQ(data, std::string(stream.GetBuffer(), size));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 16);
}

TEST(MemoryStreamTest, WriteInsideTheDataStopsAtCapacityThenGrows) {
  MemoryStream stream("0123456789");  // capacity 10
  ASSERT_TRUE(stream.SetPosition(5));
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("abcdefghij", 10, &written, nullptr));
  EXPECT_EQ(5u, written);
  EXPECT_EQ(SR_SUCCESS, stream.Write("fghij", 5, &written, nullptr));
  EXPECT_EQ(5u, written);
  uint32_t value = 0;
  ASSERT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(15u, value);
  ASSERT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(15u, value);
  EXPECT_EQ("01234abcdefghij", std::string(stream.GetBuffer(), 15));
}

TEST(MemoryStreamTest, OverwriteInsideTheDataKeepsTheSize) {
  MemoryStream stream("0123456789");
  ASSERT_TRUE(stream.SetPosition(2));
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("ab", 2, &written, nullptr));
  uint32_t value = 0;
  ASSERT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(10u, value);
  ASSERT_TRUE(stream.GetAvailable(&value));
  EXPECT_EQ(6u, value);
  EXPECT_EQ("01ab456789", std::string(stream.GetBuffer(), 10));
}

TEST(MemoryStreamTest, SetPositionBeyondTheDataFailsAndKeepsThePosition) {
  MemoryStream stream("abc");
  ASSERT_TRUE(stream.SetPosition(1));
  EXPECT_TRUE(stream.SetPosition(3));  // the end itself is fine
  EXPECT_FALSE(stream.SetPosition(4));
  uint32_t position = 0;
  ASSERT_TRUE(stream.GetPosition(&position));
  EXPECT_EQ(3u, position);
}

TEST(MemoryStreamTest, ReserveKeepsTheDataAndThePosition) {
  MemoryStream stream("abcdef");
  ASSERT_TRUE(stream.SetPosition(2));
  EXPECT_TRUE(stream.ReserveSize(100000));
  EXPECT_TRUE(stream.ReserveSize(10));  // smaller: nothing to do
  uint32_t value = 0;
  ASSERT_TRUE(stream.GetSize(&value));
  EXPECT_EQ(6u, value);
  ASSERT_TRUE(stream.GetPosition(&value));
  EXPECT_EQ(2u, value);
  EXPECT_EQ("abcdef", std::string(stream.GetBuffer(), 6));
  // Reserved room is filled without being cut.
  const std::string more = Pattern(90000);
  ASSERT_TRUE(stream.SetPosition(6));
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS,
            stream.Write(more.data(), more.size(), &written, nullptr));
  EXPECT_EQ(more.size(), written);
}

// --- FileStream ------------------------------------------------------------

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/nyx_filestream_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    dir_ = templ;
  }
  void TearDown() override {
    for (const std::string& file : files_)
      unlink(file.c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }

  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(FileStreamTest, WritesThenReadsBackWithPositionsAndSizes) {
  const std::string path = Path("data.txt");
  {
    FileStream out;
    int error = 0;
    ASSERT_TRUE(out.Open(path, "wb", &error));
    EXPECT_EQ(SS_OPEN, out.GetState());
    size_t written = 0;
    EXPECT_EQ(SR_SUCCESS, out.WriteAll("hello\nworld", 11, &written, &error));
    EXPECT_TRUE(out.Flush());
  }  // closed by the destructor

  uint32_t value = 0;
  ASSERT_TRUE(FileStream::GetSize(path, &value));
  EXPECT_EQ(11u, value);

  FileStream in;
  ASSERT_TRUE(in.Open(path, "rb", nullptr));
  ASSERT_TRUE(in.GetSize(&value));
  EXPECT_EQ(11u, value);
  std::string line;
  EXPECT_EQ(SR_SUCCESS, in.ReadLine(&line));
  EXPECT_EQ("hello", line);
  ASSERT_TRUE(in.GetPosition(&value));
  EXPECT_EQ(6u, value);
  ASSERT_TRUE(in.GetAvailable(&value));
  EXPECT_EQ(5u, value);

  char buffer[32];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, in.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("world", std::string(buffer, read));
  EXPECT_EQ(SR_EOS, in.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ(SR_SUCCESS, in.Read(buffer, 0, &read, nullptr));  // nothing asked
  EXPECT_EQ(0u, read);

  ASSERT_TRUE(in.SetPosition(6));
  EXPECT_EQ(SR_SUCCESS, in.Read(buffer, 2, &read, nullptr));
  EXPECT_EQ("wo", std::string(buffer, read));
  // Past the end there is nothing to read, not a wrapped-around count.
  ASSERT_TRUE(in.SetPosition(20));
  ASSERT_TRUE(in.GetAvailable(&value));
  EXPECT_EQ(0u, value);

  in.Close();
  EXPECT_EQ(SS_CLOSED, in.GetState());
}

TEST_F(FileStreamTest, WithoutAFileReadsAndWritesEndAndQueriesFail) {
  FileStream stream;
  char c = 'x';
  uint32_t value = 0;
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  EXPECT_EQ(SR_EOS, stream.Read(&c, 1, nullptr, nullptr));
  EXPECT_EQ(SR_EOS, stream.Write(&c, 1, nullptr, nullptr));
  EXPECT_FALSE(stream.SetPosition(0));
  EXPECT_FALSE(stream.GetPosition(&value));
  EXPECT_FALSE(stream.GetSize(&value));
  EXPECT_FALSE(stream.GetAvailable(&value));
  EXPECT_FALSE(stream.Flush());
  EXPECT_FALSE(stream.DisableBuffering());
  EXPECT_FALSE(stream.GetWriteRemaining(&value));
  stream.Close();  // harmless
}

TEST_F(FileStreamTest, OpenFailuresReportTheError) {
  FileStream stream;
  int error = 0;
  EXPECT_FALSE(stream.Open(dir_ + "/missing.txt", "rb", &error));
  EXPECT_EQ(ENOENT, error);
  EXPECT_EQ(SS_CLOSED, stream.GetState());

  // A zero byte inside the name would open a different, shorter name.
  error = 0;
  EXPECT_FALSE(
      stream.Open(Path("cut") + std::string("\0.txt", 5), "wb", &error));
  EXPECT_EQ(-1, error);
  uint32_t size = 0;
  EXPECT_FALSE(FileStream::GetSize(dir_ + "/cut", &size));

  EXPECT_FALSE(FileStream::GetSize(dir_ + "/missing.txt", &size));
}

TEST_F(FileStreamTest, OpensUtf8NamesAndAppends) {
  const std::string path =
      Path("na\xc3\xafve-\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.log");
  FileStream stream;
  ASSERT_TRUE(stream.OpenShare(path, "ab", 0x20, nullptr));
  EXPECT_EQ(SR_SUCCESS, stream.WriteAll("one", 3, nullptr, nullptr));
  // Reopening closes the first file (flushing it).
  ASSERT_TRUE(stream.Open(path, "ab", nullptr));
  EXPECT_EQ(SR_SUCCESS, stream.WriteAll("two", 3, nullptr, nullptr));
  stream.Close();
  uint32_t size = 0;
  ASSERT_TRUE(FileStream::GetSize(path, &size));
  EXPECT_EQ(6u, size);
}

TEST_F(FileStreamTest, UnbufferedWritesReachTheFileAtOnce) {
  const std::string path = Path("unbuffered.log");
  FileStream stream;
  ASSERT_TRUE(stream.Open(path, "wb", nullptr));
  ASSERT_TRUE(stream.DisableBuffering());
  EXPECT_EQ(SR_SUCCESS, stream.WriteAll("line\n", 5, nullptr, nullptr));
  uint32_t size = 0;
  ASSERT_TRUE(FileStream::GetSize(path, &size));
  EXPECT_EQ(5u, size);
}

TEST_F(FileStreamTest, ReadingAWriteOnlyFileIsAnError) {
  FileStream stream;
  ASSERT_TRUE(stream.Open(Path("w.bin"), "wb", nullptr));
  char c;
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.Read(&c, 1, nullptr, &error));
  EXPECT_NE(0, error);
}

// --- Adapters ----------------------------------------------------------------

TEST(StreamAdapterTest, ForwardsOperationsAndReemitsEventsAsItsOwn) {
  ScriptedStream* inner = new ScriptedStream("abc");
  bool destroyed = false;
  inner->destroyed = &destroyed;
  {
    StreamAdapterInterface adapter(inner, true);
    EventRecorder recorder;
    adapter.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);

    char buffer[4];
    size_t read = 0;
    EXPECT_EQ(SR_SUCCESS, adapter.Read(buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ("abc", std::string(buffer, read));
    EXPECT_EQ(SR_SUCCESS, adapter.WriteAll("xy", 2, nullptr, nullptr));
    EXPECT_EQ("xy", inner->output);
    uint32_t value;
    EXPECT_FALSE(adapter.GetSize(&value));  // the inner stream cannot tell

    inner->SignalEvent(inner, SE_CLOSE, 5);
    ASSERT_EQ(1u, recorder.events_.size());
    EXPECT_EQ(&adapter, recorder.events_[0].stream);
    EXPECT_EQ(SE_CLOSE, recorder.events_[0].events);
    EXPECT_EQ(5, recorder.events_[0].error);
  }
  EXPECT_TRUE(destroyed);
}

TEST(StreamAdapterTest, DetachHandsTheStreamBackAndStopsForwarding) {
  ScriptedStream* inner = new ScriptedStream;
  bool destroyed = false;
  inner->destroyed = &destroyed;
  EventRecorder recorder;
  {
    StreamAdapterInterface adapter(inner, true);
    adapter.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
    EXPECT_EQ(inner, adapter.Detach());
    inner->SignalEvent(inner, SE_READ, 0);
  }
  EXPECT_TRUE(recorder.events_.empty());
  EXPECT_FALSE(destroyed);
  delete inner;
  EXPECT_TRUE(destroyed);
}

TEST(StreamTapTest, CopiesReadsAndWritesIntoTheTap) {
  MemoryStream* source = new MemoryStream("abcdef");
  ScriptedStream* tap = new ScriptedStream;
  StreamTap stream(source, tap);
  char buffer[4];
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), nullptr, nullptr));
  ASSERT_TRUE(source->SetPosition(6));
  EXPECT_EQ(SR_SUCCESS, stream.Write("XY", 2, nullptr, nullptr));
  EXPECT_EQ("abcdXY", tap->output);
  int error = -1;
  EXPECT_EQ(SR_SUCCESS, stream.GetTapResult(&error));
  EXPECT_EQ(0, error);
}

TEST(StreamTapTest, AFailedTapIsRecordedAndTheStreamCarriesOn) {
  MemoryStream* source = new MemoryStream("abcdefgh");
  ScriptedStream* tap = new ScriptedStream;
  tap->write_limit = 3;
  tap->write_error = 28;
  StreamTap stream(source, tap);

  char buffer[4];
  size_t read = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("abcd", std::string(buffer, read));
  EXPECT_EQ(SR_SUCCESS, stream.Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("efgh", std::string(buffer, read));
  EXPECT_EQ(SR_EOS, stream.Read(buffer, sizeof(buffer), &read, nullptr));

  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.GetTapResult(&error));
  EXPECT_EQ(28, error);
  EXPECT_EQ("abc", tap->output);
  EXPECT_EQ(2, tap->write_attempts);  // none after the failure
}

TEST(NullStreamTest, SwallowsWritesAndRefusesReads) {
  NullStream stream;
  EXPECT_EQ(SS_OPEN, stream.GetState());
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("abc", 3, &written, nullptr));
  EXPECT_EQ(3u, written);
  char c;
  int error = 0;
  EXPECT_EQ(SR_ERROR, stream.Read(&c, 1, nullptr, &error));
  EXPECT_EQ(-1, error);
}

}  // namespace
}  // namespace rtc
