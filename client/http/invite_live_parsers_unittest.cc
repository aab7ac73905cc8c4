// The readers of the outgoing-device, invitation and live-stream replies,
// and the masking of stream addresses in logged bodies.

#include <tuple>

#include <QString>

#include "gtest/gtest.h"
#include "http/meeting_parsers.h"

namespace {

// Builds the expected error from the same missingKeyText the tests share. The tables use it for a
// key that is absent and also for one of the wrong kind, such as an id sent as text.
QString missing(const char* key) { return missingKeyText(key); }
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The ids in list order, so that comparing them checks which devices were kept and also their
// sequence.
QStringList deviceIds(const OutgoingDevs& r) {
  QStringList ids;
  for (const OutgoingDevice& d : r.devices)
    ids << d.id;
  return ids;
}

// A refusal (ret 5) counts as a reply understood: the reader returns true, skips data and leaves
// msg empty even when the reply carries "no". A body that is not JSON also returns true, with ret
// -1, so a caller has to look at ret as well as at the return value.
TEST(OutgoingDevicesReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    // Checked on failure too: it is -1 when ret itself could not be read, and 0 when ret was read
    // and a later key was at fault.
    int ret;
    QString msg;  // the record's msg, or the error text on failure
    // What the record holds after the call, failed or not. Devices are appended as they are read:
    // when the second of three lacks protocol_type, "42" stays and "8" is not reached. A null
    // element is skipped, but a number in its place fails.
    QStringList ids;
  } cases[] = {
      {"null element and two devices",
       R"({"ret":0,"msg":"ok","data":[null,
          {"device_type":"camera","id":42,"site_id":3,"name":"a","protocol_type":1},
          {"device_type":"mcu","id":7,"site_id":3,"name":"b","protocol_type":2}]})",
       true, 0, "ok", {"42", "7"}},
      {"device without protocol_type keeps the earlier ones",
       R"({"ret":0,"msg":"ok","data":[
          {"device_type":"camera","id":42,"site_id":3,"name":"a","protocol_type":1},
          {"device_type":"mcu","id":7,"site_id":3,"name":"b"},
          {"device_type":"mcu","id":8,"site_id":3,"name":"c","protocol_type":2}]})",
       false, 0, missing("protocol_type"), {"42"}},
      {"refusal without msg", R"({"ret":5})", true, 5, "", {}},
      {"refusal stops before data", R"({"ret":5,"msg":"no","data":7})", true, 5, "", {}},
      {"not json", "<html>502</html>", true, -1, "", {}},
      {"no ret", R"({"msg":"ok","data":[]})", false, -1, missing("ret"), {}},
      {"no msg", R"({"ret":0,"data":[]})", false, 0, missing("msg"), {}},
      {"no data", R"({"ret":0,"msg":"ok"})", false, 0,
       text("获取外部设备，无法解析data字段"), {}},
      {"data null", R"({"ret":0,"msg":"ok","data":null})", false, 0,
       text("获取外部设备，无法解析data字段"), {}},
      {"data an object", R"({"ret":0,"msg":"ok","data":{"id":1}})", false, 0,
       text("获取外部设备，无法解析data字段"), {}},
      {"id as text", R"({"ret":0,"msg":"ok","data":[
          {"device_type":"camera","id":"42","site_id":3,"name":"a","protocol_type":1}]})",
       false, 0, missing("id"), {}},
      {"element not an object", R"({"ret":0,"msg":"ok","data":[5]})", false, 0,
       missing("device_type"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so that devices or a ret left by one row cannot satisfy the
    // next.
    OutgoingDevs r;
    QString error;
    EXPECT_EQ(c.ok, parseOutgoingDevices(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.ids, deviceIds(r));
  }
}

// The id and site_id arrive as numbers and are kept as text, while protocol_type stays a number.
// The values all differ, so two fields read into each other's place would show. An empty msg is
// enough to satisfy the check for that key.
TEST(OutgoingDevicesReplyTest, ReadsEveryFieldOfADevice) {
  OutgoingDevs r;
  QString error;
  ASSERT_TRUE(parseOutgoingDevices(
      R"({"ret":0,"msg":"","data":[{"device_type":"camera","id":42,"site_id":7,
          "name":"Lobby","protocol_type":5}]})",
      r, error));
  // Stops the test here if the list is empty, since indexing it below would then be out of range.
  ASSERT_EQ(1, r.devices.size());
  OutgoingDevice expected;
  expected.id = "42";
  expected.site_id = "7";
  expected.name = "Lobby";
  expected.device_type = "camera";
  expected.protocol_type = 5;
  EXPECT_EQ(expected, r.devices[0]);
}

