// The room frame dialog on a FakeRoom: its form, the registry of frames,
// the meeting clock, every close reason with the dialogs' answers, drag,
// double clicks, Escape, the maximise button's look and the participants
// list's merge.

#include "room/window/c_wnd_manger.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "agents/conference_results.h"
#include "mainwindow/widgets/close_dialogs.h"
#include "widgets/tips_dlg.h"
#include "panels/crecord_manager.h"
#include "room/pages/made_later.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/record_toolbar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_frame_registry.h"
#include "room/window/room_window.h"
#include "shell/app_dir.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/qt_wait.h"
#include "testing/recording_engine_face.h"
#include "ui_WndManger.h"
#include "ui_close_master.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Answers the leave dialog as scripted and records what each showed.
class LeavePresenter : public BoxPresenter {
 public:
  struct Shown {
    bool hostMode;
    QString tip1;
    QString tip2;
  };
  LeavePresenter() { setBoxPresenter(this); }
  ~LeavePresenter() override { setBoxPresenter(nullptr); }

  int present(QDialog* box) override {
    auto* master = qobject_cast<CCloseMaster*>(box);
    if (master) {
      shown.push_back({!master->form()->pushButton_finish->isHidden(),
                       master->form()->lab_leave_conf_tip1->text(),
                       master->form()->lab_leave_conf_tip2->text()});
    }
    const size_t n = shown.size() - 1;
    if (n < during.size() && during[n]) {
      // Something happens while the dialog is open; a dialog that it
      // ended answers with the result it was ended with.
      box->setResult(-12345);
      during[n]();
      if (box->result() != -12345)
        return box->result();
    }
    return n < answers.size() ? answers[n] : 1;
  }

  std::vector<Shown> shown;
  std::vector<int> answers;
  std::vector<std::function<void()>> during;
};

// Translations of the frame's keys, so that each text is told apart.
const char kTexts[] = R"({
  "nyx3.meeting.tip.kicked_out_notify": "kicked",
  "nyx3.meeting.tip.relogin_notify": "relogin",
  "nyx3.meeting.tip.meeting_ended_notify": "ended",
  "nyx3.join.fail.connect_server": "no server",
  "nyx3.meeting.tip.leave_room_master_title": "host title",
  "nyx3.meeting.tip.leave_room_master_tips": "host tips",
  "nyx3.meeting.tip.leave_room_guest_title": "guest title",
  "nyx3.meeting.tip.leave_room_guest_tips": "guest tips"
})";

class CWndMangerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
    settings =
        std::make_unique<CSettingManager>(dir.filePath("setting.ini"), &engine);
    settings->load();
    setRoomWindowParts(room.parts(settings.get()));
    QDir().mkpath(getDataPath() + "custom");
    QFile file(getDataPath() + "custom/frame_texts.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTexts);
    file.close();
    oldTexts = getStringVarsFile();
    setStringVarsFile("custom/frame_texts.json");
  }
  void TearDown() override {
    frames.clear();
    setStringVarsFile(oldTexts);
    setRoomWindowParts(RoomWindowParts());
    setEngineFace(nullptr);
    EXPECT_EQ(roomFrameCount(), 0);
  }

  CWndManger* make(const QString& id = "900100") {
    frames.emplace_back(new CWndManger(id));
    return frames.back().get();
  }
  // A frame whose room window knows the own user as host or participant.
  CWndManger* makeMeeting(bool host, bool leaveTips) {
    CWndManger* f = make();
    f->getRoomWindow()->setInitialHost("alice", host);
    f->getRoomWindow()->setLeaveTipsFlag(leaveTips);
    return f;
  }
  int leaves() const { return room.calls().filter("leave(").size(); }
  int closes() const { return room.calls().filter("close()").size(); }

  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room{"900100"};
  QString oldTexts;
  std::vector<std::unique_ptr<CWndManger>> frames;
};

struct FormRow {
  const char* name;
  const char* cls;
  const char* parent;
};

