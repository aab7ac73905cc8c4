/*
 * Checks the FLV body builders against tables of exact bytes, then runs the pusher with its
 * connection replaced by hooks, and finally drives the real librtmp connect against loopback
 * addresses that refuse or never answer. In the hooked tests the test thread queues packets, the
 * push thread hands them to the recorded wire, and the test waits for a message count before it
 * reads them. A send made to fail travels back through the listener, which reconnects from inside
 * the callback, so the tests can see which headers go out again.
 */
#include "src/livecast/rtmppusher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/rtmpqueue.h"

namespace rtcimp {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Neighbouring bytes always differ by one (255 wraps to 0), so the data can never contain 00 00 01
// and be split as a second NAL unit.
Bytes Counting(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>(first + i);
  return out;
}

const Bytes kStart = {0, 0, 0, 1};

TEST(FlvBodyTest, KeyFrameOfOneNalUnit) {
  const Bytes nal = Counting(996, 0x65);
  Bytes body;
  // 4 start code bytes and 996 of NAL unit make the 1000; the length written is that of the unit
  // alone, 996 = 0x3E4.
  ASSERT_TRUE(BuildAvcNalUnits(Concat({kStart, nal}).data(), 1000, true, &body));
  EXPECT_EQ(Concat({{0x17, 0x01, 0, 0, 0, 0x00, 0x00, 0x03, 0xE4}, nal}), body);
}

// The length covers the unit without its start code. In the two-slice case the first unit is 65 01
// 02, length 3: the zero before the second 00 00 01 belongs to the 4-byte code, not to the slice.
TEST(FlvBodyTest, NalUnitsOfOnePictureEachWithItsLength) {
  struct Case {
    const char* what;
    Bytes data;
    bool ok;
    Bytes body;
  } cases[] = {
      {"delta frame", {0, 0, 0, 1, 0x41, 7}, true,
       {0x27, 1, 0, 0, 0, 0, 0, 0, 2, 0x41, 7}},
      {"two slices, 4-byte codes",
       {0, 0, 0, 1, 0x65, 1, 2, 0, 0, 0, 1, 0x65, 3},
       true,
       {0x27, 1, 0, 0, 0, 0, 0, 0, 3, 0x65, 1, 2, 0, 0, 0, 2, 0x65, 3}},
      {"second after a 3-byte code",
       {0, 0, 0, 1, 0x41, 1, 0, 0, 1, 0x41, 2},
       true,
       {0x27, 1, 0, 0, 0, 0, 0, 0, 2, 0x41, 1, 0, 0, 0, 2, 0x41, 2}},
      {"start code alone", {0, 0, 0, 1}, true, {}},
      {"three bytes", {0, 0, 1}, false, {}},
      {"no start code", {0x65, 1, 2, 3, 4}, false, {}},
      {"3-byte start code first", {0, 0, 1, 0x65, 1}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with a stray byte so that the comparison also proves the builder clears old contents,
    // even when it returns false.
    Bytes body = {0xEE};
    EXPECT_EQ(c.ok, BuildAvcNalUnits(c.data.data(),
                                     static_cast<int>(c.data.size()), false,
                                     &body));
    EXPECT_EQ(c.body, body);
  }
  Bytes body;
  EXPECT_FALSE(BuildAvcNalUnits(nullptr, 0, false, &body));
}

TEST(FlvBodyTest, SequenceHeaderOfTenByteSpsAndFourBytePps) {
  const Bytes sps = {0x67, 0x42, 0xC0, 0x1E, 5, 6, 7, 8, 9, 10};
  const Bytes pps = {0x68, 0xCE, 0x3C, 0x80};
  Bytes body;
  // 30 bytes are 13 up to and including the SPS length, 10 of SPS, 3 for the PPS count and length,
  // and 4 of PPS. The bytes 42 C0 1E are copied from the SPS after its first byte, which is why an
  // SPS needs at least 4.
  ASSERT_TRUE(BuildAvcSequenceHeader(sps.data(), 10, pps.data(), 4, &body));
  ASSERT_EQ(30u, body.size());
  EXPECT_EQ(Concat({{0x17, 0x00, 0, 0, 0, 0x01, 0x42, 0xC0, 0x1E, 0xFF, 0xE1,
                     0x00, 0x0A},
                    sps,
                    {0x01, 0x00, 0x04},
                    pps}),
            body);
}

// The limit is on both sets together: 1000 + 8 passes and 1000 + 9 does not, though each set alone
// would fit.
TEST(FlvBodyTest, SequenceHeaderRefusesSetsItCannotHold) {
  const Bytes big = Counting(1000, 0x67);
  const Bytes pps = Counting(9, 0x68);
  const Bytes sps = {0x67, 1, 2, 3};
  struct Case {
    const char* what;
    const uint8_t* sps;
    int spsLength;
    const uint8_t* pps;
    int ppsLength;
    bool ok;
  } cases[] = {
      {"shortest SPS", sps.data(), 4, pps.data(), 1, true},
      {"SPS of 3", sps.data(), 3, pps.data(), 1, false},
      {"no SPS", nullptr, 0, pps.data(), 4, false},
      {"no PPS", sps.data(), 4, nullptr, 0, false},
      {"1008 bytes", big.data(), 1000, pps.data(), 8, true},
      {"1009 bytes", big.data(), 1000, pps.data(), 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body;
    EXPECT_EQ(c.ok, BuildAvcSequenceHeader(c.sps, c.spsLength, c.pps,
                                           c.ppsLength, &body));
    // 16 bytes are fixed, so the largest accepted pair gives 16 + 1008 = 1024. A refusal must
    // leave the body empty.
    EXPECT_EQ(c.ok ? 16u + c.spsLength + c.ppsLength : 0u, body.size());
  }
}

// The config packs 5 bits of object type, 4 of rate index and 4 of channels. In the first case
// byte 0x50 holds profile 1, sent as object type 2, and index 4; with one channel that is 00010
// 0100 0001 000, or 12 08. A 6-byte frame is refused and the output stays untouched.
TEST(FlvBodyTest, AudioSpecificConfigFromAdts) {
  struct Case {
    Bytes adts;
    bool ok;
    uint8_t config[2];
  } cases[] = {
      // AAC LC, 44.1 kHz (index 4), one channel.
      {{0xFF, 0xF1, 0x50, 0x40, 0, 0, 0}, true, {0x12, 0x08}},
      // AAC LC, 48 kHz (index 3), two channels.
      {{0xFF, 0xF1, 0x4C, 0x80, 0, 0, 0}, true, {0x11, 0x90}},
      {{0xFF, 0xF1, 0x50, 0x40, 0, 0}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t config[2] = {0, 0};
    EXPECT_EQ(c.ok, AacConfigFromAdts(c.adts.data(),
                                      static_cast<int>(c.adts.size()), config));
    EXPECT_EQ(c.config[0], config[0]);
    EXPECT_EQ(c.config[1], config[1]);
  }
}

// A query right after the application is masked as well, with its question mark kept; an address
// with neither stream name nor query comes back unchanged.
TEST(MaskRtmpUrlTest, KeepsSchemeHostAndApplication) {
  struct Case {
    const char* url;
    const char* masked;
  } cases[] = {
      {"rtmp://live.example:1935/app/stream-key",
       "rtmp://live.example:1935/app/***"},
      {"rtmp://host/app/key?token=secret", "rtmp://host/app/***"},
      {"rtmp://host/app?token=secret", "rtmp://host/app?***"},
      {"rtmp://host/app", "rtmp://host/app"},
      {"rtmp://host?k=v", "rtmp://host?***"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.masked, MaskRtmpUrl(c.url)) << c.url;
}

// The pusher over a recorded wire.
struct Message {
  int type;
  int chunkStream;
  uint32_t timestamp;
  Bytes body;
};

// Stands in for the network: the push thread calls Send while the test thread waits and reads, so
// all state is under the mutex.
class Wire {
 public:
  bool Send(int type, int chunk, uint32_t ts, const Bytes& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One failure per FailNext. The failed message is not recorded, so message counts cover only
    // what was sent.
    if (fail_next_) {
      fail_next_ = false;
      cv_.notify_all();
      return false;
    }
    messages_.push_back({type, chunk, ts, body});
    cv_.notify_all();
    return true;
  }
  // The count is the total since the start, not since the last wait. After 10 seconds it returns
  // false, so a lost message fails the test instead of hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return messages_.size() >= count; });
  }
  // Returns a copy, as the push thread may still be appending.
  std::vector<Message> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  void FailNext() {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_next_ = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
  bool fail_next_ = false;
};

// Reconnects from inside the callback, as a real listener may. The pusher pointer must be set
// before a send can fail; tests whose connect never succeeds leave it null.
class Reconnecting : public IRtmpPusher::Listener {
 public:
  void onDisconnect(int result) override {
    // Held across the reconnect, so that WaitFor cannot see a result before the outcome of its
    // reconnect is stored too.
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(result);
    reconnects_.push_back(pusher_->connectUrl("rtmp://127.0.0.1/live/s"));
    cv_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return results_.size() >= count; });
  }
  std::vector<int> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  std::vector<int> reconnects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reconnects_;
  }

  IRtmpPusher* pusher_ = nullptr;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> results_;
  std::vector<int> reconnects_;
};

class RtmpPusherTest : public ::testing::Test {
 protected:
  RtmpPusherTest() : pusher_(new RtmpPusher(&listener_)) {
    listener_.pusher_ = pusher_.get();
    // The connect hook succeeds as many times as connects_ says, then refuses: with 1, the first
    // connect works and the reconnect fails. The test sets the number before connecting, since the
    // push thread also counts it down on a reconnect.
    pusher_->setConnectionForTesting(
        [this](const std::string&) { return connects_ > 0 && connects_--; },
        [this](int type, int chunk, uint32_t ts, const Bytes& body) {
          return wire_.Send(type, chunk, ts, body);
        });
  }

  void SendParameterSets(uint64_t pts) {
    pusher_->send264spspps(pts, sps_.data(), 4, pps_.data(), 2);
  }
  // A 7-byte header and one payload byte. The header is the 44.1 kHz mono one, so its config is 12
  // 08.
  void SendAdts(uint64_t pts, uint8_t payload) {
    const Bytes frame = {0xFF, 0xF1, 0x50, 0x40, 0x01, 0x7F, 0xFC, payload};
    pusher_->sendAdtsAudio(pts, frame.data(), 8);
  }
  // The smallest picture: a start code and a single NAL byte, 0x65 for a key frame and 0x41 for a
  // delta frame.
  void SendVideo(uint64_t pts, bool key) {
    const Bytes frame = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41)};
    pusher_->sendVideoFrame(pts, frame.data(), 5, key);
  }