// Only enum_bit_data has to be there and be an object; a proto_type that is absent or an array
// just gives no names. Within proto_type, null and text values are dropped ("gone", "odd"), while
// numbers and booleans are kept ("flag").
TEST(EnumBitDataReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QStringList names;  // in the map's order
  } cases[] = {
      {"types by name",
       R"({"ret":0,"msg":"ok","enum_bit_data":{"proto_type":
          {"sip":4,"h323":2,"rtsp":1,"gone":null,"odd":"3","flag":true}}})",
       true, 0, "ok", {"flag", "h323", "rtsp", "sip"}},
      {"refusal without msg", R"({"ret":5})", true, 5, "", {}},
      {"not json", "not json", true, -1, "", {}},
      {"no msg", R"({"ret":0,"enum_bit_data":{}})", false, 0, missing("msg"), {}},
      {"no enum_bit_data", R"({"ret":0,"msg":"ok"})", false, 0,
       text("无法解析enum_bit_data字段"), {}},
      {"enum_bit_data an array", R"({"ret":0,"msg":"ok","enum_bit_data":[1]})", false, 0,
       text("无法解析enum_bit_data字段"), {}},
      {"no proto_type", R"({"ret":0,"msg":"ok","enum_bit_data":{}})", true, 0, "ok", {}},
      {"proto_type an array",
       R"({"ret":0,"msg":"ok","enum_bit_data":{"proto_type":[1,2]}})", true, 0, "ok", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnumBitData r;
    QString error;
    EXPECT_EQ(c.ok, parseEnumBitData(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    // The map hands out its keys in ascending order, so "sip", first in the reply, is expected
    // last.
    EXPECT_EQ(c.names, QStringList(r.proto_type.keys()));
  }
  // The table compares names only, so this second reply checks that a name keeps its number.
  EnumBitData r;
  QString error;
  ASSERT_TRUE(parseEnumBitData(
      R"({"ret":0,"msg":"","enum_bit_data":{"proto_type":{"rtsp":1,"pstn":3}}})", r,
      error));
  EXPECT_EQ(3, r.proto_type.value("pstn"));
}

// Here device_id is needed even in a refusal: ret 9 with device 7 is understood, ret 9 without it
// fails but keeps the 9. It must be a number, so "42" as text is reported as missing.
TEST(InviteOutgoingReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    // Compared in every row, so the rows that succeed also require that the reader leaves the
    // error text empty.
    QString error;
    QString deviceId;
  } cases[] = {
      {"granted", R"({"ret":0,"msg":"ok","device_id":42})", true, 0, "", "42"},
      {"refusal with the device", R"({"ret":9,"device_id":7})", true, 9, "", "7"},
      {"refusal without the device", R"({"ret":9,"msg":"busy"})", false, 9,
       missing("device_id"), ""},
      {"device id as text", R"({"ret":0,"device_id":"42"})", false, 0,
       missing("device_id"), ""},
      {"not json", "", true, -1, "", ""},
      {"no ret", R"({"device_id":42})", false, -1, missing("ret"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InviteDevRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseInviteOutgoingReply(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.deviceId, r.device_id);
    EXPECT_TRUE(r.msg.isEmpty());  // the reply's msg is not read
  }
}

// One complete room entry, spliced into the bodies below. The times are text on purpose: a
// start_time sent as a number is reported as missing.
const char kRoom[] =
    R"({"room_id":"8800123","owner_id":"demo","start_time":"100","end_time":"200",
        "topic":"Weekly","description":"d","host_id":"alice"})";

