// The network-state pop-up: the level table, the automatic pop-up over a
// full window of samples, the tick box and the minute's pause, hiding on
// its own, the hover check, the blinking buttons and the remedies. Its
// intervals run at a hundredth.

#include "panels/cnet_state_dlg.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"
#include "widgets/tips_dlg.h"
#include "panels/testing/panels_test_util.h"
#include "shell/setting_manager.h"
#include "testing/qt_wait.h"

namespace {

constexpr double kScale = 0.01;

void setQuality(int count, int scale, int signal, int ratio) {
  ParamInfo params = CSettingManager::instance()->getRoomParams();
  params.network_data.sampling_count = count;
  params.network_data.loss_scale = scale;
  params.network_data.signal_level = signal;
  params.network_data.packet_loss_ratio = ratio;
  CSettingManager::instance()->updateRoomParams(params);
}

// Records when a button is shown or hidden.
class VisibilityLog : public QObject {
 public:
  explicit VisibilityLog(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
      changes << (e->type() == QEvent::Show ? "show" : "hide");
    return false;
  }
  QStringList changes;
};

class NetStateDlgTest : public testing::Test {
 protected:
  NetStateDlgTest() : dialog(&owner) {
    usePanelTexts();
    // N = 10, P = 30 (limit 3), T = 2, M = 50 (F = 10).
    setQuality(10, 30, 2, 50);
    owner.resize(800, 600);
    owner.show();
    dialog.setIntervalScale(kScale);
    QCursor::setPos(-500, -500);
  }
  ~NetStateDlgTest() override { setQuality(0, 0, 0, 0); }

  QToolButton* tool(const char* name) { return dialog.findChild<QToolButton*>(name); }
  QCheckBox* tick() { return dialog.findChild<QCheckBox*>("checkBox_autoPopup"); }
  // |poor| samples of loss 45 (level 1) among |count|, download or upload.
  void feed(int count, int poor, bool upload = false) {
    for (int i = 0; i < count; ++i) {
      const int loss = i < poor ? 45 : 0;
      dialog.updateNetState(upload ? 0 : loss, upload ? loss : 0);
    }
  }
  static void waitMs(int ms) { QTest::qWait(ms); }