TEST_F(CWndMangerTest, TheFormHoldsTheTitleBarAndTheRoomWindow) {
  CWndManger* f = make();
  const FormRow rows[] = {
      {"wndManager", "QWidget", "WndManger"},
      {"lab_win_mgr_title", "QWidget", "wndManager"},
      {"lab_signal", "QLabel", "lab_win_mgr_title"},
      {"lab_time", "QLabel", "lab_win_mgr_title"},
      {"btn_stop_conf", "QPushButton", "lab_win_mgr_title"},
      {"lab_conf_id", "QLabel", "lab_win_mgr_title"},
      {"lab_conf_topic", "QLabel", "lab_win_mgr_title"},
      {"main_min", "QPushButton", "lab_win_mgr_title"},
      {"main_max", "QPushButton", "lab_win_mgr_title"},
      {"main_close", "QPushButton", "lab_win_mgr_title"},
      {"roomwindow", "RoomWindow", "wndManager"},
  };
  EXPECT_EQ(f->objectName(), "WndManger");
  for (const FormRow& r : rows) {
    QWidget* w = f->findChild<QWidget*>(r.name);
    ASSERT_NE(w, nullptr) << r.name;
    EXPECT_STREQ(w->metaObject()->className(), r.cls) << r.name;
    EXPECT_EQ(w->parentWidget()->objectName(), r.parent) << r.name;
  }
  Ui::WndManger* ui = f->form();
  // The title bar's order, left to right, with its spacers.
  QStringList order;
  for (int i = 0; i < ui->horizontalLayout->count(); ++i) {
    QLayoutItem* item = ui->horizontalLayout->itemAt(i);
    order << (item->widget()
                  ? item->widget()->objectName()
                  : QString("spacer %1").arg(item->sizeHint().width()));
  }
  EXPECT_EQ(order,
            QStringList({"lab_signal", "lab_time", "spacer 40", "btn_stop_conf",
                         "lab_conf_id", "spacer 17", "lab_conf_topic",
                         "spacer 40", "main_min", "main_max", "main_close"}));
  EXPECT_EQ(ui->horizontalLayout->contentsMargins(), QMargins(12, 0, 12, 0));
  EXPECT_EQ(ui->horizontalLayout->spacing(), 6);
  EXPECT_EQ(ui->centralLayout->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(ui->centralLayout->spacing(), 0);
  EXPECT_EQ(ui->centralLayout->indexOf(f->getRoomWindow()), 1);
  EXPECT_EQ(ui->verticalLayout_2->spacing(), 0);
  EXPECT_EQ(ui->wndManager->minimumSize(), QSize(1054, 717));

  // What the constructor made of it.
  EXPECT_EQ(f->windowTitle(), u8("会议号:900100"));
  EXPECT_EQ(ui->lab_conf_id->text(), u8("会议号：900100"));
  EXPECT_EQ(ui->lab_conf_topic->text(), u8("这里是会议主题"));
  EXPECT_TRUE(ui->lab_signal->isHidden());
  EXPECT_TRUE(ui->btn_stop_conf->isHidden());
  EXPECT_EQ(ui->main_max->property("maximizeProperty").toString(), "maximize");
  // The title bar's buttons have pictures only: the form names them.
  EXPECT_EQ(ui->main_min->accessibleName(), u8("最小化会议窗口"));
  EXPECT_EQ(ui->main_max->accessibleName(), u8("最大化会议窗口"));
  EXPECT_EQ(ui->main_close->accessibleName(), u8("关闭会议窗口"));
  EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(f->pos(), QPoint(400, 200));
  EXPECT_TRUE(f->meetingTimer()->isActive());
  EXPECT_EQ(f->meetingTimer()->interval(), 100);
  EXPECT_EQ(f->getTipsDlg()->parent(), f->getRoomWindow());
  EXPECT_EQ(f->getCloseMaster()->parent(), nullptr);
  EXPECT_EQ(f->getCloseGuest()->parent(), nullptr);
}

// The notice tip comes with the first notice: until then the frame has
// none, and made after other parts of the room window it still stands
// where it stood made with the frame, right after the room window's
// children of that time, under and before (in the tab chain) what came
// later.
TEST_F(CWndMangerTest, TheNoticeTipComesWithTheFirstNoticeWhereItStood) {
  CWndManger* f = make();
  RoomWindow* room = f->getRoomWindow();
  // The room window's last child within its window (its page buttons are
  // small windows of their own).
  QWidget* last = nullptr;
  for (QWidget* w : room->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!w->isWindow())
      last = w;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(f->builtTipsDlg(), nullptr);
  auto* later = new QPushButton("later", room);
  f->show();
  CTipsDlg* tips = f->getTipsDlg();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(f->builtTipsDlg(), tips);
  EXPECT_EQ(tips->parent(), room);
  EXPECT_TRUE(tips->isHidden());
  const QObjectList& stack = room->children();
  EXPECT_GT(stack.indexOf(tips), stack.indexOf(last));
  EXPECT_LT(stack.indexOf(tips), stack.indexOf(later));
  // The tip's close button takes the tab before the later button.
  const QList<QWidget*> stops = made_later::tabStops(f);
  ASSERT_FALSE(made_later::tabStops(tips).isEmpty());
  EXPECT_LT(stops.indexOf(made_later::tabStops(tips).first()), stops.indexOf(later));
  // The first notice shows in it, raised over the window.
  room->showNotice(u8("会议即将结束"));
  EXPECT_EQ(f->getTipsDlg(), tips);
  EXPECT_EQ(tips->message(), u8("会议即将结束"));
  EXPECT_TRUE(tips->isVisible());
}

TEST_F(CWndMangerTest, TheTitleTheTopicAndTheJoinResultFollowTheRoomWindow) {
  CWndManger* f = make();
  QSignalSpy joined(f, &CWndManger::sig_mgr_wnd_joinresult);
  Q_EMIT f->getRoomWindow()->sig_joinresult_notifypage(1005);
  ASSERT_EQ(joined.count(), 1);
  EXPECT_EQ(joined[0][0].toInt(), 1005);

  Agent_ConfInfo info;
  info.field2 = u8("周会");
  f->getRoomWindow()->setConfInfo(info);
  EXPECT_EQ(f->form()->lab_conf_topic->text(), u8("周会"));

  f->updateRealyRoomId("900777");
  f->updateWndTitle("");
  EXPECT_EQ(f->windowTitle(), u8("会议号900777   "));
  f->updateWndTitle(u8("↑12 ↓3"));
  EXPECT_EQ(f->windowTitle(), u8("会议号900777   ↑12 ↓3"));
  EXPECT_EQ(f->GetRoomId(), "900100");
}

TEST_F(CWndMangerTest, FramesAreFoundByRoomIdWhileTheyLive) {
  CWndManger* first = make();
  EXPECT_EQ(findRoomFrame("900100"), first);
  // A second frame of the same room takes the entry; the first one's
  // destruction leaves it alone.
  CWndManger* second = make();
  EXPECT_EQ(findRoomFrame("900100"), second);
  // The replaced frame learning a real id does not take the entry away.
  first->updateRealyRoomId("555");
  EXPECT_EQ(findRoomFrame("555"), nullptr);
  frames.erase(frames.begin());
  EXPECT_EQ(findRoomFrame("900100"), second);

  // Each new real id moves the entry; the same id again changes nothing.
  second->updateRealyRoomId("900200");
  second->updateRealyRoomId("900200");
  EXPECT_EQ(findRoomFrame("900200"), second);
  second->updateRealyRoomId("900300");
  EXPECT_EQ(findRoomFrame("900300"), second);
  EXPECT_EQ(findRoomFrame("900200"), nullptr);
  EXPECT_EQ(findRoomFrame("900100"), nullptr);
  EXPECT_EQ(roomFrameCount(), 1);
  frames.clear();
  EXPECT_EQ(findRoomFrame("900300"), nullptr);
  EXPECT_EQ(roomFrameCount(), 0);
}

TEST_F(CWndMangerTest, ARoomWindowReachesItsOwnFrameWhenAnotherTakesItsId) {
  CWndManger* first = make();
  CWndManger* second = make();
  ASSERT_EQ(findRoomFrame("900100"), second);
  RoomWindow* w = first->getRoomWindow();
  EXPECT_EQ(w->GetSelfMgr(), first);
  EXPECT_EQ(w->roomFrame(), first);
  // What the window does to its frame stays with its own.
  first->show();
  second->show();
  QApplication::processEvents();
  w->showFrameScreen();
  QApplication::processEvents();
  EXPECT_TRUE(first->isFullScreen());
  EXPECT_FALSE(second->isFullScreen());
  EXPECT_EQ(second->getRoomWindow()->GetSelfMgr(), second);
}

TEST_F(CWndMangerTest, TheMeetingClockRunsFromTheConferenceStartForADay) {
  CWndManger* f = make();
  const QDateTime start =
      QDateTime::fromString("2026-05-04 09:00:00", "yyyy-MM-dd hh:mm:ss");
  qint64 now = start.toMSecsSinceEpoch();
  f->setClock([&now] { return now; });
  RoomInfoToolBar* bar = f->getRoomWindow()->getRoomInfoToolBar();
  ASSERT_NE(bar, nullptr);
  auto* barText = bar->findChild<QLabel*>("lable_roomid");

  // No start yet.
  f->slot_confTimeout();
  EXPECT_EQ(f->getConfTime(), "");
  EXPECT_EQ(barText->text(), u8("    会议号：900100"));

  Agent_ConfInfo info;
  info.field14 = "2026-05-04 09:00:00";
  f->getRoomWindow()->setConfInfo(info);
  const struct {
    qint64 offset;
    const char* text;
  } ticks[] = {{-1000, ""},
               {0, "00:00:00"},
               {3723000, "01:02:03"},
               {86399000, "23:59:59"},
               {25 * 3600000LL, ""}};
  for (const auto& t : ticks) {
    now = start.toMSecsSinceEpoch() + t.offset;
    f->slot_confTimeout();
    EXPECT_EQ(f->getConfTime(), t.text) << t.offset;
    EXPECT_EQ(barText->text(), t.text + u8("    会议号：900100"));
  }

  // The timer drives it, and the information bar is shown in full screen
  // only.
  now = start.toMSecsSinceEpoch() + 5000;
  f->show();
  EXPECT_TRUE(
      waitForEqual([&] { return f->getConfTime(); }, QString("00:00:05")));
  EXPECT_FALSE(bar->isVisible());
  f->showFullScreen();
  EXPECT_TRUE(waitFor([&] { return bar->isVisible(); }))
      << "hidden in full screen";
  f->showNormal();
  EXPECT_TRUE(waitFor([&] { return !bar->isVisible(); }))
      << "shown in a normal frame";
}

// The close reasons that end the meeting with a tip, a notice or nothing.
TEST_F(CWndMangerTest, EachCloseReasonShowsItsTipOrNoticeAndLeavesOnce) {
  const struct {
    int reason;
    bool tip;
    const char* text;  // of the tip; null when no tip
  } cases[] = {
      {808, true, "kicked"},
      {809, false, nullptr},
      {810, true, "ended"},
      {222, false, nullptr},
      {223, false, nullptr},
      {804, true, "relogin"},
      {807, true, "网络异常 UDP不可用"},
      {-1, true, "no server"},
      {10004, true, "登录失效，请重新登录！"},
      {457, false, nullptr},
  };
  for (const auto& c : cases) {
    for (bool host : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << c.reason << (host ? " host" : " guest"));
      room.clearCalls();
      LeavePresenter presenter;
      presenter.answers = {0};  // a tip's answer does not matter
      CWndManger* f = makeMeeting(host, true);
      f->show();
      QSignalSpy closed(f, &CWndManger::sig_close_hide);
      QSignalSpy left(f->getRoomWindow(), &RoomWindow::sig_onLeaveRoom);
      f->slot_close_room(c.reason);
      ASSERT_EQ(presenter.shown.size(), c.tip ? 1u : 0u);
      if (c.tip) {
        EXPECT_FALSE(presenter.shown[0].hostMode);
        EXPECT_EQ(presenter.shown[0].tip2, u8(c.text));
      }
      ASSERT_EQ(closed.count(), 1);
      EXPECT_EQ(closed[0][0].toInt(), c.reason);
      EXPECT_EQ(left.count(), 1);
      EXPECT_EQ(leaves(), 1);
      EXPECT_EQ(closes(), 0);
      EXPECT_FALSE(f->isVisible());
      EXPECT_TRUE(f->hasLeft());
      frames.clear();
    }
  }
}

