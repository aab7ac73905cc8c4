#include "talk/media/sctp/sctpdataengine.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <usrsctp.h>

#include "gtest/gtest.h"
#include "talk/media/base/testing/datamedialink.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

// SCTP chunk types and the DATA chunk's unordered bit.
const uint8_t kChunkData = 0;
const uint8_t kChunkReconfig = 130;
const uint8_t kChunkForwardTsn = 192;
const uint8_t kDataUnorderedBit = 0x04;

struct Chunk {
  uint8_t type;
  uint8_t flags;
  std::vector<uint8_t> value;
};

// The chunks of one SCTP packet (12-byte common header, then chunks padded
// to four bytes).
std::vector<Chunk> Chunks(const rtc::Buffer& packet) {
  std::vector<Chunk> chunks;
  size_t pos = 12;
  while (pos + 4 <= packet.size()) {
    const uint8_t* p = packet.data() + pos;
    size_t length = (p[2] << 8) | p[3];
    if (length < 4 || pos + length > packet.size())
      break;
    chunks.push_back({p[0], p[1], std::vector<uint8_t>(p + 4, p + length)});
    pos += (length + 3) & ~size_t(3);
  }
  return chunks;
}

struct Received {
  ReceiveDataParams params;
  std::string data;
};

// Collects what one channel delivers and signals.
class Sink : public sigslot::has_slots<> {
 public:
  void Attach(SctpDataMediaChannel* channel) {
    channel->SignalDataReceived.connect(this, &Sink::OnData);
    channel->SignalReadyToSend.connect(this, &Sink::OnReady);
    channel->SignalStreamClosedRemotely.connect(this, &Sink::OnClosed);
  }
  void OnData(const ReceiveDataParams& params, const char* data, size_t len) {
    received.push_back({params, std::string(data, len)});
  }
  void OnReady(bool ready) { this->ready = ready; }
  void OnClosed(uint32_t sid) { closed.push_back(sid); }

  std::vector<Received> received;
  std::vector<uint32_t> closed;
  bool ready = false;
};

class SctpDataTest : public ::testing::Test {
 protected:
  // With manual timers the stack moves only when the test says; but its
  // retransmissions also look at the wall clock, so the tests of loss run
  // the stack's own timer thread with a short retransmission timeout.
  explicit SctpDataTest(bool manual_timers = true)
      : manual_timers_(manual_timers) {
    SctpDataEngine::SetManualTimersForTesting(manual_timers);
    engine_.reset(new SctpDataEngine);
    if (!manual_timers) {
      usrsctp_sysctl_set_sctp_rto_min_default(20);
      usrsctp_sysctl_set_sctp_rto_initial_default(20);
    }
    a_.reset(static_cast<SctpDataMediaChannel*>(
        engine_->CreateChannel(DCT_SCTP)));
    b_.reset(static_cast<SctpDataMediaChannel*>(
        engine_->CreateChannel(DCT_SCTP)));
    link_.reset(new DataMediaLink(thread_.thread(), a_.get(), b_.get()));
    link_->set_recording(true);
    sink_a_.Attach(a_.get());
    sink_b_.Attach(b_.get());
  }
  ~SctpDataTest() override {
    link_->Forget(a_.get());
    link_->Forget(b_.get());
    a_.reset();
    b_.reset();
    engine_.reset();
    SctpDataEngine::SetManualTimersForTesting(false);
  }

  // Runs the link and moves the stack's timers in 10 ms steps until |done|.
  bool Run(const std::function<bool()>& done, int max_ms = 10000) {
    if (!manual_timers_)
      return thread_.PumpUntil(done, max_ms);
    for (int ms = 0; ms <= max_ms; ms += 10) {
      thread_.thread()->ProcessMessages(0);
      if (done())
        return true;
      SctpDataEngine::AdvanceTimersForTesting(10);
    }
    return done();
  }
  // Lets the timers run |ms| with the link drained, to see that nothing
  // more happens.
  void Idle(int ms) {
    Run([] { return false; }, ms);
  }