// Unlike the device reader, this one returns false for a body that is not JSON and needs msg in a
// refusal too. When data is null or absent it fails with an empty error text, so an empty error
// does not mean success. An object without room_list is simply an empty list.
TEST(InvitedListReplyTest, Cases) {
  // A QString rather than the plain array, because the bodies are joined with + and two character
  // literals cannot be added.
  const QString one = QString::fromLatin1(kRoom);
  const struct {
    const char* name;
    QString body;
    bool ok;
    int ret;
    QString msg;
    // Rooms left in the record, on failure too: a second room without host_id leaves the first,
    // hence 1.
    int rooms;
  } cases[] = {
      {"two rooms", R"({"ret":0,"msg":"ok","data":{"room_list":[)" + one + "," + one + "]}}",
       true, 0, "ok", 2},
      {"data without room_list", R"({"ret":0,"msg":"ok","data":{}})", true, 0, "ok", 0},
      {"data null", R"({"ret":0,"msg":"ok","data":null})", false, 0, "", 0},
      {"no data", R"({"ret":0,"msg":"ok"})", false, 0, "", 0},
      {"refusal", R"({"ret":401,"msg":"not signed in"})", true, 401, "not signed in", 0},
      {"refusal without msg", R"({"ret":401})", false, 401, missing("msg"), 0},
      {"not json", "<html>", false, -1, "", 0},
      {"a room without host_id keeps the one before",
       R"({"ret":0,"msg":"ok","data":{"room_list":[)" + one +
           R"(,{"room_id":"1","owner_id":"o","start_time":"1","end_time":"2",
               "topic":"t","description":""}]}})",
       false, 0, missing("host_id"), 1},
      {"start time as number",
       R"({"ret":0,"msg":"ok","data":{"room_list":[{"room_id":"1","owner_id":"o",
           "start_time":1}]}})",
       false, 0, missing("start_time"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetInviteListRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseInvitedList(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.rooms, r.rooms.size());
  }
  GetInviteListRespond r;
  QString error;
  ASSERT_TRUE(parseInvitedList(
      R"({"ret":0,"msg":"","data":{"room_list":[)" + one + "]}}", r, error));
  const InviteMeetingInfo& room = r.rooms.at(0);
  EXPECT_EQ("8800123", room.room_id);
  EXPECT_EQ("demo", room.owner_id);
  EXPECT_EQ("100", room.start_time);
  EXPECT_EQ("200", room.end_time);
  // The reply has no key for this field, so it is expected to stay 0.
  EXPECT_EQ(0, room.extra);
  EXPECT_EQ("Weekly", room.topic);
  EXPECT_EQ("d", room.description);
  EXPECT_EQ("alice", room.host_id);
}

// Keys that are absent, null or of the wrong kind read alike, as 0 or empty text: a ret of "7"
// gives 0. A body that is not JSON leaves the same values as an empty object, so only the return
// value tells the two apart.
TEST(CallStateReplyTest, NothingIsRequired) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QString callId;
    QString userId;
    int status;
  } cases[] = {
      {"empty object", "{}", true, 0, "", "", "", 0},
      {"whole", R"({"ret":0,"msg":"ok","call_id":"c1","user_id":"u1","status":1})", true, 0,
       "ok", "c1", "u1", 1},
      {"refusal", R"({"ret":404,"msg":"no such call"})", true, 404, "no such call", "", "",
       0},
      {"nulls", R"({"ret":null,"call_id":null,"status":null})", true, 0, "", "", "", 0},
      {"wrong kinds", R"({"ret":"7","msg":3,"call_id":[1],"status":"1"})", true, 0, "", "",
       "", 0},
      {"not json", "", false, 0, "", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InviteDevice device;
    InviteStatus status;
    QString error;
    EXPECT_EQ(c.ok, parseCallState(c.body, device, error));
    EXPECT_EQ(c.ok, parseCallState(c.body, status, error));
    // Holds for the failing row as well: a body that is not JSON returns false without any error
    // text.
    EXPECT_TRUE(error.isEmpty());
    // Both record types are reduced to the same five fields in the same order, so one comparison
    // serves both. The two tuples must have the same type for this list to compile.
    for (const auto& r : {std::make_tuple(device.ret, device.msg, device.call_id,
                                          device.user_id, device.status),
                          std::make_tuple(status.ret, status.msg, status.call_id,
                                          status.user_id, status.status)}) {
      EXPECT_EQ(std::make_tuple(c.ret, c.msg, c.callId, c.userId, c.status), r);
    }
  }
}