// The user's own leave: reason 0 (the close button, the leave buttons) and
// any code without a tip of its own.
TEST_F(CWndMangerTest, TheLeaveConfirmationAnswersDecide) {
  enum Outcome { kStays, kLeaves, kEndsForAll, kHiddenOnly };
  const struct {
    bool host;
    bool tips;
    int answer;
    Outcome outcome;
  } cases[] = {
      {true, true, 0, kStays},       {true, true, 1, kLeaves},
      {true, true, 2, kEndsForAll},  {true, true, 7, kHiddenOnly},
      {true, false, 1, kLeaves},     {false, true, 0, kStays},
      {false, true, 1, kLeaves},     {false, true, 2, kHiddenOnly},
      {false, true, 7, kHiddenOnly}, {false, false, -1, kLeaves},
  };
  for (int reason : {0, 5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "reason " << reason << (c.host ? " host" : " guest")
                   << " tips " << c.tips << " answer " << c.answer);
      room.clearCalls();
      LeavePresenter presenter;
      presenter.answers = {c.answer};
      CWndManger* f = makeMeeting(c.host, c.tips);
      f->show();
      QSignalSpy closed(f, &CWndManger::sig_close_hide);
      QSignalSpy left(f->getRoomWindow(), &RoomWindow::sig_onLeaveRoom);
      if (reason == 0)
        f->form()->main_close->click();
      else
        f->slot_close_room(reason);

      const bool asked = c.host || c.tips;
      ASSERT_EQ(presenter.shown.size(), asked ? 1u : 0u);
      if (asked) {
        EXPECT_EQ(presenter.shown[0].hostMode, c.host);
        EXPECT_EQ(presenter.shown[0].tip1,
                  c.host ? "host title" : "guest title");
        EXPECT_EQ(presenter.shown[0].tip2, c.host ? "host tips" : "guest tips");
      }
      const bool gone = c.outcome == kLeaves || c.outcome == kEndsForAll;
      EXPECT_EQ(closed.count(), gone ? 1 : 0);
      if (gone) {
        EXPECT_EQ(closed[0][0].toInt(), 0);
      }
      EXPECT_EQ(left.count(), gone ? 1 : 0);
      EXPECT_EQ(leaves(), c.outcome == kLeaves ? 1 : 0);
      EXPECT_EQ(closes(), c.outcome == kEndsForAll ? 1 : 0);
      EXPECT_EQ(f->isVisible(), c.outcome == kStays);
      EXPECT_EQ(f->hasLeft(), gone);
      // A close the user cancelled keeps the reason.
      EXPECT_EQ(f->getRoomWindow()->closeReason(), reason);
      frames.clear();
    }
  }
}

