// The feedback road of the settings page end to end: the page sends a
// feedback with two pictures through the real web-service client on its
// HTTP thread to the fake account platform over HTTPS, its zip thread
// packs the day's logs and the client uploads them. What the platform
// received is read by outside tools: the JSON by jq, the multipart by
// Python's email parser, the archive by unzip, which finds none of the
// secrets the test set in it.

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "nyx_os/testing/outside_tool.h"
#include "settings/c_set_page_simple.h"
#include "shell/client_log.h"
#include "shell/setting_manager.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/fake_rtsp_client.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_render_view.h"
#include "testing/thread_handover.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;
using rtcimp::testing::RestServiceFixture;
using rtcimp::testing::ServiceRequest;

constexpr char kPassword[] = "demo1234";
constexpr char kToken[] = "sdk-token-demo-5e0b";
constexpr char kSession[] = "sess-9c41-77aa";
constexpr char kRtspPassword[] = "CamPass-5531";

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The process's web-service client on its own thread behind the process's
// sender, as the page reaches them, against the platform over HTTPS, with
// the client's real log installed.
class SetPageOverHttpsTest : public ::testing::Test {
 protected:
  SetPageOverHttpsTest() : service_(RestServiceFixture::kHttps) {}

  void SetUp() override {
    NYX_REQUIRE_TOOL(OnPath("python3"), "python3");
    NYX_REQUIRE_TOOL(OnPath("openssl"), "openssl");
    NYX_REQUIRE_TOOL(OnPath("jq"), "jq");
    NYX_REQUIRE_TOOL(OnPath("unzip"), "unzip");
    ASSERT_TRUE(service_.ok()) << service_.error();
    registerHttpMetaTypes();
    previous_ = qInstallMessageHandler(&logMessageHandler);
    ASSERT_TRUE(initLogFile());
    handle_ = CHttpHandle::instance();
    handle_->setCaFile(QString::fromStdString(service_.ca()));
    handle_->setDataRoot(root_.path() + "/");
    HttpSender::instance()->initConnect(handle_);
    handle_->moveToThread(&thread_);
    thread_.start();

    const QString ini = root_.filePath("setting.ini");
    ASSERT_TRUE(writeFile(ini, "[setting]\nconfApp=" + site().toUtf8() +
                                   "\nrtspDevAddr=rtsp://cam:" + kRtspPassword +
                                   "@127.0.0.1:9/live\n"));
    settings_ = std::make_unique<CSettingManager>(ini, &engine_);
    settings_->load();
    ASSERT_EQ(settings_->getConfApp(), site());
    settings_->setRoomToken(kToken);
    settings_->setSessionId(kSession);
  }
  void TearDown() override {
    if (thread_.isRunning()) {
      runOnThread(&thread_, [this] { handle_->moveToThread(qApp->thread()); });
      thread_.quit();
      thread_.wait();
    }
    qInstallMessageHandler(previous_);
  }

  QString site() const { return QString::fromStdString(service_.url()); }

  // The next request to |path|, others passed over.
  bool nextRequestTo(const std::string& path, ServiceRequest* request) {
    for (int i = 0; i < 20; ++i) {
      if (!service_.NextRequest(request, 30000))
        return false;
      if (request->path == path)
        return true;
    }
    return false;
  }

  RestServiceFixture service_;
  QTemporaryDir root_;
  CHttpHandle* handle_ = nullptr;
  QThread thread_;
  QtMessageHandler previous_ = nullptr;
  RecordingEngineFace engine_;
  RecordingBoxPresenter boxes_;
  RecordingRenderViews views_;
  std::unique_ptr<CSettingManager> settings_;
};

