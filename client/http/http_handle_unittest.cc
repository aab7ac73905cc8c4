/*
 * Drives CHttpHandle through a fake network manager, so that requests are recorded in a
 * FakeService and answered by the test in the order it chooses. A typical case puts a QSignalSpy
 * on a signal, sends a request, passes a body or an error to answer(), and reads the success flag
 * and the record from the spy. Requests are numbered as they go out, so the indexes given to url()
 * and answer() depend on the calls made before them. The remaining tests cover storing a value in
 * a JSON file and HttpSender, whose signals carry requests to a handle on another thread.
 */
#include "http/http_handle.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include "gtest/gtest.h"
#include "http/http_sender.h"
#include "http/meeting_parsers.h"
#include "http/testing/fake_network.h"
#include "testing/qt_log_capture.h"
#include "testing/thread_handover.h"

namespace {

using namespace fake_network;

class HttpHandleTest : public ::testing::Test {
 protected:
  // The initializers run in the order the members are declared. The comma expression calls
  // withoutNetworkStatusPlugins() before handle_ is built and leaves 0 in plugins_. service_ comes
  // before handle_ because the factory passes its address to each manager, including one made
  // later as a replacement.
  HttpHandleTest()
      : plugins_((withoutNetworkStatusPlugins(), 0)),
        handle_(HTTP_REQ_LOGIN,
                [this](QObject* parent) { return new FakeManager(&service_, parent); }) {
    registerHttpMetaTypes();
  }

  QUrlQuery query(int i) { return QUrlQuery(service_.url(i)); }

  int plugins_;
  FakeService service_;
  CHttpHandle handle_;
};

// There is no room_servers member here, and a sign-in answered with this body is still expected to
// succeed.
const char kLogin[] =
    R"({"ret":0,"name":"n","room_id":"r","room_token":"t","session_id":"s",
        "user_id":1,"site_id":2})";

TEST_F(HttpHandleTest, SignInSendsTheDigestAndEncodedUser) {
  // The limits lie at 50 characters: a user and password of 50 are sent, 51 in either sends
  // nothing. An empty password is accepted, an empty site is not.
  const struct {
    QString user;
    QString pwd;
    QString site;
    bool sent;
    QString path;
  } cases[] = {
      {QString(50, 'u'), QString(50, 'p'), "https://h:1", true, "/nyx2api/v1/auth/login"},
      {QString(51, 'u'), "p", "https://h:1", false, ""},
      {"u", QString(51, 'p'), "https://h:1", false, ""},
      {"a&b#c+d e=f", "", "https://h:1/", true, "/nyx2api/v1/auth/login"},
      {"u", "p", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user.left(12).toStdString());
    const int before = service_.count();
    handle_.http_login_request(c.user, c.pwd, c.site);
    // The count is read straight after the call, so a request must reach the manager before
    // http_login_request returns.
    ASSERT_EQ(c.sent ? before + 1 : before, service_.count());
    if (!c.sent)
      continue;
    const QUrl url = service_.url(before);
    EXPECT_EQ(c.path, url.path());
    QUrlQuery q(url);
    // The user has to come back whole after decoding. Together with the count of two items, this
    // shows that the & in it did not split the query.
    EXPECT_EQ(c.user, q.queryItemValue("email", QUrl::FullyDecoded));
    EXPECT_EQ(md5Hex(c.pwd), q.queryItemValue("password"));
    EXPECT_EQ(2, q.queryItems().size());
  }
  // The digest of empty input is not empty, so an empty password still sends 32 hex digits.
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", md5Hex(""));
}

TEST_F(HttpHandleTest, OnlySignInsLoseTheTrailingSlash) {
  handle_.http_relogin_request("u", "p", "https://h/");
  handle_.http_login_by_session("https://h/", "sid");
  handle_.http_check_update_request("v2.5.2", "1", "jh", "https://h/");
  ASSERT_EQ(3, service_.count());
  EXPECT_EQ("/nyx2api/v1/auth/login", service_.url(0).path());
  EXPECT_EQ("//nyx2api/v1/auth/single_login", service_.url(1).path());
  EXPECT_EQ("self_version=v2.5.2&client_type=pc&site_id=1&app_scheme=jh",
            service_.url(2).query());
}