TEST_F(CWndMangerTest, AReasonDuringAConfirmationOrATipLeavesOnce) {
  // A host's confirmation is open when the meeting ends for everybody: the
  // confirmation gives way to the reason's tip, and the frame leaves once
  // with the reason.
  {
    LeavePresenter presenter;
    CWndManger* f = makeMeeting(true, true);
    f->show();
    QSignalSpy closed(f, &CWndManger::sig_close_hide);
    QSignalSpy left(f->getRoomWindow(), &RoomWindow::sig_onLeaveRoom);
    presenter.during = {[f] { f->slot_close_room(810); }};
    f->form()->main_close->click();
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_TRUE(presenter.shown[0].hostMode);
    EXPECT_FALSE(presenter.shown[1].hostMode);
    EXPECT_EQ(presenter.shown[1].tip2, "ended");
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 810);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(leaves(), 1);
    EXPECT_FALSE(f->isVisible());
    frames.clear();
  }
  // A tip is open when a second reason comes: one leave, with the first.
  for (int second : {809, 810, 0}) {
    SCOPED_TRACE(second);
    room.clearCalls();
    LeavePresenter presenter;
    CWndManger* f = makeMeeting(false, true);
    f->show();
    QSignalSpy closed(f, &CWndManger::sig_close_hide);
    QSignalSpy left(f->getRoomWindow(), &RoomWindow::sig_onLeaveRoom);
    presenter.during = {[f, second] { f->slot_close_room(second); }};
    f->slot_close_room(808);
    EXPECT_EQ(presenter.shown.size(), 1u);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 808);
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(leaves(), 1);
    frames.clear();
  }
  // A reason that comes after the frame left (queued behind the leave)
  // neither asks nor leaves again.
  {
    room.clearCalls();
    LeavePresenter presenter;
    CWndManger* f = makeMeeting(false, false);
    f->show();
    QSignalSpy closed(f, &CWndManger::sig_close_hide);
    Q_EMIT f->getRoomWindow()->sig_room_levae(0);
    EXPECT_EQ(closed.count(), 0);  // queued
    ASSERT_TRUE(waitForEqual([&] { return closed.count(); }, 1));
    f->slot_close_room(808);
    f->slot_close_room(0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(leaves(), 1);
  }
}

