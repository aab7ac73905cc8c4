/*
 * Checks the STUN message code against the RFC 5769 sample messages and against messages built by
 * hand. Hex turns readable dumps into bytes, Message puts a correct or deliberately shifted header
 * in front of attribute bytes, and ReadMessage and WriteMessage carry them through a ByteBuffer.
 * The tests parse, compare values, write back and compare bytes, while the integrity and
 * fingerprint checks run on the raw bytes without a parsed message. Padding needs care throughout:
 * it is written as zeros but covered by the HMAC, so a sample padded with spaces cannot be rebuilt
 * with the same digest.
 */
#include "webrtc/ice/base/stun.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/crc32.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

// Bytes from spaced hex ("00 01 ...").
std::string Hex(const std::string& text) {
  // Digits are paired in order and other characters are skipped, so "e3839e" and "e3 83 9e" give
  // the same three bytes. That also lets the rows of a dump join without a space between them. A
  // single digit left at the end is dropped.
  std::string out;
  int nibble = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    // nibble is -1 while no high digit is waiting; 'a' then '4' gives 10 << 4 | 4 = 0xa4.
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>(nibble << 4 | v));
      nibble = -1;
    }
  }
  return out;
}

// RFC 5769 sections 2.1 to 2.4.
const std::string kRfc5769Request = Hex(
    "00 01 00 58 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 10 53 54 55 4e 20 74 65 73 74 20 63 6c 69 65 6e 74"
    "00 24 00 04 6e 00 01 ff 80 29 00 08 93 2f f9 b1 51 26 3b 36"
    "00 06 00 09 65 76 74 6a 3a 68 36 76 59 20 20 20 00 08 00 14"
    "9a ea a7 0c bf d8 cb 56 78 1e f2 b5 b2 d3 f2 49 c1 b5 71 a2"
    "80 28 00 04 e5 7a 3b cf");
const std::string kRfc5769Ipv4Response = Hex(
    "01 01 00 3c 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20 00 20 00 08"
    "00 01 a1 47 e1 12 a6 43 00 08 00 14 2b 91 f5 99 fd 9e 90 c3"
    "8c 74 89 f9 2a f9 ba 53 f0 6b e7 d7 80 28 00 04 c0 7d 4c 96");
const std::string kRfc5769Ipv6Response = Hex(
    "01 01 00 48 21 12 a4 42 b7 e7 a7 01 bc 34 d6 86 fa 87 df ae"
    "80 22 00 0b 74 65 73 74 20 76 65 63 74 6f 72 20 00 20 00 14"
    "00 02 a1 47 01 13 a9 fa a5 d3 f1 79 bc 25 f4 b5 be d2 b9 d9"
    "00 08 00 14 a3 82 95 4e 4b e6 7b f1 17 84 c9 7c 82 92 c2 75"
    "bf e3 ed 41 80 28 00 04 c8 fb 0b 4c");
// Unlike the three samples above, this one is padded with zeros and has no FINGERPRINT, so it can
// be rebuilt exactly, digest included.
const std::string kRfc5769LongTermRequest = Hex(
    "00 01 00 60 21 12 a4 42 78 ad 34 33 c6 ad 72 c0 29 da 41 2e"
    "00 06 00 12 e3 83 9e e3 83 88 e3 83 aa e3 83 83 e3 82 af e3"
    "82 b9 00 00 00 15 00 1c 66 2f 2f 34 39 39 6b 39 35 34 64 36"
    "4f 4c 33 34 6f 4c 39 46 53 54 76 79 36 34 73 41 00 14 00 0b"
    "65 78 61 6d 70 6c 65 2e 6f 72 67 00 00 08 00 14 f6 70 24 65"
    "6d d6 4a 3e 02 b8 e0 71 2e 85 c9 a2 8c a8 96 66");
const char kRfc5769Password[] = "VOgYmcXo6WrTqBz/QlBxDz";
// Bytes 8 to 19 of the first three samples; the long-term request has an id of its own.
const std::string kRfc5769TransactionId = Hex("b7 e7 a7 01 bc 34 d6 86 fa 87 df ae");

bool ReadMessage(const std::string& bytes, StunMessage* msg) {
  // The size is passed along because the messages contain zero bytes.
  rtc::ByteBuffer buf(bytes.data(), bytes.size());
  return msg->Read(&buf);
}

