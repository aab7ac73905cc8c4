// The REST client against the fake meeting service on 127.0.0.1 over HTTP
// and HTTPS: what the service receives, certificate checks, old TLS,
// resets and stalls.

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/qt_log_capture.h"

namespace {

using rtcimp::testing::RestServiceFixture;
using rtcimp::testing::ServiceRequest;

// Runs this thread's event loop in slices until done() holds or ms have passed. Without
// processEvents the client's socket events and signals would not be handled while the test waits.
// done() is asked again at the end, so a condition met in the last slice still counts.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// user_id is a JSON number here, while the login test expects the string "12" in LoginRespond.
const char kLogin[] =
    R"({"ret":0,"name":"n","room_id":"r","room_token":"tok","session_id":"sid",
        "user_id":12,"site_id":3,"room_servers":["s1"]})";

// The suite runs each TEST_P once per scheme. service_ is declared before handle_, so the client
// is destroyed first and never outlives the service it talks to.
class MeetingServiceTest : public ::testing::TestWithParam<RestServiceFixture::Scheme> {
 protected:
  // Registered before any test builds a QSignalSpy, which stores signal arguments as QVariant and
  // needs to know their types.
  MeetingServiceTest() : service_(GetParam()) { registerHttpMetaTypes(); }

  // The service is already constructed by now, so ok() only reports whether it came up. For HTTPS
  // the handle must be given the service's CA, or the handshake would fail as in the TLS test
  // below.
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("python3"), "python3");
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
    ASSERT_TRUE(service_.ok()) << service_.error();
    if (GetParam() == RestServiceFixture::kHttps)
      handle_.setCaFile(QString::fromStdString(service_.ca()));
  }

  QString site() const { return QString::fromStdString(service_.url()); }

  RestServiceFixture service_;
  CHttpHandle handle_;
};

TEST_P(MeetingServiceTest, ServiceReceivesTheFieldsInOrder) {
  QSignalSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  ASSERT_TRUE(service_.SetReply("/nyx2api/v1/auth/login", 200, kLogin));
  // These characters have a meaning in a URL: a bare & would start another field and # would end
  // the query. Getting the same text back proves the encoding.
  const QString user = "a&b#c+d e=f";
  // The extra slash must be dropped by the sign-in, as the path checked below starts with a single
  // one.
  handle_.http_login_request(user, "secret", site() + "/");
  ASSERT_TRUE(waitFor([&] { return login.size() == 1; }));
  EXPECT_TRUE(login.at(0).at(0).toBool());
  const LoginRespond r = login.at(0).at(1).value<LoginRespond>();
  EXPECT_EQ(0, r.ret);
  EXPECT_EQ("12", r.user_id);
  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ("GET", request.method);
  EXPECT_EQ("/nyx2api/v1/auth/login", request.path);
  EXPECT_EQ((std::vector<std::string>{"email", "password"}), request.names());
  EXPECT_EQ(user.toStdString(), request.param("email"));
  // The password goes out as its MD5 digest in hex, not as typed.
  EXPECT_EQ("5eb65d433a752f20d1da4eb86c784c8a", request.param("password"));

  QSignalSpy params(&handle_, &CHttpHandle::sig_get_param_respond);
  ASSERT_TRUE(service_.SetReply("/nyx2api/v1/room/get_room_params", 200,
                                R"({"ret":10501,"msg":"closed"})"));
  // The empty session is left out of the query, so only two names are expected.
  handle_.requestParams(site(), "room 1", true, "", false);
  ASSERT_TRUE(waitFor([&] { return params.size() == 1; }));
  EXPECT_EQ(10501, params.at(0).at(1).value<ParamInfo>().ret);
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ((std::vector<std::string>{"room_id", "check_have_host"}), request.names());
  EXPECT_EQ("room 1", request.param("room_id"));
}