QMouseEvent mouse(QEvent::Type type, QPoint global, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                    ? Qt::NoButton
                                    : Qt::MouseButtons(button);
  return QMouseEvent(type, QPointF(10, 10), QPointF(10, 10), QPointF(global),
                     button, held, Qt::NoModifier);
}

TEST_F(CWndMangerTest, TheFrameFollowsADragFromWhereItWasTaken) {
  CWndManger* f = make();
  ASSERT_EQ(f->pos(), QPoint(400, 200));
  QMouseEvent press =
      mouse(QEvent::MouseButtonPress, {500, 300}, Qt::LeftButton);
  QApplication::sendEvent(f, &press);
  QMouseEvent move = mouse(QEvent::MouseMove, {560, 330}, Qt::LeftButton);
  QApplication::sendEvent(f, &move);
  EXPECT_EQ(f->pos(), QPoint(460, 230));
  QMouseEvent release =
      mouse(QEvent::MouseButtonRelease, {560, 330}, Qt::LeftButton);
  QApplication::sendEvent(f, &release);
  // A drag whose press the frame did not see starts where its first move
  // is.
  QMouseEvent first = mouse(QEvent::MouseMove, {700, 700}, Qt::LeftButton);
  QApplication::sendEvent(f, &first);
  EXPECT_EQ(f->pos(), QPoint(460, 230));
  QMouseEvent next = mouse(QEvent::MouseMove, {690, 720}, Qt::LeftButton);
  QApplication::sendEvent(f, &next);
  EXPECT_EQ(f->pos(), QPoint(450, 250));
}