std::string WriteMessage(const StunMessage& msg) {
  rtc::ByteBuffer buf;
  // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
  EXPECT_TRUE(msg.Write(&buf));
  return std::string(buf.Data(), buf.Length());
}

// The vectors pad with spaces where a writer puts zeros.
std::string ZeroPadding(std::string bytes, std::vector<size_t> positions) {
  // Positions count from the start of the message, header included, and must lie inside it.
  for (size_t p : positions)
    bytes[p] = 0;
  return bytes;
}

TEST(StunVectorTest, RequestParsesValidatesAndReencodes) {
  IceStunMessage msg;
  ASSERT_TRUE(ReadMessage(kRfc5769Request, &msg));
  EXPECT_EQ(STUN_BINDING_REQUEST, msg.type());
  EXPECT_EQ(kRfc5769TransactionId, msg.transaction_id());
  EXPECT_FALSE(msg.IsLegacy());
  EXPECT_EQ("STUN test client",
            msg.GetByteString(STUN_ATTR_SOFTWARE)->GetString());
  EXPECT_EQ("evtj:h6vY", msg.GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ(0x6e0001ffu, msg.GetUInt32(STUN_ATTR_PRIORITY)->value());
  EXPECT_EQ(0x932ff9b151263b36ull,
            msg.GetUInt64(STUN_ATTR_ICE_CONTROLLED)->value());
  // The digest is checked over the sample's own bytes, space padding included.
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(
      kRfc5769Request.data(), kRfc5769Request.size(), kRfc5769Password));
  EXPECT_FALSE(StunMessage::ValidateMessageIntegrity(
      kRfc5769Request.data(), kRfc5769Request.size(), "wrong"));
  EXPECT_TRUE(StunMessage::ValidateFingerprint(kRfc5769Request.data(),
                                               kRfc5769Request.size()));
  // USERNAME starts at byte 60, its 9-byte value fills 64 to 72, and 73 to 75 are padding. The
  // parsed digest is written back as it was read, so it no longer fits the zeroed padding; only
  // the bytes are compared here.
  EXPECT_EQ(ZeroPadding(kRfc5769Request, {73, 74, 75}), WriteMessage(msg));

  // A plain message does not know the ICE attributes and skips them.
  StunMessage plain;
  ASSERT_TRUE(ReadMessage(kRfc5769Request, &plain));
  EXPECT_EQ(nullptr, plain.GetUInt32(STUN_ATTR_PRIORITY));
  // USERNAME stands behind the two skipped attributes, so finding it shows that the parser stepped
  // over them by their lengths.
  EXPECT_NE(nullptr, plain.GetByteString(STUN_ATTR_USERNAME));
}

TEST(StunVectorTest, RebuiltRequestValidates) {
  IceStunMessage msg;
  msg.SetType(STUN_BINDING_REQUEST);
  ASSERT_TRUE(msg.SetTransactionID(kRfc5769TransactionId));
  ASSERT_TRUE(msg.AddAttribute(
      new StunByteStringAttribute(STUN_ATTR_SOFTWARE, "STUN test client")));
  ASSERT_TRUE(
      msg.AddAttribute(new StunUInt32Attribute(STUN_ATTR_PRIORITY, 0x6e0001ff)));
  ASSERT_TRUE(msg.AddAttribute(
      new StunUInt64Attribute(STUN_ATTR_ICE_CONTROLLED, 0x932ff9b151263b36ull)));
  ASSERT_TRUE(msg.AddAttribute(
      new StunByteStringAttribute(STUN_ATTR_USERNAME, "evtj:h6vY")));
  // The digest covers the attributes added so far, so this call follows them, and FINGERPRINT
  // comes after it.
  ASSERT_TRUE(msg.AddMessageIntegrity(kRfc5769Password));
  ASSERT_TRUE(msg.AddFingerprint());
  std::string bytes = WriteMessage(msg);
  // Same layout as the vector up to the padding, which the HMAC covers.
  ASSERT_EQ(kRfc5769Request.size(), bytes.size());
  // 76 is where MESSAGE-INTEGRITY begins: 20 for the header, then 20, 8, 12 and 16 for the four
  // attributes. From there on the bytes differ from the sample, because the digest was taken over
  // zero padding, so they are validated instead of compared.
  EXPECT_EQ(ZeroPadding(kRfc5769Request, {73, 74, 75}).substr(0, 76),
            bytes.substr(0, 76));
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(),
                                                    kRfc5769Password));
  EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
}

