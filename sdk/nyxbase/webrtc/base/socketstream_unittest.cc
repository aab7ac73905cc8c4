#include "webrtc/base/socketstream.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
namespace {

// A socket whose next Recv/Send result and error the test sets.
class FakeAsyncSocket : public AsyncSocket {
 public:
  explicit FakeAsyncSocket(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~FakeAsyncSocket() override {
    if (destroyed_)
      *destroyed_ = true;
  }

  SocketAddress GetLocalAddress() const override { return SocketAddress(); }
  SocketAddress GetRemoteAddress() const override { return SocketAddress(); }
  int Bind(const SocketAddress&) override { return 0; }
  int Connect(const SocketAddress&) override { return 0; }
  int Send(const void*, size_t) override { return result; }
  int SendTo(const void*, size_t, const SocketAddress&) override {
    return result;
  }
  int Recv(void* pv, size_t cb) override {
    if (result > 0)
      memset(pv, 'x', std::min(cb, static_cast<size_t>(result)));
    return result;
  }
  int RecvFrom(void* pv, size_t cb, SocketAddress*) override {
    return Recv(pv, cb);
  }
  int Listen(int) override { return 0; }
  AsyncSocket* Accept(SocketAddress*) override { return nullptr; }
  int Close() override {
    ++closes;
    return 0;
  }
  int GetError() const override { return error; }
  void SetError(int e) override { error = e; }
  ConnState GetState() const override { return state; }
  int EstimateMTU(uint16_t*) override { return -1; }
  int GetOption(Option, int*) override { return -1; }
  int SetOption(Option, int) override { return -1; }

  int result = 0;
  int error = 0;
  int closes = 0;
  ConnState state = CS_CLOSED;

 private:
  bool* destroyed_;
};

class EventRecorder : public sigslot::has_slots<> {
 public:
  void OnEvent(StreamInterface* stream, int events, int error) {
    streams.push_back(stream);
    events_.push_back(events);
    errors.push_back(error);
  }
  std::vector<StreamInterface*> streams;
  std::vector<int> events_;
  std::vector<int> errors;
};

struct IoCase {
  const char* name;
  int socket_result;
  int socket_error;
  size_t buffer_len;
  StreamResult read_result;
  StreamResult write_result;
  size_t count;  // reported on success
  int error;     // reported on SR_ERROR
};

class SocketStreamIoTest : public ::testing::TestWithParam<IoCase> {};

TEST_P(SocketStreamIoTest, MapsSocketResultsToStreamResults) {
  const IoCase& c = GetParam();
  FakeAsyncSocket* socket = new FakeAsyncSocket;
  socket->result = c.socket_result;
  socket->error = c.socket_error;
  SocketStream stream(socket);
  char buffer[16];

  size_t count = 999;
  int error = 0;
  EXPECT_EQ(c.read_result, stream.Read(buffer, c.buffer_len, &count, &error));
  if (c.read_result == SR_SUCCESS) {
    EXPECT_EQ(c.count, count);
  }
  if (c.read_result == SR_ERROR) {
    EXPECT_EQ(c.error, error);
  }

  count = 999;
  error = 0;
  EXPECT_EQ(c.write_result, stream.Write(buffer, c.buffer_len, &count, &error));
  if (c.write_result == SR_SUCCESS) {
    EXPECT_EQ(c.count, count);
  }
  if (c.write_result == SR_ERROR) {
    EXPECT_EQ(c.error, error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Results,
    SocketStreamIoTest,
    ::testing::Values(
        // name, socket result, socket error, buffer, read, write, count, error
        IoCase{"Bytes", 5, 0, 16, SR_SUCCESS, SR_SUCCESS, 5, 0},
        IoCase{"WouldBlock", -1, 10035, 16, SR_BLOCK, SR_BLOCK, 0, 0},
        IoCase{"Again", -1, 11, 16, SR_BLOCK, SR_BLOCK, 0, 0},
        IoCase{"InProgress", -1, 10036, 16, SR_BLOCK, SR_BLOCK, 0, 0},
        IoCase{"Reset", -1, 10054, 16, SR_ERROR, SR_ERROR, 0, 10054},
        IoCase{"ClosedByPeer", 0, 0, 16, SR_EOS, SR_SUCCESS, 0, 0},
        IoCase{"NothingAsked", 0, 0, 0, SR_SUCCESS, SR_SUCCESS, 0, 0}),
    [](const ::testing::TestParamInfo<IoCase>& info) {
      return info.param.name;
    });

TEST(SocketStreamTest, StateFollowsTheSocket) {
  FakeAsyncSocket* socket = new FakeAsyncSocket;
  SocketStream stream(socket);
  socket->state = Socket::CS_CONNECTING;
  EXPECT_EQ(SS_OPENING, stream.GetState());
  socket->state = Socket::CS_CONNECTED;
  EXPECT_EQ(SS_OPEN, stream.GetState());
  socket->state = Socket::CS_CLOSED;
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  stream.Close();
  EXPECT_EQ(1, socket->closes);
}

TEST(SocketStreamTest, SocketSignalsBecomeStreamEvents) {
  FakeAsyncSocket* socket = new FakeAsyncSocket;
  SocketStream stream(socket);
  EventRecorder recorder;
  stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);

  socket->SignalConnectEvent(socket);
  socket->SignalReadEvent(socket);
  socket->SignalWriteEvent(socket);
  socket->SignalCloseEvent(socket, 10054);

  EXPECT_EQ((std::vector<int>{SE_OPEN | SE_READ | SE_WRITE, SE_READ, SE_WRITE,
                              SE_CLOSE}),
            recorder.events_);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 10054}), recorder.errors);
  for (StreamInterface* source : recorder.streams)
    EXPECT_EQ(&stream, source);
}

TEST(SocketStreamTest, AttachDeletesTheOldSocketAndListensToTheNewOne) {
  bool first_destroyed = false, second_destroyed = false;
  FakeAsyncSocket* first = new FakeAsyncSocket(&first_destroyed);
  FakeAsyncSocket* second = new FakeAsyncSocket(&second_destroyed);
  EventRecorder recorder;
  {
    SocketStream stream(first);
    stream.SignalEvent.connect(&recorder, &EventRecorder::OnEvent);
    stream.Attach(second);
    EXPECT_TRUE(first_destroyed);
    EXPECT_EQ(second, stream.GetSocket());
    second->SignalReadEvent(second);
    EXPECT_EQ(1u, recorder.events_.size());
  }
  EXPECT_TRUE(second_destroyed);
}

}  // namespace
}  // namespace rtc
