#include "settings/c_set_page_simple.h"

#include <memory>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "gtest/gtest.h"
#include "shell/display_helpers.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "widgets/c_tips_msg.h"
#include "shell/app_dir.h"
#include "shell/log_handle.h"
#include "shell/secret_seal.h"
#include "shell/setting_manager.h"
#include "testing/fake_rtsp_client.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_render_view.h"

namespace {

QString u(const char* s) {
  return QString::fromUtf8(s);
}

// A page over a staged custom/setting.ini of its own.
class SetPageSimpleTest : public ::testing::Test {
 protected:
  void stage(const QByteArray& ini) {
    page.reset();
    // A file of its own each time: QSettings caches what it read.
    iniPath = dir.filePath(QString("setting%1.ini").arg(++files));
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setting]\n" + ini);
    f.close();
    settings = std::make_unique<CSettingManager>(iniPath, &engine);
    settings->load();
    page = std::make_unique<CSetPageSimple>(settings.get());
    page->setRtspFactory(
        {[this] {
           client = new FakeRtspClient(rtsp);
           return static_cast<vexo::nyx::RtspClient*>(client);
         },
         [this](vexo::nyx::RtspClient* c) {
           vexo::nyx::RtspClient::destroy(c);
           client = nullptr;
         }});
    page->setFileChooser([this](QFileDialog* d) {
      dialogs.push_back({d->windowTitle(), d->directory().absolutePath(),
                         d->nameFilters().join(";"), d->fileMode()});
      return chosen;
    });
  }
  // The value as the file holds it.
  QVariant stored(const char* key) const {
    QSettings s(iniPath, QSettings::IniFormat);
    return s.value(QString("setting/") + key);
  }
  template <typename T>
  T* w(const char* name) const {
    T* found = page->findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  static void events() {
    for (int i = 0; i < 3; ++i)
      QCoreApplication::processEvents();
  }

  struct Dialog {
    QString caption;
    QString directory;
    QString filter;
    QFileDialog::FileMode mode;
  };

  QTemporaryDir dir;
  int files = 0;
  QString iniPath;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  std::shared_ptr<FakeRtspClient::Record> rtsp =
      std::make_shared<FakeRtspClient::Record>();
  FakeRtspClient* client = nullptr;
  RecordingRenderViews views;
  RecordingBoxPresenter boxes;
  std::vector<Dialog> dialogs;
  QStringList chosen;
  std::unique_ptr<CSetPageSimple> page;
};

// ---- window and form -------------------------------------------------------

TEST_F(SetPageSimpleTest, BuildsNinePagesWithTwoTabsReachable) {
  stage("");
  EXPECT_EQ(u("设置"), page->windowTitle());
  EXPECT_EQ(QSize(647, 404), page->minimumSize());
  EXPECT_EQ(QSize(647, 404), page->maximumSize());
  EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(page->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(page->testAttribute(Qt::WA_TranslucentBackground));
  auto* stack = w<QStackedWidget>("stackedWidget");
  ASSERT_EQ(9, stack->count());
  EXPECT_EQ(6, stack->currentIndex());
  const char* pages[] = {"page_base",    "page_audio", "page_video",
                         "page_4",       "page",       "page_about",
                         "page_account", "page_systemSetting",
                         "page_feedback"};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(pages[i], stack->widget(i)->objectName());
  page->show();
  const struct {
    const char* name;
    const char* text;
    bool visible;
  } tabs[] = {{"btn_tab_base", "常规", false},
              {"btn_tab_audio", "音频", false},
              {"btn_tab_video", "视频", false},
              {"btn_tab_vlink", "外部视频", false},
              {"btn_tab_record", "录制", false},
              {"btn_tab_about", "关于", false},
              {"btn_tab_account", "账号", true},
              {"btn_tab_sys", "系统设置", false},
              {"btn_tab_feedback", "意见反馈", true}};
  for (const auto& t : tabs) {
    auto* b = w<QPushButton>(t.name);
    EXPECT_EQ(u(t.text), b->text()) << t.name;
    EXPECT_EQ(t.visible, b->isVisible()) << t.name;
    EXPECT_EQ("", b->styleSheet()) << t.name;
  }
  EXPECT_TRUE(w<QPushButton>("btn_tab_account")->isChecked());
  EXPECT_FALSE(w<QPushButton>("btn_tab_feedback")->isChecked());
  auto* group = page->findChild<QButtonGroup*>("settings_tab_btns");
  ASSERT_TRUE(group);
  EXPECT_EQ(8, group->buttons().size());
  EXPECT_FALSE(group->buttons().contains(w<QPushButton>("btn_tab_feedback")));
  EXPECT_EQ(QRect(239, 140, 201, 121), w<QFrame>("frame")->geometry());
  EXPECT_EQ(QRect(330, 220, 41, 41), w<QLabel>("label_pic4")->geometry());
  EXPECT_EQ(1, w<QStackedWidget>("stackedWidget_2")->currentIndex());
  EXPECT_EQ("v2.5.2", w<QLabel>("label_version")->text());
  EXPECT_EQ("v3.0.1.9", w<QLabel>("label_sdkv")->text());
  EXPECT_TRUE(w<QLabel>("label_app_version")->text().endsWith(u("版本号")));
  EXPECT_EQ(QStringList({u("不录制"), u("全部录制"), u("仅自己"),
                         u("仅其他参会者")}),
            [&] {
              QStringList items;
              auto* c = w<QComboBox>("audioRecoredType_com");
              for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
              return items;
            }());
}

TEST_F(SetPageSimpleTest, TabsSwitchPagesAndStyles) {
  stage("");
  page->show();
  auto* stack = w<QStackedWidget>("stackedWidget");
  auto* account = w<QPushButton>("btn_tab_account");
  auto* feedback = w<QPushButton>("btn_tab_feedback");
  QTest::mouseClick(feedback, Qt::LeftButton);
  EXPECT_EQ(8, stack->currentIndex());
  EXPECT_EQ("color:#1FAB89;", feedback->styleSheet());
  EXPECT_EQ("color:#666666;", account->styleSheet());
  // The feedback tab keeps what the form holds.
  w<QTextEdit>("textEdit_feedback")->setPlainText("kept");
  QTest::mouseClick(feedback, Qt::LeftButton);
  EXPECT_EQ("kept", w<QTextEdit>("textEdit_feedback")->toPlainText());
  // The account tab clears it.
  QTest::mouseClick(account, Qt::LeftButton);
  EXPECT_EQ(6, stack->currentIndex());
  EXPECT_TRUE(account->isChecked());
  EXPECT_FALSE(feedback->isChecked());
  EXPECT_EQ("color:#1FAB89;", account->styleSheet());
  EXPECT_EQ("color:#666666;", feedback->styleSheet());
  EXPECT_EQ("", w<QTextEdit>("textEdit_feedback")->toPlainText());
}

TEST_F(SetPageSimpleTest, DragsFromThePressPoint) {
  stage("");
  page->show();
  page->move(100, 100);
  const QPoint at(20, 300);
  QMouseEvent press(QEvent::MouseButtonPress, at, page->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page.get(), &press);
  QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at) + QPoint(30, 7),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page.get(), &move);
  EXPECT_EQ(QPoint(130, 107), page->pos());
  QMouseEvent release(QEvent::MouseButtonRelease, at, page->mapToGlobal(at),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(page.get(), &release);
  // After a release the next move re-anchors: the window stays put.
  QMouseEvent again(QEvent::MouseMove, at, QPoint(900, 900), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page.get(), &again);
  EXPECT_EQ(QPoint(130, 107), page->pos());
}

TEST_F(SetPageSimpleTest, InstanceIsOneAndTheSame) {
  CSetPageSimple* first = CSetPageSimple::instance();
  EXPECT_EQ(first, CSetPageSimple::instance());
  EXPECT_FALSE(first->parent());
  EXPECT_FALSE(first->isVisible());
}

// ---- options ---------------------------------------------------------------

TEST_F(SetPageSimpleTest, OptionsRoundTripThroughTheFile) {
  const QString folder = dir.filePath("rec");
  stage("isOpenAudio=1\nisOpenVideo=1\naudioAecDAEcho=true\n"
        "rtspDevAddr=rtsp://cam/s\nexDevOption=2\nscRecordedFilesPath=" +
        folder.toUtf8() +
        "\nrecordType=1\naudioRecordType=3\nonlyRecordAudio=true\n"
        "attachThumbnailToRecord=true\nattachTimestampToRecord=true\n");
  page->showSettings();
  EXPECT_TRUE(page->isOpenAudioChecked());
  EXPECT_TRUE(page->isOpenVideoChecked());
  EXPECT_TRUE(page->isLeaveConfirmChecked());
  EXPECT_TRUE(w<QCheckBox>("checkBox_echoCancel")->isChecked());
  EXPECT_EQ("rtsp://cam/s", w<QLineEdit>("lineEdit_rtspAddr")->text());
  EXPECT_TRUE(w<QRadioButton>("rbtn_audio")->isChecked());
  EXPECT_EQ(folder, w<QLineEdit>("recordPath_lineEd")->text());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(1, w<QComboBox>("recordType_com")->currentIndex());
  EXPECT_EQ(1, w<QStackedWidget>("stackedWidget_2")->currentIndex());
  EXPECT_EQ(3, w<QComboBox>("audioRecoredType_com")->currentIndex());
  EXPECT_TRUE(w<QCheckBox>("checkBox_onlyRecordAudio")->isChecked());

  // Flip every control, close, and read the file.
  w<QCheckBox>("checkBox_2")->setChecked(false);
  w<QCheckBox>("checkBox_3")->setChecked(false);
  w<QCheckBox>("checkBox_echoCancel")->setChecked(false);
  w<QRadioButton>("rbtn_video")->setChecked(true);
  w<QLineEdit>("lineEdit_rtspAddr")->setText("rtsp://bob:s3cret@cam/s");
  w<QComboBox>("recordType_com")->setCurrentIndex(0);
  w<QComboBox>("audioRecoredType_com")->setCurrentIndex(2);
  w<QCheckBox>("checkBox_onlyRecordAudio")->setChecked(false);
  w<QCheckBox>("checkBox_4")->setChecked(false);
  w<QCheckBox>("checkBox_5")->setChecked(false);
  EXPECT_EQ(0, w<QStackedWidget>("stackedWidget_2")->currentIndex());
  QSignalSpy closed(page.get(), &CSetPageSimple::sig_closed);
  page->close();
  EXPECT_EQ(1, closed.count());
  EXPECT_FALSE(page->isVisible());
  // Integers 1/0 for the join options, booleans for the others.
  EXPECT_EQ("0", stored("isOpenAudio").toString());
  EXPECT_EQ("0", stored("isOpenVideo").toString());
  EXPECT_EQ("false", stored("audioAecDAEcho").toString());
  EXPECT_EQ("3", stored("exDevOption").toString());
  EXPECT_EQ("0", stored("recordType").toString());
  EXPECT_EQ("2", stored("audioRecordType").toString());
  EXPECT_EQ("false", stored("onlyRecordAudio").toString());
  EXPECT_EQ("false", stored("attachThumbnailToRecord").toString());
  EXPECT_EQ("false", stored("attachTimestampToRecord").toString());
  // The camera's password is sealed in the file, never in the clear.
  const QString sealed = stored("rtspDevAddr").toString();
  EXPECT_TRUE(SecretSeal::isSealed(sealed));
  EXPECT_FALSE(sealed.contains("s3cret"));
  EXPECT_EQ("rtsp://bob:s3cret@cam/s", SecretSeal::instance().unseal(sealed));
  QFile raw(iniPath);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().contains("s3cret"));
}