TEST(StunVectorTest, ResponsesCarryTheMappedAddress) {
  struct Case {
    const std::string* bytes;
    const char* address;
  } cases[] = {
      {&kRfc5769Ipv4Response, "192.0.2.1"},
      {&kRfc5769Ipv6Response, "2001:db8:1234:5678:11:2233:4455:6677"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    StunMessage msg;
    ASSERT_TRUE(ReadMessage(*c.bytes, &msg));
    EXPECT_EQ(STUN_BINDING_RESPONSE, msg.type());
    const StunAddressAttribute* addr =
        msg.GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    ASSERT_NE(nullptr, addr);
    EXPECT_EQ(STUN_VALUE_XOR_ADDRESS, addr->value_type());
    EXPECT_EQ(rtc::SocketAddress(c.address, 32853), addr->GetAddress());
    // MAPPED-ADDRESS falls back to the XOR form.
    EXPECT_EQ(addr, msg.GetAddress(STUN_ATTR_MAPPED_ADDRESS));
    EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(
        c.bytes->data(), c.bytes->size(), kRfc5769Password));
    EXPECT_TRUE(
        StunMessage::ValidateFingerprint(c.bytes->data(), c.bytes->size()));
    // Both responses start with an 11-byte SOFTWARE value at byte 24, so their one padding byte is
    // at 24 + 11 = 35.
    EXPECT_EQ(ZeroPadding(*c.bytes, {35}), WriteMessage(msg));
  }
}

TEST(StunVectorTest, LongTermRequestReencodesByteForByte) {
  const std::string username = Hex("e3839e e38388 e383aa e38383 e382af e382b9");
  std::string key;
  ASSERT_TRUE(ComputeLongTermKey(username, "example.org", "TheMatrIX", &key));
  // rtc::MD5 returns hex text while the key is 16 raw bytes, so the key is encoded before
  // comparing.
  EXPECT_EQ(rtc::MD5(username + ":example.org:TheMatrIX"),
            rtc::hex_encode(key));

  StunMessage parsed;
  ASSERT_TRUE(ReadMessage(kRfc5769LongTermRequest, &parsed));
  EXPECT_EQ(username, parsed.GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ("example.org", parsed.GetByteString(STUN_ATTR_REALM)->GetString());
  // The raw key goes in where a short-term password would; a std::string keeps any zero bytes it
  // may hold.
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(
      kRfc5769LongTermRequest.data(), kRfc5769LongTermRequest.size(), key));
  // No FINGERPRINT in this one.
  EXPECT_FALSE(StunMessage::ValidateFingerprint(
      kRfc5769LongTermRequest.data(), kRfc5769LongTermRequest.size()));

  StunMessage msg;
  msg.SetType(STUN_BINDING_REQUEST);
  ASSERT_TRUE(msg.SetTransactionID(parsed.transaction_id()));
  // The attributes must go in as the sample orders them, USERNAME, NONCE, REALM, or neither the
  // bytes nor the digest would match.
  msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_USERNAME, username));
  msg.AddAttribute(new StunByteStringAttribute(
      STUN_ATTR_NONCE, "f//499k954d6OL34oL9FSTvy64sA"));
  msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_REALM, "example.org"));
  ASSERT_TRUE(msg.AddMessageIntegrity(key.data(), key.size()));
  EXPECT_EQ(kRfc5769LongTermRequest, WriteMessage(msg));
}

// A message with the given attribute bytes behind a correct header.
std::string Message(uint16_t type, const std::string& attrs,
                    int length_delta = 0) {
  std::string out;
  // length_delta changes the length field and leaves the bytes alone: 8 attribute bytes with a
  // delta of -1 give a header that says 7.
  size_t len = attrs.size() + length_delta;
  out.push_back(static_cast<char>(type >> 8));
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(len >> 8));
  out.push_back(static_cast<char>(len));
  out += Hex("21 12 a4 42") + kRfc5769TransactionId + attrs;
  return out;
}

