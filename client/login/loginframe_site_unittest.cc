// The site customisation: what a site's definition downloads and where,
// how the style sheet is pointed at the site's pictures, the tray icon,
// the switch to the site's translations, and the main window at the end.

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>

#include "gtest/gtest.h"
#include "lobby/loginjoin.h"
#include "login/loginframe.h"
#include "mainwindow/hubclient.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/fake_init_engine.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"

namespace {

using rtcimp::testing::RestServiceFixture;

// Creates the missing parent folders and replaces an earlier file. A failed ASSERT_TRUE leaves
// only this helper: the test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Encodes a 4 by 4 picture of one colour in memory, so the icon tests need no picture files of
// their own and can tell the icons apart by colour.
QByteArray pngBytes(QColor colour) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The three keys are the ones slot_apply_user_define() reads after it has switched to the site's
// file.
const char kStrings[] =
    "{\"nyx3.name\": \"站点会议\", \"nyx3.join\": \"站点加入\", \"nyx3.open\": \"站点打开\"}";

// Each test gets a login window on a fake engine and starts as site 12, with one style rule that
// names btn.png. The window is the last member, so it is destroyed before the engine its callback
// returns and before the box recorder.
class SiteCustomisationTest : public testing::Test {
 protected:
  SiteCustomisationTest() : window_(nullptr, [this] { return &engine_; }) {
    data_ = getDataPath();
    // The data root outlives a test. Pictures or translations left by an earlier one would be
    // applied as the site's own, so they go before the test body runs.
    QDir(data_ + "custom/images").removeRecursively();
    for (const char* site : {"12", "13"})
      QDir(data_ + "custom/" + site).removeRecursively();
    CSettingManager::instance()->setSiteId("12");
    writeFile(data_ + "custom/qss/loginframe.qss", "QPushButton{image:url(custom/images/btn.png);}");
  }
  ~SiteCustomisationTest() override {
    // The strings file and the application's style sheet belong to the whole process, not to the
    // window, so they are put back for the tests that follow.
    setStringVarsFile("custom/stringVars.json");
    qApp->setStyleSheet(QString());
    QFile::remove(data_ + "custom/qss/loginframe.qss");
  }

  // Handles events until the condition holds or 20 seconds have passed; downloads need the event
  // loop to make progress. The condition is asked once more at the end, so one that came true
  // during the last round still counts.
  bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // Looks an action up by its present text, so a renamed action is found under its new text. Gives
  // null when none matches.
  QAction* trayAction(const QString& text) {
    for (QAction* a : window_.findChildren<QAction*>()) {
      if (a->text() == text)
        return a;
    }
    return nullptr;
  }
  static UserDefInfo definition(bool defined, QStringList images = {},
                                QStringList settings = {}) {
    UserDefInfo info;
    info.ret = 0;
    info.is_defined = defined;
    info.image_list = images;
    info.setting_list = settings;
    return info;
  }

