/*
 * Drives CHttpHandle against an in-memory FakeService and checks both directions of each exchange.
 * A test calls a request method, reads the recorded URL, headers and body by the request's index,
 * then answers that index and waits until the handle emits a signal, writes a log line or releases
 * the reply. The fixture fixes the clock, the time zone and the data root, so signatures, dates
 * and file paths can be compared exactly. The last two tests move the handle to a second thread
 * and reach it through HttpSender or while the test's thread reads its address book.
 */
#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include "gtest/gtest.h"
#include "http/account_parsers.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/testing/fake_network.h"
#include "http/testing/time_zone.h"
#include "testing/qt_log_capture.h"
#include "testing/thread_handover.h"

namespace {

using namespace fake_network;

// toHex() gives lower-case digits, so expected signatures and password digests are compared in
// lower case.
QString md5(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// rawHeader() returns an empty array for a header that was not set, so the isEmpty() checks below
// assert that the handle left the header out.
QByteArray header(const QNetworkRequest& r, const char* name) {
  return r.rawHeader(name);
}

// The same instant appears in the tests in two forms: kDate in the Date header and in the
// signatures, and 20261219070809 in the address book's body.
const QDateTime kNow(QDate(2026, 12, 19), QTime(7, 8, 9), Qt::UTC);
const char kDate[] = "2026-12-19T07:08:09Z";

class AccountHandleTest : public ::testing::Test {
 protected:
  // The comma expression exists for its side effect: plugins_ is declared before handle_, so
  // withoutNetworkStatusPlugins() has run before the handle is built. Moving plugins_ below
  // handle_ would reverse that order.
  AccountHandleTest()
      : plugins_((withoutNetworkStatusPlugins(), 0)),
        handle_(HTTP_REQ_LOGIN,
                [this](QObject* parent) { return new FakeManager(&service_, parent); }) {
    registerHttpMetaTypes();
    // Signatures are digests that begin with the date, so a running clock would make each expected
    // Authorization value unpredictable.
    handle_.setClock([] { return kNow; });
    // root_dir_ and root_ are declared after handle_ and do not exist yet in the initializer list,
    // so the data root can only be set in the constructor's body. The slash at the end is needed
    // because paths are built by plain concatenation, as in heads().
    root_ = root_dir_.path() + "/";
    handle_.setDataRoot(root_);
  }

  QString heads() const { return root_ + "custom/headFiles/"; }
  // Every file anywhere under the data root.
  QStringList filesUnderRoot() const {
    // Paths come back relative to the data root, for example custom/headFiles/a.jpg. Hidden files
    // are listed too, so a temporary file left behind under a dotted name would also show up.
    QStringList out;
    QDir dir(root_);
    // The lambda calls itself for subdirectories, which needs a named std::function captured by
    // reference; an auto variable could not be used inside its own initializer.
    std::function<void(const QString&)> walk = [&](const QString& path) {
      for (const QFileInfo& i : QDir(path).entryInfoList(
               QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (i.isDir())
          walk(i.filePath());
        else
          out << dir.relativeFilePath(i.filePath());
      }
    };
    walk(root_);
    return out;
  }

  // Declared first, so the zone is in force before the other members are built and is given up
  // after they are gone.
  ScopedTimeZone zone_{"UTC"};
  int plugins_;
  // The counter runs on from test to test, so tests compare it with this starting value. Waiting
  // for a difference of 5, for example, means five releases since this fixture was built.
  const int released0_ = g_released;
  // The handle's factory passes this object's address to each FakeManager, so it has to stand
  // before handle_: built earlier, destroyed later.
  FakeService service_;
  CHttpHandle handle_;
  QTemporaryDir root_dir_;
  QString root_;
};

TEST_F(AccountHandleTest, EnvironmentRequestsAreSignedPosts) {
  // An empty user id and, below, an empty site both stop the request before it is sent, yet
  // requestType() has already changed to the kind that was asked for.
  handle_.http_check_evn_info_request("", "https://acc:1", true);
  EXPECT_EQ(handle_.requestType(), HTTP_REQ_CHECK_ENV);
  handle_.http_get_environmentInfo_request("u 1", "", true);
  EXPECT_EQ(handle_.requestType(), HTTP_REQ_ENVIRONMENT);
  ASSERT_EQ(service_.count(), 0);

  handle_.http_check_evn_info_request("u&1", "https://acc:1", true);
  ASSERT_EQ(service_.count(), 1);
  const QNetworkRequest r = service_.request(0);
  EXPECT_EQ(service_.operations[0], QNetworkAccessManager::PostOperation);
  EXPECT_EQ(r.url().path(), "/profile/environment/get");
  // The id is escaped for the URL, where a bare & would start another parameter, but goes into the
  // signature below unescaped.
  EXPECT_EQ(r.url().query(QUrl::FullyEncoded), "UserId=u%261");
  EXPECT_EQ(service_.body(0), "{}");
  EXPECT_EQ(header(r, "User-Agent"),
            "Talvo_Client_PC; 0.7.5; Talvo_Client_PC; Talvo_Client_PC; ");
  EXPECT_EQ(header(r, "Date"), kDate);
  // The signed text is the date followed by the user id twice, so the id u&1 gives
  // 2026-12-19T07:08:09Zu&1u&1.
  EXPECT_EQ(QString(header(r, "Authorization")), md5(QByteArray(kDate) + "u&1u&1"));
  EXPECT_EQ(MyNetworkAccessManager::tagOf(r), HTTP_REQ_CHECK_ENV);
}

// A site that is no address sends nothing, but each signed POST is
// answered as one that failed, as on the GET road: the environment check
// with its failed result, the others with their failure's line.
TEST_F(AccountHandleTest, ASiteThatIsNoAddressAnswersEachPostAsFailed) {
  // The space makes the host invalid, so no request can be formed although the string is not empty
  // and passes an emptiness check.
  const QString site = "https://acc h";
  const struct {
    const char* what;
    std::function<void(CHttpHandle&)> send;
    const char* failure;  // the failure's log line; null: the check's result
  } cases[] = {
      {"environment check",
       [&](CHttpHandle& h) { h.http_check_evn_info_request("u", site, true); }, nullptr},
      {"environment", [&](CHttpHandle& h) { h.http_get_environmentInfo_request("u", site, true); },
       "slot_finished GET_USER_INFO error"},
      {"sign-in", [&](CHttpHandle& h) { h.http_get_auth_request("1", "u", "p", site); },
       "slot_finished GET_AUTH_LOGIN error"},
      {"hardware code",
       [&](CHttpHandle& h) { h.http_getHardwareCode_request("u", "n", "ab12", site); },
       "slot_finished WirelessSharing error"},
      {"address book", [&](CHttpHandle& h) { h.http_get_AddressBook_request("u", "", site); },
       "slot_finished AddressBook error"},
      {"disconnect",
       [&](CHttpHandle& h) { h.http_dicconnect_request("c", "m", "n", 1, site); },
       "slot_finished DisconnectMember error"},
      {"duration", [&](CHttpHandle& h) { h.http_ExtendDuration_request("c", 60, 30, site); },
       "slot_finished ExtendDuration error"},
      {"feedback", [&](CHttpHandle& h) { h.http_feedback_request(1, "text", {}, site); },
       "slot_finished FeedBack error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QtLogCapture log;
    // The spy is made anew for each case, so a signal from the environment check in the first case
    // is not counted in the later ones.
    QSignalSpy check(&handle_, &CHttpHandle::sig_http_check_evninfo_respond);
    c.send(handle_);
    // These checks follow the call without running the event loop, so the failure has to be
    // reported before the request method returns.
    EXPECT_EQ(service_.count(), 0);
    if (c.failure) {
      EXPECT_GE(log.count(c.failure), 1);
      EXPECT_EQ(check.size(), 0);
    } else {
      ASSERT_EQ(check.size(), 1);
      EXPECT_FALSE(check[0][0].toBool());
    }
  }
}

// Five requests are sent before the first is answered, and index n in answer() is the n-th
// request. 0 and 3 are checks, 1, 2 and 4 fetch the environment. Only reply 1 is a successful
// environment, so one signal is expected from those three.
TEST_F(AccountHandleTest, EnvironmentRepliesEmitByCodeAndFlag) {
  QSignalSpy check(&handle_, &CHttpHandle::sig_http_check_evninfo_respond);
  QSignalSpy login(&handle_, &CHttpHandle::sig_get_environmentInfo_respond);
  QSignalSpy guest(&handle_, &CHttpHandle::sig_get_environmentInfo_unLogin_respond);
  const QByteArray env1 =
      R"({"StatusCode":"000000","Env":{"AppId":"a1","ConnectorAddrs":["c1"]}})";
  const QByteArray env2 =
      R"({"StatusCode":"000000","Env":{"AppId":"a2","ConnectorAddrs":["c2","c3"]}})";
  handle_.http_check_evn_info_request("u", "https://acc", false);
  handle_.http_get_environmentInfo_request("u", "https://acc", true);
  handle_.http_get_environmentInfo_request("u", "https://acc", false);
  handle_.http_check_evn_info_request("u", "https://acc", false);
  handle_.http_get_environmentInfo_request("u", "https://acc", false);
  service_.answer(0, env1);
  service_.answer(1, env2);
  service_.answer(2, R"({"StatusCode":"100"})");
  service_.answer(3, "", QNetworkReply::ConnectionRefusedError);
  service_.answer(4, "", QNetworkReply::ConnectionRefusedError);
  // Replies 2 and 4 emit neither environment signal, so no spy can show that they were handled.
  // Five releases do, and only then does it mean something that login stayed empty.
  ASSERT_TRUE(waitFor([&] { return check.size() == 2 && g_released - released0_ >= 5; }));
  EXPECT_TRUE(check[0][0].toBool());
  EXPECT_FALSE(check[1][0].toBool());
  // The flag of the last request decides the signal.
  ASSERT_EQ(guest.size(), 1);
  // Request 1 itself was sent with true, but the flag stood at false from request 4 when its reply
  // was read, so the unLogin signal is the one emitted.
  EXPECT_EQ(login.size(), 0);
  const PBS_UserInfo got = guest[0][0].value<PBS_UserInfo>();
  EXPECT_EQ(got.AppId, "a2");
  EXPECT_EQ(got.ConnectorAddrs, QStringList({"c2", "c3"}));
  // The list is exactly that of reply 1: c1 from the earlier check reply is not in it.
  EXPECT_EQ(handle_.environmentRecord().ConnectorAddrs, QStringList({"c2", "c3"}));
}

TEST_F(AccountHandleTest, SignInSendsItsBodyAndKeepsSecretsOutOfTheLog) {
  // Installed before the first request, so the search at the end covers what was logged while
  // sending as well as while reading replies.
  QtLogCapture log;
  handle_.http_get_auth_request("Email", "", "pw", "https://acc");
  EXPECT_EQ(service_.count(), 0);
  EXPECT_EQ(log.count("userName is empty"), 1);
  // The quote and the backslash in the name check that it is escaped in the body; the signature
  // below takes it unescaped.
  handle_.http_get_auth_request("Email", "a\"b\\c", "Pass-7734", "https://acc");
  ASSERT_EQ(service_.count(), 1);
  const QNetworkRequest r = service_.request(0);
  EXPECT_EQ(r.url().toString(), "https://acc/auth/login");
  // The body is compared byte for byte, including the space after the comma. The password travels
  // as its MD5 digest here, while the signature is computed over the date, the name and the
  // password itself.
  const QByteArray body = "{\"Email\":\"a\\\"b\\\\c\", \"Password\":\"" +
                          md5("Pass-7734").toLatin1() + "\"}";
  EXPECT_EQ(service_.body(0), body);
  EXPECT_EQ(header(r, "Content-Length"), QByteArray::number(body.size()));
  EXPECT_EQ(QString(header(r, "Authorization")),
            md5(QByteArray(kDate) + "a\"b\\c" + "Pass-7734"));
  EXPECT_TRUE(header(r, "User-Agent").isEmpty());

  QSignalSpy ok(&handle_, &CHttpHandle::sig_get_auth_respond);
  QSignalSpy refused(&handle_, &CHttpHandle::sig_get_auth_respond_error);
  // The reply has no Profile, so there is no photo to wait for: the signal follows at once and
  // HeadPath stays empty.
  service_.answer(0, R"({"StatusCode":"000000","UserId":"u7","AppToken":"AT-5521",
                         "AccountToken":"ACT-99","VexaHubSecretKey":"SK-3141"})");
  ASSERT_TRUE(waitFor([&] { return ok.size() == 1; }));
  const PBS_UserInfo got = ok[0][0].value<PBS_UserInfo>();
  EXPECT_EQ(got.UserId, "u7");
  EXPECT_EQ(got.NickName, "");
  EXPECT_EQ(got.HeadPath, "");
  EXPECT_EQ(handle_.signedInRecord().VexaHubSecretKey, "SK-3141");

  handle_.http_get_auth_request("Email", "x", "y", "https://acc");
  service_.answer(1, R"({"StatusCode":"200101","StatusMsg":"wrong"})");
  ASSERT_TRUE(waitFor([&] { return refused.size() == 1; }));
  EXPECT_EQ(refused[0][0].toString(), "200101");
  EXPECT_EQ(refused[0][1].toString(), "wrong");
  // The refused sign-in for x must not disturb the record of the earlier one, which still holds
  // u7.
  EXPECT_EQ(handle_.signedInRecord().UserId, "u7");
  for (const char* secret : {"Pass-7734", "AT-5521", "ACT-99", "SK-3141"})
    EXPECT_FALSE(log.all().contains(secret)) << secret;
  // The digest is searched for as well, because the request body carries it in place of the
  // password and logging the body would reveal it.
  EXPECT_FALSE(log.all().contains(md5("Pass-7734")));
}

TEST_F(AccountHandleTest, TokenGoesOverHttpsAndOnlyARealTokenIsEmitted) {
  QtLogCapture log;
  QSignalSpy token(&handle_, &CHttpHandle::sig_get_roomtoken_respond);
  handle_.http_roomtoken_request("", "s", "http://sdk:8080");
  handle_.http_roomtoken_request("a", "", "http://sdk:8080");
  EXPECT_EQ(service_.count(), 0);
  EXPECT_EQ(log.count("access or secret is empty"), 2);
  // The http site is turned into https with its port 8080 kept, and the slash in the secret
  // becomes %2F in the query.
  handle_.http_roomtoken_request("ak", "SEC/9", "http://sdk:8080");
  handle_.http_roomtoken_request("ak", "s", "https://sdk2");
  ASSERT_EQ(service_.count(), 2);
  EXPECT_EQ(service_.url(0).toString(QUrl::FullyEncoded),
            "https://sdk:8080/sdkapi/v2/app/get_token?access_key=ak&secret_key=SEC%2F9");
  EXPECT_EQ(service_.operations[0], QNetworkAccessManager::GetOperation);
  EXPECT_EQ(service_.url(1).host(), "sdk2");
  EXPECT_EQ(service_.url(1).scheme(), "https");
  service_.answer(0, R"({"token":""})");
  service_.answer(1, R"({"token":"SDKTOKEN-1"})");
  // The empty token in reply 0 produces no signal, so the wait also counts two releases; otherwise
  // the test could go on before that reply was read.
  ASSERT_TRUE(waitFor([&] { return token.size() == 1 && g_released - released0_ >= 2; }));
  EXPECT_EQ(token[0][0].toString(), "SDKTOKEN-1");
  EXPECT_FALSE(log.all().contains("SDKTOKEN-1"));
  // The short prefix matches both the plain SEC/9 and the escaped SEC%2F9 of the URL, so logging
  // the URL in either form would fail here.
  EXPECT_FALSE(log.all().contains("SEC"));
}

TEST_F(AccountHandleTest, QrQueryStripsTheUserIdAndEachReplyStandsAlone) {
  QtLogCapture log;
  handle_.setQrSignKey("K3y#Qr");
  // Each @20 is cut out of the user id wherever it stands, so u@20ser@20 becomes user in the
  // query. The user name keeps its space and is signed together with the date and the key.
  handle_.http_getHardwareCode_request("u@20ser@20", "User Name", "C1", "https://acc");
  ASSERT_EQ(service_.count(), 1);
  const QNetworkRequest r = service_.request(0);
  EXPECT_EQ(r.url().path(), "/api/qrcode/query");
  EXPECT_EQ(r.url().query(), "UserId=user");
  EXPECT_EQ(service_.body(0), "{\"CodeId\":\"C1\"}");
  EXPECT_EQ(QString(header(r, "Authorization")), md5(QByteArray(kDate) + "User NameK3y#Qr"));
  EXPECT_FALSE(log.all().contains("K3y#Qr"));

  QSignalSpy info(&handle_, &CHttpHandle::sig_get_HardwareCode_respond);
  // Data is a string that itself holds JSON, so it takes a second parse to get confRoomId out of
  // it.
  service_.answer(0, R"({"StatusCode":"000000","StatusMsg":"ok",
                         "Data":"{\"confRoomId\":\"r9\",\"confId\":\"c9\"}"})");
  ASSERT_TRUE(waitFor([&] { return info.size() == 1; }));
  handle_.http_getHardwareCode_request("u", "n", "C2", "https://acc");
  service_.answer(1, R"({"StatusCode":"400","StatusMsg":"expired"})");
  ASSERT_TRUE(waitFor([&] { return info.size() == 2; }));
  const auto first = info[0][0].value<QMap<QString, QString>>();
  const auto second = info[1][0].value<QMap<QString, QString>>();
  EXPECT_EQ(first.value("confRoomId"), "r9");
  // The whole map is compared, not single keys, so a confRoomId kept from the first reply would
  // fail the test.
  EXPECT_EQ(second, (QMap<QString, QString>{{"StatusCode", "400"}, {"StatusMsg", "expired"}}));
}

TEST_F(AccountHandleTest, QrKeyComesFromTheSettingsFile) {
  QDir().mkpath(root_ + "custom");
  QFile ini(root_ + "custom/setting.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[setting]\nqrSignKey=fromIn\n");
  // Closing flushes the buffered text to disk before the handle reads the file.
  ini.close();
  handle_.http_getHardwareCode_request("u", "n", "C", "https://acc");
  ASSERT_EQ(service_.count(), 1);
  EXPECT_EQ(QString(header(service_.request(0), "Authorization")),
            md5(QByteArray(kDate) + "nfromIn"));
}

TEST_F(AccountHandleTest, SignInResultWaitsForItsPhoto) {
  QSignalSpy ok(&handle_, &CHttpHandle::sig_get_auth_respond);
  // The escaped space in the URL is decoded for the file name, so me%20.png is stored as "me
  // .png".
  const QByteArray reply =
      R"({"StatusCode":"000000","UserId":"u","Profile":{"PhotoUrl":"http://ph/p/me%20.png"}})";
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(0, reply);
  // The second request is the photo download, which the handle starts by itself on reading the
  // sign-in reply.
  ASSERT_TRUE(waitFor([&] { return service_.count() == 2; }));
  EXPECT_EQ(service_.url(1).toString(), "http://ph/p/me .png");
  EXPECT_EQ(MyNetworkAccessManager::tagOf(service_.request(1)), HTTP_REQ_HEAD_DOWNLOAD);
  // Gives a signal emitted too early the chance to arrive; without this the check for zero would
  // pass whether or not the handle waits.
  QCoreApplication::processEvents();
  EXPECT_EQ(ok.size(), 0);
  service_.answer(1, "PNGDATA");
  ASSERT_TRUE(waitFor([&] { return ok.size() == 1; }));
  EXPECT_EQ(ok[0][0].value<PBS_UserInfo>().HeadPath, heads() + "me .png");
  EXPECT_EQ(handle_.signedInRecord().HeadPath, heads() + "me .png");
  QFile photo(heads() + "me .png");
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  EXPECT_EQ(photo.readAll(), "PNGDATA");
  // The directory is open to its owner alone. Qt reports the rights of the current user beside
  // those of the owner, so both sets appear although there are no group or other bits.
  EXPECT_EQ(QFileInfo(heads()).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

  // The photo is there: the next sign-in is answered at once.
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(2, reply);
  ASSERT_TRUE(waitFor([&] { return ok.size() == 2; }));
  // Three requests are two sign-ins and one photo. A second download would have made it four.
  EXPECT_EQ(service_.count(), 3);
}

TEST_F(AccountHandleTest, PhotosAreFetchedOnceUnlessTheirDigestDiffers) {
  const QString url = "http://ph/a.jpg";
  handle_.http_get_DownloadUserHead_request(url, "");
  handle_.http_get_DownloadUserHead_request(url, "");  // still on its way
  ASSERT_EQ(service_.count(), 1);
  service_.answer(0, "one");
  ASSERT_TRUE(waitFor([&] { return handle_.downloadsInFlight() == 0; }));
  handle_.http_get_DownloadUserHead_request(url, "");
  // Neither call fetches again: an empty digest accepts the file that is there, and a digest that
  // matches does so regardless of letter case.
  handle_.http_get_DownloadUserHead_request(url, md5("one").toUpper());
  EXPECT_EQ(service_.count(), 1);
  // The stored file holds "one", so the digest of "two" does not match and the photo is fetched
  // again and replaced.
  handle_.http_get_DownloadUserHead_request(url, md5("two"));
  ASSERT_EQ(service_.count(), 2);
  service_.answer(1, "two");
  ASSERT_TRUE(waitFor([&] { return handle_.downloadsInFlight() == 0; }));
  QFile photo(heads() + "a.jpg");
  ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
  EXPECT_EQ(photo.readAll(), "two");

  // A failed fetch leaves no file, not even a partial one.
  handle_.http_get_DownloadUserHead_request("http://ph/b.jpg", "");
  ASSERT_EQ(service_.count(), 3);
  // The error reply carries a body, so saving whatever arrived would store an HTML page as b.jpg.
  service_.answer(2, "<html>not found</html>", QNetworkReply::ContentNotFoundError);
  ASSERT_TRUE(waitFor([&] { return handle_.downloadsInFlight() == 0; }));
  EXPECT_EQ(filesUnderRoot(), QStringList({"custom/headFiles/a.jpg"}));
}

TEST_F(AccountHandleTest, RefusedPhotoNamesFetchNothing) {
  QSignalSpy ok(&handle_, &CHttpHandle::sig_get_auth_respond);
  // The name is the last part of the path after decoding: ..%2F..%2Fevil would become ../../evil
  // and leave the photo directory, and a%5C..%5Cb does the same with backslashes. A trailing slash
  // leaves no name, %01 is a control character, and %2E%2E is another spelling of two dots.
  for (const char* url :
       {"http://ph/x/..", "http://ph/x/..%2F..%2Fevil", "http://ph/x/a%5C..%5Cb",
        "http://ph/x/", "http://ph/x/a%01", "http://ph/x/%2E%2E"}) {
    handle_.http_get_DownloadUserHead_request(url, "");
  }
  EXPECT_EQ(service_.count(), 0);
  // A sign-in whose photo is refused is answered without a photo.
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(0, R"({"StatusCode":"000000","Profile":{"PhotoUrl":"http://ph/%2E%2E"}})");
  ASSERT_TRUE(waitFor([&] { return ok.size() == 1; }));
  EXPECT_EQ(ok[0][0].value<PBS_UserInfo>().HeadPath, "");
  EXPECT_EQ(service_.count(), 1);
  // Upper-case and other schemes start nothing.
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(1, R"({"StatusCode":"000000","Profile":{"PhotoUrl":"HTTP://ph/a.png"}})");
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(2, R"({"StatusCode":"000000","Profile":{"PhotoUrl":"ftp://ph/a.png"}})");
  ASSERT_TRUE(waitFor([&] { return ok.size() == 3; }));
  // Exactly the three sign-ins: none of the refused photo addresses led to a request, yet each
  // sign-in was still answered.
  EXPECT_EQ(service_.count(), 3);
  EXPECT_TRUE(filesUnderRoot().isEmpty()) << filesUnderRoot().join(",").toStdString();
}

// The department gives its id as the string "1" and the users as the number 1, and the two must
// still be joined. The account other occurs twice, and person 6 belongs to department 0, which is
// not listed.
const char kBook[] =
    R"({"statusCode":"000000","statusMsg":"success",
        "departsInfo":[{"departId":"1","departName":"HQ","parentDepartId":"0"}],
        "usersInfo":[{"id":5,"departId":1,"userId":"me","name":"Me",
                      "photoUrl":"http://ph/me.png","md5":""},
                     {"id":6,"departId":0,"userId":"other"},
                     {"id":7,"departId":1,"userId":"other"}]})";

TEST_F(AccountHandleTest, AddressBookRequestBodyAndHeaders) {
  QtLogCapture log;
  handle_.http_get_AddressBook_request("", "pw", "https://acc");
  EXPECT_EQ(log.count("userId is empty"), 1);
  EXPECT_EQ(handle_.requestType(), HTTP_REQ_ADDRESS_BOOK);
  // @20 is removed from the id in the query, giving mex, while the account in the body keeps the
  // text as it was passed.
  handle_.http_get_AddressBook_request("me@20x", "Pw-0042", "https://acc");
  ASSERT_EQ(service_.count(), 1);
  const QNetworkRequest r = service_.request(0);
  EXPECT_EQ(r.url().toString(QUrl::FullyEncoded),
            "https://acc/webConfConsole/contact/getAll?UserId=mex");
  EXPECT_EQ(service_.body(0),
            "{\"Request\":{\"body\":{\"account\":\"me@20x\",\"isZip\":\"0\",\"synctime\":\"\"},"
            "\"head\":{\"reqtime\":\"20261219070809\",\"useragent\":"
            "\"Talvo_Client_PC;0.7.5;Talvo_Client_PC;Talvo_Client_PC;\"}}}");
  EXPECT_EQ(header(r, "Content-Type"), "application/json;charset=utf-8");
  EXPECT_EQ(header(r, "Content-Length"), QByteArray::number(service_.body(0).size()));
  EXPECT_EQ(header(r, "Date"), kDate);
  EXPECT_TRUE(header(r, "Authorization").isEmpty());
  EXPECT_TRUE(header(r, "User-Agent").isEmpty());
  // The password is a parameter of the request but must not be sent in the body.
  EXPECT_FALSE(service_.body(0).contains("Pw-0042"));
}

TEST_F(AccountHandleTest, AddressBookReplyFillsTheLookupsAndTheCache) {
  QtLogCapture log;
  // The sign-in establishes that the user is me, which getSelfPerson() is checked against further
  // down.
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(0, R"({"StatusCode":"000000","UserId":"me"})");
  QSignalSpy ok(&handle_, &CHttpHandle::sig_get_auth_respond);
  ASSERT_TRUE(waitFor([&] { return ok.size() == 1; }));

  handle_.http_get_AddressBook_request("me", "", "https://acc");
  service_.answer(1, kBook);
  // Request 0 is the sign-in, 1 the book and 2 the photo of person 5. The third request thus shows
  // that the book has been read.
  ASSERT_TRUE(waitFor([&] { return service_.count() == 3; }));
  EXPECT_EQ(log.count("AddressBook ok"), 1);
  EXPECT_EQ(service_.url(2).toString(), "http://ph/me.png");
  ASSERT_EQ(handle_.getSelfPerson().size(), 1);
  EXPECT_EQ(handle_.getSelfPerson()[0]->getId(), 5);
  // The photo request has not been answered yet: the path is known as soon as the download starts,
  // before the file exists.
  EXPECT_EQ(handle_.getSelfPerson()[0]->getHeadFilePath(), heads() + "me.png");
  const auto others = handle_.getPersonById("other");
  ASSERT_EQ(others.size(), 2);
  EXPECT_EQ(others[0]->getId(), 6);
  EXPECT_EQ(others[1]->getId(), 7);
  EXPECT_TRUE(handle_.getPersonById("nobody").isEmpty());
  // This map holds one person for each account, and the later entry wins, so other leads to 7 here
  // while getPersonById() returns both 6 and 7.
  EXPECT_EQ(handle_.personsByAccount().value("other")->getId(), 7);
  // Person 6 is missing because department 0 is not this one, though the person can still be
  // looked up by account.
  EXPECT_EQ(handle_.topDepartments().value(1)->getPersons().keys(), QList<int>({5, 7}));

  QFile cache(handle_.addressBookCachePath());
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  // The cache is the reply exactly as received, line breaks included, and not a version written
  // out again from the parsed book.
  EXPECT_EQ(cache.readAll(), QByteArray(kBook));
  EXPECT_EQ(cache.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);

  QSignalSpy book(&handle_, &CHttpHandle::sig_get_AddressBook_respond);
  handle_.emitAddressBook();
  ASSERT_EQ(book.size(), 1);
  EXPECT_EQ(book[0][0].value<DepartmentList>().size(), 1);
  // Persons are counted by entry and not by account, so the two called other make three with me.
  EXPECT_EQ(book[0][1].value<PersonList>().size(), 3);

  // A refusal and a transport error keep both the held book and the cache.
  handle_.http_get_AddressBook_request("me", "", "https://acc");
  service_.answer(3, R"({"statusCode":"500","statusMsg":"busy"})");
  handle_.http_get_AddressBook_request("me", "", "https://acc");
  service_.answer(4, "", QNetworkReply::ConnectionRefusedError);
  ASSERT_TRUE(waitFor([&] { return log.count("slot_finished AddressBook error") == 2; }));
  EXPECT_EQ(handle_.getPersonById("other").size(), 2);
  cache.seek(0);
  EXPECT_EQ(cache.readAll(), QByteArray(kBook));

  // The next sign-in reads the cache.
  CHttpHandle next(HTTP_REQ_LOGIN,
                   [this](QObject* parent) { return new FakeManager(&service_, parent); });
  next.setDataRoot(root_);
  next.loadAddressBookCache();
  EXPECT_EQ(next.getPersonById("me").size(), 1);

  // One status value right: logged as read, nothing changes.
  QCoreApplication::processEvents();  // the cache's photo goes out first
  // The index is taken from the count, since the photo fetched for the second handle has shifted
  // the numbering.
  int at = service_.count();
  handle_.http_get_AddressBook_request("me", "", "https://acc");
  // The code is right but the message is "ok" and not "success", so the empty usersInfo does not
  // clear the held persons.
  service_.answer(at, R"({"statusCode":"000000","statusMsg":"ok","usersInfo":[]})");
  ASSERT_TRUE(waitFor([&] { return log.count("AddressBook ok") == 2; }));
  EXPECT_EQ(handle_.getPersonById("other").size(), 2);
  // Departments alone: rebuilt, and the persons kept.
  at = service_.count();
  handle_.http_get_AddressBook_request("me", "", "https://acc");
  service_.answer(at, R"({"statusCode":"000000","statusMsg":"success",
      "departsInfo":[{"departId":"8","departName":"New","parentDepartId":"0"}]})");
  ASSERT_TRUE(waitFor([&] { return log.count("AddressBook ok") == 3; }));
  EXPECT_EQ(handle_.topDepartments().keys(), QList<int>({8}));
  // The held persons belong to departments 0 and 1, so the new department 8 has none of them.
  EXPECT_EQ(handle_.topDepartments().value(8)->getPersonCount(), 0);
  EXPECT_EQ(handle_.getPersonById("other").size(), 2);
  // Opened anew by its path, so the read sees the file that now stands there rather than the one
  // opened earlier.
  cache.close();
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_TRUE(cache.readAll().contains("\"New\""));

}

TEST_F(AccountHandleTest, DisconnectAndDurationRequests) {
  // The environment supplies the AppId and AccountSid that the later requests put into their
  // bodies and paths.
  handle_.http_get_environmentInfo_request("u", "https://acc", true);
  service_.answer(0, R"({"StatusCode":"000000","Env":{"AppId":"app","AccountSid":"sid/1"}})");
  QSignalSpy env(&handle_, &CHttpHandle::sig_get_environmentInfo_respond);
  ASSERT_TRUE(waitFor([&] { return env.size() == 1; }));

  QtLogCapture log;
  // A missing conference id and a missing member id are each refused with a log line and nothing
  // sent. An empty user name is allowed, as the first request of the next group shows.
  handle_.http_dicconnect_request("", "m", "n", 1, "http://acc:81");
  handle_.http_dicconnect_request("c", "", "n", 1, "http://acc:81");
  handle_.http_ExtendDuration_request("", 1, 1, "https://acc");
  EXPECT_EQ(service_.count(), 1);
  EXPECT_EQ(log.count("confId or userId is empty"), 2);
  EXPECT_EQ(log.count("confId is empty"), 1);

  handle_.http_dicconnect_request("c1", "m1", "", 2, "http://acc:81");
  handle_.http_dicconnect_request("c1", "m1", "n", 2, "https://acc");
  handle_.http_ExtendDuration_request("c1", 60, 30, "https://acc/");
  handle_.http_ExtendDuration_request("c1", 60, 30, "https://acc:8443");
  ASSERT_EQ(service_.count(), 5);
  // The site's http becomes https with port 81 kept. The slash in sid/1 is escaped so that the
  // account stays a single path segment.
  EXPECT_EQ(service_.url(1).toString(QUrl::FullyEncoded),
            "https://acc:81/2013-12-26/Accounts/sid%2F1/Conference/Member/Disconnect");
  EXPECT_EQ(service_.url(2).scheme(), "https");
  EXPECT_EQ(service_.body(1),
            "{\"appId\":\"app\",\"confId\":\"c1\",\"deviceType\":\"20\",\"members\":"
            "[{\"idType\":2,\"memberId\":\"m1\",\"userName\":\"\"}],\"userId\":\"\"}");
  // The duration request goes to port 5010 whatever the site says: the first site has no port and
  // ends in a slash, the second names 8443, and both give the same URL.
  for (int i : {3, 4}) {
    EXPECT_EQ(service_.url(i).toString(),
              "https://acc:5010/REST/Conference/ExtendDuration?source=RestAPI");
  }
  EXPECT_EQ(service_.body(3),
            "{\"appId\":\"app\",\"confId\":\"c1\",\"tryMaxDuration\":60,"
            "\"tryMinDuration\":30,\"userId\":\"\"}");
  for (int i = 1; i <= 4; ++i) {
    const QNetworkRequest r = service_.request(i);
    EXPECT_EQ(header(r, "Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(header(r, "Content-Length"), QByteArray::number(service_.body(i).size()));
    EXPECT_EQ(header(r, "Date"), kDate);
    EXPECT_TRUE(header(r, "Authorization").isEmpty());
  }

  QSignalSpy disconnect(&handle_, &CHttpHandle::sig_dicconnect_respond);
  QSignalSpy duration(&handle_, &CHttpHandle::sig_ExtendDuration_respond);
  service_.answer(1, R"({"statusCode":"000000","statusMsg":"done"})");
  service_.answer(2, R"({"statusCode":"112","statusMsg":"not host"})");
  service_.answer(3, R"({"statusMsg":"?"})");
  service_.answer(4, "not json");
  // Five releases are the environment reply and these four. Waiting for them makes sure both
  // duration replies have been read before their signals are counted.
  ASSERT_TRUE(waitFor([&] { return disconnect.size() == 2 && g_released - released0_ >= 5; }));
  EXPECT_TRUE(disconnect[0][0].toBool());
  EXPECT_FALSE(disconnect[1][0].toBool());
  EXPECT_EQ(disconnect[1][1].toString(), "112");
  EXPECT_EQ(disconnect[1][2].toString(), "not host");
  ASSERT_EQ(duration.size(), 1);
  // Neither duration reply holds a status code. One signal is expected for the two, and its value
  // is -1.
  EXPECT_EQ(duration[0][0].toInt(), -1);
}

TEST_F(AccountHandleTest, FeedbackAndLogUpload) {
  handle_.http_get_auth_request("Email", "n", "p", "https://acc");
  service_.answer(0, R"({"StatusCode":"000000","UserId":"me 1"})");
  QSignalSpy ok(&handle_, &CHttpHandle::sig_get_auth_respond);
  ASSERT_TRUE(waitFor([&] { return ok.size() == 1; }));

  // The category 4 appears twice in the body, as Category and as the only entry of Tags.
  handle_.http_feedback_request(4, "slow video", {}, "https://acc");
  ASSERT_EQ(service_.count(), 2);
  EXPECT_EQ(service_.url(1).toString(QUrl::FullyEncoded),
            "https://acc/feedback/upload?UserId=me%201");
  EXPECT_EQ(service_.body(1),
            "{\"FeedBack\":{\"Category\":4,\"Content\":\"slow video\",\"Photos\":[]},"
            "\"Tags\":[4]}");
  QSignalSpy feedback(&handle_, &CHttpHandle::sig_feedback_respond);
  service_.answer(1, R"({"StatusCode":"000000"})");
  ASSERT_TRUE(waitFor([&] { return feedback.size() == 1; }));
  // The reply reports success but holds no feedback id, which is signalled as -1.
  EXPECT_EQ(feedback[0][0].toInt(), -1);

  QSignalSpy upload(&handle_, &CHttpHandle::sig_upload_logs_response);
  // The file does not exist, so the failure is signalled before the call returns and the request
  // count stays at 2.
  handle_.http_UploadLog_request(77, root_ + "missing/logs.zip", {}, "https://acc");
  ASSERT_EQ(upload.size(), 1);
  EXPECT_EQ(upload[0][0].toString(), "-1");
  EXPECT_EQ(upload[0][1].toString(), QString::fromUtf8("上传失败！"));
  EXPECT_EQ(service_.count(), 2);

  QDir().mkpath(root_ + "pack");
  QFile package(root_ + "pack/logs 1.zip");
  ASSERT_TRUE(package.open(QIODevice::WriteOnly));
  package.write("PK\x03\x04zipbytes");
  package.close();
  handle_.http_UploadLog_request(77, package.fileName(), {}, "https://acc");
  ASSERT_EQ(service_.count(), 3);
  const QNetworkRequest r = service_.request(2);
  EXPECT_EQ(r.url().toString(), "https://acc/feedback/log/upload?FeedbackId=77");
  EXPECT_EQ(header(r, "Date"), kDate);
  EXPECT_TRUE(header(r, "Content-Type").startsWith("multipart/form-data; boundary="));
  const QByteArray body = service_.body(2);
  // The part's content follows its header after one empty line, byte for byte, and only the file's
  // name is sent, not its directory.
  EXPECT_TRUE(body.contains(
      "Content-Disposition: form-data; name=\"file\"; filename=\"logs 1.zip\"\r\n\r\n"
      "PK\x03\x04zipbytes\r\n"))
      << body.constData();
  // A count other than one means that the handle has made a further network manager by the time
  // the upload goes out.
  EXPECT_NE(service_.managers.size(), 1);
  service_.answer(2, R"({"StatusCode":"000000","StatusMsg":"received"})");
  ASSERT_TRUE(waitFor([&] { return upload.size() == 2; }));
  EXPECT_EQ(upload[1][0].toString(), "000000");
  EXPECT_EQ(upload[1][1].toString(), "received");
  handle_.http_UploadLog_request(78, package.fileName(), {}, "https://acc");
  service_.answer(3, "", QNetworkReply::ConnectionRefusedError);
  ASSERT_TRUE(waitFor([&] { return upload.size() == 3; }));
  // A transport error gives the same code as a missing file, so the receiver needs to handle one
  // kind of failure.
  EXPECT_EQ(upload[2][0].toString(), "-1");
}

// A handle on a thread of its own, as the program runs it.
struct HandleOnThread {
  // As in the fixture above, the comma expression runs the set-up before the handle is built, here
  // including the registration of the types that queued signals carry between threads.
  HandleOnThread()
      : plugins((withoutNetworkStatusPlugins(), registerHttpMetaTypes(), 0)),
        handle(HTTP_REQ_LOGIN,
               [this](QObject* parent) { return new FakeManager(&service, parent); }) {
    handle.setDataRoot(root.path() + "/");
  }
  // The thread member is destroyed first, and destroying a QThread that still runs ends the
  // program, so it has to be stopped before the members go.
  ~HandleOnThread() { stop(); }
  // An object can only be moved away by the thread it lives in, so the move is made here by the
  // test's thread, before the new one runs.
  void start() {
    handle.moveToThread(&thread);
    thread.start();
  }
  // Back on the test's thread, so that it is destroyed where it was made.
  void stop() {
    // Makes a second call harmless: tests stop the handle themselves, and the destructor calls
    // this again.
    if (!thread.isRunning())
      return;
    // Qt lets an object be moved only from its current thread, so the move back runs there, and it
    // has to happen before quit() ends that thread's event loop.
    runOnThread(&thread, [this] { handle.moveToThread(qApp->thread()); });
    thread.quit();
    thread.wait();
  }

  int plugins;
  FakeService service;
  CHttpHandle handle;
  QTemporaryDir root;
  QThread thread;
};

TEST(HttpSenderAccountTest, RequestsReachTheHandleOnItsThread) {
  HandleOnThread h;
  FakeService& service = h.service;
  CHttpHandle& handle = h.handle;
  HttpSender sender;
  // Connected while the handle is still on the test's thread; the signals are emitted only after
  // start() has moved it.
  sender.initConnect(&handle);
  h.start();
  Q_EMIT sender.sig_http_check_evninfo_request("u", "https://a", true);
  Q_EMIT sender.sig_http_environmentInfo_request("u", "https://a", true);
  Q_EMIT sender.sig_http_auth_request("Email", "n", "p", "https://a");
  Q_EMIT sender.sig_http_roomtoken_request("a", "s", "https://a");
  Q_EMIT sender.sig_http_getHardwareCode_request("u", "n", "c", "https://a");
  Q_EMIT sender.sig_http_AddressBook_request("u", "p", "https://a");
  Q_EMIT sender.sig_http_dicconnect_request("c", "u", "n", 1, "https://a");
  Q_EMIT sender.sig_http_ExtendDuration_request("c", 1, 1, "https://a");
  Q_EMIT sender.sig_http_feedback_request(1, "x", {"p"}, "https://a");
  // All nine signals must lead to a request. The handle's one thread takes them in the order they
  // were emitted, so index i below is the i-th signal.
  ASSERT_TRUE(waitFor([&] { return service.count() == 9; }));
  const char* paths[] = {"/profile/environment/get", "/profile/environment/get", "/auth/login",
                         "/sdkapi/v2/app/get_token", "/api/qrcode/query",
                         "/webConfConsole/contact/getAll"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(service.url(i).path(), paths[i]);
  // The sender is destroyed before h, so the handle's thread is ended while both still exist.
  h.stop();
}

// The GUI thread reads the held book while the handle's thread reads new
// replies into it and fetches their photos.
TEST(AddressBookThreadsTest, LookupsRunWhileRepliesAreRead) {
  HandleOnThread h;
  FakeService& service = h.service;
  CHttpHandle& handle = h.handle;
  QTemporaryDir& root = h.root;
  h.start();
  const int released0_ = g_released;
  const int rounds = 20;
  // Index of the next request to answer. All requests of a round are answered before the next
  // begins, so it then equals the service's count.
  int answered = 0;
  for (int round = 0; round < rounds; ++round) {
    QJsonArray users;
    // Ids 1 to 50 repeat in each round while the photo names contain the round, so the persons are
    // replaced but 50 new photos are fetched each time.
    for (int i = 1; i <= 50; ++i) {
      users << QJsonObject{{"id", i},
                           {"departId", i % 3},
                           {"userId", QStringLiteral("u%1").arg(i % 7)},
                           {"photoUrl", QStringLiteral("http://ph/%1-%2.png").arg(round).arg(i)}};
    }
    const QJsonObject reply{
        {"statusCode", "000000"},
        {"statusMsg", "success"},
        {"departsInfo", QJsonArray{QJsonObject{{"departId", "1"}, {"parentDepartId", "0"}},
                                   QJsonObject{{"departId", "2"}, {"parentDepartId", "1"}}}},
        {"usersInfo", users}};
    // Requests are made on the thread the handle lives in; only the lookups below are called from
    // this one.
    runOnThread(&h.thread, [&handle] {
      handle.http_get_AddressBook_request("u1", "", "https://acc");
    });
    ASSERT_TRUE(waitFor([&] { return service.count() > answered; }));
    service.answer(answered++, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // Read while the reply is parsed and its photos go out.
    QSignalSpy book(&handle, &CHttpHandle::sig_get_AddressBook_respond);
    // Keeps reading until all 50 photo requests have gone out, with at most 200 passes so that a
    // stalled handle ends the loop and fails the wait below.
    for (int i = 0; i < 200 && service.count() < answered + 50; ++i) {
      for (const PersonPtr& p : handle.getPersonById("u3"))
        EXPECT_EQ(p->getAccount(), "u3");
      handle.emitAddressBook();
      for (const DepartmentPtr& d : handle.topDepartments())
        (void)d->getPersons().size();
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return service.count() == answered + 50; }));
    for (int i = 0; i < 50; ++i)
      service.answer(answered++, "img");
  }
  // A round has one book reply and 50 photos, so 20 rounds make 1020 releases. Reaching that
  // number means no reply is still being handled when the files are counted.
  ASSERT_TRUE(waitFor([&] { return g_released - released0_ >= rounds * 51; }));
  // Among 1 to 50 the ids 3, 10, 17, 24, 31, 38 and 45 leave 3 when divided by 7. Seven, and not
  // 140, shows that each reply replaced the persons of the one before.
  EXPECT_EQ(handle.getPersonById("u3").size(), 7);
  h.stop();
  EXPECT_EQ(QDir(root.path() + "/custom/headFiles").entryList(QDir::Files).size(),
            rounds * 50);
}

}  // namespace
