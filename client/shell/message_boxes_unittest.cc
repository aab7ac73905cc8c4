#include "shell/message_boxes.h"
#include "shell/test_boxes_file.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "gtest/gtest.h"
#include "shell/app_dir.h"
#include "shell/msg_box.h"
#include "shell/sdk_error.h"
#include "shell/string_vars.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

using Box = RecordingBoxPresenter::Box;

class MessageBoxesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QDir().mkpath(getDataPath() + "custom");
    QFile f(getDataPath() + "custom/stringVars.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"nyx3.note":"提示","nyx3.confirm":"好的"})");
    f.close();
    // Drops a document an earlier test of this process left cached.
    readJsonFileValue(getDataPath() + "custom/none.json", "x");
  }
  MessageBoxesTest() { parent_.setGeometry(100, 100, 300, 200); }

  QWidget parent_;
  RecordingBoxPresenter presenter_;
};

const QString kNote = QString::fromUtf8("提示");
const QString kConfirm = QString::fromUtf8("确认");
const QString kCancel = QString::fromUtf8("取消");

TEST_F(MessageBoxesTest, EachBoxShowsItsNameTitleIconButtonsAndPlace) {
  MsgBox given;
  const int centredX = [] {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s->availableGeometry().width() / 2 - 100;
  }();
  const struct {
    const char* name;
    std::function<int()> show;
    const char* objectName;
    QString title;
    const char* image;  // below custom/images/
    QStringList buttons;
    QPoint position;
    bool returnsResult;
  } cases[] = {
      {"info",
       [&] {
         showInfoBox("t", &parent_);
         return -1;
       },
       "info",
       kNote,
       "warn_tips.png",
       {kConfirm},
       {110, 145},
       false},
      {"error",
       [&] {
         showErrorBox("t", &parent_);
         return -1;
       },
       "error",
       kNote,
       "error_tips.png",
       {kConfirm},
       {110, 145},
       false},
      {"question",
       [&] { return showQuestionBox("t", &parent_); },
       "notify",
       kNote,
       "warn_tips.png",
       {kConfirm, kCancel},
       {110, 145},
       true},
      {"centred",
       [&] { return showQuestionBoxCentered("t"); },
       "notify",
       kNote,
       "warn_tips.png",
       {kConfirm, kCancel},
       {centredX, 100},
       true},
      {"notify",
       [&] { return initNotifyBox(&given, "t", &parent_); },
       "notify",
       kNote,
       "warn_tips.png",
       {kConfirm, kCancel},
       {110, 145},
       true},
      // 339x137 centred over 300x200: (100 + (-39 / 2), 100 + 63 / 2).
      {"warn",
       [&] {
         showWarnBox("t", &parent_);
         return -1;
       },
       "warn",
       QString::fromUtf8("警告"),
       nullptr,
       {QString::fromUtf8("好的")},
       {81, 131},
       false},
  };
  for (const auto& c : cases) {
    for (int answer : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " answering " +
                   std::to_string(answer));
      presenter_.boxes.clear();
      presenter_.result = answer;
      const int result = c.show();
      ASSERT_EQ(1u, presenter_.boxes.size());
      const Box& b = presenter_.boxes[0];
      EXPECT_EQ(QString(c.objectName), b.objectName);
      EXPECT_EQ(c.title, b.title);
      EXPECT_EQ(QString("t"), b.text);
      EXPECT_EQ(c.buttons, b.buttons);
      EXPECT_EQ(c.position, b.position);
      EXPECT_TRUE(b.modal || c.image == nullptr);
      EXPECT_TRUE(b.flags & Qt::WindowStaysOnTopHint);
      // Over its parent, never inside it (clipped to its area).
      EXPECT_TRUE(b.window);
      if (c.image) {
        EXPECT_EQ(getAppDir() + "custom/images/" + c.image, b.iconPath);
        EXPECT_TRUE(b.iconShown);
        EXPECT_EQ(QSize(280, 110), b.size);
        // A title bar with only a close button.
        EXPECT_TRUE(b.flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(b.flags & Qt::WindowMinMaxButtonsHint);
      } else {
        EXPECT_EQ(QMessageBox::Warning, b.standardIcon);
        EXPECT_EQ(QSize(339, 137), b.size);
        EXPECT_TRUE(b.windowIcon);
      }
      if (c.returnsResult) {
        EXPECT_EQ(answer, result);
      }
    }
  }
}

TEST_F(MessageBoxesTest, ProtocolMismatchTextShowsNothing) {
  showErrorBox(QString::fromUtf8("协议版本不匹配，缺少关键字ret!"), &parent_);
  EXPECT_TRUE(presenter_.boxes.empty());
  showErrorBox(QString::fromUtf8("协议版本"), &parent_);
  EXPECT_EQ(1u, presenter_.boxes.size());
}