TEST_F(CWndMangerTest,
       ALeftDoubleClickMaximisesAndRestoresAndTheButtonFollows) {
  CWndManger* f = make();
  f->show();
  QPushButton* max = f->form()->main_max;
  QMouseEvent right =
      mouse(QEvent::MouseButtonDblClick, {500, 210}, Qt::RightButton);
  QApplication::sendEvent(f, &right);
  EXPECT_FALSE(f->isMaximized());

  QMouseEvent left =
      mouse(QEvent::MouseButtonDblClick, {500, 210}, Qt::LeftButton);
  QApplication::sendEvent(f, &left);
  EXPECT_TRUE(f->isMaximized());
  EXPECT_TRUE(
      waitForEqual([&] { return max->property("maximizeProperty").toString(); },
                   QString("restore")));
  EXPECT_EQ(max->toolTip(), u8("还原"));

  QApplication::sendEvent(f, &left);
  EXPECT_FALSE(f->isMaximized());
  EXPECT_TRUE(
      waitForEqual([&] { return max->property("maximizeProperty").toString(); },
                   QString("maximize")));
  EXPECT_EQ(max->toolTip(), u8("最大化"));

  max->click();
  EXPECT_TRUE(f->isMaximized());
  max->click();
  EXPECT_FALSE(f->isMaximized());
}

