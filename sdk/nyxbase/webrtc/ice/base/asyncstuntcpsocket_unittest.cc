#include "webrtc/ice/base/asyncstuntcpsocket.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/ice/base/testing/fake_stream_socket.h"

namespace cricket {
namespace {

using testing::FakeStreamSocket;

// A STUN message of |body| bytes after its header.
std::string Stun(size_t body, char fill = 'b') {
  std::string m = {0x00, 0x01, static_cast<char>(body >> 8),
                   static_cast<char>(body), 0x21, 0x12, static_cast<char>(0xA4),
                   0x42};
  m += std::string(12, 't');
  return m + std::string(body, fill);
}

// A ChannelData message of |len| payload bytes, without padding.
std::string ChannelData(size_t len, char fill = 'c') {
  std::string m = {0x40, 0x00, static_cast<char>(len >> 8),
                   static_cast<char>(len)};
  return m + std::string(len, fill);
}

std::string Padding(size_t len) {
  return std::string(len % 4 ? 4 - len % 4 : 0, '\0');
}

class AsyncStunTCPSocketTest : public ::testing::Test,
                               public sigslot::has_slots<> {
 protected:
  AsyncStunTCPSocketTest()
      : stream_(new FakeStreamSocket()), socket_(stream_, false) {
    socket_.SignalReadPacket.connect(this, &AsyncStunTCPSocketTest::OnPacket);
  }
  void OnPacket(rtc::AsyncPacketSocket*,
                const char* data,
                size_t len,
                const rtc::SocketAddress& from,
                const rtc::PacketTime&) {
    packets_.emplace_back(data, len);
    from_ = from;
  }

  FakeStreamSocket* stream_;  // owned by socket_
  AsyncStunTCPSocket socket_;
  std::vector<std::string> packets_;
  rtc::SocketAddress from_;
};

TEST_F(AsyncStunTCPSocketTest, ExpectedLengthRule) {
  struct Case {
    std::string head;
    size_t length;
    int pad;
  } cases[] = {
      {Stun(0), 20, 0},          {Stun(8), 28, 0},
      {ChannelData(0), 4, 0},    {ChannelData(5), 9, 3},
      {ChannelData(6), 10, 2},   {ChannelData(7), 11, 1},
      {ChannelData(8), 12, 0},   {std::string("\x3f\xff\xff\xff", 4), 65555, 0},
      {std::string("\x7f\xff\xff\xff", 4), 65539, 1},
  };
  for (const Case& c : cases) {
    int pad = -1;
    EXPECT_EQ(c.length,
              AsyncStunTCPSocket::GetExpectedLength(c.head.data(), 4, &pad));
    EXPECT_EQ(c.pad, pad);
  }
}

TEST_F(AsyncStunTCPSocketTest, FramesSplitAtEveryPositionArriveOnce) {
  const std::vector<std::string> frames = {Stun(8), ChannelData(5),
                                           ChannelData(8), Stun(0),
                                           ChannelData(1)};
  std::string stream;
  for (const std::string& f : frames)
    stream += f + (f[0] & 0x40 ? Padding(f.size() - 4) : "");
  for (size_t split = 0; split <= stream.size(); ++split) {
    SCOPED_TRACE(split);
    packets_.clear();
    stream_->Deliver(stream.substr(0, split));
    stream_->Deliver(stream.substr(split));
    EXPECT_EQ(frames, packets_);
  }
  EXPECT_EQ(rtc::SocketAddress("10.0.0.2", 3478), from_);
}

TEST_F(AsyncStunTCPSocketTest, ByteByByteAndPartialHeaders) {
  std::string frame = ChannelData(5);
  stream_->Deliver(frame.substr(0, 3));
  EXPECT_TRUE(packets_.empty());
  // The packet is complete only with its padding.
  stream_->Deliver(frame.substr(3));
  EXPECT_TRUE(packets_.empty());
  stream_->Deliver(std::string(2, '\0'));
  EXPECT_TRUE(packets_.empty());
  stream_->Deliver(std::string(1, '\0'));
  ASSERT_EQ(1u, packets_.size());
  EXPECT_EQ(9u, packets_[0].size());
}

TEST_F(AsyncStunTCPSocketTest, SendFramesAndPads) {
  rtc::PacketOptions options;
  std::string stun = Stun(8);
  EXPECT_EQ(28, socket_.Send(stun.data(), stun.size(), options));
  std::string cd = ChannelData(5);
  EXPECT_EQ(9, socket_.Send(cd.data(), cd.size(), options));
  EXPECT_EQ(stun + cd + std::string(3, '\0'), stream_->outbound);
}

TEST_F(AsyncStunTCPSocketTest, SendRefusals) {
  rtc::PacketOptions options;
  struct Case {
    const char* name;
    std::string packet;
    int error;  // 0: refused without an error of its own
  } cases[] = {
      {"shorter than 4", std::string(3, '\0'), rtc::kWsaEMsgSize},
      {"over the limit", std::string(65557, '\0'), rtc::kWsaEMsgSize},
      {"header says 8 more", Stun(8).substr(0, 20), 0},
      {"ChannelData shorter than its header says", ChannelData(5).substr(0, 8),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    socket_.SetError(0);
    EXPECT_EQ(-1, socket_.Send(c.packet.data(), c.packet.size(), options));
    EXPECT_EQ(c.error, socket_.GetError());
  }
  EXPECT_TRUE(stream_->outbound.empty());
}

TEST_F(AsyncStunTCPSocketTest, CongestedStreamReportsWouldBlock) {
  rtc::PacketOptions options;
  std::string first = Stun(100, 'x');
  stream_->send_room = 50;
  // Part of it went out; the rest waits.
  EXPECT_EQ(120, socket_.Send(first.data(), first.size(), options));
  std::string second = Stun(4, 'y');
  EXPECT_EQ(-1, socket_.Send(second.data(), second.size(), options));
  EXPECT_EQ(rtc::kWsaEWouldBlock, socket_.GetError());
  stream_->OpenRoom(1000);
  EXPECT_EQ(first, stream_->outbound);
  EXPECT_EQ(24, socket_.Send(second.data(), second.size(), options));
  EXPECT_EQ(first + second, stream_->outbound);
  // Nothing at all goes out: the packet is dropped whole.
  stream_->send_room = 0;
  EXPECT_EQ(-1, socket_.Send(second.data(), second.size(), options));
  stream_->OpenRoom(1000);
  EXPECT_EQ(first + second, stream_->outbound);
}

}  // namespace
}  // namespace cricket