TEST(StunReadTest, MalformedMessagesAreRefused) {
  // Each entry breaks one rule of the format. In the one with missing padding, a reader that takes
  // 80 28 00 as the padding is left with 04 00 00 00, an empty attribute, and one stray byte too
  // short for another header.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated header", kRfc5769Request.substr(0, 19)},
      {"truncated body", kRfc5769Request.substr(0, kRfc5769Request.size() - 4)},
      {"one byte more than the length", kRfc5769Request + std::string(1, 0)},
      {"top bit of the type", Message(0x8001, "")},
      {"length one short", Message(1, Hex("80 22 00 04 61 62 63 64"), -1)},
      {"attribute header cut", Message(1, Hex("00 06 00"))},
      {"value overruns the message", Message(1, Hex("00 06 00 08 61 62 63 64"))},
      {"value length 0xffff", Message(1, Hex("00 06 ff ff 61 62 63 64"))},
      {"unknown attribute overruns", Message(1, Hex("7f 00 00 05 01 02 03 04 05"))},
      {"partial padding at the end",
       Message(1, Hex("00 06 00 05 61 62 63 64 65 00"))},
      {"missing padding mid-message",
       Message(1, Hex("00 06 00 05 61 62 63 64 65 80 28 00 04 00 00 00 00"))},
      {"uint32 of length 2", Message(1, Hex("80 28 00 02 00 00 00 00"))},
      {"uint32 of length 8",
       Message(1, Hex("80 28 00 08 00 00 00 00 00 00 00 00"))},
      {"uint64 of length 4", Message(1, Hex("80 29 00 04 00 00 00 00"))},
      {"integrity of length 16",
       Message(1, Hex("00 08 00 10") + std::string(16, 'x'))},
      {"address family 3", Message(1, Hex("00 01 00 08 00 03 00 50 01 02 03 04"))},
      {"IPv4 address of length 20",
       Message(1, Hex("00 01 00 14 00 01 00 50") + std::string(16, 1))},
      {"IPv6 address of length 8",
       Message(1, Hex("00 01 00 08 00 02 00 50 01 02 03 04"))},
      {"address of length 4", Message(1, Hex("00 01 00 04 00 01 00 50"))},
      {"error code shorter than 4", Message(0x111, Hex("00 09 00 02 00 00 00 00"))},
      {"odd 16-bit list", Message(0x111, Hex("00 0a 00 03 00 01 00 00"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be the ICE class: a plain StunMessage does not know 0x8029 and would skip the 64-bit
    // attribute of length 4 instead of refusing it.
    IceStunMessage msg;
    EXPECT_FALSE(ReadMessage(c.bytes, &msg));
  }
}

TEST(StunReadTest, UnknownAttributesAndPaddingRules) {
  // An unknown attribute of length 5 is skipped with its 3 padding bytes.
  StunMessage msg;
  // The unknown attribute takes 4 + 5 + 3 = 12 bytes, so USERNAME is read correctly only if the
  // padding is skipped as well.
  ASSERT_TRUE(ReadMessage(
      Message(1, Hex("7f 00 00 05 01 02 03 04 05 00 00 00 00 06 00 01 61 00 00 00")),
      &msg));
  EXPECT_EQ("a", msg.GetByteString(STUN_ATTR_USERNAME)->GetString());
  // Padding missing after the last attribute is tolerated.
  StunMessage tail;
  // The header length is 5, not a multiple of 4. Padding may be absent altogether here, while a
  // part of it is refused in the test above.
  ASSERT_TRUE(ReadMessage(Message(1, Hex("00 06 00 01 61")), &tail));
  EXPECT_EQ("a", tail.GetByteString(STUN_ATTR_USERNAME)->GetString());
}

TEST(StunReadTest, LegacyTransactionIdRoundTrips) {
  // Bytes 4 to 7 are "LLLL" and not the magic cookie, so the reader takes all 16 bytes after the
  // length as the id.
  std::string legacy = Hex("00 01 00 00") + std::string(16, 'L');
  StunMessage msg;
  ASSERT_TRUE(ReadMessage(legacy, &msg));
  EXPECT_TRUE(msg.IsLegacy());
  EXPECT_EQ(std::string(16, 'L'), msg.transaction_id());
  EXPECT_EQ(legacy, WriteMessage(msg));
  // A legacy message has no cookie, so no fingerprint can validate.
  StunMessage fp;
  fp.SetType(STUN_BINDING_REQUEST);
  ASSERT_TRUE(fp.SetTransactionID(std::string(16, 'L')));
  ASSERT_TRUE(fp.AddFingerprint());
  std::string bytes = WriteMessage(fp);
  EXPECT_FALSE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
}

TEST(StunReadTest, XorAddressWithoutUsableIdDecodesToUnspecified) {
  // An IPv6 XOR address in a legacy message: the port still decodes.
  std::string attr = Hex("00 20 00 14 00 02 a1 47") + std::string(16, 1);
  // Length 0x18 is 24: the 4-byte attribute header and its value of 20.
  std::string legacy = Hex("01 01 00 18") + std::string(16, 'L') + attr;
  StunMessage msg;
  ASSERT_TRUE(ReadMessage(legacy, &msg));
  const StunAddressAttribute* addr =
      msg.GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  ASSERT_NE(nullptr, addr);
  // The port is XORed with the cookie constant alone and comes out as usual. An IPv6 address needs
  // 4 cookie bytes and a 12-byte id to cover its 16 bytes, which a 16-byte id does not fit, yet
  // the message as a whole still parses.
  EXPECT_EQ(rtc::kAfUnspec, addr->ipaddr().family());
  EXPECT_EQ(32853, addr->port());
}

TEST(StunWriteTest, LegacyMessageCannotCarryIpv6XorAddress) {
  StunMessage msg;
  msg.SetType(STUN_BINDING_RESPONSE);
  ASSERT_TRUE(msg.SetTransactionID(std::string(16, 'L')));
  msg.AddAttribute(new StunXorAddressAttribute(
      STUN_ATTR_XOR_MAPPED_ADDRESS, rtc::SocketAddress("2001:db8::1", 5)));
  rtc::ByteBuffer buf;
  // Reading tolerates such an address, but writing has no XOR form to put out and fails.
  EXPECT_FALSE(msg.Write(&buf));
}

TEST(StunWriteTest, UnspecifiedAddressFailsWithItsLogLine) {
  rtc::LogCapture log(rtc::LS_ERROR);
  StunMessage msg;
  msg.SetType(STUN_BINDING_RESPONSE);
  // The attribute is accepted without an address; its missing family shows up only when the
  // message is written.
  msg.AddAttribute(StunAttribute::CreateAddress(STUN_ATTR_MAPPED_ADDRESS));
  rtc::ByteBuffer buf;
  EXPECT_FALSE(msg.Write(&buf));
  EXPECT_TRUE(log.Contains("Error writing address attribute: unknown family."));
  StunMessage xor_msg;
  // The XOR form fails in the same way but logs its own text, so the two lines can be told apart.
  xor_msg.AddAttribute(
      StunAttribute::CreateXorAddress(STUN_ATTR_XOR_MAPPED_ADDRESS));
  rtc::ByteBuffer xor_buf;
  EXPECT_FALSE(xor_msg.Write(&xor_buf));
  EXPECT_TRUE(
      log.Contains("Error writing xor-address attribute: unknown family."));
}

TEST(StunMessageTest, TransactionIdAndAttributeChecks) {
  StunMessage msg;
  // The initial id is sixteen '0' characters, so a new message counts as legacy until a 12-byte id
  // is set.
  EXPECT_EQ("0000000000000000", msg.transaction_id());
  EXPECT_FALSE(msg.SetTransactionID("0123456789abc"));
  EXPECT_EQ("0000000000000000", msg.transaction_id());
  EXPECT_TRUE(msg.SetTransactionID("0123456789ab"));

  // A 32-bit attribute cannot be USERNAME; the length stays.
  StunUInt32Attribute* wrong = new StunUInt32Attribute(STUN_ATTR_USERNAME, 1);
  EXPECT_FALSE(msg.AddAttribute(wrong));
  EXPECT_EQ(0u, msg.length());
  // A refused attribute still belongs to the caller, who deletes it; one that is accepted belongs
  // to the message.
  delete wrong;
  // A 5-byte value counts 4 + 8.
  EXPECT_TRUE(
      msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_USERNAME, "abcde")));
  EXPECT_EQ(12u, msg.length());
}