TEST_F(HttpHandleTest, RoomRequestsBuildTheirQueries) {
  // Empty arguments are refused with false before anything changes: the current type is still the
  // one given to the constructor, and nothing was sent.
  EXPECT_FALSE(handle_.requestParams("https://h", "", true, "", false));
  EXPECT_FALSE(handle_.requestRoomToken("https://h", "r", ""));
  EXPECT_EQ(HTTP_REQ_LOGIN, handle_.requestType());
  EXPECT_EQ(0, service_.count());
  // The last argument of requestParams picks the type, 1003 for false and 1004 for true.
  // session_id is added only when the session is not empty, and the space in "r 1" goes out as
  // %20.
  const struct {
    bool check;
    QString session;
    bool login;
    int type;
    QString query;
  } cases[] = {
      {true, "", false, 1003, "room_id=r%201&check_have_host=true"},
      {false, "s", false, 1003, "room_id=r%201&check_have_host=false&session_id=s"},
      {true, "s", true, 1004, "room_id=r%201&check_have_host=true&session_id=s"},
  };
  for (const auto& c : cases) {
    const int i = service_.count();
    EXPECT_TRUE(handle_.requestParams("https://h", "r 1", c.check, c.session, c.login));
    EXPECT_EQ(c.type, handle_.requestType());
    EXPECT_EQ(c.query, service_.url(i).query(QUrl::FullyEncoded));
  }
  // Unlike requestParams, the room lock sends session_id even when it is empty. Its index is 3
  // because the loop above sent requests 0 to 2.
  handle_.http_room_lock("https://h", "r", "", true);
  EXPECT_EQ("room_id=r&session_id=&is_lock=true", service_.url(3).query());
  handle_.http_room_pass_validate("https://h", "r", md5Hex("x"));
  EXPECT_EQ("/nyx2api/v1/room/room_pass_validate", service_.url(4).path());
}

// Both requests are open together and answered in reverse. If replies were routed by the current
// type alone, both would end up at the same signal.
TEST_F(HttpHandleTest, RepliesGoToTheirTagsSignal) {
  QtLogCapture log;
  QSignalSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  QSignalSpy relogin(&handle_, &CHttpHandle::sig_relogin_token);
  handle_.http_relogin_request("u", "p", "https://h");
  handle_.http_login_by_session("https://h", "s");
  service_.answer(1, kLogin);  // the later request first
  service_.answer(0, kLogin);
  ASSERT_TRUE(waitFor([&] { return login.size() == 1 && relogin.size() == 1; }));
  EXPECT_TRUE(login.at(0).at(0).toBool());
  EXPECT_EQ("t", login.at(0).at(1).value<LoginRespond>().room_token);
  // The 1022 reply matched the current type; the 1006 reply did not.
  EXPECT_EQ(1, log.count("vars:"));
  EXPECT_EQ(HTTP_REQ_RELOGIN, handle_.requestType());
}

TEST_F(HttpHandleTest, UntaggedReplyFollowsTheCurrentType) {
  QSignalSpy token(&handle_, &CHttpHandle::sig_room_token_respond);
  handle_.setRequestType(HTTP_REQ_ROOM_TOKEN);
  QNetworkRequest untagged(QUrl("https://h/x"));
  FakeReply* reply = new FakeReply(untagged, nullptr);
  // This reply is not made by the handle's manager, so its finished signal is wired to
  // slot_finished by hand. With no tag on the request, the type set above decides which signal is
  // emitted.
  QObject::connect(reply, &QNetworkReply::finished, &handle_,
          [this, reply] { handle_.slot_finished(reply); });
  reply->answer(R"({"ret":7})", QNetworkReply::NoError);
  // No wait is needed: the reply, the handle and the spy share one thread, so the signal has fired
  // by the time answer() returns.
  ASSERT_EQ(1, token.size());
  EXPECT_EQ(7, token.at(0).at(1).value<RoomToken>().ret);
}

