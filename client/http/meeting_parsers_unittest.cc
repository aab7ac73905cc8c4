/*
 * Feeds literal reply bodies to the parsers and checks the returned flag, the ret left in the
 * struct and the error text against each other. The flag does not say whether the service agreed:
 * a refusal can return true and carry its nonzero ret. Table tests take a fresh struct for each
 * row, so no value survives from the row before. The room-parameter tests build their bodies with
 * roomParams(), which can drop or add a key. The gallery grid is kept outside the structs, so its
 * test resets it before each row.
 */
#include "http/meeting_parsers.h"

#include <QRegularExpression>
#include <QString>

#include "gtest/gtest.h"

namespace {

// Takes the expected text from missingKeyText(), so the tests pin which key is named and not how
// the message is worded.
QString missing(const char* key) { return missingKeyText(key); }

// Ids are numbers here and one room server is the number 5, so the same body also covers id
// conversion and the skipping of non-text entries.
const char kGoodLogin[] =
    R"({"ret":0,"name":"Ann","room_id":"r1","room_token":"tok","session_id":"sid",
        "user_id":12,"site_id":3,"room_servers":["a:1",5,"b:2"]})";

// A key of the wrong kind fails just like an absent one: user_id "12" as text is reported as
// missing user_id. ret keeps what was read before the failure, so a missing name leaves 0, while
// an unreadable ret or body leaves -1.
TEST(LoginReplyTest, ReadsEachCaseAsTheServiceMeantIt) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString msg;
    QString userId;
  } cases[] = {
      {"good", kGoodLogin, true, 0, "", "12"},
      {"refusal with msg", R"({"ret":1,"msg":"bad password"})", true, 1,
       "bad password", ""},
      {"refusal without msg", R"({"ret":1})", false, 1, missing("msg"), ""},
      {"ids as texts", R"({"ret":0,"name":"a","room_id":"r","room_token":"t",
        "session_id":"s","user_id":"12","site_id":"3"})",
       false, 0, missing("user_id"), ""},
      {"not json", "<html>", false, -1, QString::fromUtf8("解析logindata失败"), ""},
      {"ret as text", R"({"ret":"0"})", false, -1, missing("ret"), ""},
      {"missing name", R"({"ret":0,"room_id":"r"})", false, 0, missing("name"), ""},
      {"null token", R"({"ret":0,"name":"a","room_id":"r","room_token":null})",
       false, 0, missing("room_token"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoginRespond r;
    QString error;
    EXPECT_EQ(c.ok, parseLoginReply(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    // One column serves both outcomes: the service's msg when the parse succeeds, the parser's own
    // error text when it fails.
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
    EXPECT_EQ(c.userId, r.user_id);
  }
}

// A reply nested deeper than any the service sends is no JSON to the
// parsers: read as such, never the reader's exception.
TEST(MeetingReplyDepthTest, TextNestedPastTheLimitFailsAsNoJson) {
  // The brackets balance, so the text is well-formed JSON and only its depth can make the parser
  // turn it down.
  const QString deepArray = QString(2000, '[') + QString(2000, ']');
  // Here a readable ret of 0 stands before the deep value; the -1 expected below shows that
  // nothing is taken from a body that fails part way.
  const QString deepMember = R"({"ret":0,"name":)" + deepArray + "}";
  for (const QString& body : {deepArray, deepMember}) {
    SCOPED_TRACE(body.left(30).toStdString());
    LoginRespond login;
    QString error;
    EXPECT_FALSE(parseLoginReply(body, login, error));
    EXPECT_EQ(-1, login.ret);
    EXPECT_EQ(QString::fromUtf8("解析logindata失败"), error);
    // The room parameters read it as they read any text that is no JSON.
    ParamInfo params, plain;
    QString plainError;
    // error still holds the login text, which would spoil the comparison with plainError.
    error.clear();
    EXPECT_EQ(parseRoomParams("<html>", plain, plainError), parseRoomParams(body, params, error));
    EXPECT_EQ(plainError, error);
    EXPECT_EQ(plain.ret, params.ret);
  }
}

// The number 3 for site_id arrives as the text "3", and the server list closes up over the skipped
// 5, keeping the order of the rest.
TEST(LoginReplyTest, GoodReplyFillsEveryFieldAndSkipsNonTextServers) {
  LoginRespond r;
  QString error;
  ASSERT_TRUE(parseLoginReply(kGoodLogin, r, error));
  EXPECT_EQ("Ann", r.name);
  EXPECT_EQ("r1", r.room_id);
  EXPECT_EQ("tok", r.room_token);
  EXPECT_EQ("sid", r.session_id);
  EXPECT_EQ("3", r.site_id);
  EXPECT_EQ((QStringList{"a:1", "b:2"}), r.room_servers);
}

// The body does carry a name, so an empty r.name shows that reading stops after ret and msg when
// ret is not 0.
TEST(LoginReplyTest, RefusalReadsNothingElse) {
  LoginRespond r;
  QString error;
  ASSERT_TRUE(parseLoginReply(R"({"ret":1,"msg":"m","name":"x"})", r, error));
  EXPECT_TRUE(r.name.isEmpty());
}

// This reply wants its ids as texts, the reverse of the login reply: site_id 3 as a number fails
// as a missing key.
TEST(RoomTokenReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    QString error;
  } cases[] = {
      {"refusal", R"({"ret":7,"msg":"no"})", true, 7, ""},
      {"good", R"({"ret":0,"name":"n","room_id":"r","room_token":"t",
        "site_id":"3","user_id":"12"})",
       true, 0, ""},
      {"site id as number", R"({"ret":0,"name":"n","room_id":"r",
        "room_token":"t","site_id":3,"user_id":"12"})",
       false, 0, missing("site_id")},
      {"not json", "x", false, -1, QString::fromUtf8("解析roomtoken失败")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomToken r;
    QString error;
    EXPECT_EQ(c.ok, parseRoomTokenReply(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.error, error);
    // Only the refusal row has ret 7. Its body carries the msg "no", yet neither the struct nor
    // error receives it.
    if (c.ret == 7) {
      EXPECT_TRUE(r.msg.isEmpty());
      EXPECT_TRUE(r.room_token.isEmpty());
    }
  }
}