// A refusal does not end the reading here: ret 3 still delivers "pstn" from data. The msg key is
// needed whatever ret says, and a null entry such as "x" is dropped.
TEST(InviteTypesReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QStringList names;
  } cases[] = {
      {"types by name", R"({"ret":0,"msg":"ok","data":{"rtsp":1,"pstn":3,"rtmp":5,"x":null}})",
       true, 0, "ok", {"pstn", "rtmp", "rtsp"}},
      {"a refusal keeps reading", R"({"ret":3,"msg":"limited","data":{"pstn":3}})", true, 3,
       "limited", {"pstn"}},
      {"no data", R"({"ret":0,"msg":"ok"})", false, 0, "", {}},
      {"data an array", R"({"ret":0,"msg":"ok","data":[1]})", false, 0, "", {}},
      {"no msg", R"({"ret":3,"data":{"pstn":3}})", false, 3, missing("msg"), {}},
      {"not json", "<html>", false, -1, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InviteTypes r;
    QString error;
    EXPECT_EQ(c.ok, parseInviteTypes(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.names, QStringList(r.types.keys()));
  }
}

// Which msg is taken depends on ret. When granted, the one inside data wins ("created", not "top")
// and the outer one may be absent; when refused, the outer one is required and data is left
// unread, so publish_url stays empty although the reply has it.
TEST(CreateLiveReplyTest, Cases) {
  // One text serves both a data key that is absent and one that is not an object.
  const QString noData = text("获取直播信息，无法解析data字段");
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QString publish;
  } cases[] = {
      {"created",
       R"({"ret":0,"msg":"top","data":{"msg":"created","id":"l1","rtmp_url":"rtmp://h/l/k",
          "hls_url":"http://h/k.m3u8","publish_url":"rtmp://h/l/k?t=1"}})",
       true, 0, "created", "rtmp://h/l/k?t=1"},
      {"no data", R"({"ret":0,"msg":"ok"})", false, 0, noData, ""},
      {"data a text", R"({"ret":0,"msg":"ok","data":"x"})", false, 0, noData, ""},
      {"refusal", R"({"ret":7,"msg":"room closed","data":{"publish_url":"x"}})", true, 7,
       "room closed", ""},
      {"refusal without msg", R"({"ret":7})", false, 7, missing("msg"), ""},
      {"not json", "oops", true, -1, "", ""},
      {"no publish_url",
       R"({"ret":0,"data":{"msg":"m","id":"l1","rtmp_url":"r","hls_url":"h"}})", false, 0,
       missing("publish_url"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateLiveRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseCreateLive(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.publish, r.publish_url);
  }
}