  // Both ends up: each reports the association's start.
  bool Connect() {
    rtc::LogCapture capture(rtc::LS_VERBOSE);
    a_->SetReceive(true);
    b_->SetReceive(true);
    if (!a_->SetSend(true) || !b_->SetSend(true))
      return false;
    return Run([&] {
      return capture.Count("Association change SCTP_COMM_UP") == 2;
    });
  }

  bool Send(SctpDataMediaChannel* channel,
            uint32_t sid,
            const std::string& text,
            DataMessageType type = DMT_TEXT,
            bool ordered = true,
            int max_rtx_count = -1,
            int max_rtx_ms = -1,
            SendDataResult* result = nullptr) {
    SendDataParams params;
    params.ssrc = sid;
    params.type = type;
    params.ordered = ordered;
    params.max_rtx_count = max_rtx_count;
    params.max_rtx_ms = max_rtx_ms;
    return channel->SendData(params, rtc::Buffer(text.data(), text.size()),
                             result);
  }

  // Chunks of |type| sent in direction |from| since recording began.
  std::vector<Chunk> SentChunks(int from, uint8_t type) {
    std::vector<Chunk> found;
    for (const auto& packet : link_->recorded()) {
      if (packet.first != from)
        continue;
      for (const Chunk& chunk : Chunks(packet.second)) {
        if (chunk.type == type)
          found.push_back(chunk);
      }
    }
    return found;
  }

  const bool manual_timers_;
  rtc::TestThread thread_;
  std::unique_ptr<SctpDataEngine> engine_;
  std::unique_ptr<SctpDataMediaChannel> a_;
  std::unique_ptr<SctpDataMediaChannel> b_;
  std::unique_ptr<DataMediaLink> link_;
  Sink sink_a_;
  Sink sink_b_;
};

class SctpDataLossTest : public SctpDataTest {
 protected:
  SctpDataLossTest() : SctpDataTest(false) {}
};

TEST(SctpDataEngineTest, OffersOneCodecWithItsPortAndServesOnlySctp) {
  SctpDataEngine engine;
  ASSERT_EQ(1u, engine.data_codecs().size());
  const DataCodec& codec = engine.data_codecs()[0];
  EXPECT_EQ(108, codec.id);
  EXPECT_EQ("google-sctp-data", codec.name);
  EXPECT_EQ(0, codec.preference);
  std::string port;
  EXPECT_TRUE(codec.GetParam("x-google-port", &port));
  EXPECT_EQ("5000", port);
  EXPECT_EQ(nullptr, engine.CreateChannel(DCT_RTP));
  std::unique_ptr<DataMediaChannel> channel(engine.CreateChannel(DCT_SCTP));
  EXPECT_NE(nullptr, channel);
}

TEST(SctpDataEngineTest, MapsPayloadProtocolIdentifiers) {
  struct Case {
    uint32_t ppid;
    bool known;
    DataMessageType type;
  } cases[] = {{0, true, DMT_NONE},    {50, true, DMT_CONTROL},
               {51, true, DMT_TEXT},   {52, true, DMT_BINARY},
               {53, true, DMT_BINARY}, {54, true, DMT_TEXT},
               {49, false, DMT_NONE},  {55, false, DMT_NONE}};
  for (const Case& c : cases) {
    DataMessageType type = DMT_NONE;
    EXPECT_EQ(c.known, GetDataMediaType(c.ppid, &type)) << c.ppid;
    if (c.known) {
      EXPECT_EQ(c.type, type) << c.ppid;
    }
  }
}