// A page that is no JSON returns true with ret -1 here, where the login parser returns false. A
// refusal may also carry -1, so only msg tells those two rows apart. Flags may be true or a number
// such as 1, but a text like "yes" fails and names the key.
TEST(UpdateReplyTest, Cases) {
  const struct {
    const char* name;
    const char* body;
    bool ok;
    int ret;
    bool must;
    bool need;
    QString msg;
  } cases[] = {
      {"html page", "<html><body>502</body></html>", true, -1, false, false, ""},
      {"both flags", R"({"ret":0,"last_version":"v3","must_upgrade":true,
        "need_upgrade":1})",
       true, 0, true, true, ""},
      {"refusal", R"({"ret":-1,"msg":"site gone"})", true, -1, false, false,
       "site gone"},
      {"flag as text", R"({"ret":0,"last_version":"v3","must_upgrade":"yes"})",
       false, 0, false, false, missing("must_upgrade")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo r;
    QString error;
    EXPECT_EQ(c.ok, parseUpdateReply(c.body, r, error));
    EXPECT_EQ(c.ret, r.ret);
    EXPECT_EQ(c.must, r.must_upgrade);
    EXPECT_EQ(c.need, r.need_upgrade);
    EXPECT_EQ(c.msg, c.ok ? r.msg : error);
  }
}

TEST(UserDefReplyTest, RefusalFailsWithoutText) {
  UserDefInfo r;
  // Starts non-empty so that the check below proves the parser clears old text, not merely that it
  // adds none.
  QString error = "old";
  EXPECT_FALSE(parseUserDefReply(R"({"ret":5,"msg":"x"})", r, error));
  EXPECT_TRUE(error.isEmpty());
}