// The data key must hold an array: if it is absent or an object, the reader fails with an empty
// error text. An empty array is a success without lives. A live lacking hls_url ends the reading
// but keeps those before it, here "a".
TEST(RoomLivesReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QStringList ids;
  } cases[] = {
      {"empty list", R"({"ret":0,"msg":"ok","data":[]})", true, 0, "ok", {}},
      {"two lives",
       R"({"ret":0,"msg":"ok","data":[
          {"id":"a","rtmp_url":"r","hls_url":"h","room_id":"1"},
          {"id":"b","rtmp_url":"r","hls_url":"h","room_id":"1"}]})",
       true, 0, "ok", {"a", "b"}},
      {"second without hls_url",
       R"({"ret":0,"msg":"ok","data":[
          {"id":"a","rtmp_url":"r","hls_url":"h","room_id":"1"},
          {"id":"b","rtmp_url":"r","room_id":"1"}]})",
       false, 0, missing("hls_url"), {"a"}},
      {"not json", "<html>", false, -1, "", {}},
      {"data missing", R"({"ret":0,"msg":"ok"})", false, 0, "", {}},
      {"data an object", R"({"ret":0,"msg":"ok","data":{}})", false, 0, "", {}},
      {"refusal", R"({"ret":404,"msg":"none"})", true, 404, "none", {}},
      {"no msg", R"({"ret":0,"data":[]})", false, 0, missing("msg"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetRoomLiveRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseRoomLives(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    QStringList ids;
    for (const LiveStreamInfo& live : r.lives)
      ids << live.id;
    EXPECT_EQ(c.ids, ids);
  }
}

// The msg is taken from a refusal only: a granted reply saying "ok" leaves it empty, and one
// without msg gets as far as the check for publishurl.
TEST(DefaultPublishUrlReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QString publish;
  } cases[] = {
      {"granted leaves msg empty",
       R"({"ret":0,"msg":"ok","data":{"rtmpurl":"r","hlsurl":"h","publishurl":"p"}})", true,
       0, "", "p"},
      {"refusal", R"({"ret":2,"msg":"no room"})", true, 2, "no room", ""},
      {"no data", R"({"ret":0,"msg":"ok"})", false, 0, text("获取直播信息，无法解析data字段"),
       ""},
      {"no publishurl", R"({"ret":0,"data":{"rtmpurl":"r","hlsurl":"h"}})", false, 0,
       missing("publishurl"), ""},
      {"not json", "", true, -1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetDefPubUrlRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseDefaultPublishUrl(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.publish, r.publishurl);
  }
}

TEST(DestroyLiveReplyTest, ReadsRetAndMsg) {
  DestroyLiveRespond r;
  QString error;
  EXPECT_TRUE(parseResultReply(R"({"ret":404,"msg":"no such live"})", r, error));
  EXPECT_EQ(404, r.ret);
  EXPECT_EQ("no such live", r.msg);
  // A second record, so that the -1 expected below cannot be confused with what the first reply
  // left behind.
  DestroyLiveRespond notJson;
  EXPECT_TRUE(parseResultReply("<html>", notJson, error));
  EXPECT_EQ(-1, notJson.ret);
}

TEST(StreamAddressMaskTest, KeyQueryAndCredentialsGo) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"rtmp://h:1935/live/key123?token=abc", "rtmp://h:1935/live/***?***"},
      {"http://h/hls/key123.m3u8", "http://h/hls/***"},
      {"rtmp://h/live/key123/", "rtmp://h/live/***/"},
      {"rtmp://user:pw@h/live/k", "rtmp://***@h/live/***"},
      {"rtmp://h/k#frag", "rtmp://h/***#***"},
      {"rtmp://h?k=1", "rtmp://h?***"},
      {"rtmp://h", "rtmp://h"},
      {"not an address", "***"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, maskStreamAddress(c.in)) << c.in.toStdString();
}

// Addresses are picked by their key, not by their look. The body mixes in what a simple search
// would trip over: slashes escaped as \/, blanks around a colon, and an escaped quote inside a
// value, where stopping at the first quote would leave k5 readable.
TEST(StreamAddressMaskTest, EveryAddressOfABodyIsMasked) {
  const QString body = QStringLiteral(
      R"({"ret":0,"msg":"rtmp://h/live/k0","data":{"rtmp_url":"rtmp:\/\/h\/live\/k1",)"
      R"("hls_url" : "http://h/k2.m3u8?s=t2","publish_url":"rtmp://h/live/k3?token=t3",)"
      R"("rtmpurl":"rtmp://h/live/k4","hlsurl":"x\"k5","publishurl":"rtmp://h/live/k6"}})");
  const QString masked = maskStreamAddresses(body);
  // The k0 in msg is left out of this list because msg is not one of the masked keys.
  for (const char* secret : {"k1", "k2", "t2", "k3", "t3", "k4", "k5", "k6"})
    EXPECT_FALSE(masked.contains(secret)) << secret << " in " << masked.toStdString();
  // Only the addresses change: the rest of the body stays as it came.
  EXPECT_TRUE(masked.contains(R"("msg":"rtmp://h/live/k0")"));
  EXPECT_TRUE(masked.contains(R"("publish_url":"rtmp://h/live/***?***")"));
  // The blanks around the colon survive, so the text has to be changed in place; parsing and
  // writing it out again would lose them.
  EXPECT_TRUE(masked.contains(R"("hls_url" : "http://h/***?***")"));
  // Text without any of the keys comes back whole, whereas maskStreamAddress would turn the same
  // words into ***.
  EXPECT_EQ("not json at all", maskStreamAddresses("not json at all"));
}

}  // namespace