  QString data_;
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
};

TEST_F(SiteCustomisationTest, AFailedRequestShowsItsMessageAndChangesNothing) {
  window_.show();
  QtLogCapture log;
  UserDefInfo info = definition(true, {"http://127.0.0.1:1/btn.png"});
  // The definition is otherwise complete and the request is passed as successful, so -1 alone must
  // stop both the download and the applying.
  info.ret = -1;
  info.msg = QString::fromUtf8("站点不存在");
  window_.slot_download_user_define(true, info);
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(info.msg, boxes_.boxes[0].text);
  EXPECT_EQ(1, log.count(QString::fromUtf8("download user respond err= 站点不存在")))
      << log.all().toStdString();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.mainWindow()->isVisible());
  EXPECT_EQ(nullptr, window_.siteImageDownloader());
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(SiteCustomisationTest, ADefinedSiteIsDownloadedThenApplied) {
  RestServiceFixture service(RestServiceFixture::kHttp);
  ASSERT_TRUE(service.ok()) << service.error();
  const std::string tray = pngBytes(Qt::red).toStdString();
  ASSERT_TRUE(service.SetReply("/site/btn.png", 200, "btn"));
  ASSERT_TRUE(service.SetReplyBytes("/site/tray_icon.png", 200, tray));
  // The strings reply is held back while both pictures arrive. The picture download can then end
  // with the settings download still running, which takes the count from 2 to 1 and must not apply
  // anything yet.
  ASSERT_TRUE(service.SetReply("/site/stringVars.json", 200, kStrings, 0, /*hold=*/true));
  const QString base = QString::fromStdString(service.url());
  window_.show();
  // The cache key identifies an icon's contents, so a different key afterwards shows that the tray
  // was given another icon.
  const qint64 trayBefore = window_.trayIcon()->icon().cacheKey();
  window_.slot_download_user_define(
      true, definition(true, {base + "/site/btn.png", base + "/site/tray_icon.png"},
                       {base + "/site/stringVars.json"}));
  // The pictures go to the site's picture folder and the settings list to
  // the site's own folder; nothing is applied before the last one ends.
  const QString images = data_ + "custom/images/12/";
  ASSERT_TRUE(waitFor([&] { return QFile::exists(images + "tray_icon.png"); }));
  ASSERT_TRUE(waitFor([&] { return QFile::exists(images + "btn.png"); }));
  EXPECT_FALSE(window_.mainWindow()->isVisible());
  EXPECT_TRUE(window_.isVisible());
  ASSERT_TRUE(service.Release("/site/stringVars.json"));
  ASSERT_TRUE(waitFor([&] { return window_.mainWindow()->isVisible(); }));
  EXPECT_FALSE(window_.isVisible());
  EXPECT_TRUE(QFile::exists(data_ + "custom/12/stringVars.json"));
  EXPECT_FALSE(QFile::exists(images + "stringVars.json"));
  EXPECT_EQ("QPushButton{image:url(" + images + "btn.png);}", qApp->styleSheet());
  EXPECT_NE(trayBefore, window_.trayIcon()->icon().cacheKey());
  EXPECT_EQ("custom/12/stringVars.json", getStringVarsFile());
  EXPECT_EQ(QString::fromUtf8("站点会议"), window_.mainWindow()->windowTitle());
  while (service.HasRequest(0)) {
  }
}

TEST_F(SiteCustomisationTest, AnUndefinedSiteIsAppliedAtOnceWithEarlierPictures) {
  writeFile(data_ + "custom/images/12/btn.png", "btn");
  window_.show();
  for (bool defined : {false, true}) {
    SCOPED_TRACE(defined);
    window_.show();
    window_.mainWindow()->hide();
    // An undefined site, or a defined one with a failed request.
    window_.slot_download_user_define(!defined, definition(defined, {"http://127.0.0.1:1/x.png"}));
    EXPECT_EQ(nullptr, window_.siteImageDownloader());
    EXPECT_TRUE(window_.mainWindow()->isVisible());
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ("QPushButton{image:url(" + data_ + "custom/images/12/btn.png);}",
              qApp->styleSheet());
  }
}

TEST_F(SiteCustomisationTest, TheStyleSheetPointsAtTheSitesPictures) {
  for (const char* name : {"btn.png", "x.png", "logo.jpg"})
    writeFile(data_ + "custom/images/12/" + name, "p");
  const QString app = getAppDir();
  const QString site = data_ + "custom/images/12/";
  // Each row is a sheet and what it becomes for site 12. In the second row the loader has to turn
  // ABSOLUTE_PATH into the program folder first, or the prefix would not match. In the ax.png row
  // x.png becomes 12/x.png, giving custom/images/a12/x.png, which no longer contains
  // custom/images/12/ and so stays relative. BTN.png is untouched because the replacement is
  // case-sensitive, and the logo.jpg row gets the folder but no absolute path, since custom/ is
  // not in front of it.
  struct Case {
    QString style;
    QString applied;
  } cases[] = {
      {"a{image:url(custom/images/btn.png);}", "a{image:url(" + site + "btn.png);}"},
      {"a{image:url(ABSOLUTE_PATHcustom/images/btn.png);}", "a{image:url(" + site + "btn.png);}"},
      {"a{image:url(custom/images/x.png)} b{image:url(custom/images/x.png)}",
       "a{image:url(" + site + "x.png)} b{image:url(" + site + "x.png)}"},
      // A name inside a longer one is replaced as well.
      {"a{image:url(custom/images/ax.png)}", "a{image:url(custom/images/a12/x.png)}"},
      {"a{image:url(custom/images/other.png)}", "a{image:url(custom/images/other.png)}"},
      {"a{image:url(custom/images/BTN.png)}", "a{image:url(custom/images/BTN.png)}"},
      {"a{image:url(:/images/logo.jpg)}", "a{image:url(:/images/12/logo.jpg)}"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style.toStdString());
    writeFile(data_ + "custom/qss/loginframe.qss", c.style.toUtf8());
    window_.slot_apply_user_define();
    EXPECT_EQ(QString(c.applied).replace("ABSOLUTE_PATH", app), qApp->styleSheet());
  }
  // Without the site's folder the sheet is applied as it is.
  CSettingManager::instance()->setSiteId("13");
  writeFile(data_ + "custom/qss/loginframe.qss", "a{image:url(custom/images/btn.png)}");
  window_.slot_apply_user_define();
  EXPECT_EQ("a{image:url(custom/images/btn.png)}", qApp->styleSheet());
}

TEST_F(SiteCustomisationTest, SiteIdsThatCouldLeaveTheirFolderNameNone) {
  // The last two rows are the length limit: 32 characters are taken, 33 are not. The row with the
  // line feed fails if the pattern ends in $ instead of \z.
  struct Case {
    const char* site;
    bool taken;
  } cases[] = {{"12", true},       {"a_b-C9", true},   {"../x", false}, {"..", false},
               {"a/b", false},     {"a\\b", false},    {"", false},     {"a b", false},
               {"站点", false},    {"x\n", false},
               {"abcdefghijklmnopqrstuvwxyz012345", true},
               {"abcdefghijklmnopqrstuvwxyz0123456", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    const QString site = QString::fromUtf8(c.site);
    EXPECT_EQ(c.taken, loginframe::isSiteIdText(site));
    EXPECT_EQ(c.taken, !loginframe::siteImagesPath(site).isEmpty());
    EXPECT_EQ(c.taken, !loginframe::siteFilesPath(site).isEmpty());
  }
  // A definition for such a site fetches nothing and is applied at once.
  const QStringList before = QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  CSettingManager::instance()->setSiteId("../x");
  // The file lies exactly where the id would lead if it were used: custom/../x/stringVars.json is
  // x/stringVars.json in the data root. The strings file staying at the default shows that the id
  // was refused, not that the file was missing.
  writeFile(data_ + "x/stringVars.json", kStrings);
  window_.slot_download_user_define(true, definition(true, {"http://127.0.0.1:1/a.png"},
                                                     {"http://127.0.0.1:1/stringVars.json"}));
  EXPECT_EQ(nullptr, window_.siteImageDownloader());
  EXPECT_EQ(nullptr, window_.siteFileDownloader());
  EXPECT_TRUE(window_.mainWindow()->isVisible());
  EXPECT_EQ("custom/stringVars.json", getStringVarsFile());
  EXPECT_FALSE(QDir(data_ + "custom/images").exists());
  // The test's own x folder goes before the comparison, as the first listing was taken before it
  // was made. What is compared is then only what the window did.
  QDir(data_ + "x").removeRecursively();
  EXPECT_EQ(before, QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST_F(SiteCustomisationTest, TheTrayIconComesOnlyFromTrayIconPng) {
  writeFile(data_ + "custom/images/12/tray.png", pngBytes(Qt::blue));
  // The file name is looked up in the folder's list with its exact case, so neither tray.png nor
  // this spelling changes the icon.
  writeFile(data_ + "custom/images/12/Tray_Icon.png", pngBytes(Qt::blue));
  const qint64 before = window_.trayIcon()->icon().cacheKey();
  window_.slot_apply_user_define();
  EXPECT_EQ(before, window_.trayIcon()->icon().cacheKey());
  writeFile(data_ + "custom/images/12/tray_icon.png", pngBytes(Qt::green));
  window_.slot_apply_user_define();
  const QImage shown = window_.trayIcon()->icon().pixmap(4, 4).toImage();
  ASSERT_FALSE(shown.isNull());
  // The pixel's alpha is forced to 255, as in the expected value, so only the colours are
  // compared.
  EXPECT_EQ(QColor(Qt::green).rgb(), shown.pixel(1, 1) | 0xff000000u);
}

TEST_F(SiteCustomisationTest, TheSitesTranslationsRenameTheTrayAndTheWindows) {
  // The old texts are read before the first apply, so the comparisons do not depend on the
  // language of the default strings.
  const QString oldName = getStringVar("nyx3.name");
  const QString oldJoin = getStringVar("nyx3.join");
  // Without the site's file nothing is renamed.
  window_.slot_apply_user_define();
  EXPECT_EQ("custom/stringVars.json", getStringVarsFile());
  EXPECT_EQ(oldName, window_.windowTitle());
  ASSERT_NE(nullptr, trayAction(oldJoin));
  writeFile(data_ + "custom/12/stringVars.json", kStrings);
  window_.slot_apply_user_define();
  const QString name = QString::fromUtf8("站点会议");
  EXPECT_EQ("custom/12/stringVars.json", getStringVarsFile());
  EXPECT_EQ(name, window_.trayIcon()->toolTip());
  EXPECT_EQ(name, window_.windowTitle());
  EXPECT_EQ(name, window_.mainWindow()->windowTitle());
  EXPECT_EQ(name, window_.joinPage()->windowTitle());
  EXPECT_NE(nullptr, trayAction(QString::fromUtf8("站点加入")));
  EXPECT_NE(nullptr, trayAction(QString::fromUtf8("站点打开")));
}

}  // namespace