TEST_F(SetPageOverHttpsTest, SendsAFeedbackWithPicturesAndTheDaysLogsWithoutSecrets) {
  // Signed in first: the feedback goes under the user's id.
  int signedIn = 0;
  QObject::connect(handle_, &CHttpHandle::sig_get_auth_respond, &thread_,
                   [&signedIn] { ++signedIn; }, Qt::QueuedConnection);
  Q_EMIT HttpSender::instance()->sig_http_auth_request("Email", "demo", kPassword, site());
  ASSERT_TRUE(waitFor([&] { return signedIn == 1; }));

  CSetPageSimple page(settings_.get());
  auto rtsp = std::make_shared<FakeRtspClient::Record>();
  page.setRtspFactory({[rtsp] { return static_cast<vexo::nyx::RtspClient*>(new FakeRtspClient(rtsp)); },
                       [](vexo::nyx::RtspClient* c) { vexo::nyx::RtspClient::destroy(c); }});
  page.showSettings();
  // The preview logs the camera's address on the way: the log the archive
  // packs has seen it.
  page.findChild<QToolButton*>("btn_videoPreview")->click();
  page.findChild<QToolButton*>("btn_videoPreview")->click();

  QImage red(64, 48, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(32, 32, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const QString first = root_.filePath("first.png");
  const QString second = root_.filePath("second.jpg");
  ASSERT_TRUE(red.save(first));
  ASSERT_TRUE(blue.save(second));
  page.setFileChooser([&](QFileDialog*) { return QStringList{first, second}; });
  page.slot_addPicture();
  ASSERT_EQ(page.feedbackPictures().size(), 2);

  page.findChild<QRadioButton*>("radioButton_2")->setChecked(true);
  page.findChild<QTextEdit*>("textEdit_feedback")->setPlainText("no sound in room 42");
  page.slot_commitFeedback();

  ServiceRequest feedback;
  ASSERT_TRUE(nextRequestTo("/feedback/upload", &feedback));
  EXPECT_EQ(feedback.param("UserId"), "demo");
  const QString json = root_.filePath("feedback.json");
  ASSERT_TRUE(writeFile(json, QByteArray::fromStdString(feedback.body)));
  struct JqCase {
    const char* filter;
    const char* expected;
  } cases[] = {
      {".FeedBack.Category", "2"},
      {".FeedBack.Content", "\"no sound in room 42\""},
      {".FeedBack.Photos | length", "2"},
      {".Tags", "[2]"},
      {"[.FeedBack.Photos[] | test(\"^[A-Za-z0-9+/=]+$\")] | all", "true"},
  };
  for (const JqCase& c : cases) {
    const ToolRun jq = runTool("jq", {"-c", c.filter, json});
    ASSERT_EQ(jq.exitCode, 0) << c.filter << jq.err.constData();
    EXPECT_EQ(jq.out.trimmed().toStdString(), c.expected) << c.filter;
  }
  // The pictures sent are the pictures picked, each in its file's own
  // encoding.
  for (const JqCase& c : {JqCase{".FeedBack.Photos[0] | @base64d | .[1:4]", "\"PNG\""},
                          JqCase{".FeedBack.Photos[1] | @base64d | test(\"JFIF\")", "true"}}) {
    const ToolRun jq = runTool("jq", {"-c", c.filter, json});
    ASSERT_EQ(jq.exitCode, 0) << c.filter << jq.err.constData();
    EXPECT_EQ(jq.out.trimmed().toStdString(), c.expected) << c.filter;
  }

  // The reply, the packing on the zip thread and the upload's reply all
  // come through the page's loop.
  QString uploaded;
  QObject::connect(handle_, &CHttpHandle::sig_upload_logs_response, &thread_,
                   [&uploaded](QString status, QString) { uploaded = status; },
                   Qt::QueuedConnection);
  ASSERT_TRUE(waitFor([&] { return !uploaded.isEmpty() && !page.isAwaitingReply(); }));
  EXPECT_EQ(uploaded, "000000");
  EXPECT_EQ(page.feedbackId(), 0);
  ServiceRequest upload;
  ASSERT_TRUE(nextRequestTo("/feedback/log/upload", &upload));
  EXPECT_GT(std::stoi(upload.param("FeedbackId")), 0);

  // The multipart read as the platform reads it: one part "file".
  const QString zip = root_.filePath("received.zip");
  const QByteArray contentType =
      QByteArray::fromStdString(upload.headers.count("Content-Type")
                                    ? upload.headers.at("Content-Type")
                                    : upload.headers["content-type"]);
  const ToolRun parsed = runTool(
      "python3",
      {"-c",
       "import email.parser, email.policy, sys\n"
       "head = b'Content-Type: ' + sys.argv[1].encode() + b'\\r\\n\\r\\n'\n"
       "m = email.parser.BytesParser(policy=email.policy.default)"
       ".parsebytes(head + sys.stdin.buffer.read())\n"
       "parts = list(m.iter_parts()) if m.is_multipart() else []\n"
       "assert len(parts) == 1, len(parts)\n"
       "p = parts[0]\n"
       "assert p.get_param('name', header='content-disposition') == 'file'\n"
       "open(sys.argv[2], 'wb').write(p.get_payload(decode=True))\n"
       "print(p.get_filename())\n",
       QString::fromUtf8(contentType), zip},
      30000, QByteArray::fromStdString(upload.body));
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err.constData();
  EXPECT_TRUE(parsed.out.trimmed().startsWith("logs")) << parsed.out.constData();

  const ToolRun listing = runTool("unzip", {"-l", zip});
  ASSERT_EQ(listing.exitCode, 0) << listing.err.constData();
  EXPECT_TRUE(listing.out.contains(QFileInfo(clientLog().currentPath()).fileName().toUtf8()))
      << listing.out.constData();
  const ToolRun content = runTool("unzip", {"-p", zip});
  ASSERT_EQ(content.exitCode, 0);
  // The log did see the camera, its address masked.
  EXPECT_TRUE(content.out.contains("rtsp preview start")) << content.out.right(2000).constData();
  for (const char* secret : {kPassword, kToken, kSession, kRtspPassword}) {
    const ToolRun grep = runTool("grep", {"-c", "-F", secret}, 30000, content.out);
    EXPECT_EQ(grep.exitCode, 1) << secret << " found " << grep.out.constData();
  }
}

}  // namespace