  Wire wire_;
  Reconnecting listener_;
  int connects_ = 1;
  const Bytes sps_ = {0x67, 0x42, 0xC0, 0x1E};
  const Bytes pps_ = {0x68, 0xCE};
  // Declared last so that it is destroyed first, while the wire and listener that its hooks and
  // callbacks use still exist.
  std::unique_ptr<RtmpPusher> pusher_;
};

// Five queued packets become six messages, because the first ADTS frame is preceded by the AAC
// sequence header.
TEST_F(RtmpPusherTest, SendsTagBodiesOnTheirChunkStreams) {
  connects_ = 1;
  ASSERT_EQ(0, pusher_->connectUrl("rtmp://127.0.0.1/live/s"));
  // Video before the parameter sets is not queued.
  SendVideo(10, true);
  // The size can be checked at once because the picture is refused in the call itself, not later
  // on the push thread.
  EXPECT_EQ(0u, pusher_->queueForTesting()->size());
  SendParameterSets(20);
  SendVideo(20, true);
  SendAdts(23, 0xA1);
  SendAdts(46, 0xA2);
  SendVideo(60, false);
  ASSERT_TRUE(wire_.WaitFor(6));
  const std::vector<Message> m = wire_.messages();
  ASSERT_EQ(6u, m.size());
  EXPECT_EQ(9, m[0].type);
  EXPECT_EQ(4, m[0].chunkStream);
  EXPECT_EQ(20u, m[0].timestamp);
  // 16 fixed bytes, 4 of SPS and 2 of PPS.
  EXPECT_EQ(22u, m[0].body.size());
  EXPECT_EQ((Bytes{0x17, 1, 0, 0, 0, 0, 0, 0, 1, 0x65}), m[1].body);
  EXPECT_EQ(8, m[2].type);
  EXPECT_EQ(5, m[2].chunkStream);
  EXPECT_EQ((Bytes{0xAF, 0x00, 0x12, 0x08}), m[2].body);
  // The AAC header carries the time stamp of the frame that caused it.
  EXPECT_EQ(23u, m[2].timestamp);
  EXPECT_EQ((Bytes{0xAF, 0x01, 0xA1}), m[3].body);
  // The same config sends no header again.
  EXPECT_EQ((Bytes{0xAF, 0x01, 0xA2}), m[4].body);
  EXPECT_EQ(46u, m[4].timestamp);
  EXPECT_EQ((Bytes{0x27, 1, 0, 0, 0, 0, 0, 0, 1, 0x41}), m[5].body);
  EXPECT_EQ(60u, m[5].timestamp);
}