TEST_F(SctpDataTest, TakesPortsFromTheNegotiatedCodec) {
  DataCodec other(108, "google-sctp-data", 0);
  DataCodec named(109, "other-data", 0);
  named.SetParam("x-google-port", 7);
  DataCodec with_port(108, "google-sctp-data", 0);
  with_port.SetParam("x-google-port", 5001);
  DataCodec bad_port(108, "google-sctp-data", 0);
  bad_port.SetParam("x-google-port", "50x");

  EXPECT_FALSE(a_->SetSendCodecs({other, named}));
  EXPECT_EQ(5000, a_->remote_port());
  EXPECT_FALSE(a_->SetSendCodecs({bad_port}));
  EXPECT_EQ(5000, a_->remote_port());
  EXPECT_TRUE(a_->SetSendCodecs({other, with_port}));
  EXPECT_EQ(5001, a_->remote_port());
  EXPECT_TRUE(a_->SetRecvCodecs({with_port}));
  EXPECT_EQ(5001, a_->local_port());
}

TEST_F(SctpDataTest, ConnectsOverTheLinkOnNegotiatedPorts) {
  DataCodec a_port(108, "google-sctp-data", 0);
  a_port.SetParam("x-google-port", 5001);
  DataCodec b_port(108, "google-sctp-data", 0);
  b_port.SetParam("x-google-port", 5002);
  ASSERT_TRUE(a_->SetRecvCodecs({a_port}));
  ASSERT_TRUE(a_->SetSendCodecs({b_port}));
  ASSERT_TRUE(b_->SetRecvCodecs({b_port}));
  ASSERT_TRUE(b_->SetSendCodecs({a_port}));
  ASSERT_TRUE(Connect());
  // The packets carry the ports: a sends from 5001 to 5002.
  auto recorded = link_->recorded();
  ASSERT_FALSE(recorded.empty());
  const rtc::Buffer& first = recorded[0].second;
  int from = recorded[0].first;
  int src = (first.data()[0] << 8) | first.data()[1];
  int dst = (first.data()[2] << 8) | first.data()[3];
  EXPECT_EQ(from == 0 ? 5001 : 5002, src);
  EXPECT_EQ(from == 0 ? 5002 : 5001, dst);

  // A second SetSend(true) does not connect again.
  size_t sent = link_->sent(0);
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_TRUE(a_->SetSend(true));
  EXPECT_EQ(sent, link_->sent(0));
}

TEST_F(SctpDataTest, CarriesTextBinaryAndControlWithTheirIdentifiers) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(1)));
  EXPECT_TRUE(Send(a_.get(), 1, "text"));
  EXPECT_TRUE(Send(a_.get(), 1, std::string("\0\1\2", 3), DMT_BINARY));
  // Control messages may go on a stream not opened yet; data may not.
  EXPECT_TRUE(Send(a_.get(), 3, "ctl", DMT_CONTROL));
  {
    rtc::LogCapture capture(rtc::LS_WARNING);
    SendDataResult result = SDR_SUCCESS;
    EXPECT_FALSE(Send(a_.get(), 3, "data", DMT_TEXT, true, -1, -1, &result));
    EXPECT_EQ(SDR_ERROR, result);
    EXPECT_TRUE(
        capture.Contains("Not sending data because ssrc is unknown: 3"));
  }
  EXPECT_TRUE(Send(b_.get(), 1, "back"));
  ASSERT_TRUE(Run([&] {
    return sink_b_.received.size() == 3 && sink_a_.received.size() == 1;
  }));
  struct Expect {
    uint32_t sid;
    DataMessageType type;
    std::string data;
  } expected[] = {{1, DMT_TEXT, "text"},
                  {1, DMT_BINARY, std::string("\0\1\2", 3)},
                  {3, DMT_CONTROL, "ctl"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].sid, sink_b_.received[i].params.ssrc);
    EXPECT_EQ(expected[i].type, sink_b_.received[i].params.type);
    EXPECT_EQ(expected[i].data, sink_b_.received[i].data);
  }
  EXPECT_EQ(0, sink_b_.received[0].params.seq_num);
  EXPECT_EQ(1, sink_b_.received[1].params.seq_num);
  EXPECT_EQ("back", sink_a_.received[0].data);

  // The DATA chunks carry the identifiers 51, 53 and 50.
  std::vector<Chunk> data = SentChunks(0, kChunkData);
  ASSERT_EQ(3u, data.size());
  const uint32_t ppids[] = {51, 53, 50};
  for (size_t i = 0; i < 3; ++i) {
    const std::vector<uint8_t>& v = data[i].value;
    uint32_t ppid = (v[8] << 24) | (v[9] << 16) | (v[10] << 8) | v[11];
    EXPECT_EQ(ppids[i], ppid);
    EXPECT_EQ(0, data[i].flags & kDataUnorderedBit);
  }
}

