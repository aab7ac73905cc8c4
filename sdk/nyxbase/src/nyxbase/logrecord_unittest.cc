#include "src/nyxbase/logrecord.h"

#include <string>

#include "gtest/gtest.h"

namespace rtcbase {
namespace {

struct RedactCase {
  const char* name;
  const char* line;
  const char* expected;
};

const RedactCase kRedactCases[] = {
    {"plain line", "join room 42 ok\n", "join room 42 ok\n"},
    {"query token", "GET /sdk/get_mcu?token=abc123&room=7\n",
     "GET /sdk/get_mcu?token=***&room=7\n"},
    {"access token in json", "{\"access_token\":\"eyJ.x.y\",\"uid\":3}",
     "{\"access_token\":\"***\",\"uid\":3}"},
    {"password with blanks", "login user=bob, Password : s3cr3t; ok",
     "login user=bob, Password : ***; ok"},
    {"ice password in sdp",
     "a=ice-ufrag:F7gI\r\na=ice-pwd:x9cml/YzichV2+XlhiMu8g\r\n",
     "a=ice-ufrag:F7gI\r\na=ice-pwd:***\r\n"},
    {"sdes key",
     "a=crypto:1 AES_CM_128_HMAC_SHA1_80 "
     "inline:PS1uQCVeeCFCanVmcjkpPywjNWhcYD0mXXtxaVBR|2^20|1:32",
     "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:***|2^20|1:32"},
    {"authorization header", "Authorization: Bearer abc.def\r\nHost: x\r\n",
     "Authorization: ***\r\nHost: x\r\n"},
    {"proxy credentials", "proxy http://alice:wonder@10.0.0.1:3128/ up",
     "proxy http://alice:***@10.0.0.1:3128/ up"},
    {"url without password", "GET http://host:80/a@b",
     "GET http://host:80/a@b"},
    {"name without separator", "token expired, renew", "token expired, renew"},
    {"longer name", "tokenize=3 passwordless=1", "tokenize=3 passwordless=1"},
    {"empty quoted value", "pwd=\"\" next", "pwd=\"\" next"},
    {"nothing after the name", "reset pwd=", "reset pwd="},
    {"two secrets", "secret=a token=b", "secret=*** token=***"},
    {"cookie header", "GET / HTTP/1.1\r\nCookie: sid=abc; theme=dark\r\n",
     "GET / HTTP/1.1\r\nCookie: ***\r\n"},
    {"set-cookie header",
     "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; HttpOnly\r\nX: y\r\n",
     "HTTP/1.1 200 OK\r\nSet-Cookie: ***\r\nX: y\r\n"},
    {"key", "join key=0123abcd room=7", "join key=*** room=7"},
    {"app key in query", "GET /api?app_key=K9x&uid=3", "GET /api?app_key=***&uid=3"},
    {"key in json", "{\"secret_key\":\"s3\",\"n\":1}",
     "{\"secret_key\":\"***\",\"n\":1}"},
    {"key inside a word", "monkey=3 keyframe=1 keys: 2",
     "monkey=3 keyframe=1 keys: 2"},
};

class RedactSecretsTest : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactSecretsTest, HidesOnlyTheValues) {
  EXPECT_EQ(GetParam().expected, RedactSecrets(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RedactSecretsTest,
                         ::testing::ValuesIn(kRedactCases),
                         [](const ::testing::TestParamInfo<RedactCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

// The big-endian length in the first two bytes.
size_t FrameLength(const std::string& record) {
  return (static_cast<unsigned char>(record[0]) << 8) |
         static_cast<unsigned char>(record[1]);
}

TEST(LogRecordTest, RecordOfTheProtocolExample) {
  // Log id abc, third record, the line "x" with its newline.
  std::string record = BuildLogRecord(BuildLogRecordPrefix("abc"), 3, "x\n");
  EXPECT_EQ("  nyx_log_msg logid=\"abc\",index=3,msg=\"x\n\" ", record);
  ASSERT_TRUE(FrameLogRecord(&record));
  EXPECT_EQ(record.size() - 2, FrameLength(record));
  EXPECT_EQ("nyx_log_msg", record.substr(2, 11));
}

TEST(LogRecordTest, TenCharacterLineIsFramedWithTheLengthOfTheRest) {
  std::string record =
      BuildLogRecord(BuildLogRecordPrefix("id"), 1, "0123456789");
  const size_t total = record.size();
  ASSERT_TRUE(FrameLogRecord(&record));
  EXPECT_EQ(total, record.size());
  EXPECT_EQ(total - 2, FrameLength(record));
}

TEST(LogRecordTest, QuotesAndBackslashesCannotEndTheField) {
  const std::string record =
      BuildLogRecord(BuildLogRecordPrefix("a\"b"), 7, "say \"hi\" \\o/\n");
  EXPECT_EQ(
      "  nyx_log_msg logid=\"a\\\"b\",index=7,msg=\"say \\\"hi\\\" \\\\o/\n\" ",
      record);
}

TEST(LogRecordTest, IndexLineEscapesAndCutsItsFields) {
  EXPECT_EQ(
      "  nyx_log_idx logid=\"g\",ver=\"1.0\",tsbeg=\"20240102 03:04:05.006\","
      "extend=\"vexa \\\"nyx\\\" sdk\" ",
      BuildLogIndexLine("g", "1.0", "20240102 03:04:05.006",
                        "vexa \"nyx\" sdk"));
  const std::string long_field(5000, 'v');
  const std::string line = BuildLogIndexLine("g", long_field, "t", "e");
  EXPECT_NE(std::string::npos,
            line.find(",ver=\"" + std::string(kMaxLogInfoField, 'v') + "\","));
}

struct CutCase {
  const char* name;
  // The line is |fill| repeated until it overflows one frame, then "\n".
  std::string fill;
};

class LogRecordCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(LogRecordCutTest, LongLineIsCutToFitSixteenBits) {
  std::string line;
  while (line.size() < 70000)
    line += GetParam().fill;
  line += "\n";
  const std::string prefix = BuildLogRecordPrefix("logid");
  std::string record = BuildLogRecord(prefix, 12345, line);
  ASSERT_LE(record.size(), kMaxLogRecordSize);
  // Within one escaped character of the limit.
  EXPECT_GE(record.size(), kMaxLogRecordSize - 4);
  // The record syntax survives: the text ends with the line end, an
  // unescaped quote and a space.
  ASSERT_GE(record.size(), 3u);
  EXPECT_EQ("\n\" ", record.substr(record.size() - 3));
  // Between ",msg=\"" and the closing "\" ", the line end included.
  const size_t start = prefix.size() + 5 + 6;
  const std::string body = record.substr(start, record.size() - start - 2);
  ASSERT_EQ('\n', body.back());
  // No dangling escape: backslashes come in pairs or before a quote.
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      ASSERT_LT(i + 1, body.size() - 1);
      EXPECT_TRUE(body[i + 1] == '\\' || body[i + 1] == '"');
      ++i;
    } else {
      EXPECT_NE('"', body[i]) << "unescaped quote at " << i;
    }
  }
  // No UTF-8 character split: the text before the line end is whole.
  const std::string text = body.substr(0, body.size() - 1);
  EXPECT_EQ(text, CutUtf8(text, text.size()));
  size_t i = text.size();
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
    --i;
  if (i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0xC0) {
    const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(want, text.size() - (i - 1)) << "split character at the end";
  }

  ASSERT_TRUE(FrameLogRecord(&record));
  EXPECT_EQ(record.size() - 2, FrameLength(record));
}

INSTANTIATE_TEST_SUITE_P(
    Fills,
    LogRecordCutTest,
    ::testing::Values(CutCase{"ascii", "x"},
                      CutCase{"quotes", "\"q\\"},
                      CutCase{"three_byte_utf8", "a\xE4\xB8\xAD"},
                      CutCase{"four_byte_utf8", "\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<CutCase>& info) {
      return std::string(info.param.name);
    });

TEST(LogRecordTest, FramingRefusesWhatDoesNotFit) {
  std::string tiny = "x";
  EXPECT_FALSE(FrameLogRecord(&tiny));
  EXPECT_EQ("x", tiny);
  std::string huge(kMaxLogRecordSize + 1, 'y');
  EXPECT_FALSE(FrameLogRecord(&huge));
  EXPECT_EQ('y', huge[0]);
  std::string largest(kMaxLogRecordSize, 'z');
  ASSERT_TRUE(FrameLogRecord(&largest));
  EXPECT_EQ(0xFFFFu, FrameLength(largest));
}

}  // namespace
}  // namespace rtcbase