TEST(StunMessageTest, ResponseTypes) {
  // The class sits in the bits 0x0110: a request has neither, success sets 0x0100 and an error
  // sets both, so 0x0001 leads to 0x0101 and 0x0111.
  EXPECT_EQ(0x0101, GetStunSuccessResponseType(STUN_BINDING_REQUEST));
  EXPECT_EQ(0x0111, GetStunErrorResponseType(STUN_BINDING_REQUEST));
  EXPECT_EQ(-1, GetStunSuccessResponseType(STUN_BINDING_INDICATION));
  EXPECT_EQ(-1, GetStunErrorResponseType(STUN_BINDING_RESPONSE));
  // 0x0103 is not a listed message type, so the answer comes from the class bits alone: 0x0103 &
  // 0x0110 is 0x0100, while 0x0113 gives 0x0110.
  EXPECT_TRUE(IsStunSuccessResponseType(0x0103));
  EXPECT_FALSE(IsStunSuccessResponseType(0x0113));
  EXPECT_TRUE(IsStunErrorResponseType(0x0113));
}

TEST(StunMessageTest, ErrorCodeReadsClassAndNumber) {
  rtc::LogCapture log(rtc::LS_ERROR);
  StunMessage msg;
  // Length 0x10 is the 4 fixed bytes and 12 of reason text; class 4 and number 1 make 4 * 100 + 1
  // = 401.
  ASSERT_TRUE(ReadMessage(
      Message(0x111, Hex("00 09 00 10 00 00 04 01") + "Unauthorized"), &msg));
  const StunErrorCodeAttribute* err = msg.GetErrorCode();
  ASSERT_NE(nullptr, err);
  EXPECT_EQ(4, err->eclass());
  EXPECT_EQ(1, err->number());
  EXPECT_EQ(401, err->code());
  EXPECT_EQ("Unauthorized", err->reason());
  // Must come before the next message is read, since that one does log this text into the same
  // capture.
  EXPECT_FALSE(log.Contains("error-code bits not zero"));

  StunMessage high;
  // In f4 the class 4 sits in the low bits. The high bits ought to be zero; they are logged and
  // ignored, and the message is not refused.
  ASSERT_TRUE(ReadMessage(Message(0x111, Hex("00 09 00 04 00 00 f4 01")), &high));
  EXPECT_EQ(401, high.GetErrorCode()->code());
  EXPECT_TRUE(log.Contains("error-code bits not zero"));

  StunErrorCodeAttribute made(STUN_ATTR_ERROR_CODE, 487, "Role Conflict");
  EXPECT_EQ(4, made.eclass());
  EXPECT_EQ(87, made.number());
  // The length counts the 4 fixed bytes and the 13 characters of the reason, without padding.
  EXPECT_EQ(4u + 13u, made.length());
}