TEST_F(SctpDataTest, RefusesBeforeSendingAndDropsBeforeReceiving) {
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(Send(a_.get(), 1, "early"));
  EXPECT_TRUE(capture.Contains(
      "Not sending packet with ssrc=1 len=5 before SetSend(true)."));

  ASSERT_TRUE(Connect());
  b_->SetReceive(false);
  EXPECT_TRUE(Send(a_.get(), 1, "late"));
  ASSERT_TRUE(Run([&] {
    return capture.Contains(
        "Not receiving packet with sid=1 len=4 before SetReceive(true).");
  }));
  EXPECT_TRUE(sink_b_.received.empty());
}

TEST_F(SctpDataTest, RefusesStreamIdsOutsideTheAssociation) {
  ASSERT_TRUE(Connect());
  // Low 16 bits of 65537 would be stream 1.
  EXPECT_FALSE(a_->AddSendStream(StreamParams::CreateLegacy(65537)));
  EXPECT_FALSE(Send(a_.get(), 65537, "x", DMT_CONTROL));
  // The association has 1023 streams each way: 1023 is not one of them.
  EXPECT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1023)));
  EXPECT_FALSE(Send(a_.get(), 1023, "x"));
  EXPECT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1022)));
  EXPECT_TRUE(Send(a_.get(), 1022, "x"));
  ASSERT_TRUE(Run([&] { return sink_b_.received.size() == 1; }));
  EXPECT_EQ(1022u, sink_b_.received[0].params.ssrc);
}

// A message goes onto the network within SendData. A handler that sends
// from inside the data signal is not re-entered by what its own send
// brings: every signal runs to its end before the next, and messages and
// replies keep their order.
class Echo : public sigslot::has_slots<> {
 public:
  Echo(SctpDataMediaChannel* channel) : channel_(channel) {
    channel->SignalDataReceived.connect(this, &Echo::OnData);
  }
  void OnData(const ReceiveDataParams& params, const char* data, size_t len) {
    ++depth;
    max_depth = std::max(max_depth, depth);
    const std::string reply = "echo:" + std::string(data, len);
    SendDataParams send;
    send.ssrc = params.ssrc;
    send.ordered = true;
    if (!channel_->SendData(send, rtc::Buffer(reply.data(), reply.size())))
      ++failed;
    --depth;
  }
  int depth = 0;
  int max_depth = 0;
  int failed = 0;

 private:
  SctpDataMediaChannel* const channel_;
};

TEST_F(SctpDataTest, SendsOnTheCallAndRepliesFromHandlersInOrder) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(1)));
  Echo echo(b_.get());
  const size_t before = link_->sent(0);
  ASSERT_TRUE(Send(a_.get(), 1, "m0"));
  EXPECT_EQ(before + 1, link_->sent(0));
  EXPECT_EQ(1u, SentChunks(0, kChunkData).size());
  for (int i = 1; i < 30; ++i)
    ASSERT_TRUE(Send(a_.get(), 1, "m" + std::to_string(i)));
  ASSERT_TRUE(Run([&] { return sink_a_.received.size() == 30; }));
  EXPECT_EQ(0, echo.failed);
  EXPECT_EQ(1, echo.max_depth);
  ASSERT_EQ(30u, sink_b_.received.size());
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ("m" + std::to_string(i), sink_b_.received[i].data);
    EXPECT_EQ("echo:m" + std::to_string(i), sink_a_.received[i].data);
  }
}