TEST_F(RtmpPusherTest, AFailedSendReconnectsAndSendsTheHeadersAgain) {
  // One connect for the start and one for the reconnect.
  connects_ = 2;
  ASSERT_EQ(0, pusher_->connectUrl("rtmp://127.0.0.1/live/s"));
  SendParameterSets(0);
  SendVideo(0, true);
  SendAdts(0, 0xA1);
  // Sequence header, picture, AAC header and AAC frame must all be out before the failure is
  // armed; otherwise it could hit one of them instead of the next audio frame.
  ASSERT_TRUE(wire_.WaitFor(4));
  wire_.FailNext();
  SendAdts(23, 0xA2);
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ((std::vector<int>{1001}), listener_.results());
  EXPECT_EQ((std::vector<int>{0}), listener_.reconnects());
  // Video waits for new parameter sets; audio for its header again.
  SendVideo(40, false);
  SendAdts(46, 0xA3);
  SendParameterSets(60);
  SendVideo(60, true);
  // Four messages from before and four after: AAC header, frame A3, sequence header and key
  // picture. The frame whose send failed is not sent again, and the delta frame at 40 never
  // appears.
  ASSERT_TRUE(wire_.WaitFor(8));
  const std::vector<Message> m = wire_.messages();
  ASSERT_EQ(8u, m.size());
  EXPECT_EQ((Bytes{0xAF, 0x00, 0x12, 0x08}), m[4].body);
  EXPECT_EQ((Bytes{0xAF, 0x01, 0xA3}), m[5].body);
  EXPECT_EQ(0x17, m[6].body[0]);
  EXPECT_EQ(0x00, m[6].body[1]);
  EXPECT_EQ((Bytes{0x17, 1, 0, 0, 0, 0, 0, 0, 1, 0x65}), m[7].body);
}