TEST_F(HttpHandleTest, NetworkErrorsReachTheTypesSignal) {
  QSignalSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  QSignalSpy update(&handle_, &CHttpHandle::sig_check_update_respond);
  QSignalSpy params(&handle_, &CHttpHandle::sig_get_param_respond);
  const int before = g_released;
  handle_.http_login_request("u", "p", "https://h");
  handle_.http_check_update_request("v", "1", "jh", "https://h");
  handle_.requestParams("https://h", "r", false, "", false);
  service_.answer(0, "", QNetworkReply::ContentNotFoundError);  // 203
  service_.answer(1, "", QNetworkReply::OperationCanceledError);  // 5
  service_.answer(2, "", QNetworkReply::OperationCanceledError);
  // The wait goes by g_released and not by a signal, because the version check emits none on
  // failure. Once all three replies are released, a zero count for update means it stayed silent,
  // not that it was late.
  ASSERT_TRUE(waitFor([&] { return g_released == before + 3; }));
  ASSERT_EQ(1, login.size());
  EXPECT_FALSE(login.at(0).at(0).toBool());
  EXPECT_EQ(203, login.at(0).at(1).value<LoginRespond>().ret);
  EXPECT_EQ(0, update.size());  // the version check says nothing
  ASSERT_EQ(1, params.size());
  EXPECT_EQ(5, params.at(0).at(1).value<ParamInfo>().ret);
}

// A site that is no address sends nothing, but the request is answered
// as one that failed, as a caller waits for it.
TEST_F(HttpHandleTest, ASiteThatIsNoAddressAnswersWithTheFailure) {
  QtLogCapture log;
  QSignalSpy params(&handle_, &CHttpHandle::sig_get_param_respond);
  QSignalSpy token(&handle_, &CHttpHandle::sig_room_token_respond);
  // The space makes the host invalid. The call still returns true, so true means that an answer
  // will come through the signal, not that a request was sent.
  EXPECT_TRUE(handle_.requestParams("https://h h", "r", false, "", false));
  EXPECT_TRUE(handle_.requestRoomToken("https://h h", "r", "n"));
  EXPECT_EQ(0, service_.count());
  // The event loop has not run since the calls, so the failure is emitted before requestParams
  // returns.
  ASSERT_EQ(1, params.size());
  EXPECT_FALSE(params.at(0).at(0).toBool());
  EXPECT_EQ(int(QNetworkReply::ProtocolUnknownError), params.at(0).at(1).value<ParamInfo>().ret);
  ASSERT_EQ(1, token.size());
  EXPECT_FALSE(token.at(0).at(0).toBool());
  EXPECT_EQ(2, log.count("invalid site address"));
}

TEST_F(HttpHandleTest, UnknownErrorReplacesTheManagerButAnswersRepliesInFlight) {
  QSignalSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  QSignalSpy lock(&handle_, &CHttpHandle::sig_room_lock_respond);
  QNetworkAccessManager* first = handle_.mainManager();
  // A QPointer turns null when its object is deleted, so it can tell when the old manager goes.
  // The raw pointer serves only for comparing addresses.
  QPointer<QNetworkAccessManager> firstAlive(first);
  handle_.http_login_request("u", "p", "https://h");
  handle_.http_room_lock("https://h", "r", "s", false);
  // UnknownNetworkError makes the handle switch to a new manager. Request 1 is still open on the
  // old one and must get its answer all the same.
  service_.answer(0, "", QNetworkReply::UnknownNetworkError);  // 99
  ASSERT_TRUE(waitFor([&] { return login.size() == 1; }));
  EXPECT_EQ(99, login.at(0).at(1).value<LoginRespond>().ret);
  // The old manager is still alive here, so the new one cannot have been given the same address.
  EXPECT_NE(first, handle_.mainManager());
  EXPECT_TRUE(firstAlive);  // the lock request still rides on it
  // This is request 2 and goes through the new manager, while request 1 is answered through the
  // old one.
  handle_.http_login_request("u", "p", "https://h");
  service_.answer(1, R"({"ret":0,"msg":"locked"})");
  service_.answer(2, kLogin);
  ASSERT_TRUE(waitFor([&] { return lock.size() == 1 && login.size() == 2; }));
  EXPECT_EQ("locked", lock.at(0).at(1).value<RoomLock>().msg);
  EXPECT_TRUE(login.at(1).at(0).toBool());
  // With its last reply answered, the old manager must be deleted, or each such error would leave
  // one behind. The wait allows for a deletion that happens in the event loop.
  EXPECT_TRUE(waitFor([&] { return firstAlive.isNull(); }));
}