TEST_F(SctpDataTest, RetransmitsReliableMessagesAcrossLossAndReordering) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(2)));
  // The first DATA packet is lost, the next one held behind its follower.
  int data_packets = 0;
  link_->set_filter([&](int from, const rtc::Buffer& packet) {
    if (from != 0)
      return DataMediaLink::kDeliver;
    for (const Chunk& c : Chunks(packet)) {
      if (c.type == kChunkData) {
        ++data_packets;
        if (data_packets == 1)
          return DataMediaLink::kDrop;
        if (data_packets == 2)
          return DataMediaLink::kHold;
      }
    }
    return DataMediaLink::kDeliver;
  });
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Send(a_.get(), 2, "m" + std::to_string(i)));
  ASSERT_TRUE(Run([&] { return sink_b_.received.size() == 5; }));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ("m" + std::to_string(i), sink_b_.received[i].data);
}

TEST_F(SctpDataLossTest, AbandonsPartiallyReliableMessages) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(4)));
  // Every DATA chunk of the message "lost" is dropped, however often sent.
  link_->set_filter([&](int from, const rtc::Buffer& packet) {
    if (from != 0)
      return DataMediaLink::kDeliver;
    for (const Chunk& c : Chunks(packet)) {
      if (c.type == kChunkData && c.value.size() >= 16 &&
          std::string(c.value.begin() + 12, c.value.end()).find("lost") == 0)
        return DataMediaLink::kDrop;
    }
    return DataMediaLink::kDeliver;
  });
  struct Case {
    const char* name;
    int max_rtx_count;
    int max_rtx_ms;
  } cases[] = {{"no retransmission", 0, -1},
               {"one retransmission", 1, -1},
               {"lifetime 1 ms", -1, 1}};
  size_t delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t forward_tsns = SentChunks(0, kChunkForwardTsn).size();
    ASSERT_TRUE(Send(a_.get(), 4, "lost", DMT_TEXT, false, c.max_rtx_count,
                     c.max_rtx_ms));
    ASSERT_TRUE(Send(a_.get(), 4, "kept", DMT_TEXT, false, c.max_rtx_count,
                     c.max_rtx_ms));
    ++delivered;
    // The abandoned message is skipped with a FORWARD-TSN; the other one
    // arrives, and nothing else does.
    ASSERT_TRUE(Run([&] {
      return sink_b_.received.size() == delivered &&
             SentChunks(0, kChunkForwardTsn).size() > forward_tsns;
    }));
    EXPECT_EQ("kept", sink_b_.received.back().data);
  }
  Idle(300);
  EXPECT_EQ(delivered, sink_b_.received.size());
  for (const Chunk& c : SentChunks(0, kChunkData))
    EXPECT_EQ(kDataUnorderedBit, c.flags & kDataUnorderedBit);
}

TEST_F(SctpDataTest, ClosesStreamsByResetFromEitherSide) {
  ASSERT_TRUE(Connect());
  for (uint32_t sid : {1u, 2u, 3u}) {
    ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(sid)));
    ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(sid)));
  }
  rtc::LogCapture capture(rtc::LS_WARNING);
  // From a: b hears the close; a may reopen only once b has acknowledged.
  EXPECT_TRUE(a_->RemoveSendStream(1));
  EXPECT_FALSE(a_->RemoveSendStream(1));
  EXPECT_FALSE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  EXPECT_TRUE(capture.Contains("because stream is still closing."));
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 1; }));
  EXPECT_EQ(1u, sink_b_.closed[0]);
  EXPECT_FALSE(Send(b_.get(), 1, "gone"));
  ASSERT_TRUE(Run([&] {
    return a_->AddSendStream(StreamParams::CreateLegacy(1));
  }));
  EXPECT_TRUE(sink_a_.closed.empty());

  // From b.
  EXPECT_TRUE(b_->RemoveSendStream(2));
  ASSERT_TRUE(Run([&] { return sink_a_.closed.size() == 1; }));
  EXPECT_EQ(2u, sink_a_.closed[0]);

  // Both at once: neither side reports the other's close.
  EXPECT_TRUE(a_->RemoveSendStream(3));
  EXPECT_TRUE(b_->RemoveSendStream(3));
  ASSERT_TRUE(Run([&] {
    return a_->AddSendStream(StreamParams::CreateLegacy(3)) &&
           b_->AddSendStream(StreamParams::CreateLegacy(3));
  }));
  EXPECT_EQ(1u, sink_a_.closed.size());
  EXPECT_EQ(1u, sink_b_.closed.size());

  // The reset requests named the closed streams.
  std::vector<Chunk> reconfig = SentChunks(0, kChunkReconfig);
  EXPECT_FALSE(reconfig.empty());
}