// Callers have to look at both the flag and ret. A body that is no JSON gives true with ret -1,
// JSON without a string msg gives false with -1, and a failed transfer gives false with the
// QNetworkReply error number as ret.
TEST_P(MeetingServiceTest, FaultsOfTheServiceReachTheSignal) {
  const struct {
    const char* name;
    int status;
    const char* body;
    bool reset;
    bool ok;
    int ret;
  } cases[] = {
      {"good", 200, R"({"ret":0,"msg":"success"})", false, true, 0},
      {"not json", 200, "<html>bad gateway</html>", false, true, -1},
      {"missing msg", 200, R"({"ret":0})", false, false, -1},
      {"msg of the wrong kind", 200, R"({"ret":0,"msg":5})", false, false, -1},
      {"server error", 500, "oops", false, false,
       int(QNetworkReply::InternalServerError)},
      {"reset", 200, "", true, false, int(QNetworkReply::RemoteHostClosedError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spy per case, so that size() == 1 counts this case's answer alone.
    QSignalSpy pass(&handle_, &CHttpHandle::sig_room_pass_invalidate);
    ASSERT_TRUE(service_.SetReply("/nyx2api/v1/room/room_pass_validate", c.status,
                                  c.body, 0, false, c.reset));
    handle_.http_room_pass_validate(site(), "r", md5Hex("pw"));
    ASSERT_TRUE(waitFor([&] { return pass.size() == 1; }));
    EXPECT_EQ(c.ok, pass.at(0).at(0).toBool());
    const int ret = pass.at(0).at(1).value<PassValidate>().ret;
    if (c.reset) {
      // A reset may surface as either of the two close errors.
      EXPECT_TRUE(ret == int(QNetworkReply::RemoteHostClosedError) ||
                  ret == int(QNetworkReply::ConnectionRefusedError) ||
                  ret == int(QNetworkReply::UnknownNetworkError))
          << ret;
    } else {
      EXPECT_EQ(c.ret, ret);
    }
  }
}

// The service holds its answer back, so the client's own limit of 300 ms has to end the request,
// far inside the 15 s of waitFor. Qt reports such an abort as OperationCanceledError. The hold is
// released only after the checks.
TEST_P(MeetingServiceTest, AStalledRequestEndsByTimeOut) {
  QSignalSpy lock(&handle_, &CHttpHandle::sig_room_lock_respond);
  ASSERT_TRUE(service_.SetReply("/nyx2api/v1/room/room_lock", 200,
                                R"({"ret":0,"msg":""})", 0, /*hold=*/true));
  handle_.setTransferTimeout(300);
  handle_.http_room_lock(site(), "r", "s", true);
  ASSERT_TRUE(waitFor([&] { return lock.size() == 1; }));
  EXPECT_FALSE(lock.at(0).at(0).toBool());
  EXPECT_EQ(int(QNetworkReply::OperationCanceledError),
            lock.at(0).at(1).value<RoomLock>().ret);
  service_.Release("/nyx2api/v1/room/room_lock");
}

INSTANTIATE_TEST_SUITE_P(Schemes, MeetingServiceTest,
                         ::testing::Values(RestServiceFixture::kHttp,
                                           RestServiceFixture::kHttps));

// The last row of the table succeeds against the same service, which shows that the two refusals
// before it come from the CA and not from a broken server.
TEST(MeetingServiceTlsTest, OnlyTheTrustedCaAndNewTlsPass) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
  registerHttpMetaTypes();
  RestServiceFixture service(RestServiceFixture::kHttps);
  ASSERT_TRUE(service.ok()) << service.error();
  ASSERT_TRUE(service.SetReply("/nyx2api/v1/auth/refresh", 200,
                               R"({"ret":0,"msg":"ok"})"));
  const QString site = QString::fromStdString(service.url());
  const struct {
    const char* name;
    std::string ca;
    bool ok;
  } cases[] = {{"unrelated CA", service.other_ca(), false},
               {"no CA of ours", "", false},
               {"test CA", service.ca(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own handle, so neither a CA setting nor an open connection carries over
    // from the case before.
    CHttpHandle handle;
    handle.setCaFile(QString::fromStdString(c.ca));
    QSignalSpy refresh(&handle, &CHttpHandle::sig_refresh_session);
    handle.http_refresh_session(site, "sid", "tok");
    ASSERT_TRUE(waitFor([&] { return refresh.size() == 1; }));
    EXPECT_EQ(c.ok, refresh.at(0).at(0).toBool());
    if (!c.ok) {
      EXPECT_EQ(int(QNetworkReply::SslHandshakeFailedError),
                refresh.at(0).at(1).value<RefreshSession>().ret);
    }
  }

  // A server that speaks only TLS 1.1 is refused, though its certificate
  // is trusted.
  QTcpServer probe;
  // Listening without a port number lets the system pick a free one. The probe is closed again so
  // that openssl can bind that port.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  // The certificate and key are expected in the same folder as the CA file.
  const QString folder = QFileInfo(QString::fromStdString(service.ca())).path();
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  // OpenSSL 3 does not allow TLS 1.1 at its default security level, hence SECLEVEL=0.
  server.start("openssl", {"s_server", "-accept", "127.0.0.1:" + QString::number(port),
                           "-cert", folder + "/server.pem", "-key", folder + "/server.key",
                           "-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0", "-www"});
  ASSERT_TRUE(server.waitForStarted(5000));
  // Its output is buffered: it is ready once it takes a connection.
  ASSERT_TRUE(waitFor([&] {
    // Each try uses a fresh socket. The wait also ends when openssl has exited, so that the next
    // assertion reports it at once instead of after 10 s.
    QTcpSocket probeClient;
    probeClient.connectToHost(QHostAddress::LocalHost, port);
    return probeClient.waitForConnected(100) || server.state() != QProcess::Running;
  }, 10000));
  ASSERT_EQ(QProcess::Running, server.state());
  CHttpHandle handle;
  handle.setCaFile(QString::fromStdString(service.ca()));
  QSignalSpy refresh(&handle, &CHttpHandle::sig_refresh_session);
  handle.http_refresh_session("https://localhost:" + QString::number(port), "sid", "tok");
  ASSERT_TRUE(waitFor([&] { return refresh.size() == 1; }));
  // The CA is the one that passed above, so this refusal is down to the protocol version.
  EXPECT_FALSE(refresh.at(0).at(0).toBool());
  EXPECT_EQ(int(QNetworkReply::SslHandshakeFailedError),
            refresh.at(0).at(1).value<RefreshSession>().ret);
  // s_server runs until it is killed, and waiting for its end keeps the QProcess from being
  // destroyed while running.
  server.kill();
  server.waitForFinished();
}

// Three requests of two types give two warnings: the second refresh adds none, the room lock adds
// its own. The event loop is not run before the count, so the warning must be logged while the
// request is being made.
TEST(MeetingServicePlainTest, PlainHttpWarnsOncePerType) {
  registerHttpMetaTypes();
  RestServiceFixture service(RestServiceFixture::kHttp);
  ASSERT_TRUE(service.ok()) << service.error();
  QtLogCapture log;
  CHttpHandle handle;
  const QString site = QString::fromStdString(service.url());
  handle.http_refresh_session(site, "s", "t");
  handle.http_refresh_session(site, "s", "t");
  handle.http_room_lock(site, "r", "s", true);
  EXPECT_EQ(2, log.count("unencrypted"));
}

}  // namespace