TEST_F(HttpHandleTest, EndingRequestsDropsThoseInFlightAndLaterOnesGoOut) {
  QSignalSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  QPointer<QNetworkAccessManager> first(handle_.mainManager());
  QPointer<FakeReply> inFlight;
  handle_.http_login_request("u", "p", "https://h");
  ASSERT_TRUE(waitFor([&] { return service_.replies.size() == 1; }));
  inFlight = service_.replies.at(0);
  handle_.endRequests();
  // The manager went at once, its reply with it, and no answer came.
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(inFlight.isNull());
  // Lets queued events run first, so that an answer still on its way would show up in the spy.
  QCoreApplication::processEvents();
  EXPECT_EQ(0, login.size());
  handle_.http_login_request("u", "p", "https://h");
  // The dropped request keeps index 0, so the new one is 1.
  service_.answer(1, kLogin);
  ASSERT_TRUE(waitFor([&] { return login.size() == 1; }));
  EXPECT_TRUE(login.at(0).at(0).toBool());
}

TEST_F(HttpHandleTest, InvalidUtf8IsReplacedThenParsed) {
  QSignalSpy lock(&handle_, &CHttpHandle::sig_room_lock_respond);
  handle_.http_room_lock("https://h", "r", "s", true);
  // The byte 0xff never occurs in valid UTF-8, and Qt's JSON parser refuses a document that holds
  // it. It therefore has to become U+FFFD before parsing.
  service_.answer(0, QByteArray("{\"ret\":0,\"msg\":\"a\xff\"}"));
  ASSERT_TRUE(waitFor([&] { return lock.size() == 1; }));
  EXPECT_EQ(QString("a") + QChar(0xFFFD), lock.at(0).at(1).value<RoomLock>().msg);
}

// The query of this request carries the session id, so the log may show the address only up to the
// path.
TEST_F(HttpHandleTest, AFailedRequestLogsItsAddressWithoutTheQuery) {
  QtLogCapture log;
  QSignalSpy lock(&handle_, &CHttpHandle::sig_room_lock_respond);
  handle_.http_room_lock("https://h", "r", "sess-secret", true);
  service_.answer(0, "", QNetworkReply::ContentNotFoundError);
  ASSERT_TRUE(waitFor([&] { return lock.size() == 1; }));
  EXPECT_TRUE(log.all().contains("Error transferring https://h/nyx2api/v1/room/room_lock"))
      << log.all().toStdString();
  EXPECT_FALSE(log.all().contains("sess-secret"));
}

TEST_F(HttpHandleTest, RoomPasswordStaysOutOfTheLog) {
  QtLogCapture log;
  QSignalSpy params(&handle_, &CHttpHandle::sig_get_param_respond_login);
  handle_.requestParams("https://h", "r", true, "sess-secret", true);
  service_.answer(0, R"({"ret":0,"msg":"","data":{"room_password":"hunter2"}})");
  ASSERT_TRUE(waitFor([&] { return params.size() == 1; }));
  // The flag is false for this body, so the log is searched after an answer that was turned down,
  // with the password already received.
  EXPECT_FALSE(params.at(0).at(0).toBool());
  EXPECT_FALSE(log.all().contains("hunter2"));
  EXPECT_FALSE(log.all().contains("sess-secret"));
}

// A missing or empty file counts as an empty object and gets the value. An existing member is
// replaced, "old" by "me", while others such as "a" stay.
TEST(SetJsonFileValueTest, StoresBesideOtherMembers) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    const char* content;  // nullptr: no file
    bool stored;
  } cases[] = {
      {"missing", nullptr, true},
      {"empty", "", true},
      {"other member", R"({"a":"1","regsitername":"old"})", true},
      {"not json", "{broken", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    if (c.content) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    CHttpHandle::setJsonFileValue(path, "regsitername", "me");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    if (!c.stored) {
      // A file that cannot be parsed must stay as it was, byte for byte, so that its content is
      // not lost.
      EXPECT_EQ(QByteArray(c.content), after);
      continue;
    }
    const QJsonObject o = QJsonDocument::fromJson(after).object();
    EXPECT_EQ("me", o.value("regsitername").toString());
    if (QByteArray(c.content ? c.content : "").contains("\"a\"")) {
      EXPECT_EQ("1", o.value("a").toString());
    }
  }
}

