#include "http/account_parsers.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

#include "gtest/gtest.h"
#include "http/testing/time_zone.h"

namespace {

using TimeZone = ScopedTimeZone;

QString md5(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TEST(AccountDateTest, LocalTimeCarriesItsOffset) {
  const QDateTime winter(QDate(2026, 1, 15), QTime(8, 30, 5), Qt::UTC);
  const QDateTime summer(QDate(2026, 7, 1), QTime(23, 59, 59), Qt::UTC);
  const struct {
    const char* zone;
    QDateTime instant;
    const char* text;
  } cases[] = {
      {"Asia/Shanghai", winter, "2026-01-15T16:30:05+08:00"},
      {"Asia/Shanghai", summer, "2026-07-02T07:59:59+08:00"},
      {"UTC", winter, "2026-01-15T08:30:05Z"},
      {"America/New_York", winter, "2026-01-15T03:30:05-05:00"},
      {"America/New_York", summer, "2026-07-01T19:59:59-04:00"},
      {"Asia/Kolkata", winter, "2026-01-15T14:00:05+05:30"},
  };
  for (const auto& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(accountDateText(c.instant), QString::fromLatin1(c.text)) << c.zone;
  }
}

TEST(AccountSignatureTest, IsTheDigestOfDateAndBothTexts) {
  const QString date = "2026-01-15T16:30:05+08:00";
  EXPECT_EQ(accountSignature(date, "alice", "pa ss"),
            md5("2026-01-15T16:30:05+08:00alicepa ss"));
  // Texts are joined, not separated: the split point does not matter.
  EXPECT_EQ(accountSignature(date, "ab", "c"), accountSignature(date, "a", "bc"));
  EXPECT_EQ(accountSignature(date, "ab", "c").size(), 32);
  // The texts are taken in the locale's 8-bit encoding, whatever it is.
  QTextCodec* const locale = QTextCodec::codecForLocale();
  for (const char* name : {"UTF-8", "GB18030"}) {
    QTextCodec* codec = QTextCodec::codecForName(name);
    ASSERT_TRUE(codec) << name;
    QTextCodec::setCodecForLocale(codec);
    EXPECT_EQ(accountSignature(date, QString::fromUtf8("张"), ""),
              md5(date.toUtf8() + codec->fromUnicode(QString::fromUtf8("张"))))
        << name;
  }
  QTextCodec::setCodecForLocale(locale);
  EXPECT_NE(md5(QString::fromUtf8("张").toUtf8()),
            md5(QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8("张"))));
}

TEST(AccountBodiesTest, SignInAndQrBodiesEscapeTheirValues) {
  EXPECT_EQ(signInBody("Email", "a@b.c", "secret"),
            QByteArray("{\"Email\":\"a@b.c\", \"Password\":\"") +
                md5("secret").toLatin1() + "\"}");
  // A quote or a backslash in a name cannot add members.
  const QByteArray tricky = signInBody("Mobile", "x\", \"Password\":\"y\\", "p");
  QJsonParseError error;
  const QJsonObject parsed = QJsonDocument::fromJson(tricky, &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << tricky.constData();
  EXPECT_EQ(parsed.size(), 2);
  EXPECT_EQ(parsed.value("Mobile").toString(), "x\", \"Password\":\"y\\");
  EXPECT_EQ(parsed.value("Password").toString(), md5("p"));
  EXPECT_EQ(qrCodeBody("c\"1"), QByteArray("{\"CodeId\":\"c\\\"1\"}"));
  EXPECT_EQ(withoutAt20("a@20b@20"), "ab");
}

TEST(AccountBodiesTest, ControlBodiesAreCompactWithSortedKeys) {
  EXPECT_EQ(disconnectBody("app", "c1", "m1", "", 2, "me"),
            QByteArray("{\"appId\":\"app\",\"confId\":\"c1\",\"deviceType\":\"20\","
                       "\"members\":[{\"idType\":2,\"memberId\":\"m1\",\"userName\":\"\"}],"
                       "\"userId\":\"me\"}"));
  EXPECT_EQ(durationBody("app", "c1", 90, 30, ""),
            QByteArray("{\"appId\":\"app\",\"confId\":\"c1\",\"tryMaxDuration\":90,"
                       "\"tryMinDuration\":30,\"userId\":\"\"}"));
  EXPECT_EQ(feedbackBody(3, "slow", {}),
            QByteArray("{\"FeedBack\":{\"Category\":3,\"Content\":\"slow\",\"Photos\":[]},"
                       "\"Tags\":[3]}"));
  EXPECT_EQ(feedbackBody(1, "x", {"a.png", "b.png"}),
            QByteArray("{\"FeedBack\":{\"Category\":1,\"Content\":\"x\",\"Photos\":"
                       "[\"a.png\",\"b.png\"]},\"Tags\":[1]}"));
  TimeZone zone("Asia/Shanghai");
  EXPECT_EQ(addressBookBody("u@20x", QDateTime(QDate(2026, 3, 4), QTime(13, 2, 1), Qt::UTC)),
            QByteArray("{\"Request\":{\"body\":{\"account\":\"u@20x\",\"isZip\":\"0\","
                       "\"synctime\":\"\"},\"head\":{\"reqtime\":\"20260304210201\","
                       "\"useragent\":\"Talvo_Client_PC;0.7.5;Talvo_Client_PC;"
                       "Talvo_Client_PC;\"}}}"));
}

TEST(AccountAddressTest, SchemesAndTheDurationPort) {
  EXPECT_EQ(httpsAddress("http://h:8080/x"), "https://h:8080/x");
  EXPECT_EQ(httpsAddress("https://h"), "https://h");
  EXPECT_EQ(httpsAddress("HTTP://h"), "HTTP://h");
  const struct {
    const char* base;
    const char* address;
  } cases[] = {
      {"https://h.example", "https://h.example:5010/REST/Conference/ExtendDuration?source=RestAPI"},
      {"https://h.example/", "https://h.example:5010/REST/Conference/ExtendDuration?source=RestAPI"},
      {"https://h.example:8443", "https://h.example:5010/REST/Conference/ExtendDuration?source=RestAPI"},
      {"http://10.0.0.1:80/", "http://10.0.0.1:5010/REST/Conference/ExtendDuration?source=RestAPI"},
      {"", ""},
      {"not an address", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(durationAddress(c.base).toString(), QString::fromLatin1(c.address)) << c.base;
}

TEST(EnvironmentReplyTest, EachReplyReplacesTheLists) {
  PBS_UserInfo env;
  const QString first =
      R"({"StatusCode":"000000","Env":{"AppId":"a1","AppToken":"t1","AccountSid":"s1",
          "AccountToken":"k1","ConnectorAddrs":["c1","c2"],"LvsAddrs":["l1"],
          "FileServerAddrs":["f1"],"WbssAddrs":["w1"],"ClientParams":{"LoginWith":4}}})";
  ASSERT_TRUE(parseEnvironment(first, env));
  EXPECT_EQ(env.AppId, "a1");
  EXPECT_EQ(env.AccountToken, "k1");
  EXPECT_EQ(env.ConnectorAddrs, QStringList({"c1", "c2"}));
  EXPECT_EQ(env.LoginWith, 4);
  ASSERT_TRUE(parseEnvironment(
      R"({"StatusCode":"000000","Env":{"AppId":"a2","ConnectorAddrs":["c3"]}})", env));
  EXPECT_EQ(env.AppId, "a2");
  EXPECT_EQ(env.AppToken, "");
  EXPECT_EQ(env.ConnectorAddrs, QStringList({"c3"}));
  EXPECT_TRUE(env.LvsAddrs.isEmpty());
  EXPECT_EQ(env.LoginWith, 0);
  // Refusals and bad bodies leave the record alone.
  for (const char* bad : {R"({"StatusCode":"100001","Env":{"AppId":"x"}})",
                          R"({"StatusCode":0})", "[]", "not json", ""}) {
    EXPECT_FALSE(parseEnvironment(QString::fromUtf8(bad), env)) << bad;
    EXPECT_EQ(env.AppId, "a2");
  }
}

TEST(SignInReplyTest, ReadsTheRecordAndItsProfile) {
  const struct {
    const char* body;
    SignInReply result;
    const char* gender;
    const char* firstLogin;
  } cases[] = {
      {R"({"StatusCode":"000000","Profile":{"Gender":1,"FirstLogin":0}})",
       SignInReply::kAccepted, "1", "0"},
      {R"({"StatusCode":"000000","Profile":{"Gender":1.7,"FirstLogin":-2.5}})",
       SignInReply::kAccepted, "1", "-2"},
      {R"({"StatusCode":"000000","Profile":{"Gender":"1","FirstLogin":true}})",
       SignInReply::kAccepted, "", ""},
      {R"({"StatusCode":"000000","Profile":{"Gender":1e300}})", SignInReply::kAccepted,
       nullptr, ""},
      {R"({"StatusCode":"000000"})", SignInReply::kAccepted, "", ""},
      {R"({"StatusCode":"000000","Profile":"x"})", SignInReply::kAccepted, "", ""},
      {R"({"StatusCode":"200001","StatusMsg":"bad password"})", SignInReply::kRefused,
       "", ""},
      {R"({"StatusMsg":"no code"})", SignInReply::kIgnored, "", ""},
      {"<html>", SignInReply::kIgnored, "", ""},
  };
  for (const auto& c : cases) {
    PBS_UserInfo r;
    r.UserId = "old";
    QString code, message;
    EXPECT_EQ(parseSignIn(QString::fromUtf8(c.body), r, code, message), c.result) << c.body;
    if (c.result != SignInReply::kAccepted) {
      EXPECT_EQ(r.UserId, "old");
      continue;
    }
    if (c.gender) {
      EXPECT_EQ(r.Gender, QString::fromLatin1(c.gender)) << c.body;
    } else {
      EXPECT_FALSE(r.Gender.isEmpty());
    }
    EXPECT_EQ(r.FirstLogin, QString::fromLatin1(c.firstLogin)) << c.body;
    EXPECT_EQ(r.UserId, "");
  }
  PBS_UserInfo r;
  QString code, message;
  ASSERT_EQ(parseSignIn(
                R"({"StatusCode":"000000","StatusMsg":"ok","UserId":"u1","AppId":"a",
                    "VexaHubAccessKey":"ak","VexaHubSecretKey":"sk","ClientSecretKey":"cs",
                    "ConnectorAddrs":["c"],"WbssAddrs":["w"],"LvsAddrs":[1],
                    "Profile":{"NickName":"N","PhotoUrl":"http://p/x.png","Email":"e",
                    "UserType":2,"CompanyId":"co","Mobile":"m","UpdatedAt":"d"}})",
                r, code, message),
            SignInReply::kAccepted);
  EXPECT_EQ(r.UserId, "u1");
  EXPECT_EQ(r.StatusMsg, "ok");
  EXPECT_EQ(r.VexaHubSecretKey, "sk");
  EXPECT_EQ(r.ClientSecretKey, "cs");
  EXPECT_EQ(r.LvsAddrs, QStringList({""}));
  EXPECT_EQ(r.NickName, "N");
  EXPECT_EQ(r.PhotoUrl, "http://p/x.png");
  EXPECT_EQ(r.UserType, "2");
  EXPECT_EQ(r.HeadPath, "");
}