TEST_F(SetPageSimpleTest, SealedAddressFillsTheFieldInTheClear) {
  const QString sealed = SecretSeal::instance().seal("rtsp://u:p@cam/x");
  stage("rtspDevAddr=\"" + sealed.toUtf8() + "\"\n");
  page->showSettings();
  EXPECT_EQ("rtsp://u:p@cam/x", w<QLineEdit>("lineEdit_rtspAddr")->text());
}

TEST_F(SetPageSimpleTest, ExternalDeviceOptionsOutsideTheRangeKeepTheButton) {
  const struct {
    const char* stored;
    const char* checked;
    int written;
  } cases[] = {{"-1", "rbtn_AudioVideo", 1}, {"0", "rbtn_manual", 0},
               {"1", "rbtn_AudioVideo", 1},  {"2", "rbtn_audio", 2},
               {"3", "rbtn_video", 3},       {"4", "rbtn_AudioVideo", 1}};
  for (const auto& c : cases) {
    stage(QByteArray("rtspDevAddr=rtsp://cam/s\nexDevOption=") + c.stored +
          "\n");
    page->showSettings();
    EXPECT_TRUE(w<QRadioButton>(c.checked)->isChecked()) << qPrintable(c.stored);
    page->close();
    EXPECT_EQ(c.written, stored("exDevOption").toInt()) << qPrintable(c.stored);
  }
}