TEST_F(RtmpPusherTest, AFailedReconnectEndsThePushLoop) {
  // The first connect uses up the only success, so the reconnect from the callback is refused.
  connects_ = 1;
  ASSERT_EQ(0, pusher_->connectUrl("rtmp://127.0.0.1/live/s"));
  SendAdts(0, 0xA1);
  ASSERT_TRUE(wire_.WaitFor(2));
  wire_.FailNext();
  SendAdts(23, 0xA2);
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ((std::vector<int>{1001}), listener_.reconnects());
  // Nothing more goes out, and the stop does not wait for ever.
  SendAdts(46, 0xA3);
  pusher_->disconnect();
  // Still only the AAC header and the first frame: the failed frame was not recorded and the later
  // one never reached the wire.
  EXPECT_EQ(2u, wire_.messages().size());
}

// The queue must not exist after a refused connect; a send then returns false even for null data,
// and a disconnect with no push thread to stop returns normally.
TEST_F(RtmpPusherTest, ARefusedConnectLeavesNothingRunning) {
  connects_ = 0;
  EXPECT_EQ(1001, pusher_->connectUrl("rtmp://127.0.0.1/live/s"));
  EXPECT_EQ(nullptr, pusher_->queueForTesting());
  EXPECT_FALSE(pusher_->sendAdtsAudio(0, nullptr, 0));
  pusher_->disconnect();
}

// The real librtmp path with nothing listening.
TEST(RtmpPusherLibrtmpTest, NoServerIsAFailedConnect) {
  Reconnecting listener;
  RtmpPusher pusher(&listener);
  EXPECT_EQ(1001, pusher.connectUrl("rtmp://127.0.0.1:1/live/s"));
  // The same pusher is used again after a failure; text that is no RTMP address gives the same
  // code as a refused connection.
  EXPECT_EQ(1001, pusher.connectUrl("not an address"));
}