// The flag arrives as text and the rows fit a reading of its leading digits as a number that must
// not be 0: "12ab" gives 12 and "007" gives 7, both true, while "ab" and "" give no number and are
// false. Images come out in key order, a before b, although the body lists b first; the null and
// the number 4 are skipped.
TEST(UserDefReplyTest, ReadsTheSiteLook) {
  const struct {
    const char* defined;
    bool expected;
  } flags[] = {{"12ab", true}, {"0", false}, {"ab", false}, {"007", true}, {"", false}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.defined);
    const QString body =
        QString(R"({"msg":"ok","data":{"company_name":"Co","is_defined":"%1",
          "version":"2","setting_list":{"pc_config_file_url":"http://c"},
          "image_list":{"b":"second","a":"first","c":null,"d":4}}})")
            .arg(f.defined);
    UserDefInfo r;
    QString error;
    ASSERT_TRUE(parseUserDefReply(body, r, error));
    EXPECT_EQ(0, r.ret);  // a missing ret reads 0
    EXPECT_EQ(f.expected, r.is_defined);
    EXPECT_EQ("Co", r.company_name);
    EXPECT_EQ(QStringList{"http://c"}, r.setting_list);
    EXPECT_EQ((QStringList{"first", "second"}), r.image_list);
  }
  // Text that is no JSON returns true with ret -1, unlike a refusal, which returns false.
  UserDefInfo untouched;
  QString error;
  EXPECT_TRUE(parseUserDefReply("not json", untouched, error));
  EXPECT_EQ(-1, untouched.ret);
}