TEST_F(SctpDataTest, BatchesResetsWhileOneIsOutstanding) {
  ASSERT_TRUE(Connect());
  for (uint32_t sid : {5u, 6u, 7u}) {
    ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(sid)));
    ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(sid)));
  }
  // 5 goes at once; 6 and 7 wait for its answer and go in one request.
  size_t before = SentChunks(0, kChunkReconfig).size();
  EXPECT_TRUE(a_->RemoveSendStream(5));
  EXPECT_TRUE(a_->RemoveSendStream(6));
  EXPECT_TRUE(a_->RemoveSendStream(7));
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 3; }));
  EXPECT_EQ(std::vector<uint32_t>({5, 6, 7}), sink_b_.closed);
  // Two requests from a carry outgoing-reset parameters (type 13) with the
  // stream lists [5] and [6, 7].
  std::vector<std::vector<uint16_t>> lists;
  std::vector<Chunk> reconfig = SentChunks(0, kChunkReconfig);
  for (size_t i = before; i < reconfig.size(); ++i) {
    const std::vector<uint8_t>& v = reconfig[i].value;
    size_t pos = 0;
    while (pos + 4 <= v.size()) {
      int type = (v[pos] << 8) | v[pos + 1];
      size_t len = (v[pos + 2] << 8) | v[pos + 3];
      if (len < 4 || pos + len > v.size())
        break;
      if (type == 13) {
        std::vector<uint16_t> ids;
        for (size_t j = pos + 16; j + 2 <= pos + len; j += 2)
          ids.push_back(static_cast<uint16_t>((v[j] << 8) | v[j + 1]));
        lists.push_back(ids);
      }
      pos += (len + 3) & ~size_t(3);
    }
  }
  ASSERT_GE(lists.size(), 2u);
  EXPECT_EQ(std::vector<uint16_t>({5}), lists[0]);
  EXPECT_EQ(std::vector<uint16_t>({6, 7}), lists[1]);
}

// The types of the parameters of a RE-CONFIG chunk.
std::vector<int> ReconfigParameterTypes(const Chunk& chunk) {
  std::vector<int> types;
  const std::vector<uint8_t>& v = chunk.value;
  size_t pos = 0;
  while (pos + 4 <= v.size()) {
    const size_t len = (v[pos + 2] << 8) | v[pos + 3];
    if (len < 4 || pos + len > v.size())
      break;
    types.push_back((v[pos] << 8) | v[pos + 1]);
    pos += (len + 3) & ~size_t(3);
  }
  return types;
}

TEST_F(SctpDataTest,
       ClosesAStreamWithDataInFlightAtAPeerThatOnlyAnswersOutgoingResets) {
  // A data channel peer need answer only outgoing-reset requests (type 13);
  // one holding nothing else (incoming-reset requests, type 14 alone) is
  // never answered: here it is lost every time it is sent. With the last
  // message still unacknowledged the stack would defer the outgoing half
  // and send the incoming half alone, which then blocks it for ever.
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(4)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(4)));
  link_->set_filter([&](int from, const rtc::Buffer& packet) {
    if (from != 0)
      return DataMediaLink::kDeliver;
    for (const Chunk& c : Chunks(packet)) {
      if (c.type != kChunkReconfig)
        continue;
      const std::vector<int> types = ReconfigParameterTypes(c);
      if (std::find(types.begin(), types.end(), 13) == types.end())
        return DataMediaLink::kDrop;
    }
    return DataMediaLink::kDeliver;
  });
  ASSERT_TRUE(Send(a_.get(), 4, "last words"));
  EXPECT_TRUE(a_->RemoveSendStream(4));
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 1; }));
  EXPECT_EQ(4u, sink_b_.closed[0]);
  ASSERT_EQ(1u, sink_b_.received.size());
  EXPECT_EQ("last words", sink_b_.received[0].data);
  // Acknowledged: a may open the stream again.
  ASSERT_TRUE(
      Run([&] { return a_->AddSendStream(StreamParams::CreateLegacy(4)); }));
}