TEST_F(SetPageSimpleTest, ComboIndexOutOfRangeIsWrittenAsMinusOne) {
  stage("audioRecordType=7\nrecordType=7\n");
  page->showSettings();
  EXPECT_EQ(-1, w<QComboBox>("audioRecoredType_com")->currentIndex());
  page->close();
  EXPECT_EQ(-1, stored("audioRecordType").toInt());
  EXPECT_EQ(-1, stored("recordType").toInt());
}

TEST_F(SetPageSimpleTest, RecordFolderDefaultCreationAndFallback) {
  const QString def =
      QDir::cleanPath(QDir(getDataPath() + "custom/Recboxs").absolutePath());
  const QString oneLevel = dir.filePath("new");
  const QString twoLevels = dir.filePath("no/such");
  // A relative folder lies under the data root, never where the program
  // runs.
  const QString relative = "RecsOfPrev";
  const QString underRoot = QDir::cleanPath(getDataPath() + relative);
  const struct {
    QString stored;
    QString shown;
  } cases[] = {{"", def}, {oneLevel, oneLevel}, {twoLevels, def}, {relative, underRoot}};
  for (const auto& c : cases) {
    stage("scRecordedFilesPath=" + c.stored.toUtf8() + "\n");
    page->showSettings();
    EXPECT_EQ(c.shown, w<QLineEdit>("recordPath_lineEd")->text()) << qPrintable(c.stored);
    EXPECT_TRUE(QFileInfo(c.shown).isDir()) << qPrintable(c.stored);
    page->hide();
  }
  EXPECT_FALSE(QFileInfo(twoLevels).exists());
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(relative)));
}