// Runs each body through three reply structs and both parsers, which must agree on the flag and on
// ret. A missing msg fails but keeps the ret of 0 already read; a missing ret leaves -1.
TEST(ResultReplyTest, RetAndMsgRequired) {
  const struct {
    const char* body;
    bool ok;
    int ret;
    QString error;
  } cases[] = {
      {R"({"ret":0,"msg":"success"})", true, 0, ""},
      {R"({"ret":3,"msg":"wrong"})", true, 3, ""},
      {R"({"msg":"x"})", false, -1, missing("ret")},
      {R"({"ret":0})", false, 0, missing("msg")},
      {"<html>", true, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    PassValidate p;
    RoomLock l;
    RefreshSession s;
    QString e1, e2, e3;
    EXPECT_EQ(c.ok, parseResultReply(c.body, p, e1));
    EXPECT_EQ(c.ok, parseResultReply(c.body, l, e2));
    EXPECT_EQ(c.ok, parseRefreshReply(c.body, s, e3));
    EXPECT_EQ(c.ret, p.ret);
    EXPECT_EQ(c.ret, l.ret);
    EXPECT_EQ(c.ret, s.ret);
    EXPECT_EQ(c.error, e1);
  }
}

// A complete room-parameter body with |gallery| users per screen, without
// the key |drop|.
QString roomParams(int gallery, const QString& drop = QString(),
                   const QString& extra = QString()) {
  QString data = QString(R"("force_used":true,"only_host_desktop_share":0,
    "only_host_invite_device":false,"is_lock":true,"is_have_password":true,
    "room_password":"pw1","is_auto_record":false,"have_dicom":false,
    "audio_codec":"opus","record_kind":"k","resolution":"1280*720",
    "videoquality_center":"high","videoquality_gallery":"mid",
    "videoquality_thumbnail":"low","video_codec":"h264","max_bandwidth":2000.7,
    "min_bandwidth":100,"singlescreen_maxuser_gallery":%1,"frame_rate":25,
    "room_type":8)").arg(gallery);
  // Removes the key with its value up to and including the next comma. The value pattern stops at
  // the first comma, so it suits flat values only; the comma is optional because the last key has
  // none after it.
  if (!drop.isEmpty())
    data.replace(QRegularExpression("\"" + drop + "\":[^,]*,?"), "");
  // The two-argument arg() fills both places in one pass, so a percent sign inside data is not
  // taken for a place marker. A non-empty extra must bring its own leading comma, as it lands
  // right behind the last key.
  return QString(R"({"ret":0,"msg":"ok","data":{%1%2}})").arg(data, extra);
}

TEST(RoomParamsTest, GoodReplyAndOptionalDefaults) {
  ParamInfo r;
  QString error;
  ASSERT_TRUE(parseRoomParams(roomParams(16), r, error));
  EXPECT_EQ(0, r.ret);
  EXPECT_TRUE(r.force_used);
  EXPECT_TRUE(r.is_lock);
  EXPECT_EQ("pw1", r.room_password);
  EXPECT_EQ(2000, r.max_bandwidth);  // fractions truncated
  EXPECT_EQ(8, r.room_type);
  // A default-built struct supplies the expected value for a key the body leaves out. The four
  // flags after it are absent too: chat and white board then read as on, the other two as off.
  const ParamInfo fresh;
  EXPECT_EQ(fresh.is_meeting_code_on, r.is_meeting_code_on);
  EXPECT_TRUE(r.is_have_chat);
  EXPECT_TRUE(r.is_host_white_board_on);
  EXPECT_FALSE(r.is_user_have_liver);
  EXPECT_FALSE(r.is_host_phone_call_on);
}

// A refusal needs no data object, but ret 0 without one fails with a text of its own. A failed
// parse is not rolled back: fields read before the missing key stay filled, so callers must go by
// the flag.
TEST(RoomParamsTest, ProtocolFaultsAndRefusals) {
  {
    ParamInfo r;
    QString error;
    EXPECT_TRUE(parseRoomParams(R"({"ret":10501,"msg":"closed"})", r, error));
    EXPECT_EQ(10501, r.ret);
    EXPECT_EQ("closed", r.msg);
  }
  {
    ParamInfo r;
    QString error;
    EXPECT_FALSE(parseRoomParams(roomParams(16, "room_type"), r, error));
    EXPECT_EQ(missing("room_type"), error);
    EXPECT_EQ("h264", r.video_codec);  // read before the missing key
    EXPECT_EQ(25, r.frame_rate);
  }
  {
    ParamInfo r;
    QString error;
    EXPECT_FALSE(parseRoomParams(R"({"ret":0,"msg":"ok"})", r, error));
    EXPECT_EQ(QString::fromUtf8("获取参数，解析字段data失败"), error);
  }
  {
    ParamInfo r;
    QString error;
    EXPECT_TRUE(parseRoomParams("<html/>", r, error));
    EXPECT_EQ(-1, r.ret);
  }
}

TEST(RoomParamsTest, NetworkDataOnlyWithNetworkStatus) {
  const char kNet[] =
      R"(,"network_data":{"sampling_time":5,"sampling_count":"x","loss_scale":30})";
  // Covers the status key absent, false and true; only true lets the network data through.
  for (const char* status : {"", R"(,"network_status":false)", R"(,"network_status":true)"}) {
    SCOPED_TRACE(status);
    ParamInfo r;
    QString error;
    ASSERT_TRUE(parseRoomParams(roomParams(9, "", QString(kNet) + status), r, error));
    const bool on = QString(status).contains("true");
    EXPECT_EQ(on ? 5 : 0, r.network_data.sampling_time);
    EXPECT_EQ(0, r.network_data.sampling_count);  // wrong kind reads 0
    EXPECT_EQ(on ? 30 : 0, r.network_data.loss_scale);
  }
}

// The side is the largest whole number whose square fits the user count, held between 0 and 5: 10
// users give 3, since 9 fits and 16 does not, while 26 and 1000000000 both stop at 5 and -4 gives
// 0.
TEST(RoomParamsTest, GalleryGridFollowsTheUsersPerScreen) {
  const struct {
    long long users;
    int side;
  } cases[] = {{16, 4}, {10, 3}, {25, 5}, {0, 0}, {1, 1}, {-4, 0},
               {1000000000, 5}, {26, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.users);
    // The grid outlives each call, so without the reset a row could pass on the value left by the
    // one before.
    resetGalleryGrid();
    ParamInfo r;
    QString error;
    ASSERT_TRUE(parseRoomParams(roomParams(int(c.users)), r, error));
    EXPECT_EQ(c.side, galleryRows());
    EXPECT_EQ(c.side, galleryColumns());
  }
  // An incomplete reply leaves the grid as it was.
  ParamInfo r;
  QString error;
  // Four users would make a side of 2; the 5 left by the last row shows that the grid is set only
  // after the required keys are read.
  EXPECT_FALSE(parseRoomParams(roomParams(4, "room_type"), r, error));
  EXPECT_EQ(5, galleryRows());
}

TEST(RoomParamsTest, LoggedBodyHidesThePassword) {
  const QString masked = maskRoomPassword(roomParams(4));
  EXPECT_FALSE(masked.contains("pw1"));
  EXPECT_TRUE(masked.contains(R"("room_password":"***")"));
  // Spaces around the colon and an escaped quote inside the value: a mask that ended at that quote
  // would leave the b behind. The key itself has no b, so the next check can look for the bare
  // letter.
  EXPECT_TRUE(maskRoomPassword(R"({"room_password" : "a\"b"})").contains(R"("***")"));
  EXPECT_FALSE(maskRoomPassword(R"({"room_password" : "a\"b"})").contains("b"));
}

}  // namespace
