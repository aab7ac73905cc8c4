/*
 * Drives DataChannel against a fake provider that can be made ready, blocked or failing, and
 * checks what was sent, the channel's state and the observer's callbacks. An SCTP channel created
 * while the provider is ready becomes writable through a posted message, so the tests pump the
 * fixture's thread before they expect it to open. Incoming messages are handed directly to the
 * channel, without passing through the provider. The cases run from settings and handshake over
 * queueing and limits to RTP channels and stream ids.
 */
#include "talk/app/webrtc/datachannel.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/sctputils.h"
#include "talk/app/webrtc/testing/fakedataprovider.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace webrtc {
namespace {

// Logs callbacks so that tests can compare whole sequences. Without a channel, state changes are
// skipped, while messages and amounts are still recorded.
class RecordingObserver : public ChannelEventObserver {
 public:
  explicit RecordingObserver(DataChannel* channel = nullptr)
      : channel_(channel) {}
  void OnStateChanged() override {
    if (channel_)
      states.push_back(channel_->state());
  }
  void OnDataMessage(const DataMessage& message) override {
    messages.push_back(
        std::string(reinterpret_cast<const char*>(message.data.data()),
                    message.size()));
    binary.push_back(message.binary);
  }
  void OnBufferedAmountChanged(uint64_t previous) override {
    // This is the amount before the change, so the list shows where each change began, not where
    // it ended.
    amounts.push_back(previous);
  }

  DataChannel* channel_;
  std::vector<DataChannel::DataState> states;
  std::vector<std::string> messages;
  std::vector<bool> binary;
  std::vector<uint64_t> amounts;
};

ReceiveParams Params(uint32_t sid, DataMessageKind kind) {
  ReceiveParams params;
  params.ssrc = sid;
  params.type = kind;
  return params;
}

// Built from pointer and length, so no terminating zero becomes part of the payload.
rtc::Buffer Text(const std::string& text) {
  return rtc::Buffer(text.data(), text.size());
}

class DataChannelTest : public ::testing::Test {
 protected:
  // The default config has no id (-1), so no stream is opened until AssignSid.
  rtc::scoped_refptr<DataChannel> CreateSctp(
      DataChannelConfig config = DataChannelConfig(),
      const std::string& label = "chat") {
    return DataChannel::Create(&provider_, cricket::DCT_SCTP, label, config);
  }
  // An SCTP channel on stream |sid|, writable once the test pumps.
  rtc::scoped_refptr<DataChannel> OpenSctp(int sid,
                                           DataChannelConfig config =
                                               DataChannelConfig()) {
    config.id = sid;
    // Ready must be set before creation: Configure checks it once and only then posts the message
    // that ProcessMessages delivers.
    provider_.SetReady(true);
    rtc::scoped_refptr<DataChannel> channel = CreateSctp(config);
    thread_.thread()->ProcessMessages(0);
    return channel;
  }
  void Receive(DataChannel* channel,
               uint32_t sid,
               const std::string& text,
               DataMessageKind kind = cricket::DMT_TEXT) {
    // HandleIncomingMessage ignores its first argument, so null will do.
    channel->HandleIncomingMessage(nullptr, Params(sid, kind), Text(text));
  }