TEST_F(SetPageSimpleTest, FolderChooserStartsInTheFolderAndTakesTheChoice) {
  stage("scRecordedFilesPath=" + dir.path().toUtf8() + "\n");
  page->showSettings();
  chosen = QStringList{dir.filePath("picked")};
  QTest::mouseClick(w<QPushButton>("selRecordPath_btn"), Qt::LeftButton);
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ(u("选择录屏文件目录"), dialogs[0].caption);
  EXPECT_EQ(QDir(dir.path()).absolutePath(), dialogs[0].directory);
  EXPECT_EQ(QFileDialog::Directory, dialogs[0].mode);
  EXPECT_EQ(dir.filePath("picked"), w<QLineEdit>("recordPath_lineEd")->text());
  // Cancelled: the field stays.
  chosen.clear();
  QTest::mouseClick(w<QPushButton>("selRecordPath_btn"), Qt::LeftButton);
  EXPECT_EQ(dir.filePath("picked"), w<QLineEdit>("recordPath_lineEd")->text());
}

TEST_F(SetPageSimpleTest, RefusedCloseWritesStaysOpenAndEmitsBoth) {
  stage("exDevOption=2\n");
  page->showSettings();
  w<QCheckBox>("checkBox_echoCancel")->setChecked(true);
  QSignalSpy closed(page.get(), &CSetPageSimple::sig_closed);
  QSignalSpy changeUser(page.get(), &CSetPageSimple::sig_changeUser);
  QTest::mouseClick(w<QPushButton>("pushButton_changeUser"), Qt::LeftButton);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(1, closed.count());
  EXPECT_EQ(1, changeUser.count());
  EXPECT_EQ("true", stored("audioAecDAEcho").toString());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(u("外部设备地址不能为空"), boxes.boxes[0].text);
}

// ---- preview ---------------------------------------------------------------