TEST(TokenReplyTest, OnlyANonEmptyTextIsAToken) {
  EXPECT_EQ(parseSdkToken(R"({"token":"tk"})"), "tk");
  for (const char* bad : {R"({"token":""})", R"({"token":5})", R"({})", "[\"tk\"]", "tk"})
    EXPECT_EQ(parseSdkToken(QString::fromUtf8(bad)), "") << bad;
}

TEST(QrReplyTest, ReadsStatusAndTheInnerObject) {
  const struct {
    const char* body;
    QMap<QString, QString> result;
  } cases[] = {
      {R"({"StatusCode":"000000","StatusMsg":"ok",
           "Data":"{\"confRoomId\":\"r1\",\"userId\":\"u\",\"confId\":7}"})",
       {{"StatusCode", "000000"}, {"StatusMsg", "ok"}, {"confRoomId", "r1"},
        {"userId", "u"}, {"confId", "7"}}},
      {R"({"StatusCode":"000000","StatusMsg":"ok","Data":"{\"userId\":\"u\"}"})",
       {{"StatusCode", "000000"}, {"StatusMsg", "ok"}, {"userId", "u"}}},
      {R"({"StatusCode":"000000","StatusMsg":"ok","Data":"[1]"})",
       {{"StatusCode", "000000"}, {"StatusMsg", "ok"}}},
      {R"({"StatusCode":"300001","StatusMsg":"expired",
           "Data":"{\"confRoomId\":\"r1\"}"})",
       {{"StatusCode", "300001"}, {"StatusMsg", "expired"}}},
      {R"({"StatusMsg":"no code"})", {}},
      {"nonsense", {}},
  };
  for (const auto& c : cases) {
    QMap<QString, QString> result;
    parseQrCodeQuery(QString::fromUtf8(c.body), result);
    EXPECT_EQ(result, c.result) << c.body;
  }
}