  // Supplies the current thread that Configure posts to; without one the channel would only log a
  // warning and wait.
  rtc::TestThread thread_;
  FakeDataProvider provider_;
};

TEST_F(DataChannelTest, RefusesInvalidSettings) {
  // -1 means not set for id, rtx and rtx_ms, so the rows with 0 show that even zero counts as set
  // for RTP.
  auto make = [](bool reliable, int id, int rtx, int rtx_ms) {
    DataChannelConfig config;
    config.reliable = reliable;
    config.id = id;
    config.maxRetransmits = rtx;
    config.maxRetransmitTime = rtx_ms;
    return config;
  };
  // Rows with a null error must create a channel. They pin the edges: a label of 65535 bytes
  // passes and 65536 fails, and an SCTP channel may set one retransmission limit but not both.
  struct Case {
    const char* name;
    cricket::DataChannelType type;
    DataChannelConfig config;
    std::string label;
    const char* error;  // null: created
  } cases[] = {
      {"rtp default", cricket::DCT_RTP, make(false, -1, -1, -1), "l", nullptr},
      {"rtp reliable", cricket::DCT_RTP, make(true, -1, -1, -1), "l",
       "Failed to initialize the RTP data channel due to invalid "
       "DataChannelInit."},
      {"rtp id", cricket::DCT_RTP, make(false, 0, -1, -1), "l",
       "invalid DataChannelInit."},
      {"rtp rtx", cricket::DCT_RTP, make(false, -1, 0, -1), "l",
       "invalid DataChannelInit."},
      {"rtp rtx time", cricket::DCT_RTP, make(false, -1, -1, 0), "l",
       "invalid DataChannelInit."},
      {"sctp both limits", cricket::DCT_SCTP, make(false, 1, 3, 100), "l",
       "maxRetransmits and maxRetransmitTime should not be both set."},
      {"sctp id -2", cricket::DCT_SCTP, make(false, -2, -1, -1), "l",
       "Failed to initialize the SCTP data channel due to invalid "
       "DataChannelInit."},
      {"sctp rtx -2", cricket::DCT_SCTP, make(false, 1, -2, -1), "l",
       "invalid DataChannelInit."},
      {"sctp one limit", cricket::DCT_SCTP, make(true, 1, 3, -1), "l",
       nullptr},
      {"sctp longest label", cricket::DCT_SCTP, make(false, 1, -1, -1),
       std::string(65535, 'a'), nullptr},
      {"sctp label too long", cricket::DCT_SCTP, make(false, 1, -1, -1),
       std::string(65536, 'a'), "longer than 65535 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so an error logged by an earlier row cannot satisfy this one.
    rtc::LogCapture capture(rtc::LS_ERROR);
    rtc::scoped_refptr<DataChannel> channel =
        DataChannel::Create(&provider_, c.type, c.label, c.config);
    EXPECT_EQ(c.error == nullptr, channel != nullptr);
    if (c.error) {
      EXPECT_TRUE(capture.Contains(c.error));
    }
  }
  // The protocol has the same length limit as the label and is one byte over it here.
  DataChannelConfig long_protocol;
  long_protocol.protocol.assign(65536, 'p');
  EXPECT_EQ(nullptr, CreateSctp(long_protocol));
}

TEST_F(DataChannelTest, ReadsBackItsSettings) {
  DataChannelInit init;
  init.ordered = false;
  init.maxRetransmits = 4;
  init.protocol = "p";
  init.id = 3;
  DataChannelConfig config(init);
  EXPECT_EQ(DataChannelConfig::Opener, config.openRole);
  init.negotiated = true;
  EXPECT_EQ(DataChannelConfig::NoHandshake, DataChannelConfig(init).openRole);

  rtc::scoped_refptr<DataChannel> channel = CreateSctp(config);
  ASSERT_TRUE(channel);
  EXPECT_EQ("chat", channel->label());
  // One limit, four retransmissions, is enough to make the channel unreliable.
  EXPECT_FALSE(channel->reliable());
  EXPECT_FALSE(channel->ordered());
  EXPECT_EQ(4, channel->maxRetransmits());
  // The unset -1 comes back through a uint16_t cast, which gives 65535.
  EXPECT_EQ(65535, channel->maxRetransmitTime());
  EXPECT_EQ("p", channel->protocol());
  EXPECT_EQ(3, channel->id());
  EXPECT_EQ(DataChannel::kConnecting, channel->state());
  EXPECT_TRUE(CreateSctp()->reliable());
  EXPECT_FALSE(DataChannel::Create(&provider_, cricket::DCT_RTP, "r",
                                   DataChannelConfig())
                   ->reliable());
  EXPECT_STREQ("connecting", DataChannel::DataStateString(DataChannel::kConnecting));
  EXPECT_STREQ("open", DataChannel::DataStateString(DataChannel::kOpen));
  EXPECT_STREQ("closing", DataChannel::DataStateString(DataChannel::kClosing));
  EXPECT_STREQ("closed", DataChannel::DataStateString(DataChannel::kClosed));
}

TEST_F(DataChannelTest, OpenerSendsOpenOrderedAndOpensOnceWritable) {
  DataChannelConfig config;
  config.ordered = false;
  config.maxRetransmits = 2;
  config.id = 5;
  provider_.SetReady(true);
  rtc::scoped_refptr<DataChannel> channel = CreateSctp(config);
  RecordingObserver observer(channel.get());
  channel->SetObserver(&observer);
  // Connecting and opening the stream happen inside Create; only the writable notice is deferred.
  EXPECT_TRUE(provider_.IsConnected(channel.get()));
  EXPECT_EQ(std::vector<int>({5}), provider_.added_streams());
  // Writable only on the posted message, after the caller wired it up.
  EXPECT_EQ(DataChannel::kConnecting, channel->state());
  EXPECT_TRUE(provider_.sent().empty());
  thread_.thread()->ProcessMessages(0);
  EXPECT_EQ(DataChannel::kOpen, channel->state());
  EXPECT_EQ(std::vector<DataChannel::DataState>({DataChannel::kOpen}),
            observer.states);

  ASSERT_EQ(1u, provider_.sent().size());
  const FakeDataProvider::Sent& open = provider_.sent()[0];
  rtc::Buffer expected;
  // Encoded from the same label and config, so the check does not spell out the wire layout.
  EncodeOpen("chat", config, &expected);
  EXPECT_EQ(expected, open.payload);
  EXPECT_EQ(5u, open.params.ssrc);
  EXPECT_EQ(cricket::DMT_CONTROL, open.params.type);
  EXPECT_TRUE(open.params.ordered);  // the OPEN of an unordered channel too
  EXPECT_EQ(DataChannel::kHandshakeAwaitingAck, channel->handshake_state());

  // Data goes ordered until the OPEN_ACK arrives, then as configured.
  EXPECT_TRUE(channel->Send(DataMessage(std::string("a"), false)));
  // The single byte 2 is an OPEN_ACK, the same payload the acker test expects to be sent.
  Receive(channel.get(), 5, "\x02", cricket::DMT_CONTROL);
  EXPECT_EQ(DataChannel::kHandshakeDone, channel->handshake_state());
  EXPECT_TRUE(channel->Send(DataMessage(std::string("b"), true)));
  // The OPEN, then "a" and "b": only "b", sent after the ack, may go unordered.
  ASSERT_EQ(3u, provider_.sent().size());
  EXPECT_TRUE(provider_.sent()[1].params.ordered);
  EXPECT_EQ(cricket::DMT_TEXT, provider_.sent()[1].params.type);
  EXPECT_FALSE(provider_.sent()[2].params.ordered);
  EXPECT_EQ(cricket::DMT_BINARY, provider_.sent()[2].params.type);
  EXPECT_EQ(2, provider_.sent()[2].params.max_rtx_count);
  EXPECT_EQ(-1, provider_.sent()[2].params.max_rtx_ms);
}

TEST_F(DataChannelTest, FirstDataMessageEndsTheHandshakeToo) {
  DataChannelConfig config;
  config.ordered = false;
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(2, config);
  RecordingObserver observer(channel.get());
  channel->SetObserver(&observer);
  ASSERT_EQ(DataChannel::kHandshakeAwaitingAck, channel->handshake_state());
  Receive(channel.get(), 2, "hi");
  EXPECT_EQ(DataChannel::kHandshakeDone, channel->handshake_state());
  EXPECT_EQ(std::vector<std::string>({"hi"}), observer.messages);
  // Other streams are not this channel's.
  Receive(channel.get(), 3, "other");
  EXPECT_EQ(1u, observer.messages.size());
}

TEST_F(DataChannelTest, AckerAnswersAndPreNegotiatedSendsNothing) {
  DataChannelConfig acker;
  acker.openRole = DataChannelConfig::Acker;
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(4, acker);
  EXPECT_EQ(DataChannel::kOpen, channel->state());
  ASSERT_EQ(1u, provider_.sent().size());
  // The ack is the one message an acker sends, and once it is accepted the handshake is done
  // without waiting for a reply.
  EXPECT_EQ(rtc::Buffer("\x02", 1), provider_.sent()[0].payload);
  EXPECT_EQ(DataChannel::kHandshakeDone, channel->handshake_state());

  // Forgets the acker's message, so the empty list below speaks for the second channel alone.
  provider_.clear_sent();
  DataChannelConfig negotiated;
  negotiated.openRole = DataChannelConfig::NoHandshake;
  rtc::scoped_refptr<DataChannel> other = OpenSctp(6, negotiated);
  EXPECT_EQ(DataChannel::kOpen, other->state());
  EXPECT_TRUE(provider_.sent().empty());
}

TEST_F(DataChannelTest, DropsUnexpectedAndUnreadableControlMessages) {
  DataChannelConfig acker;
  acker.openRole = DataChannelConfig::Acker;
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(1, acker);
  rtc::LogCapture capture(rtc::LS_WARNING);
  // The acker finished its handshake when its ack went out, so an OPEN_ACK has nothing to answer.
  Receive(channel.get(), 1, "\x02", cricket::DMT_CONTROL);
  EXPECT_TRUE(capture.Contains(
      "DataChannel received unexpected CONTROL message, sid = 1"));

  rtc::scoped_refptr<DataChannel> opener = OpenSctp(3);
  // Byte 3 is the type of an OPEN, not of an ack; the opener must keep waiting rather than take it
  // for one.
  Receive(opener.get(), 3, "\x03", cricket::DMT_CONTROL);
  EXPECT_TRUE(capture.Contains(
      "DataChannel failed to parse OPEN_ACK message, sid = 3"));
  EXPECT_EQ(DataChannel::kHandshakeAwaitingAck, opener->handshake_state());
}

TEST_F(DataChannelTest, SendsOnlyWhenOpenAndSkipsEmptyMessages) {
  rtc::scoped_refptr<DataChannel> channel = CreateSctp();
  // Still connecting, so the message is refused and not queued.
  EXPECT_FALSE(channel->Send(DataMessage(std::string("x"), false)));
  channel = OpenSctp(1);
  provider_.clear_sent();
  EXPECT_TRUE(channel->Send(DataMessage(std::string(), false)));
  EXPECT_TRUE(provider_.sent().empty());
}

TEST_F(DataChannelTest, QueuesBlockedSendsAndDrainsThemInOrder) {
  DataChannelConfig config;
  // No handshake, so the provider's list will hold data messages only.
  config.openRole = DataChannelConfig::NoHandshake;
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(1, config);
  RecordingObserver observer(channel.get());
  channel->SetObserver(&observer);

  provider_.set_blocked(true);
  EXPECT_TRUE(channel->Send(DataMessage(std::string("one"), false)));
  // Taken after the first message, which did try the provider and was blocked.
  int attempts = provider_.send_attempts();
  // Behind a queued message nothing tries the provider.
  EXPECT_TRUE(channel->Send(DataMessage(std::string("two!"), true)));
  EXPECT_EQ(attempts, provider_.send_attempts());
  // 3 bytes of "one" and 4 of "two!"; the observer got the amounts before each addition, 0 and 3.
  EXPECT_EQ(7u, channel->bufferedAmount());
  EXPECT_EQ(std::vector<uint64_t>({0, 3}), observer.amounts);

  // Writable again while still blocked: nothing leaves.
  channel->HandleWritable(true);
  // The flush finds the head still blocked and leaves it in place, so the amount does not double
  // and no callback comes.
  EXPECT_EQ(7u, channel->bufferedAmount());
  EXPECT_EQ(2u, observer.amounts.size());

  provider_.set_blocked(false);
  provider_.SetReady(true);
  EXPECT_EQ(0u, channel->bufferedAmount());
  // The drain of both messages is reported once, with the 7 bytes that were there before.
  EXPECT_EQ(std::vector<uint64_t>({0, 3, 7}), observer.amounts);
  ASSERT_EQ(2u, provider_.sent().size());
  EXPECT_EQ(Text("one"), provider_.sent()[0].payload);
  EXPECT_EQ(cricket::DMT_TEXT, provider_.sent()[0].params.type);
  EXPECT_EQ(Text("two!"), provider_.sent()[1].payload);
  EXPECT_EQ(cricket::DMT_BINARY, provider_.sent()[1].params.type);
  EXPECT_EQ(DataChannel::kOpen, channel->state());
}

TEST_F(DataChannelTest, QueuesABlockedOpenAndSendsItWhenWritable) {
  provider_.SetReady(true);
  provider_.set_blocked(true);
  DataChannelConfig config;
  config.id = 7;
  rtc::scoped_refptr<DataChannel> channel = CreateSctp(config);
  // HandleWritable runs with the provider blocking, so the OPEN lands in the control queue and the
  // channel must not open.
  thread_.thread()->ProcessMessages(0);
  EXPECT_EQ(DataChannel::kConnecting, channel->state());
  EXPECT_TRUE(provider_.sent().empty());
  provider_.set_blocked(false);
  provider_.SetReady(true);
  // The flush sends the queued OPEN, which moves the handshake to awaiting the ack, and that is
  // enough to open.
  EXPECT_EQ(DataChannel::kOpen, channel->state());
  ASSERT_GE(provider_.sent().size(), 1u);
  EXPECT_EQ(3, provider_.sent()[0].payload.data()[0]);  // OPEN
  EXPECT_EQ(DataChannel::kHandshakeAwaitingAck, channel->handshake_state());
}

TEST_F(DataChannelTest, RefusesAndClosesWhenTheSendQueueIsFull) {
  DataChannelConfig config;
  config.openRole = DataChannelConfig::NoHandshake;
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(1, config);
  provider_.set_blocked(true);
  // A single message of the whole 16 MiB: it is accepted since nothing was queued before it, and
  // leaves no room for one more byte.
  const std::string full(DataChannel::kMaxQueuedBytes, 'x');
  EXPECT_TRUE(channel->Send(DataMessage(full, false)));
  EXPECT_EQ(DataChannel::kMaxQueuedBytes, channel->bufferedAmount());
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_FALSE(channel->Send(DataMessage(std::string("y"), false)));
  EXPECT_TRUE(
      capture.Contains("Can't buffer any more data for the data channel."));
  // Closing waits for the queue to drain.
  EXPECT_EQ(DataChannel::kClosing, channel->state());
  provider_.set_blocked(false);
  // Sending goes on while closing: the drained queue lets EvaluateState disconnect and finish.
  provider_.SetReady(true);
  EXPECT_EQ(DataChannel::kClosed, channel->state());
}

TEST_F(DataChannelTest, ClosesOnASendError) {
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(1);
  provider_.set_fail(true);
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_FALSE(channel->Send(DataMessage(std::string("x"), false)));
  EXPECT_TRUE(capture.Contains(
      "Closing the DataChannel due to a failure to send data, send_result = 1"));
  // Nothing is queued after an outright failure, so closing completes within Send.
  EXPECT_EQ(DataChannel::kClosed, channel->state());
  EXPECT_FALSE(provider_.IsConnected(channel.get()));
  EXPECT_EQ(std::vector<int>({1}), provider_.removed_streams());
}

TEST_F(DataChannelTest, ClosesWhenItCannotSendTheOpen) {
  provider_.SetReady(true);
  provider_.set_fail(true);
  rtc::LogCapture capture(rtc::LS_ERROR);
  DataChannelConfig config;
  config.id = 2;
  rtc::scoped_refptr<DataChannel> channel = CreateSctp(config);
  // The OPEN is first tried here, when the posted message is handled, so the error appears after
  // Create has succeeded.
  thread_.thread()->ProcessMessages(0);
  EXPECT_TRUE(capture.Contains(
      "Closing the DataChannel due to a failure to send the CONTROL message, "
      "send_result = 1"));
  EXPECT_EQ(DataChannel::kClosed, channel->state());
}

TEST_F(DataChannelTest, HoldsReceivedDataUntilAnObserverIsSet) {
  rtc::scoped_refptr<DataChannel> channel = OpenSctp(1);
  // The channel is open, but without an observer the data is held and counted in the provider's
  // total.
  Receive(channel.get(), 1, "first");
  Receive(channel.get(), 1, "second", cricket::DMT_BINARY);
  RecordingObserver observer(channel.get());
  channel->SetObserver(&observer);
  EXPECT_EQ(std::vector<std::string>({"first", "second"}), observer.messages);
  EXPECT_EQ(std::vector<bool>({false, true}), observer.binary);
  EXPECT_EQ(0u, *provider_.queued_received_total());
}

TEST_F(DataChannelTest, Holds16MiBOfReceivedDataAndClosesOnMore) {
  rtc::scoped_refptr<DataChannel> sctp = OpenSctp(1);
  rtc::scoped_refptr<DataChannel> rtp =
      DataChannel::Create(&provider_, cricket::DCT_RTP, "r", DataChannelConfig());
  // With only the receive SSRC bound the RTP channel stays in kConnecting, yet it holds data like
  // the open one.
  rtp->BindReceiveSsrc(9);
  const std::string half(DataChannel::kMaxQueuedBytes / 2, 'h');
  for (DataChannel* channel : {sctp.get(), rtp.get()}) {
    uint32_t sid = channel == sctp.get() ? 1 : 9;
    Receive(channel, sid, half);
    Receive(channel, sid, half);
  }
  // Each channel holds two halves of 8 MiB, which just fits. 32 MiB in total is under the shared
  // 64, so the per-channel limit is the one hit next.
  EXPECT_EQ(2 * DataChannel::kMaxQueuedBytes,
            *provider_.queued_received_total());
  rtc::LogCapture capture(rtc::LS_ERROR);
  Receive(sctp.get(), 1, "!");
  Receive(rtp.get(), 9, "!");
  EXPECT_EQ(2u, capture.Count("Queued received data exceeds the max buffer size."));
  // Overflow drops the held 16 MiB too, not only the extra byte, and returns it to the total.
  EXPECT_EQ(0u, *provider_.queued_received_total());
  // The SCTP channel closes; the RTP one stays as it was.
  EXPECT_EQ(DataChannel::kClosed, sctp->state());
  EXPECT_NE(DataChannel::kClosed, rtp->state());
  RecordingObserver observer(rtp.get());
  rtp->SetObserver(&observer);
  EXPECT_TRUE(observer.messages.empty());
}

TEST_F(DataChannelTest, HoldsAtMost64MiBAcrossTheProvidersChannels) {
  std::vector<rtc::scoped_refptr<DataChannel>> channels;
  // 15 MiB stays under a channel's own limit, so only the shared one can refuse.
  const std::string chunk(15 * 1024 * 1024, 'c');
  for (int sid = 0; sid < 5; ++sid) {
    channels.push_back(OpenSctp(sid));
    Receive(channels.back().get(), sid, chunk);
  }
  // Four fit (60 MiB); the fifth would pass 64 MiB and is closed.
  EXPECT_EQ(4u * chunk.size(), *provider_.queued_received_total());
  for (int sid = 0; sid < 4; ++sid)
    EXPECT_EQ(DataChannel::kOpen, channels[sid]->state());
  EXPECT_EQ(DataChannel::kClosed, channels[4]->state());
  // Delivering and destroying give the room back.
  RecordingObserver observer;
  channels[0]->SetObserver(&observer);
  // Dropping the last reference destroys the channel, whose destructor returns its 15 MiB; with
  // the 15 delivered above, 60 falls to 30.
  channels[1] = nullptr;
  EXPECT_EQ(2u * chunk.size(), *provider_.queued_received_total());
}

TEST_F(DataChannelTest, RtpChannelWaitsForBothSsrcs) {
  rtc::scoped_refptr<DataChannel> channel =
      DataChannel::Create(&provider_, cricket::DCT_RTP, "r", DataChannelConfig());
  RecordingObserver observer(channel.get());
  channel->SetObserver(&observer);
  EXPECT_EQ(DataChannel::kHandshakeDone, channel->handshake_state());
  channel->BindSendSsrc(11);
  // One bound side is not enough: EvaluateState returns before it connects.
  EXPECT_FALSE(provider_.IsConnected(channel.get()));
  channel->BindSendSsrc(12);  // a second binding is ignored
  EXPECT_EQ(11u, channel->send_ssrc());
  channel->BindReceiveSsrc(22);
  EXPECT_TRUE(provider_.IsConnected(channel.get()));
  // Both sides are bound now and the channel connects, but it opens only once it is writable.
  EXPECT_EQ(DataChannel::kConnecting, channel->state());
  provider_.SetReady(true);
  EXPECT_EQ(DataChannel::kOpen, channel->state());
  EXPECT_TRUE(provider_.sent().empty());  // no handshake for RTP

  EXPECT_TRUE(channel->Send(DataMessage(std::string("r"), false)));
  EXPECT_EQ(11u, provider_.sent()[0].params.ssrc);
  Receive(channel.get(), 22, "in");
  // 11 is the SSRC this channel sends with; incoming data must carry the receiving one, 22.
  Receive(channel.get(), 11, "not mine");
  EXPECT_EQ(std::vector<std::string>({"in"}), observer.messages);
  // A blocked RTP send is not queued.
  provider_.set_blocked(true);
  EXPECT_FALSE(channel->Send(DataMessage(std::string("r"), false)));
  EXPECT_EQ(0u, channel->bufferedAmount());
  EXPECT_EQ(DataChannel::kOpen, channel->state());

  // Closed by us, it waits for the peer to drop its receive SSRC.
  channel->Close();
  EXPECT_EQ(DataChannel::kClosing, channel->state());
  EXPECT_FALSE(provider_.IsConnected(channel.get()));
  channel->HandleRemoteClose();
  EXPECT_EQ(DataChannel::kClosed, channel->state());
  EXPECT_EQ(std::vector<DataChannel::DataState>(
                {DataChannel::kOpen, DataChannel::kClosing,
                 DataChannel::kClosed}),
            observer.states);
  // An RTP channel has no id, so there is no SCTP stream to remove.
  EXPECT_TRUE(provider_.removed_streams().empty());
}

TEST_F(DataChannelTest, AssignsStreamIdsAndClosesRemotely) {
  provider_.SetReady(true);
  rtc::scoped_refptr<DataChannel> channel = CreateSctp();
  EXPECT_TRUE(provider_.added_streams().empty());
  channel->AssignSid(8);
  // The same id again is a no-op; a second stream would show in the list below.
  channel->AssignSid(8);
  EXPECT_EQ(std::vector<int>({8}), provider_.added_streams());
  // Pumped after AssignSid, so that the OPEN already carries stream id 8.
  thread_.thread()->ProcessMessages(0);
  EXPECT_EQ(DataChannel::kOpen, channel->state());
  EXPECT_EQ(8u, provider_.sent()[0].params.ssrc);

  channel->HandleRemoteClose();
  // This channel has no SSRC bound and nothing queued, so the close finishes in one call.
  EXPECT_EQ(DataChannel::kClosed, channel->state());
  EXPECT_EQ(std::vector<int>({8}), provider_.removed_streams());
  channel->Close();  // nothing more
  // Close returns at once in kClosed, so the stream is not removed twice.
  EXPECT_EQ(1u, provider_.removed_streams().size());
}

}  // namespace
}  // namespace webrtc