  ScopedIconFolder icons;
  QWidget owner;
  CnetStateDlg dialog;
};

TEST_F(NetStateDlgTest, LossLevels) {
  struct Case {
    int ratio;
    int loss;
    int level;
  };
  const Case cases[] = {
      {50, 0, 5},  {50, 9, 5},  {50, 10, 4}, {50, 19, 4}, {50, 20, 3}, {50, 29, 3},
      {50, 30, 2}, {50, 39, 2}, {50, 40, 1}, {50, 99, 1}, {50, -1, 1},
      // F = M / 5 in whole numbers: below 5 every value is level 1.
      {4, 0, 1},   {0, 0, 1},   {4, -1, 1},  {7, 0, 5},   {7, 1, 4},   {7, 4, 1},
  };
  for (const Case& c : cases) {
    setQuality(10, 30, 2, c.ratio);
    EXPECT_EQ(CnetStateDlg::lossLevel(c.loss), c.level) << c.ratio << " " << c.loss;
  }
}

TEST_F(NetStateDlgTest, LevelsAndIconsFollowTheSamples) {
  EXPECT_EQ(dialog.level(), 5);  // before any sample
  EXPECT_EQ(dialog.downloadLevel(), 5);
  dialog.updateNetState(25, 5);
  EXPECT_EQ(dialog.downloadLevel(), 3);
  EXPECT_EQ(dialog.uploadLevel(), 5);
  EXPECT_EQ(dialog.level(), 3);
  EXPECT_EQ(dialog.levelIcon(), icons.path("network/n03.png"));
  const QLabel* in = dialog.findChild<QLabel*>("label_in");
  const QLabel* out = dialog.findChild<QLabel*>("label_out");
  EXPECT_EQ(argb(in->pixmap(Qt::ReturnByValue).toImage()), argbFile(icons.path("network/n03.png")));
  EXPECT_EQ(argb(out->pixmap(Qt::ReturnByValue).toImage()), argbFile(icons.path("network/n05.png")));
  // A missing file keeps the picture.
  ASSERT_TRUE(icons.remove("network/n01.png"));
  dialog.updateNetState(99, 99);
  EXPECT_EQ(dialog.level(), 1);
  EXPECT_EQ(argb(in->pixmap(Qt::ReturnByValue).toImage()), argbFile(icons.path("network/n03.png")));
  // Without a window length nothing is measured.
  setQuality(0, 30, 2, 50);
  dialog.updateNetState(0, 0);
  EXPECT_EQ(dialog.level(), 1);
}

TEST_F(NetStateDlgTest, PopsUpWhenMoreThanTheLimitOfAFullWindowIsPoor) {
  struct Case {
    int poor;
    bool upload;
    bool shown;
  };
  const Case cases[] = {{3, false, false}, {4, false, true}, {3, true, false},
                        {4, true, true},   {10, false, true}, {0, false, false}};
  for (const Case& c : cases) {
    CnetStateDlg d(&owner);
    d.setIntervalScale(kScale);
    for (int i = 0; i < 10; ++i) {
      const int loss = i < c.poor ? 45 : 0;
      d.updateNetState(c.upload ? 0 : loss, c.upload ? loss : 0);
    }
    // The window is checked once it is full, with the next sample.
    EXPECT_FALSE(d.isVisible());
    d.updateNetState(0, 0);
    EXPECT_EQ(d.isVisible(), c.shown) << c.poor << " upload " << c.upload;
  }
}

TEST_F(NetStateDlgTest, NoPopUpWhileTickedOrWithinTheMinuteAfterTheLast) {
  tick()->setChecked(true);
  feed(11, 4);
  EXPECT_FALSE(dialog.isVisible());
  // Every change of the box restarts the minute's pause as well.
  tick()->setChecked(false);
  dialog.updateNetState(0, 0);
  EXPECT_FALSE(dialog.isVisible());
  waitMs(int(CnetStateDlg::kPopupPauseMs * kScale) + 200);
  feed(11, 11);
  EXPECT_TRUE(dialog.isVisible());

  // Hidden by hand, it does not come back within the pause.
  dialog.showDlg(false, false);
  feed(11, 11);
  EXPECT_FALSE(dialog.isVisible());
  waitMs(int(CnetStateDlg::kPopupPauseMs * kScale) + 200);
  dialog.updateNetState(45, 0);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(NetStateDlgTest, AnAutomaticPopUpHidesAfterItsTimeAClickPostponesIt) {
  // At a tenth, for margin under load: 800 ms.
  const double scale = 0.1;
  const int hideMs = int(CnetStateDlg::kAutoHideMs * scale);
  dialog.setIntervalScale(scale);
  QSignalSpy local(&dialog, &CnetStateDlg::sig_operate_local);
  dialog.showDlg(true, true);
  waitMs(hideMs * 3 / 4);
  ASSERT_TRUE(dialog.isVisible());
  tool("btn_operate_local")->click();
  ASSERT_EQ(local.count(), 1);
  EXPECT_TRUE(local.at(0).at(0).toBool());
  waitMs(hideMs * 3 / 4);
  EXPECT_TRUE(dialog.isVisible());  // past the first time, before the second
  EXPECT_TRUE(waitFor([&] { return !dialog.isVisible(); }, hideMs * 3))
      << "still shown";

  // A hover pop-up does not hide on its own.
  dialog.showDlg(true, false);
  waitMs(hideMs * 3 / 2);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(NetStateDlgTest, TheHoverCheckHidesOnlyWithTheCursorOutside) {
  // At a twentieth: the check after 25 ms, an automatic pop-up's hiding
  // after 400.
  const double scale = 0.05;
  dialog.setIntervalScale(scale);
  const int hoverMs = int(CnetStateDlg::kHoverMs * scale);
  dialog.move(100, 100);
  struct Case {
    bool autoPopup;
    bool cursorInside;
    bool staysShown;
  };
  for (const Case& c : {Case{false, false, false}, Case{false, true, true},
                        Case{true, false, true}}) {
    dialog.showDlg(true, c.autoPopup);
    QCursor::setPos(c.cursorInside ? dialog.frameGeometry().center() : QPoint(-500, -500));
    dialog.startHoverCheck();
    if (c.staysShown) {
      waitMs(hoverMs + 100);  // well before the automatic hiding
      EXPECT_TRUE(dialog.isVisible()) << c.autoPopup << c.cursorInside;
    } else {
      EXPECT_TRUE(waitFor([&] { return !dialog.isVisible(); }, 2000))
          << "still shown, automatic " << c.autoPopup;
    }
    dialog.showDlg(false, false);
  }
  // Leaving the dialog hides a hover pop-up, not an automatic one.
  for (bool autoPopup : {false, true}) {
    CnetStateDlg d(&owner);
    d.showDlg(true, autoPopup);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&d, &leave);
    EXPECT_EQ(d.isVisible(), autoPopup);
  }
}

TEST_F(NetStateDlgTest, ButtonsBlinkWhileTheQualityIsPoorFromTheFirstTick) {
  const int blinkMs = int(CnetStateDlg::kBlinkMs * kScale);
  struct Case {
    int signal;         // T
    int download;       // loss fed before showing, -1 none
    int upload;
    bool localChecked;  // local video on
    bool remoteBlinks;
    bool localBlinks;
  };
  const Case cases[] = {
      // Before any sample the levels are 5: nothing blinks with T below.
      {2, -1, -1, true, false, false},
      {5, -1, -1, true, true, true},
      {2, 45, 0, true, true, false},
      {2, 0, 45, true, false, true},
      {2, 0, 45, false, false, false},
      {2, 45, 45, true, true, true},
  };
  for (const Case& c : cases) {
    setQuality(10, 30, c.signal, 50);
    CnetStateDlg d(&owner);
    d.setIntervalScale(kScale);
    if (c.download >= 0)
      d.updateNetState(c.download, c.upload);
    d.setLocalVideoState(c.localChecked);
    VisibilityLog remote(d.findChild<QToolButton*>("btn_operate_remote"));
    VisibilityLog local(d.findChild<QToolButton*>("btn_operate_local"));
    d.showDlg(true, false);
    remote.changes.clear();
    local.changes.clear();
    if (c.remoteBlinks || c.localBlinks) {
      EXPECT_TRUE(waitFor(
          [&] {
            return (!remote.changes.isEmpty()) == c.remoteBlinks &&
                   (!local.changes.isEmpty()) == c.localBlinks;
          },
          2000))
          << "remote " << remote.changes.join(' ').toStdString() << ", local "
          << local.changes.join(' ').toStdString() << "; case " << c.signal
          << " " << c.download << " " << c.upload;
    }
    waitMs(blinkMs * 6);
    EXPECT_EQ(!remote.changes.isEmpty(), c.remoteBlinks) << c.signal << " " << c.download;
    EXPECT_EQ(!local.changes.isEmpty(), c.localBlinks) << c.signal << " " << c.upload;
    if (c.remoteBlinks) {
      EXPECT_EQ(remote.changes.first(), "hide");
    }
    // Hidden, the dialog stops blinking at the next tick.
    d.showDlg(false, false);
    remote.changes.clear();
    waitMs(blinkMs * 3);
    EXPECT_TRUE(remote.changes.isEmpty());
  }
}

TEST_F(NetStateDlgTest, TurningRemoteVideosOffShowsTheHintUntilTheyAreOn) {
  QSignalSpy remote(&dialog, &CnetStateDlg::sig_operate_remote);
  dialog.showDlg(true, false);
  QToolButton* button = tool("btn_operate_remote");
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->text(), u8("关闭远端视频"));
  button->click();
  ASSERT_EQ(remote.count(), 1);
  EXPECT_FALSE(remote.at(0).at(0).toBool());
  EXPECT_EQ(button->text(), u8("恢复远端视频"));
  CTipsDlg* hint = dialog.hint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentWidget(), &owner);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->message(), u8("您已关闭了他方视频，可在左上角打开"));
  EXPECT_EQ(hint->pos(), QPoint((800 - hint->width()) / 2, 130));
  button->click();
  EXPECT_TRUE(remote.at(1).at(0).toBool());
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(button->text(), u8("关闭远端视频"));

  // The local button follows the camera.
  dialog.setLocalVideoState(false);
  EXPECT_EQ(tool("btn_operate_local")->text(), u8("打开本地视频"));
  dialog.setLocalVideoState(true);
  EXPECT_TRUE(tool("btn_operate_local")->isChecked());
  EXPECT_EQ(tool("btn_operate_local")->text(), u8("关闭本地视频"));
}

}  // namespace
