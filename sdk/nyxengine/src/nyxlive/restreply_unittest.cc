// The readers of the REST services' replies: good and bad bodies, member
// kinds, defaults, and the record's address list.

#include "src/nyxlive/restreply.h"

#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

TEST(RestReplyTest, EnvelopesGiveTheirOutcome) {
  struct Case {
    const char* body;
    int outcome;
  } const cases[] = {
      {"{\"result\":0,\"data\":{}}", 0},
      {"{}", 0},
      {"{\"result\":411,\"err\":\"x\"}", 411},
      {"{\"result\":-3}", -3},
      {"{\"result\":0,\"err\":7}", 0},  // only logged
      {"", 1014},
      {"nope", 1014},
      {"[]", 1014},
      {"\"text\"", 1014},
      {"{\"result\":\"0\"}", 1014},
      {"{\"result\":1.5}", 1014},
      {"{\"result\":4294967296}", 1014},
      {"{\"result\":0,\"data\":[1]}", 1014},
      {"{\"result\":0,\"data\":\"x\"}", 1014},
      {"{\"result\":0", 1014},
  };
  for (const Case& c : cases) {
    Json::Value data;
    std::string err;
    EXPECT_EQ(c.outcome, readRestEnvelope(true, c.body, &data, &err)) << c.body;
  }
  Json::Value data;
  std::string err;
  EXPECT_EQ(1014, readRestEnvelope(false, "{\"result\":0}", &data, &err));
  EXPECT_EQ(411, readRestEnvelope(true, "{\"result\":411,\"err\":\"why\"}", &data,
                                  &err));
  EXPECT_EQ("why", err);
}

TEST(RestReplyTest, LiveListsReadEveryFieldOrFailWhole) {
  unsigned total = 9, begin = 9;
  std::vector<vexo::nyx::LiveInfo> infos;
  ASSERT_EQ(0, readLiveInfosReply(
                   "{\"result\":0,\"data\":{\"total\":7,\"begin\":5,\"items\":["
                   "{\"id\":\"a\",\"description\":\"d\",\"tags\":\"t\","
                   "\"userId\":\"u\",\"createTime\":\"c\",\"hlsurl\":\"h\","
                   "\"publishurl\":\"not read\",\"duration\":-1},{}]}}",
                   &total, &begin, &infos));
  EXPECT_EQ(7u, total);
  EXPECT_EQ(5u, begin);
  ASSERT_EQ(2u, infos.size());
  EXPECT_EQ("a", infos[0].id);
  EXPECT_EQ("d", infos[0].description);
  EXPECT_EQ("t", infos[0].tags);
  EXPECT_EQ("u", infos[0].userId);
  EXPECT_EQ("c", infos[0].createTime);
  EXPECT_EQ("h", infos[0].hlsurl);
  EXPECT_EQ("", infos[0].publishurl);
  EXPECT_EQ(0xFFFFFFFFu, infos[0].duration);
  // Defaults for what is missing.
  EXPECT_EQ(vexo::nyx::ra_user_single, infos[1].audioType);
  EXPECT_EQ(vexo::nyx::rv_main, infos[1].videoType);

  const char* const bad[] = {
      "{\"data\":{\"items\":{}}}",
      "{\"data\":{\"items\":[1]}}",
      "{\"data\":{\"items\":[{\"id\":[]}]}}",
      "{\"data\":{\"total\":-1}}",
      "{\"data\":{\"total\":\"1\"}}",
      "{\"data\":{\"items\":[{\"audioType\":1.5}]}}",
      "{\"data\":{\"items\":[{}, {\"duration\":\"5\"}]}}",
  };
  for (const char* body : bad) {
    EXPECT_EQ(1014, readLiveInfosReply(body, &total, &begin, &infos)) << body;
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(0u, total);
  }
  EXPECT_EQ(0, readLiveInfosReply("{\"result\":0}", &total, &begin, &infos));
  EXPECT_TRUE(infos.empty());
}

TEST(RestReplyTest, ARecordsAddressesEndWithItsUrl) {
  struct Case {
    const char* json;
    const char* url;
    std::vector<std::string> urls;
  } const cases[] = {
      {"{\"url\":\"u\"}", "u", {"u"}},
      {"{}", "", {""}},
      {"{\"urls\":[\"a\",\"b\"]}", "a", {"a", "b", "a"}},
      {"{\"url\":\"u\",\"urls\":[\"a\",\"b\"]}", "u", {"a", "b", "u"}},
  };
  for (const Case& c : cases) {
    Json::Value value;
    Json::Reader().parse(c.json, value);
    vexo::nyx::RecordInfo record;
    ASSERT_TRUE(readRecordInfo(value, &record)) << c.json;
    EXPECT_EQ(c.url, record.url) << c.json;
    EXPECT_EQ(c.urls, record.urls) << c.json;
  }
  unsigned total = 0, begin = 0;
  std::vector<vexo::nyx::RecordInfo> records;
  EXPECT_EQ(0, readRecordInfosReply(
                   "{\"data\":{\"items\":[{\"id\":\"r\",\"size\":9000000000,"
                   "\"duration\":-2,\"fileType\":1,\"status\":2}]}}",
                   &total, &begin, &records));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(9000000000, records[0].size);
  EXPECT_EQ(-2, records[0].duration);
  EXPECT_EQ(1u, records[0].fileType);
  EXPECT_EQ(1014, readRecordInfosReply("{\"data\":{\"items\":[{\"urls\":[1]}]}}",
                                       &total, &begin, &records));
  EXPECT_EQ(1014, readRecordInfosReply("{\"data\":{\"items\":[{\"urls\":\"a\"}]}}",
                                       &total, &begin, &records));
  EXPECT_EQ(1014, readRecordInfosReply("{\"data\":{\"items\":[{\"size\":1.5}]}}",
                                       &total, &begin, &records));
}

TEST(RestReplyTest, OutgoingUsersNameTheLastRoom) {
  std::string room = "x";
  std::vector<vexo::nyx::User> users;
  ASSERT_EQ(0, readOutgoingUsersReply(
                   "{\"result\":0,\"data\":{\"total\":2,\"items\":["
                   "{\"room_id\":\"r1\",\"user_id\":\"u1\",\"user_name\":\"n1\","
                   "\"user_address\":\"sip:1\"},{\"room_id\":\"r2\",\"user_id\":\"u2\"}]}}",
                   &room, &users));
  EXPECT_EQ("r2", room);
  ASSERT_EQ(2u, users.size());
  EXPECT_EQ("u1", users[0].userId);
  EXPECT_EQ("n1", users[0].userName);
  EXPECT_EQ("sip:1", users[0].userData);
  EXPECT_EQ(0, readOutgoingUsersReply("{\"result\":0}", &room, &users));
  EXPECT_EQ("", room);
  EXPECT_TRUE(users.empty());
  EXPECT_EQ(5, readOutgoingUsersReply(
                   "{\"result\":5,\"data\":{\"items\":[{\"room_id\":\"r\"}]}}",
                   &room, &users));
  EXPECT_EQ("", room);
  EXPECT_EQ(1014, readOutgoingUsersReply(
                      "{\"data\":{\"items\":[{\"room_id\":1}]}}", &room, &users));
  EXPECT_TRUE(users.empty());
}

}  // namespace
}  // namespace rtcimp