TEST(HeadFileNameTest, NamesNeverLeaveTheirFolder) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://h/photos/a%20b.png", "a b.png"},
      {"http://h/photos/%E5%BC%A0.jpg?x=1", "张.jpg"},
      {"http://h/photos/..", ""},
      {"http://h/photos/%2E%2E", ""},
      {"http://h/photos/x..y", ""},
      {"http://h/photos/.", ""},
      {"http://h/photos/a%2F..%2Fb", ""},
      {"http://h/photos/a%2Fb", ""},
      {"http://h/photos/a%5Cb", ""},
      {"http://h/photos/", ""},
      {"http://h", ""},
      {"http://h/photos/a%01b", ""},
      {"http://h/photos/a%0Ab", ""},
      {"http://h/photos/a%2", "a%2"},
      {"http://h/a.png#frag/x", "a.png"},
      {"http://h?x=/a.png", ""},
      {"ph/a.png", "a.png"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(headFileName(QString::fromLatin1(c.url)), QString::fromUtf8(c.name))
        << c.url;
}

TEST(ControlRepliesTest, DisconnectDurationFeedbackAndUpload) {
  QString code, message;
  EXPECT_TRUE(parseDisconnectReply(R"({"statusCode":"000000","statusMsg":"ok"})", code, message));
  EXPECT_EQ(code, "000000");
  EXPECT_EQ(message, "ok");
  EXPECT_TRUE(parseDisconnectReply(R"({"statusCode":"111","statusMsg":"no"})", code, message));
  EXPECT_EQ(code, "111");
  EXPECT_FALSE(parseDisconnectReply(R"({"statusMsg":"no"})", code, message));
  EXPECT_FALSE(parseDisconnectReply("x", code, message));

  const struct {
    const char* body;
    bool emitted;
    int result;
  } durations[] = {
      {R"({"statusCode":"000000"})", true, 0},
      {R"({"statusCode":"1"})", true, -1},
      {R"({})", true, -1},
      {R"([])", true, -1},
      {"x", false, 0},
  };
  for (const auto& c : durations) {
    int result = 99;
    EXPECT_EQ(parseDurationReply(QString::fromUtf8(c.body), result), c.emitted) << c.body;
    if (c.emitted) {
      EXPECT_EQ(result, c.result) << c.body;
    }
  }

  const struct {
    const char* body;
    bool emitted;
    int id;
  } feedbacks[] = {
      {R"({"StatusCode":"000000","FeedbackId":42})", true, 42},
      {R"({"StatusCode":"000000","FeedbackId":0})", true, 0},
      {R"({"StatusCode":"000000"})", true, -1},
      {R"({"StatusCode":"000000","FeedbackId":"42"})", true, -1},
      {R"({"StatusCode":"000000","FeedbackId":4.5})", true, -1},
      {R"({"StatusCode":"000000","FeedbackId":1e12})", true, -1},
      {R"({"StatusCode":"500","FeedbackId":42})", true, -1},
      {R"({"FeedbackId":42})", true, -1},
      {"{", false, 0},
  };
  for (const auto& c : feedbacks) {
    int id = 99;
    EXPECT_EQ(parseFeedbackReply(QString::fromUtf8(c.body), id), c.emitted) << c.body;
    if (c.emitted) {
      EXPECT_EQ(id, c.id) << c.body;
    }
  }

  QString status, msg;
  parseUploadReply(R"({"StatusCode":"000000","StatusMsg":"done"})", status, msg);
  EXPECT_EQ(status, "000000");
  EXPECT_EQ(msg, "done");
  QString s2, m2;
  parseUploadReply("<html>", s2, m2);
  EXPECT_TRUE(s2.isEmpty() && m2.isEmpty());
}

}  // namespace