TEST_F(SctpDataTest, SendsARefusedResetOnceTheAssociationIsUp) {
  // Refused before the association: nothing else happens on the stream,
  // yet the reset goes as soon as the association can take it.
  a_->SetReceive(true);
  ASSERT_TRUE(a_->SetSend(true));
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(8)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(8)));
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_TRUE(a_->RemoveSendStream(8));
  EXPECT_TRUE(capture.Contains("Failed to send a stream reset for 1 streams"));
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 1; }));
  EXPECT_EQ(std::vector<uint32_t>({8}), sink_b_.closed);
  // Acknowledged: a may open the stream again.
  ASSERT_TRUE(Run([&] {
    return a_->AddSendStream(StreamParams::CreateLegacy(8));
  }));
}

TEST_F(SctpDataTest, RetriesAQueuedResetWhenTheSenderRunsDry) {
  // A reset the stack refused while it was busy waits in the queue; the
  // stack's report that everything sent was acknowledged sends it.
  a_->SetReceive(true);
  ASSERT_TRUE(a_->SetSend(true));
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(3)));
  EXPECT_TRUE(a_->RemoveSendStream(3));
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  struct sctp_sender_dry_event dry;
  memset(&dry, 0, sizeof(dry));
  dry.sender_dry_type = SCTP_SENDER_DRY_EVENT;
  dry.sender_dry_length = sizeof(dry);
  SctpInboundPacket packet;
  packet.buffer.SetData(&dry, sizeof(dry));
  packet.flags = MSG_NOTIFICATION;
  a_->OnInboundPacketFromSctpToChannel(&packet);
  // Still no association: tried again, refused again, still queued.
  EXPECT_TRUE(capture.Contains(
      "SendQueuedStreamResets[SctpDataMediaChannel]: Sending [3], Open: [], "
      "Sent: []"));
  EXPECT_TRUE(capture.Contains("Failed to send a stream reset for 1 streams"));
  EXPECT_TRUE(sink_a_.ready);
}

TEST_F(SctpDataTest, RetriesAResetTheStackRefused) {
  // Without an association the stack refuses the request; the stream
  // stays queued and goes with the next request once the association is
  // up.
  a_->SetReceive(true);
  ASSERT_TRUE(a_->SetSend(true));
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(8)));
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(9)));
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_TRUE(a_->RemoveSendStream(8));
  EXPECT_TRUE(capture.Contains("Failed to send a stream reset for 1 streams"));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(8)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(9)));
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(a_->RemoveSendStream(9));
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 2; }));
  EXPECT_EQ(std::vector<uint32_t>({8, 9}), sink_b_.closed);
}

// A stream reset event as the stack lays it out: type, flags, length,
// association id, then the 16-bit stream ids.
SctpInboundPacket ResetEvent(uint16_t flags,
                             uint32_t claimed_length,
                             const std::vector<uint16_t>& ids) {
  struct sctp_stream_reset_event event;
  memset(&event, 0, sizeof(event));
  event.strreset_type = SCTP_STREAM_RESET_EVENT;
  event.strreset_flags = flags;
  event.strreset_length = claimed_length;
  event.strreset_assoc_id = 3;
  SctpInboundPacket packet;
  packet.buffer.SetData(&event, sizeof(event));
  packet.buffer.AppendData(ids.data(), ids.size() * sizeof(uint16_t));
  packet.flags = MSG_NOTIFICATION;
  return packet;
}

