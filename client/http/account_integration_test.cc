// The REST client on its own thread, driven through HttpSender as the
// windows drive it, against the fake account platform and meeting service
// over HTTPS, with the client's real log installed: every signature is
// checked by the service, the address book of 2,000 persons arrives with
// its photos, the feedback archive is uploaded and parsed there, and no
// secret the test set reaches the log file.

#include <functional>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/testing/client_over_https.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "shell/client_log.h"
#include "shell/log_handle.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/thread_handover.h"
#include "testing/tool_run.h"

namespace {

using rtcimp::testing::RestServiceFixture;
using namespace client_over_https;

// Used for the digest the service reports for the uploaded archive, and to search the logs for the
// password in its hashed form.
QString md5(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The steps build on each other: the sign-in returns the keys for the room token, and the feedback
// returns the id under which the logs are packed and uploaded. The search for secrets comes last,
// so it covers everything logged on the way.
TEST_F(ClientOverHttps, SignsInToTheAccountPlatformAndLoadsTheAddressBook) {
  // Photos the platform serves: the demo account's and twenty others.
  QTemporaryDir photos;
  // Each photo has its own number and is filled with its own letter, from a to t, so two files
  // that were swapped or mixed would not compare equal later.
  for (int i = 0; i < 20; ++i) {
    QFile f(photos.path() + QStringLiteral("/p%1.png").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("PNG-") + QByteArray::number(i) + QByteArray(3000, char('a' + i)));
  }
  {
    // The block ends the file's life, which flushes and closes it before the service is told of
    // the directory.
    QFile f(photos.path() + "/demo.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PNG-demo");
  }
  const QString qrKey = "Qr-Key9";
  // The service and the handle are given the same key, since the QR request is signed with it on
  // one side and checked on the other.
  ASSERT_TRUE(service_.SetAccount(qrKey.toStdString(), photos.path().toStdString(), 2000, 60));
  runOnThread(&thread_, [&] { handle_.setQrSignKey(qrKey); });

  // Made before the request is emitted, because the handle answers from another thread and a later
  // spy could miss the signal.
  GuiSpy env(&handle_, &CHttpHandle::sig_get_environmentInfo_respond);
  Q_EMIT sender_.sig_http_environmentInfo_request("demo", site(), true);
  ASSERT_TRUE(waitFor([&] { return env.size() == 1; }));
  const PBS_UserInfo environment = env[0][0].value<PBS_UserInfo>();
  EXPECT_EQ(environment.AppId, "corvala-demo");
  EXPECT_EQ(environment.LoginWith, 4);

  GuiSpy auth(&handle_, &CHttpHandle::sig_get_auth_respond);
  GuiSpy refused(&handle_, &CHttpHandle::sig_get_auth_respond_error);
  Q_EMIT sender_.sig_http_auth_request("Email", "demo", "wrong", site());
  ASSERT_TRUE(waitFor([&] { return refused.size() == 1; }));
  EXPECT_EQ(refused[0][0].toString(), "200101");
  Q_EMIT sender_.sig_http_auth_request("Email", "demo", "demo1234", site());
  ASSERT_TRUE(waitFor([&] { return auth.size() == 1; }));
  const PBS_UserInfo me = auth[0][0].value<PBS_UserInfo>();
  EXPECT_EQ(me.UserId, "demo");
  EXPECT_EQ(me.NickName, "Demo User");
  EXPECT_EQ(me.HeadPath, root_.path() + "/custom/headFiles/demo.png");
  // The file can be read without a further wait: the sign-in signal is held back until the photo
  // is stored.
  EXPECT_EQ(readFile(me.HeadPath), "PNG-demo");

  GuiSpy token(&handle_, &CHttpHandle::sig_get_roomtoken_respond);
  // The site is passed as http on purpose. The token arrives all the same, because the handle
  // changes the scheme to https before it sends the keys.
  Q_EMIT sender_.sig_http_roomtoken_request(me.VexaHubAccessKey, me.VexaHubSecretKey,
                                            QString(site()).replace("https:", "http:"));
  ASSERT_TRUE(waitFor([&] { return token.size() == 1; }));
  const QString sdkToken = token[0][0].toString();
  EXPECT_EQ(sdkToken, "sdk-token-demo-5e0b");

  GuiSpy qr(&handle_, &CHttpHandle::sig_get_HardwareCode_respond);
  // The @20 is stripped from the id, so the service sees demo and returns it as userId.
  Q_EMIT sender_.sig_http_getHardwareCode_request("demo@20", "demo", "QR-8800123", site());
  ASSERT_TRUE(waitFor([&] { return qr.size() == 1; }));
  const auto qrInfo = qr[0][0].value<QMap<QString, QString>>();
  EXPECT_EQ(qrInfo.value("StatusCode"), "000000");
  EXPECT_EQ(qrInfo.value("confRoomId"), "8800123");
  EXPECT_EQ(qrInfo.value("userId"), "demo");

  Q_EMIT sender_.sig_http_AddressBook_request("demo", "demo1234", site());
  ASSERT_TRUE(waitFor([&] { return handle_.getPersonById("person1999").size() == 1; }));
  // Asked only once the book is in place, since zero downloads before that would just mean that
  // none had begun. The count is read on the handle's thread, where the downloads are run.
  ASSERT_TRUE(waitFor([&] {
    return onHandleThread<int>([&] { return handle_.downloadsInFlight(); }) == 0;
  }));
  EXPECT_EQ(handle_.personsById().size(), 2000);
  EXPECT_EQ(handle_.topDepartments().size(), 1);
  ASSERT_EQ(handle_.getSelfPerson().size(), 1);
  const QString heads = root_.path() + "/custom/headFiles/";
  for (int i = 0; i < 20; ++i) {
    const QString name = QStringLiteral("p%1.png").arg(i);
    EXPECT_EQ(readFile(heads + name), readFile(photos.path() + "/" + name)) << i;
  }
  // The twenty numbered photos and demo.png, which the sign-in had already fetched. Persons
  // without a photo add no file.
  EXPECT_EQ(QDir(heads).entryList(QDir::Files).size(), 21);
  // The platform hands the photos out in name order: demo.png, p0.png, ...
  EXPECT_EQ(handle_.getPersonById("alice")[0]->getHeadFilePath(), heads + "p0.png");

  GuiSpy disconnect(&handle_, &CHttpHandle::sig_dicconnect_respond);
  Q_EMIT sender_.sig_http_dicconnect_request("8800123", "alice", "Alice", 1, site());
  ASSERT_TRUE(waitFor([&] { return disconnect.size() == 1; }));
  EXPECT_TRUE(disconnect[0][0].toBool());

  // Feedback, then the logs packed and uploaded under its id.
  GuiSpy feedback(&handle_, &CHttpHandle::sig_feedback_respond);
  Q_EMIT sender_.sig_http_feedback_request(2, "no sound", {}, site());
  ASSERT_TRUE(waitFor([&] { return feedback.size() == 1; }));
  const int id = feedback[0][0].toInt();
  // A reply without an id would be signalled as -1, so a positive number shows that the service's
  // own id was read.
  EXPECT_GT(id, 0);
  LogHandle logs;
  QSignalSpy packed(&logs, &LogHandle::sig_compress_logs_done);
  // Called directly on this thread, and the signal is checked straight afterwards, so the archive
  // is complete when the slot returns.
  logs.slot_compress_logs(id);
  ASSERT_EQ(packed.size(), 1);
  ASSERT_TRUE(packed[0][0].toBool());
  const QString archive = packed[0][1].toString();
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("unzip"), "unzip");
  // This form of the command prints the bare entry names, one on each line, which is enough to
  // find the current log file.
  const ToolRun listing = runTool("unzip", {"-Z1", archive});
  ASSERT_EQ(listing.exitCode, 0);
  EXPECT_TRUE(listing.out.contains(QFileInfo(clientLog().currentPath()).fileName().toUtf8()))
      << listing.out.constData();
  GuiSpy upload(&handle_, &CHttpHandle::sig_upload_logs_response);
  Q_EMIT sender_.sig_http_UploadLog_request(id, archive, {}, site());
  ASSERT_TRUE(waitFor([&] { return upload.size() == 1; }));
  EXPECT_EQ(upload[0][0].toString(), "000000");
  const QByteArray zip = readFile(archive);
  // The service answers with the name, size and digest of the file it took out of the multipart
  // body. Equality with the local archive shows that it arrived unchanged, for example "x.zip 512"
  // followed by the digest.
  EXPECT_EQ(upload[0][1].toString(), QStringLiteral("%1 %2 %3")
                                         .arg(QFileInfo(archive).fileName())
                                         .arg(zip.size())
                                         .arg(md5(zip)));

  // Holds what the test typed in, the password's digest as it is sent, and the tokens and keys
  // that came back in replies.
  const QStringList secrets = {"demo1234",          md5("demo1234"),     "demo-app-token",
                               "acct-demo-7f3a",    me.VexaHubSecretKey, me.ClientSecretKey,
                               sdkToken,            qrKey};
  expectNoSecretInLog(secrets);
  // Nor in the archive the platform received.
  const ToolRun content = runTool("unzip", {"-p", archive});
  ASSERT_EQ(content.exitCode, 0);
  // An empty output would contain no secret either, so the searches below mean something only if
  // the archive had content.
  EXPECT_FALSE(content.out.isEmpty());
  for (const QString& secret : secrets)
    EXPECT_FALSE(content.out.contains(secret.toUtf8())) << secret.toStdString();
}

// The meeting service's sign-in, room token and session refresh: the
// password's digest, the session id and the room token stay out of the log.
TEST_F(ClientOverHttps, MeetingServiceSecretsStayOutOfTheLog) {
  // Here user_id and site_id are numbers, while the room token reply below gives them as strings.
  // The three tokens differ, so a match in the log tells which reply leaked.
  ASSERT_TRUE(service_.SetReply(
      "/nyx2api/v1/auth/login", 200,
      R"({"ret":0,"name":"n","room_id":"r","room_token":"RT-5a5a","session_id":"SID-9f9f",
          "user_id":12,"site_id":3,"room_servers":["s1"]})"));
  ASSERT_TRUE(service_.SetReply(
      "/nyx2api/v1/auth/get_room_token", 200,
      R"({"ret":0,"room_token":"RT-6b6b","room_servers":["s1"],"name":"n","room_id":"r",
          "user_id":"12","site_id":"3"})"));
  ASSERT_TRUE(service_.SetReply("/nyx2api/v1/auth/refresh", 200,
                                R"({"ret":0,"msg":"","room_token":"RT-7c7c"})"));
  GuiSpy login(&handle_, &CHttpHandle::sig_http_login_respond);
  GuiSpy room(&handle_, &CHttpHandle::sig_room_token_respond);
  GuiSpy refresh(&handle_, &CHttpHandle::sig_refresh_session);
  Q_EMIT sender_.sig_http_login_request("user@example.com", "Mtg-Pass-31", site());
  ASSERT_TRUE(waitFor([&] { return login.size() == 1; }));
  ASSERT_TRUE(login[0][0].toBool());
  // The refresh needs the session id and room token of this reply, so it cannot be sent before the
  // login has been answered.
  const LoginRespond signedIn = login[0][1].value<LoginRespond>();
  Q_EMIT sender_.sig_requestRoomToken(site(), "r", "n");
  Q_EMIT sender_.sig_http_refresh_session(site(), signedIn.session_id, signedIn.room_token);
  // Both replies are awaited together, as the test does not depend on which comes first.
  ASSERT_TRUE(waitFor([&] { return room.size() == 1 && refresh.size() == 1; }));
  EXPECT_TRUE(room[0][0].toBool());
  EXPECT_EQ(room[0][1].value<RoomToken>().room_token, "RT-6b6b");
  // Checked after all three replies have been handled, so the log already holds what was written
  // about each of them.
  expectNoSecretInLog({"Mtg-Pass-31", md5("Mtg-Pass-31"), "SID-9f9f", "RT-5a5a", "RT-6b6b",
                       "RT-7c7c"});
}

}  // namespace