// The sender's requests cross to the handle's thread in emission order.
TEST(HttpSenderTest, SignalsReachTheHandleOnItsThread) {
  withoutNetworkStatusPlugins();
  registerHttpMetaTypes();
  // A queued connection copies its arguments into an event, which works only for types registered
  // with Qt.
  qRegisterMetaType<uint32>("uint32");
  FakeService service;
  CHttpHandle handle(HTTP_REQ_LOGIN, [&](QObject* parent) {
    return new FakeManager(&service, parent);
  });
  QtLogCapture log;
  HttpSender sender;
  sender.initConnect(&handle);
  // If the second call connected again, each signal would send its request twice and the count of
  // 10 below would not hold.
  sender.initConnect(&handle);  // connected once
  EXPECT_EQ(1, log.count("initConnect b"));
  EXPECT_EQ(1, log.count("initConnect e"));
  QThread thread;
  // From here on the sender's signals are queued for the handle, as it lives on another thread
  // than the one emitting.
  handle.moveToThread(&thread);
  // Emitted before the thread's loop runs: carried out once it does.
  Q_EMIT sender.sig_http_define_info_request("https://h", "v", "1");
  thread.start();
  Q_EMIT sender.sig_http_check_update_request("v2.5.2", "1", "jh", "https://h");
  Q_EMIT sender.sig_requestRoomToken("https://h", "r", "n");
  Q_EMIT sender.sig_requestParams("https://h", "r", true, "", true);
  Q_EMIT sender.sig_http_room_pass_validate("https://h", "r", "d");
  Q_EMIT sender.sig_http_room_lock("https://h", "r", "s", true);
  Q_EMIT sender.sig_http_refresh_session("https://h", "s", "t");
  Q_EMIT sender.sig_loginbySessionid("https://h", "s");
  Q_EMIT sender.sig_http_relogin_request("u", "p", "https://h");
  Q_EMIT sender.sig_http_login_request("u", "p", "https://h");
  Q_EMIT sender.sig_requestParams("https://h", "", true, "", true);  // refused
  // Eleven signals were emitted, but the last has an empty room id and sends nothing, which leaves
  // 10.
  ASSERT_TRUE(waitFor([&] { return service.count() == 10; }));
  const char* paths[] = {"get_rtc_user_defined_info", "get_version", "get_room_token",
                         "get_room_params", "room_pass_validate", "room_lock",
                         "refresh", "single_login", "login", "login"};
  // Events posted to one object from one thread run in the order they were posted, so paths lists
  // the requests as emitted.
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(service.url(i).path().endsWith(paths[i])) << i;
  EXPECT_EQ(1, log.count("timestamp:0"));
  {
    // The HTTP thread works with service too, so managers is read under its mutex.
    std::lock_guard<std::mutex> lock(service.mutex);
    for (QNetworkAccessManager* m : service.managers)
      EXPECT_EQ(&thread, m->thread());
  }
  // A reply answered on the HTTP thread arrives on this one.
  QSignalSpy token(&handle, &CHttpHandle::sig_room_token_respond);
  Qt::HANDLE receiver = nullptr;
  // The context object lives on the test thread, so the lambda is queued to run here. Without it
  // the lambda would run on the emitting thread. It also means receiver is written and read on one
  // thread.
  QObject context;
  QObject::connect(&handle, &CHttpHandle::sig_room_token_respond, &context,
                   [&](bool, RoomToken) { receiver = QThread::currentThreadId(); });
  service.answer(2, R"({"ret":7})");
  ASSERT_TRUE(waitFor([&] { return receiver != nullptr; }));
  EXPECT_EQ(QThread::currentThreadId(), receiver);
  // The spy was filled on the HTTP thread: read once that thread ran
  // something after it, in a wait the thread checker follows.
  runOnThread(&thread, [] {});
  EXPECT_EQ(1, token.size());
  // An object can be moved away only by the thread it lives on, so the handle is sent back from
  // there. This has to happen before quit(), while that thread still runs its loop, and lets the
  // handle be destroyed on the test thread.
  runOnThread(&thread, [&] { handle.moveToThread(qApp->thread()); });
  thread.quit();
  thread.wait();
}

}  // namespace