TEST_F(SctpDataTest, ReadsNoStreamIdsPastTheDeliveredEvent) {
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(2)));
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  // The event claims 1000 bytes; only two ids were delivered.
  SctpInboundPacket packet = ResetEvent(SCTP_STREAM_RESET_INCOMING_SSN, 1000,
                                        {1, 2});
  a_->OnInboundPacketFromSctpToChannel(&packet);
  EXPECT_TRUE(capture.Contains("Assoc = 3, Streams = [1, 2], Open: [1, 2]"));
  EXPECT_TRUE(capture.Contains(
      "SCTP_STREAM_RESET_EVENT(SctpDataMediaChannel): Flags = 0x1 "
      "(RESET_INCOMING_SSN)"));
  // The peer closed both.
  EXPECT_EQ(std::vector<uint32_t>({1, 2}), sink_a_.closed);
  // A length shorter than the header names no stream.
  SctpInboundPacket short_event = ResetEvent(SCTP_STREAM_RESET_INCOMING_SSN,
                                             4, {7});
  a_->OnInboundPacketFromSctpToChannel(&short_event);
  EXPECT_TRUE(capture.Contains("Streams = [], Open: []"));
}

TEST_F(SctpDataTest, RequeuesStreamsOfAFailedReset) {
  ASSERT_TRUE(Connect());
  for (uint32_t sid : {5u, 6u}) {
    ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(sid)));
    ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(sid)));
  }
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  EXPECT_TRUE(a_->RemoveSendStream(5));
  EXPECT_TRUE(a_->RemoveSendStream(6));  // waits behind 5
  // The stack reports the request for 5 failed before any answer came:
  // 5 joins 6 in the queue, and both go in the next request.
  SctpInboundPacket failed = ResetEvent(
      SCTP_STREAM_RESET_FAILED | SCTP_STREAM_RESET_OUTGOING_SSN, 16, {5});
  a_->OnInboundPacketFromSctpToChannel(&failed);
  EXPECT_TRUE(
      capture.Contains("Flags = 0xa (RESET_OUTGOING_SSN | RESET_FAILED)"));
  EXPECT_TRUE(capture.Contains(
      "SendQueuedStreamResets[SctpDataMediaChannel]: Sending [5, 6], Open: [], "
      "Sent: []"));
  ASSERT_TRUE(Run([&] { return sink_b_.closed.size() == 2; }));
  EXPECT_EQ(std::vector<uint32_t>({5, 6}), sink_b_.closed);
}

TEST_F(SctpDataTest, ClosingTheSocketAbortsTheAssociation) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  ASSERT_TRUE(b_->AddSendStream(StreamParams::CreateLegacy(1)));
  rtc::LogCapture capture(rtc::LS_INFO);
  EXPECT_TRUE(a_->SetSend(false));
  EXPECT_FALSE(a_->sending());
  EXPECT_FALSE(Send(a_.get(), 1, "x"));
  ASSERT_TRUE(Run([&] {
    return capture.Contains("Association change SCTP_COMM_LOST");
  }));
  // SetSend(false) again changes nothing; SetSend(true) connects anew.
  EXPECT_TRUE(a_->SetSend(false));
  EXPECT_TRUE(a_->SetSend(true));
  EXPECT_TRUE(a_->sending());
}

TEST_F(SctpDataLossTest, DropsLateCallbacksOfADeletedChannel) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(a_->AddSendStream(StreamParams::CreateLegacy(1)));
  // Data in flight to b, whose packets are then lost: a keeps
  // retransmitting on its timer while b is deleted underneath.
  link_->set_filter([](int, const rtc::Buffer&) { return DataMediaLink::kDrop; });
  ASSERT_TRUE(Send(a_.get(), 1, "never"));
  ASSERT_TRUE(Send(b_.get(), 1, "never", DMT_CONTROL));
  link_->Forget(b_.get());
  b_.reset();
  Idle(300);
  EXPECT_TRUE(sink_b_.received.empty());
}

}  // namespace
}  // namespace cricket