TEST_F(SetPageSimpleTest, PreviewStartsWithTheWholeAddressAndStops) {
  QtLogCapture log;
  stage("rtspDevAddr=rtsp://bob:s3cret@127.0.0.1:8554/t\nexDevOption=0\n");
  page->showSettings();
  auto* button = w<QToolButton>("btn_videoPreview");
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(client);
  EXPECT_TRUE(page->isPreviewRunning());
  const auto calls = rtsp->calls();
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(),
                                   "start(rtsp://bob:s3cret@127.0.0.1:8554/t)"));
  EXPECT_FALSE(log.all().contains("s3cret"));
  EXPECT_TRUE(log.all().contains("bob:***@127.0.0.1")) << qPrintable(log.all());
  // A second start while it runs creates nothing more.
  FakeRtspClient* first = client;
  page->slot_videoPreview(true);
  EXPECT_EQ(first, client);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(page->isPreviewRunning());
  EXPECT_FALSE(client);
  // A stop without a preview does nothing.
  page->slot_videoPreview(false);
  EXPECT_FALSE(client);
}

TEST_F(SetPageSimpleTest, PreviewWithoutAddressCreatesNothing) {
  stage("");
  page->showSettings();
  auto* button = w<QToolButton>("btn_videoPreview");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isChecked());
  EXPECT_FALSE(client);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SetPageSimpleTest, PreviewStartFailureShowsTheErrorAndCleansUp) {
  stage("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  rtsp->startResult = 1000;
  rtsp->lastError = "no player";
  page->showSettings();
  auto* button = w<QToolButton>("btn_videoPreview");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isChecked());
  EXPECT_FALSE(client);
  EXPECT_FALSE(page->isPreviewRunning());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("no player", boxes.boxes[0].text);
}

