/*
 * Checks the OPEN and OPEN_ACK messages byte by byte and not just by round trip, so a matching
 * mistake in encoder and decoder would still show. The helpers convert between byte vectors and
 * buffers, which lets gtest compare and print whole messages. Refusals are checked through the log
 * as well as the return value, since the warning text is what tells one failure from another.
 */
#include "talk/app/webrtc/sctputils.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

rtc::Buffer Bytes(const std::vector<uint8_t>& bytes) {
  return rtc::Buffer(bytes.data(), bytes.size());
}

std::vector<uint8_t> Vec(const rtc::Buffer& b) {
  return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

// The protocol is fixed to "x", which the expected bytes and the decoded results below rely on.
DataChannelConfig Config(bool ordered, int rtx, int rtx_ms) {
  DataChannelConfig config;
  config.ordered = ordered;
  config.maxRetransmits = rtx;
  config.maxRetransmitTime = rtx_ms;
  config.protocol = "x";
  return config;
}

TEST(SctpUtilsTest, EncodesOpenForEveryChannelTypeAndDecodesItBack) {
  struct Case {
    bool ordered;
    int rtx;
    int rtx_ms;
    uint8_t type;
    std::vector<uint8_t> reliability;
  } cases[] = {
      {true, -1, -1, 0x00, {0, 0, 0, 0}},
      {true, 5, -1, 0x01, {0, 0, 0, 5}},
      {true, -1, 0x10203, 0x02, {0, 1, 2, 3}},
      {false, -1, -1, 0x80, {0, 0, 0, 0}},
      {false, 5, -1, 0x81, {0, 0, 0, 5}},
      {false, -1, 100, 0x82, {0, 0, 0, 100}},
      // Both limits set: the retransmission count wins.
      {true, 2, 100, 0x01, {0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    rtc::Buffer payload(3);  // replaced, not appended to
    ASSERT_TRUE(EncodeOpen("chat", Config(c.ordered, c.rtx, c.rtx_ms),
                           &payload));
    // Message type, channel type and a zero priority; the reliability word of the case follows in
    // network byte order.
    std::vector<uint8_t> expected = {0x03, c.type, 0x00, 0x00};
    expected.insert(expected.end(), c.reliability.begin(),
                    c.reliability.end());
    // The lengths 4 and 1 both come before the two strings, which follow without a separator or
    // terminator.
    std::vector<uint8_t> tail = {0x00, 0x04, 0x00, 0x01, 'c', 'h',
                                 'a',  't',  'x'};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(expected, Vec(payload));

    std::string label;
    DataChannelConfig decoded;
    decoded.id = 9;  // left as the caller set it
    ASSERT_TRUE(DecodeOpen(payload, &label, &decoded));
    EXPECT_EQ("chat", label);
    EXPECT_EQ("x", decoded.protocol);
    EXPECT_EQ(c.ordered, decoded.ordered);
    // Restates the encoder's rule: once a count is given the time is not sent, so the case {2,
    // 100} comes back as 2 and -1.
    bool by_count = c.rtx >= 0;
    EXPECT_EQ(by_count ? c.rtx : -1, decoded.maxRetransmits);
    EXPECT_EQ(!by_count && c.rtx_ms >= 0 ? c.rtx_ms : -1,
              decoded.maxRetransmitTime);
    EXPECT_EQ(9, decoded.id);
  }
}

TEST(SctpUtilsTest, DecodesOpenLeniently) {
  // Unknown channel type 0x03: ordered and reliable; the reliability word
  // is ignored, so are bytes after the protocol.
  rtc::Buffer open = Bytes({0x03, 0x03, 0x12, 0x34, 0, 0, 0, 7, 0, 1, 0, 0,
                            'L', 0xEE, 0xEE});
  std::string label;
  // Starts with the opposite of what is expected, unordered and with 3 retransmissions, so the
  // checks show that decoding overwrites old settings.
  DataChannelConfig config = Config(false, 3, -1);
  ASSERT_TRUE(DecodeOpen(open, &label, &config));
  EXPECT_EQ("L", label);
  EXPECT_EQ("", config.protocol);
  EXPECT_TRUE(config.ordered);
  EXPECT_EQ(-1, config.maxRetransmits);
  EXPECT_EQ(-1, config.maxRetransmitTime);
}

TEST(SctpUtilsTest, RefusesShortAndMistypedOpenWithOneWarning) {
  // A valid 17-byte message: the label fills bytes 12 to 15 and the protocol is byte 16.
  const std::vector<uint8_t> good = {0x03, 0x00, 0, 0, 0, 0, 0, 0,
                                     0x00, 0x04, 0x00, 0x01, 'c', 'h',
                                     'a',  't',  'x'};
  // Keeps the first n bytes, with n at most 17. Each length ends inside or just before the field
  // whose warning is expected: cut(3) leaves one of the two priority bytes, cut(15) has only "cha"
  // of the label, and cut(16) has the whole label but no protocol.
  auto cut = [&](size_t n) {
    return std::vector<uint8_t>(good.begin(), good.begin() + n);
  };
  struct Case {
    std::vector<uint8_t> bytes;
    const char* warning;
  } cases[] = {
      {{}, "Could not read OPEN message type."},
      {{0x02}, "Data Channel OPEN message of unexpected type: \x02"},
      {{'A', 0x00}, "Data Channel OPEN message of unexpected type: A"},
      {cut(1), "Could not read OPEN message channel type."},
      {cut(3), "Could not read OPEN message reliabilility prioirty."},
      {cut(7), "Could not read OPEN message reliabilility param."},
      {cut(9), "Could not read OPEN message label length."},
      {cut(11), "Could not read OPEN message protocol length."},
      {cut(15), "Could not read OPEN message label"},
      {cut(16), "Could not read OPEN message protocol."},
      // A label length past the end of the message.
      {{0x03, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'a'},
       "Could not read OPEN message label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    // A new capture for each case, so the count of one below covers that case's decode alone.
    rtc::LogCapture capture(rtc::LS_WARNING);
    std::string label;
    DataChannelConfig config;
    EXPECT_FALSE(DecodeOpen(Bytes(c.bytes), &label, &config));
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_TRUE(capture.Contains(c.warning));
  }
}

TEST(SctpUtilsTest, RefusesToEncodeFieldsLongerThanTheirLength) {
  rtc::Buffer payload = Bytes({1, 2});
  DataChannelConfig config;
  // 65535 is the largest length that a 16-bit field can state, and one more must be refused.
  EXPECT_TRUE(EncodeOpen(std::string(65535, 'a'), config, &payload));
  EXPECT_EQ(12u + 65535u, payload.size());
  // Back to a known value, so the last check can show that neither refusal wrote to the payload.
  payload = Bytes({1, 2});
  EXPECT_FALSE(EncodeOpen(std::string(65536, 'a'), config, &payload));
  // The label is short this time, so the refusal comes from the protocol's length alone.
  config.protocol.assign(65536, 'p');
  EXPECT_FALSE(EncodeOpen("a", config, &payload));
  EXPECT_EQ(std::vector<uint8_t>({1, 2}), Vec(payload));
}

TEST(SctpUtilsTest, OpenAckIsOneByteTwo) {
  rtc::Buffer payload = Bytes({9, 9, 9});
  // The three old bytes must be gone afterwards, leaving only the type byte.
  EncodeOpenAck(&payload);
  EXPECT_EQ(std::vector<uint8_t>({0x02}), Vec(payload));
  EXPECT_TRUE(DecodeOpenAck(payload));
  // A byte after the type does not matter to the decoder.
  EXPECT_TRUE(DecodeOpenAck(Bytes({0x02, 0x55})));

  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(DecodeOpenAck(Bytes({0x03})));
  EXPECT_TRUE(
      capture.Contains("Data Channel OPEN_ACK message of unexpected type: \x03"));
  // An empty buffer has no type byte to read and gets a warning of its own, apart from that for a
  // wrong type.
  EXPECT_FALSE(DecodeOpenAck(rtc::Buffer()));
  EXPECT_TRUE(capture.Contains("Could not read OPEN_ACK message type."));
}

}  // namespace
}  // namespace webrtc