// A TCP listener on loopback whose accept queue is full: the system drops
// every further SYN, as a host that does not answer would.
class SynDroppingAddress {
 public:
  // The port is left 0 in the bind, so the system picks a free one, which getsockname reads back.
  SynDroppingAddress() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    // Even with a backlog of 0, Linux completes a connection before the queue counts as full,
    // hence the filler connects below.
    listen(listener_, 0);
    socklen_t length = sizeof(addr);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    // Connects nobody accepts, until one is left waiting for an answer.
    for (int i = 0; i < 8 && !SynSentTo(port_); ++i) {
      // Non-blocking, so that connect returns while the handshake is still pending.
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            0);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
      // Kept open until the destructor: the established fillers are what keeps the accept queue
      // full.
      fillers_.push_back(fd);
      // Settles each filler before the next is tried: it is either established, and the queue had
      // room, or stuck, which ends the loop.
      WaitFor([&] { return SynSentTo(port_) || Established(fd); });
    }
  }
  ~SynDroppingAddress() {
    for (int fd : fillers_)
      close(fd);
    close(listener_);
  }
  int port() const { return port_; }
  bool ready() const { return SynSentTo(port_); }
  // Connects waiting for an answer from the address, besides the fillers.
  int Waiting() const { return CountSynSent(port_) - FillersWaiting(); }

  // Whether a connect to |port| is waiting for an answer: a socket in
  // SYN_SENT in the system's table.
  static bool SynSentTo(int port) { return CountSynSent(port) > 0; }
  // Reads the table for the whole system, not just this process. If it cannot be opened the count
  // is 0, so ready() is false and the test stops early.
  static int CountSynSent(int port) {
    FILE* table = fopen("/proc/net/tcp", "r");
    if (!table)
      return 0;
    char line[512];
    int n = 0;
    char remote[16];
    // The table writes ports as four hex digits, so 8080 is searched as ":1F90 ". The trailing
    // space, also added to the peer text, ties the match to the end of the address.
    snprintf(remote, sizeof(remote), ":%04X ", port);
    while (fgets(line, sizeof(line), table)) {
      unsigned state = 0;
      char local[64], peer[64];
      // The heading line has no leading number and fails the scan; state 2 is SYN_SENT.
      if (sscanf(line, " %*d: %63s %63s %x", local, peer, &state) == 3 &&
          state == 2 && strstr((std::string(peer) + " ").c_str(), remote))
        ++n;
    }
    fclose(table);
    return n;
  }
  // Polls every 5 ms, 2000 times, so it gives up after about 10 seconds.
  template <class F>
  static bool WaitFor(const F& done) {
    // Bounded: the system's table changes on its own threads.
    for (int i = 0; i < 2000; ++i) {
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  // Lets Waiting() leave out the fixture's own stuck connect: with two sockets in SYN_SENT and one
  // filler not established, one connect is the pusher's.
  int FillersWaiting() const {
    int n = 0;
    for (int fd : fillers_)
      n += !Established(fd);
    return n;
  }
  static bool Established(int fd) {
    tcp_info info = {};
    socklen_t length = sizeof(info);
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_ESTABLISHED;
  }

  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A push to an address that never answers gives up at the connect's bound,
// and a disconnect from another thread meanwhile neither waits for the
// connect nor lets it go on.
TEST(RtmpPusherConnectTest, AConnectToASilentAddressIsBoundedAndCutShort) {
  SynDroppingAddress silent;
  ASSERT_TRUE(silent.ready());
  const std::string url =
      "rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/live/s";
  Reconnecting listener;
  {
    RtmpPusher pusher(&listener);
    pusher.setConnectTimeoutForTesting(200);
    // Runs on another thread so that the test can limit its own wait for the result.
    auto connect = std::async(std::launch::async,
                              [&] { return pusher.connectUrl(url); });
    // Far above the bound: only a connect left to the system's retries
    // (two minutes) misses it.
    ASSERT_EQ(std::future_status::ready,
              connect.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(1001, connect.get());
  }
  {
    RtmpPusher pusher(&listener);
    // Ten minutes, so that within the 20 seconds allowed below only the disconnect can have ended
    // the connect.
    pusher.setConnectTimeoutForTesting(10 * 60 * 1000);
    auto connect = std::async(std::launch::async,
                              [&] { return pusher.connectUrl(url); });
    // The disconnect must arrive while the connect is under way, so wait until its SYN shows in
    // the table.
    ASSERT_TRUE(SynDroppingAddress::WaitFor(
        [&] { return silent.Waiting() > 0; }));
    auto disconnect =
        std::async(std::launch::async, [&] { pusher.disconnect(); });
    EXPECT_EQ(std::future_status::ready,
              disconnect.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(std::future_status::ready,
              connect.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(1001, connect.get());
    // A connect cut short leaves no queue behind, just like a refused one.
    EXPECT_EQ(nullptr, pusher.queueForTesting());
  }
}

}  // namespace
}  // namespace rtcimp