TEST(StunMessageTest, UnknownAttributesListRoundTrips) {
  StunMessage msg;
  msg.SetType(STUN_BINDING_ERROR_RESPONSE);
  StunUInt16ListAttribute* list = StunAttribute::CreateUnknownAttributes();
  list->AddType(0x7f01);
  list->AddType(0x7f02);
  list->AddType(0x7f03);
  ASSERT_TRUE(msg.AddAttribute(list));
  std::string bytes = WriteMessage(msg);
  // Three entries take 6 bytes and 2 of padding. The length field says 6, so the padding is not
  // read back as a fourth entry.
  EXPECT_EQ(20u + 4u + 8u, bytes.size());
  StunMessage back;
  ASSERT_TRUE(ReadMessage(bytes, &back));
  ASSERT_EQ(3u, back.GetUnknownAttributes()->Size());
  EXPECT_EQ(0x7f03, back.GetUnknownAttributes()->GetType(2));
}

TEST(StunIntegrityTest, MalformedIntegrityFailsValidation) {
  std::string good = kRfc5769Request;
  // The second entry carries the sample's attributes under a header that claims 92 bytes where 88
  // follow. The walk entry claims a value of 0xfff0 bytes with 4 present, so stepping by the
  // length would leave the buffer.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a multiple of 4", good + std::string(1, 0)},
      {"header length off", Message(1, good.substr(20), 4)},
      {"no integrity", Message(1, Hex("80 22 00 04 61 62 63 64"))},
      {"integrity of length 16",
       Message(1, Hex("00 08 00 10") + std::string(16, 'x'))},
      {"integrity runs past the data",
       Message(1, Hex("80 22 00 04 61 62 63 64 00 08 00 14") +
                      std::string(16, 'x'))},
      {"attribute walk past the end", Message(1, Hex("80 22 ff f0 61 62 63 64"))},
      {"too short", good.substr(0, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(StunMessage::ValidateMessageIntegrity(
        c.bytes.data(), c.bytes.size(), kRfc5769Password));
  }
}

TEST(StunIntegrityTest, IntegrityAfterFingerprintIsNotTheOneChecked) {
  // FINGERPRINT first, then MESSAGE-INTEGRITY: the integrity then covers the
  // fingerprint, and the fingerprint is not the last attribute.
  StunMessage msg;
  msg.SetType(STUN_BINDING_REQUEST);
  msg.SetTransactionID(kRfc5769TransactionId);
  msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_USERNAME, "a:b"));
  ASSERT_TRUE(msg.AddFingerprint());
  ASSERT_TRUE(msg.AddMessageIntegrity("pw"));
  std::string bytes = WriteMessage(msg);
  // The last 8 bytes are now part of the integrity digest, not a FINGERPRINT attribute.
  EXPECT_FALSE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
  EXPECT_TRUE(
      StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(), "pw"));
}