TEST_F(SetPageSimpleTest, PreviewRefusedLaterShowsTheErrorToo) {
  stage("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  page->showSettings();
  QTest::mouseClick(w<QToolButton>("btn_videoPreview"), Qt::LeftButton);
  ASSERT_TRUE(client);
  client->reportStart(401);
  events();
  EXPECT_FALSE(page->isPreviewRunning());
  EXPECT_FALSE(w<QToolButton>("btn_videoPreview")->isChecked());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("play failed!", boxes.boxes[0].text);
}

// A refusal still queued when the preview stops (its listener gone with
// it) is dropped: no box, and nothing of the listener is touched.
TEST_F(SetPageSimpleTest, PreviewRefusedAfterItStoppedIsDropped) {
  stage("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  page->showSettings();
  auto* button = w<QToolButton>("btn_videoPreview");
  for (bool byClose : {false, true}) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(client);
    client->reportStart(401);
    if (byClose)
      page->close();
    else
      QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(client);
    events();
    EXPECT_TRUE(boxes.boxes.empty()) << byClose;
    page->showSettings();
  }
}

TEST_F(SetPageSimpleTest, ClosingStopsThePreview) {
  stage("rtspDevAddr=rtsp://127.0.0.1:9/t\n");
  page->showSettings();
  QTest::mouseClick(w<QToolButton>("btn_videoPreview"), Qt::LeftButton);
  ASSERT_TRUE(client);
  page->close();
  EXPECT_FALSE(client);
  EXPECT_FALSE(page->isPreviewRunning());
}

// ---- account -----------------------------------------------------------------

TEST_F(SetPageSimpleTest, AccountCardShowsTheLastUser) {
  stage("");
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const QString file = dir.filePath("head.png");
  ASSERT_TRUE(picture.save(file));
  PBS_UserInfo info;
  info.UserId = "u1";
  info.NickName = u("张三丰");
  info.Mobile = "13800000000";
  info.Email = "a@b.c";
  info.HeadPath = file;
  page->setUserInfo(info);
  EXPECT_EQ(u("张三丰"), w<QLabel>("label_nickName")->text());
  EXPECT_EQ("13800000000", w<QLabel>("label_tel")->text());
  EXPECT_EQ("a@b.c", w<QLabel>("label_email")->text());
  QImage shown = w<QLabel>("label_head")->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_EQ(QSize(50, 50), shown.size());
  EXPECT_EQ(QColor(Qt::red), shown.pixelColor(25, 25));
  // No picture: the generated avatar of the same size.
  info.HeadPath = dir.filePath("missing.png");
  info.NickName = "Bob";
  page->setUserInfo(info);
  EXPECT_EQ("Bob", w<QLabel>("label_nickName")->text());
  shown = w<QLabel>("label_head")->pixmap(Qt::ReturnByValue).toImage();
  ASSERT_EQ(QSize(50, 50), shown.size());
  EXPECT_NE(QColor(Qt::red), shown.pixelColor(25, 25));
  EXPECT_EQ("Bob", page->userInfo().NickName);
  // The generated avatar is the account's and the name's, each time.
  EXPECT_EQ(makeAvatarPixmap("u1", "Bob", 50, 50, true).toImage(), shown);
  info.NickName = "Carol";
  page->setUserInfo(info);
  EXPECT_EQ(makeAvatarPixmap("u1", "Carol", 50, 50, true).toImage(),
            w<QLabel>("label_head")->pixmap(Qt::ReturnByValue).toImage());
  info.NickName = "Bob";
  page->setUserInfo(info);
  EXPECT_EQ(shown, w<QLabel>("label_head")->pixmap(Qt::ReturnByValue).toImage());
}

// ---- feedback ----------------------------------------------------------------

class FeedbackTest : public SetPageSimpleTest {
 protected:
  void SetUp() override {
    stage("confApp=https://127.0.0.1:1/\n");
    page->show();
    QTest::mouseClick(w<QPushButton>("btn_tab_feedback"), Qt::LeftButton);
    edit = w<QTextEdit>("textEdit_feedback");
    commit = w<QPushButton>("pushButton_commitFeedback");
    connect();
  }
  void connect() {
    QObject::connect(HttpSender::instance(),
                     &HttpSender::sig_http_feedback_request, page.get(),
                     [this](int type, QString text, QStringList pic, QString) {
                       sentFeedback.push_back({type, text, pic});
                     });
    QObject::connect(HttpSender::instance(),
                     &HttpSender::sig_http_UploadLog_request, page.get(),
                     [this](int id, QString zip, QStringList, QString) {
                       uploads.push_back({id, zip});
                     });
  }
  void fill() {
    w<QRadioButton>("radioButton_3")->setChecked(true);
    edit->setPlainText("hello");
  }
  QString tip() const { return page->tips()->text(); }

  struct Sent {
    int type;
    QString text;
    QStringList pictures;
  };
  QTextEdit* edit = nullptr;
  QPushButton* commit = nullptr;
  std::vector<Sent> sentFeedback;
  std::vector<std::pair<int, QString>> uploads;
};

TEST_F(FeedbackTest, TextIsTrimmedBeforeTheCursor) {
  const QString base80 = QString(40, 'a') + QString(40, 'b');
  const struct {
    const char* name;
    int cursor;  // where "XYZ" is typed into 80 characters
    QString kept;
    int cursorAfter;
  } cases[] = {
      {"end", 80, base80, 80},
      // What was just typed goes, not the end of the text.
      {"middle", 40, base80, 40},
      {"start", 0, base80, 0},
  };
  for (const auto& c : cases) {
    edit->setPlainText(base80);
    EXPECT_EQ(u("可输入0字"), w<QLabel>("label_3")->text());
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(c.cursor);
    edit->setTextCursor(cursor);
    edit->insertPlainText("XYZ");
    EXPECT_EQ(c.kept, edit->toPlainText()) << c.name;
    EXPECT_EQ(c.cursorAfter, edit->textCursor().position()) << c.name;
    EXPECT_EQ(u("可输入0字"), w<QLabel>("label_3")->text()) << c.name;
  }
  // A long paste into an empty field keeps its first 80 characters.
  edit->clear();
  EXPECT_EQ(u("可输入80字"), w<QLabel>("label_3")->text());
  edit->insertPlainText(QString(120, 'p') + QString(80, 'q'));
  EXPECT_EQ(QString(80, 'p'), edit->toPlainText());
  EXPECT_EQ(80, edit->textCursor().position());
}

TEST_F(FeedbackTest, SendingNeedsTextAndKind) {
  w<QRadioButton>("radioButton_2")->setChecked(true);
  QTest::mouseClick(commit, Qt::LeftButton);
  EXPECT_EQ(u("意见内容不能为空"), tip());
  page->resetFeedback();
  QTest::mouseClick(w<QPushButton>("btn_tab_feedback"), Qt::LeftButton);
  edit->setPlainText("text");
  QTest::mouseClick(commit, Qt::LeftButton);
  EXPECT_EQ(u("请选择意见类型"), tip());
  EXPECT_TRUE(sentFeedback.empty());
  EXPECT_TRUE(commit->isEnabled());
  EXPECT_EQ(QSize(218, 43), page->tips()->size());
}

TEST_F(FeedbackTest, PicturesReplaceEachOtherAndAreReencodedBySuffix) {
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QStringList five;
  for (int i = 0; i < 5; ++i) {
    const QString f = dir.filePath(QString("p%1.%2").arg(i).arg(i % 2 ? "jpg" : "png"));
    ASSERT_TRUE(image.save(f));
    five << f;
  }
  chosen = five;
  QTest::mouseClick(w<QPushButton>("pushButton_addPicture"), Qt::LeftButton);
  EXPECT_EQ(u("最多选择4张图片"), tip());
  EXPECT_TRUE(page->feedbackPictures().isEmpty());
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(u("请选择图片"), dialogs.back().caption);
  EXPECT_EQ("/home", dialogs.back().directory);
  EXPECT_EQ("Images (*.png *.jpg *.jpeg)", dialogs.back().filter);

  chosen = five.mid(0, 4);
  QTest::mouseClick(w<QPushButton>("pushButton_addPicture"), Qt::LeftButton);
  ASSERT_EQ(4, page->feedbackPictures().size());
  const char* labels[] = {"label_pic1", "label_pic2", "label_pic3",
                          "label_pic4"};
  for (const char* l : labels)
    EXPECT_EQ(QSize(80, 60), w<QLabel>(l)->pixmap(Qt::ReturnByValue).size());
  // PNG for .png, JPEG for .jpg.
  EXPECT_TRUE(QByteArray::fromBase64(page->feedbackPictures()[0].toLatin1())
                  .startsWith("\x89PNG"));
  EXPECT_TRUE(QByteArray::fromBase64(page->feedbackPictures()[1].toLatin1())
                  .startsWith("\xff\xd8"));

  // A second pick replaces the first; an unreadable file is left out.
  QtLogCapture log;
  const QString broken = dir.filePath("broken.png");
  QFile b(broken);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write("not a picture");
  b.close();
  chosen = QStringList{broken, five[4]};
  QTest::mouseClick(w<QPushButton>("pushButton_addPicture"), Qt::LeftButton);
  EXPECT_EQ(1, page->feedbackPictures().size());
  EXPECT_FALSE(w<QLabel>("label_pic1")->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_TRUE(w<QLabel>("label_pic2")->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(1, log.count("broken.png"));
}

TEST_F(FeedbackTest, FeedbackReplies) {
  const struct {
    int reply;
    bool accepted;
  } cases[] = {{-1, false}, {0, true}, {7, true}};
  for (const auto& c : cases) {
    SetUp();
    fill();
    QTest::mouseClick(commit, Qt::LeftButton);
    ASSERT_EQ(1u, sentFeedback.size()) << c.reply;
    EXPECT_EQ(3, sentFeedback[0].type);
    EXPECT_EQ("hello", sentFeedback[0].text);
    EXPECT_FALSE(commit->isEnabled());
    EXPECT_EQ(u("提交中"), commit->text());
    QSignalSpy zip(page->logPacker(), &LogHandle::sig_compress_logs);
    Q_EMIT CHttpHandle::instance()->sig_feedback_respond(c.reply);
    EXPECT_EQ(c.accepted ? 1 : 0, zip.count()) << c.reply;
    EXPECT_EQ(c.accepted ? u("意见提交成功") : u("意见提交失败"), tip());
    EXPECT_EQ(!c.accepted, commit->isEnabled()) << c.reply;
    if (c.accepted) {
      EXPECT_EQ(c.reply, page->feedbackId());
      EXPECT_EQ(c.reply, zip.at(0).at(0).toInt());
    } else {
      EXPECT_EQ("hello", edit->toPlainText());
    }
    sentFeedback.clear();
  }
}

TEST_F(FeedbackTest, PackerAnswersAndUploads) {
  const struct {
    const char* name;
    bool packed;
    const char* zip;
    const char* status;  // null: no upload
    bool resetForm;
    const char* tip;
  } cases[] = {
      {"upload ok", true, "/tmp/l.zip", "000000", true, "提交成功"},
      {"upload refused", true, "/tmp/l.zip", "E1", false, "提交失败"},
      {"network error", true, "/tmp/l.zip", "-1", false, "提交失败"},
      {"packer false", false, "/tmp/l.zip", nullptr, true, "提交成功"},
      {"empty path", true, "", nullptr, true, "提交成功"},
  };
  for (const auto& c : cases) {
    SetUp();
    uploads.clear();
    fill();
    QTest::mouseClick(commit, Qt::LeftButton);
    Q_EMIT CHttpHandle::instance()->sig_feedback_respond(5);
    page->slot_compress_logs_done(c.packed, c.zip);
    if (c.status) {
      ASSERT_EQ(1u, uploads.size()) << c.name;
      EXPECT_EQ(5, uploads[0].first);
      EXPECT_EQ(c.zip, uploads[0].second);
      EXPECT_FALSE(commit->isEnabled());
      Q_EMIT CHttpHandle::instance()->sig_upload_logs_response(c.status, "");
    } else {
      EXPECT_TRUE(uploads.empty()) << c.name;
    }
    EXPECT_TRUE(commit->isEnabled()) << c.name;
    EXPECT_EQ(u("提交"), commit->text()) << c.name;
    EXPECT_EQ(u(c.tip), tip()) << c.name;
    EXPECT_EQ(c.resetForm ? "" : "hello", edit->toPlainText()) << c.name;
    EXPECT_EQ(c.resetForm ? 0 : 5, page->feedbackId()) << c.name;
    EXPECT_FALSE(page->isAwaitingReply()) << c.name;
    if (c.resetForm) {
      // Back on the feedback page with checkable, unchecked buttons, with
      // the logs or without them.
      EXPECT_EQ(8, w<QStackedWidget>("stackedWidget")->currentIndex());
      EXPECT_TRUE(w<QRadioButton>("radioButton_1")->isCheckable());
      EXPECT_FALSE(w<QRadioButton>("radioButton_3")->isChecked());
      EXPECT_EQ(u("可输入80字"), w<QLabel>("label_3")->text());
    }
  }
}

TEST_F(FeedbackTest, SilenceEndsAsRefusedAndLateRepliesAreDropped) {
  fill();
  QTest::mouseClick(commit, Qt::LeftButton);
  auto* timer = page->findChild<QTimer*>();
  ASSERT_TRUE(timer);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(30000, timer->interval());
  page->slot_reply_timeout();
  EXPECT_TRUE(commit->isEnabled());
  EXPECT_EQ(u("意见提交失败"), tip());
  QSignalSpy zip(page->logPacker(), &LogHandle::sig_compress_logs);
  Q_EMIT CHttpHandle::instance()->sig_feedback_respond(3);
  EXPECT_EQ(0, zip.count());
  EXPECT_EQ(0, page->feedbackId());

  // The upload waits as long.
  QTest::mouseClick(commit, Qt::LeftButton);
  Q_EMIT CHttpHandle::instance()->sig_feedback_respond(4);
  page->slot_compress_logs_done(true, "/tmp/x.zip");
  EXPECT_TRUE(timer->isActive());
  page->slot_reply_timeout();
  EXPECT_EQ(u("提交失败"), tip());
  EXPECT_TRUE(commit->isEnabled());
  Q_EMIT CHttpHandle::instance()->sig_upload_logs_response("000000", "");
  EXPECT_EQ("hello", edit->toPlainText());
}

TEST_F(FeedbackTest, AccountTabWhileSendingClearsButKeepsTheButton) {
  fill();
  QTest::mouseClick(commit, Qt::LeftButton);
  QTest::mouseClick(w<QPushButton>("btn_tab_account"), Qt::LeftButton);
  EXPECT_EQ("", edit->toPlainText());
  EXPECT_EQ(0, page->feedbackType());
  EXPECT_FALSE(commit->isEnabled());
  Q_EMIT CHttpHandle::instance()->sig_feedback_respond(-1);
  EXPECT_TRUE(commit->isEnabled());
}

}  // namespace