TEST_F(MessageBoxesTest, NotifyWithoutABoxGivesZero) {
  EXPECT_EQ(0, initNotifyBox(nullptr, "t", &parent_));
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(MessageBoxesTest, BoxesWithoutAParentStayWhereTheyAre) {
  showInfoBox("t");
  ASSERT_EQ(1u, presenter_.boxes.size());
  MsgBox fresh;
  EXPECT_EQ(fresh.pos(), presenter_.boxes[0].position);
}

TEST(MsgBoxTest, ConfirmGivesOneCancelAndCloseZero) {
  const struct {
    const char* name;
    std::function<void(MsgBox&)> act;
    int expected;
  } cases[] = {
      {"confirm", [](MsgBox& b) { b.confirmButton()->click(); }, 1},
      {"cancel", [](MsgBox& b) { b.cancelButton()->click(); }, 0},
      {"close", [](MsgBox& b) { b.close(); }, 0},
  };
  for (const auto& c : cases) {
    MsgBox box(nullptr, "title", "text");
    QTimer::singleShot(0, &box, [&] { c.act(box); });
    EXPECT_EQ(c.expected, box.exec()) << c.name;
  }
}

TEST(MsgBoxTest, LaysOutIconTextAndButtons) {
  MsgBox box(nullptr, "title", "<b>plain</b>");
  EXPECT_EQ(QRect(20, 20, 36, 36), box.iconLabel()->geometry());
  EXPECT_TRUE(box.iconLabel()->hasScaledContents());
  EXPECT_EQ(QString("<b>plain</b>"), box.text());
  EXPECT_EQ(QRect(200, 75, 70, 25), box.confirmButton()->geometry());
  EXPECT_EQ(QRect(120, 75, 70, 25), box.cancelButton()->geometry());
  box.setIcon(getAppDir() + "no/such.png");
  EXPECT_TRUE(box.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
  box.hideButtons(true, false);
  EXPECT_TRUE(box.cancelButton()->isHidden());
  EXPECT_FALSE(box.confirmButton()->isHidden());
}

TEST(CenterWidgetPosTest, CentresOverTheFirstAndKeepsOutputsWithoutWidgets) {
  QWidget parent, box;
  parent.setGeometry(100, 100, 300, 200);
  box.resize(280, 110);
  int x = -7, y = -7;
  centerWidgetPos(nullptr, &box, x, y);
  centerWidgetPos(&parent, nullptr, x, y);
  EXPECT_EQ(-7, x);
  EXPECT_EQ(-7, y);
  centerWidgetPos(&parent, &box, x, y);
  EXPECT_EQ(110, x);
  EXPECT_EQ(145, y);
  // A larger second widget: truncation toward zero.
  QWidget big;
  big.resize(303, 205);
  centerWidgetPos(&parent, &big, x, y);
  EXPECT_EQ(99, x);
  EXPECT_EQ(98, y);
}

TEST(FormatSdkErrorTest, AddsCodeAndTheEngineText) {
  EXPECT_EQ(
      QString::fromUtf8("初始化失败 错误码：1008 错误信息：illegal argument"),
      formatSdkError(QString::fromUtf8("初始化失败"), 1008));
  EXPECT_EQ(QString::fromUtf8("x 错误码：999999 错误信息："),
            formatSdkError("x", 999999));
  RecordingEngineFace face;
  face.errorTexts[5] = "five";
  ScopedEngineFace scoped(&face);
  EXPECT_EQ(QString::fromUtf8("x 错误码：5 错误信息：five"),
            formatSdkError("x", 5));
}

}  // namespace

namespace {

// Whole-program tests read the boxes from a file and have them confirmed.
TEST(TestBoxesFileTest, RecordsEachBoxAndConfirmsIt) {
  QTemporaryDir dir;
  const QString record = dir.path() + "/boxes.txt";
  EXPECT_EQ(nullptr, installTestBoxesFromEnvironment());  // not asked for
  qputenv("CORVALA_TEST_BOXES", record.toLocal8Bit());
  ASSERT_NE(nullptr, installTestBoxesFromEnvironment());
  showInfoBox(QString::fromUtf8("会议已结束"));
  EXPECT_EQ(1, showQuestionBox("two\nlines"));
  setBoxPresenter(nullptr);
  qunsetenv("CORVALA_TEST_BOXES");
  QFile f(record);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8("info\t会议已结束\nnotify\ttwo lines\n"),
            QString::fromUtf8(f.readAll()));
}

}  // namespace