// A share hides the maximised frame and shows it normal again when it
// ends; its state changes while it is hidden, and no resize need follow.
// The button follows the state: it offers to maximise the frame again.
TEST_F(CWndMangerTest, AfterAShareTheNormalFrameOffersToMaximise) {
  CWndManger* f = make();
  f->show();
  QPushButton* max = f->form()->main_max;
  f->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(max->property("maximizeProperty").toString(), "restore");
  EXPECT_EQ(max->toolTip(), u8("还原"));

  f->hide();
  f->showNormal();
  QCoreApplication::processEvents();
  ASSERT_FALSE(f->isMaximized());
  EXPECT_EQ(max->property("maximizeProperty").toString(), "maximize");
  EXPECT_EQ(max->toolTip(), u8("最大化"));
}

TEST_F(CWndMangerTest, EscapeDoesNotEndTheMeetingAndFullScreenHidesTheTitle) {
  LeavePresenter presenter;
  CWndManger* f = makeMeeting(false, false);
  f->show();
  QSignalSpy closed(f, &CWndManger::sig_close_hide);
  QTest::keyClick(f, Qt::Key_Escape);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f, &escape);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(presenter.shown.empty());

  f->showFullScreen();
  EXPECT_TRUE(f->form()->lab_win_mgr_title->isHidden());
  f->HideTitle();
  EXPECT_TRUE(f->form()->lab_win_mgr_title->isHidden());
  f->showNormal();
  EXPECT_FALSE(f->form()->lab_win_mgr_title->isHidden());
}

// The two participants lists as the participants page keeps them: the
// docked one inside the window, the floating one a window of its own.
struct Lists {
  Lists() {
    docked.setSearchKey("ali");
    docked.setSearchVisible(true);
    holder.show();
    docked.setParent(&holder);
    docked.show();
  }
  QWidget holder;
  CUserPageUi docked;
  CUserPageUi floating;
};

TEST(CombineUserListsTest, MergeAndSplitHandTheSearchOver) {
  Lists l;
  // Split: the docked list hands over to the floating one.
  combineUserLists(&l.docked, &l.floating, false, false);
  EXPECT_FALSE(l.docked.isVisible());
  EXPECT_TRUE(l.floating.isVisible());
  EXPECT_EQ(l.floating.searchKey(), "ali");
  EXPECT_TRUE(l.floating.isSearchVisible());
  EXPECT_FALSE(l.floating.isCombined());

  // Merge: back the other way, with what the floating list holds now.
  l.floating.setSearchKey("bob");
  l.floating.setSearchVisible(false);
  combineUserLists(&l.docked, &l.floating, true, false);
  EXPECT_TRUE(l.docked.isVisible());
  EXPECT_FALSE(l.floating.isVisible());
  EXPECT_EQ(l.docked.searchKey(), "bob");
  EXPECT_FALSE(l.docked.isSearchVisible());
  EXPECT_FALSE(l.docked.isCombined());

  // Merged in full screen, both lists are marked.
  combineUserLists(&l.docked, &l.floating, true, true);
  EXPECT_TRUE(l.docked.isCombined());
  EXPECT_TRUE(l.floating.isCombined());
  // A missing list changes nothing.
  combineUserLists(nullptr, &l.floating, false, false);
  EXPECT_TRUE(l.docked.isVisible());
}