TEST(StunIntegrityTest, FingerprintChecks) {
  std::string good = kRfc5769Ipv4Response;
  std::string flipped = good;
  // Byte 30 lies inside the SOFTWARE value, so both the CRC and the HMAC cover it.
  flipped[30] ^= 1;
  std::string bad_value = good;
  bad_value.back() ^= 1;
  std::string bad_length = good;
  // The fingerprint attribute fills the last 8 bytes, so size - 5 is the low byte of its length,
  // changed from 4 to 8.
  bad_length[good.size() - 5] = 8;
  std::string no_cookie = good;
  // Byte 4 is the first of the magic cookie.
  no_cookie[4] = 0;
  EXPECT_TRUE(StunMessage::ValidateFingerprint(good.data(), good.size()));
  EXPECT_FALSE(StunMessage::ValidateFingerprint(flipped.data(), flipped.size()));
  EXPECT_FALSE(
      StunMessage::ValidateFingerprint(bad_value.data(), bad_value.size()));
  EXPECT_FALSE(
      StunMessage::ValidateFingerprint(bad_length.data(), bad_length.size()));
  EXPECT_FALSE(
      StunMessage::ValidateFingerprint(no_cookie.data(), no_cookie.size()));
  // 24 bytes hold the header and 4 more, too few for the 8-byte fingerprint attribute.
  EXPECT_FALSE(StunMessage::ValidateFingerprint(good.data(), 24));
  // The integrity still validates with the fingerprint behind it, and a
  // flipped byte before it breaks it.
  EXPECT_FALSE(StunMessage::ValidateMessageIntegrity(
      flipped.data(), flipped.size(), kRfc5769Password));
}

TEST(StunIntegrityTest, FingerprintIsCrcOfThePrecedingBytes) {
  StunMessage msg;
  msg.SetType(STUN_BINDING_INDICATION);
  msg.SetTransactionID(kRfc5769TransactionId);
  ASSERT_TRUE(msg.AddFingerprint());
  std::string bytes = WriteMessage(msg);
  ASSERT_EQ(28u, bytes.size());
  // The CRC runs over the header as written, whose length field already counts the 8 bytes of the
  // fingerprint.
  uint32_t crc = rtc::ComputeCrc32(bytes.data(), 20) ^ 0x5354554E;
  EXPECT_EQ(Hex("80 28 00 04"), bytes.substr(20, 4));
  // The value is in network order, high byte first, at 24 to 27.
  EXPECT_EQ(static_cast<char>(crc >> 24), bytes[24]);
  EXPECT_EQ(static_cast<char>(crc), bytes[27]);
}

}  // namespace
}  // namespace cricket