// The room calls its listener from its own thread, and the conference
// agent sends notices from another, while the meeting ends and the lobby's
// delete-on-close takes the frame: calls queued for the window before it
// went are dropped with it, and later ones find no listener.
TEST_F(CWndMangerTest, RoomEventsWhileTheFrameClosesReachNoDestroyedWindow) {
  registerConferenceResultTypes();
  LeavePresenter presenter;
  std::atomic<bool> stop{false};
  std::thread agentThread([&stop] {
    Agent_ConfNtyMsg notice;
    notice.confId = "900100";
    while (!stop.load())
      Q_EMIT Conference_Agent::instance()->sig_onReceivedConferenceNotification(
          notice, "{}");
  });
  QPointer<CWndManger> f = new CWndManger("900100");
  f->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<RoomWindow> w = f->getRoomWindow();
  f->show();
  auto burst = [this](int n) {
    for (int i = 0; i < n; ++i) {
      room.fire([i](vexo::nyx::IRoom::IListener* l) {
        l->onAppDataNotify("key" + std::to_string(i), "value");
        l->onConnectionStatus(vexo::nyx::ConnectionStatus(2));
      });
    }
  };
  burst(200);
  // The first burst reaches the open window before the close is asked.
  room.drain();
  QCoreApplication::processEvents();
  f->slot_close_room(810);
  burst(200);
  // The frame goes at the next turn of the event loop, with the calls
  // queued for its window.
  EXPECT_TRUE(waitFor([&] { return f.isNull(); })) << "the frame is still open";
  EXPECT_TRUE(w.isNull());
  burst(200);
  room.drain();
  stop = true;
  agentThread.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(room.hasListener());
  EXPECT_GT(room.delivered(), 0);
  EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(CWndMangerTest, TheRoomWindowsMergeAndSplitMoveItsParticipantsLists) {
  CWndManger* f = make();
  CUsersPage* users = f->getRoomWindow()->getUsersPage();
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(users->isHidden());
  f->show();
  CUserPageUi* docked = users->dockedList();
  CUserPageUi* floating = users->floatingList();
  docked->show();
  docked->setSearchKey("ali");
  docked->setSearchVisible(true);
  Q_EMIT f->getRoomWindow()->sig_combine_userpage(false);
  EXPECT_FALSE(docked->isVisible());
  EXPECT_TRUE(floating->isVisible());
  EXPECT_EQ(floating->searchKey(), "ali");
  EXPECT_TRUE(floating->isSearchVisible());
  floating->setSearchKey("bob");
  f->showFullScreen();
  Q_EMIT f->getRoomWindow()->sig_combine_userpage(true);
  EXPECT_TRUE(docked->isVisible());
  EXPECT_FALSE(floating->isVisible());
  EXPECT_EQ(docked->searchKey(), "bob");
  EXPECT_TRUE(docked->isCombined());
  EXPECT_TRUE(floating->isCombined());
}

// A running local recording is stopped before a close reason's tip and
// before the leave confirmation.
TEST_F(CWndMangerTest, ARunningRecordingStopsBeforeTheTipOrTheConfirmation) {
  room.screenRecorder.screens = {FakeScreenRecorder::screen("1", "screen 1")};
  for (int reason : {810, 0}) {
    SCOPED_TRACE(reason);
    LeavePresenter presenter;
    CWndManger* f = makeMeeting(true, true);
    f->show();
    f->getRoomWindow()->getRecordManager()->slot_startRecord();
    ASSERT_TRUE(room.screenRecorder.recording);
    bool stoppedFirst = false;
    presenter.during = {[&] { stoppedFirst = !room.screenRecorder.recording; }};
    presenter.answers = {1};
    f->slot_close_room(reason);
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_TRUE(f->hasLeft());
    frames.clear();
  }
}

TEST_F(CWndMangerTest, AFrameWithoutARoomIsBuiltAndLeavesAtClose) {
  setRoomWindowParts(room.parts(settings.get(), false));
  LeavePresenter presenter;
  CWndManger* f = make();
  EXPECT_EQ(findRoomFrame("900100"), f);
  f->slot_confTimeout();
  EXPECT_EQ(f->getConfTime(), "");
  f->show();
  QSignalSpy closed(f, &CWndManger::sig_close_hide);
  f->slot_close_room(810);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed[0][0].toInt(), 810);
  EXPECT_FALSE(f->isVisible());
}

}  // namespace
