/*
 * Drives the page and the title label against a fake module, a fake room window and recorded
 * question boxes, without a real engine. A test sets the fake's state or fires a listener event,
 * lets the event loop run, and then compares the calls the module and the room recorded, and the
 * label's look, with what is expected. The fixture stands for one situation, the own user watching
 * another's shared screen, which tests alter as needed. Tables of codes cover single events; one
 * test keeps a second thread firing while the page is destroyed, and a seeded random walk checks
 * that label, marks and module agree.
 */
#include "room/pages/c_remote_mod.h"

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "gtest/gtest.h"
#include "room/pages/c_remote_title_lab.h"
#include "testing/fake_remote_ctrl.h"
#include "testing/fake_room_window.h"
#include "testing/recording_box_presenter.h"

namespace {

// Orange means controlling, green means watching. labelControlling compares the whole string, so
// these must match the label's style sheets character for character.
const char kOrange[] = "background-color:rgb(255,128,0);";
const char kGreen[] = "background-color:rgb(75,200,0);";

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The text the fake room records for a tip. The 3000 is the page's kTipMs, so the two have to
// change together.
QString tipCall(const QString& text) {
  return QString("showTipMsg(%1,3000)").arg(text);
}

// A box presenter whose answer runs a step first, as the user's time at
// the modal box lets the engine and the room move on.
class SteppingBoxPresenter : public RecordingBoxPresenter {
 public:
  // The answer is fixed before the step runs, so the step can change the room, the module or the
  // page without changing what the user chose.
  int present(QDialog* dialog) override {
    const int answer = RecordingBoxPresenter::present(dialog);
    if (step)
      step();
    return answer;
  }
  std::function<void()> step;
};

// The own user "me" watches Bob's ("u2") shared screen under the title
// label; Ann is "u3".
class RemoteModTest : public testing::Test {
 protected:
  // The own id is set twice because the fake module and the room each hold one, and the page
  // compares ids with the room's. The page is built before the label, which takes a pointer to it,
  // and the room is given the label last.
  RemoteModTest() {
    remote.selfUser = "me";
    room.userId = "me";
    room.userNames = {{"me", "Me"}, {"u2", "Bob"}, {"u3", "Ann"},
                      {"u4", "Cy"}};
    page = std::make_unique<CRemoteMod>(nullptr, &room, &remote);
    label = std::make_unique<CRemoteTitleLab>(page.get(), nullptr);
    label->setPeer("u2", "u2");
    label->setPeerName("Bob");
    label->setApplyEnabled(true);
    label->setControlling(false);
    room.remoteLabel = label.get();
  }
  // The page goes first: once it has detached, no event can reach a label that is already deleted.
  // In tests that destroyed the page themselves the reset does nothing.
  ~RemoteModTest() override {
    page.reset();
    label.reset();
  }

  void settle() { QCoreApplication::processEvents(); }
  void apply() { label->slot_triggered_remote(label->applyAction()); }
  bool labelControlling() const {
    return label->label()->styleSheet() == kOrange;
  }
  QStringList tips() const { return room.calls.filter("showTipMsg"); }
  QStringList marks() const {
    return room.calls.filter("updateInviteUserStatus");
  }
  void fireApplyNotify(const std::string& from, const std::string& to,
                       int code) {
    remote.fireEnd([&](vexo::nyx::IRemoteEnd::IListener* l) {
      l->onApplyCtrlNotify(from, to, code);
    });
    settle();
  }
  void fireApplyResult(const std::string& from, const std::string& to,
                       int code) {
    remote.fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
      l->onApplyCtrlResult(from, to, code);
    });
    settle();
  }

  // Declared before the page, which holds pointers to the module and the room, so that both
  // outlive it.
  FakeRemoteCtrl remote;
  FakeRoomWindow room;
  SteppingBoxPresenter boxes;
  std::unique_ptr<CRemoteMod> page;
  std::unique_ptr<CRemoteTitleLab> label;
};

// With status 0 the label applies, and an answer of 3 brings the busy tip. Status 3, already
// pending, warns without calling; 2003 cancels; 2004 does nothing.
TEST_F(RemoteModTest, TheLabelAppliesCancelsOrWarnsByTheModulesStatus) {
  struct Case {
    int status;
    int applyAnswer;
    QStringList calls;
    bool busyTip;
  } cases[] = {
      {0, 0, {"ApplyCtrl(u2)"}, false},
      {0, 3, {"ApplyCtrl(u2)"}, true},
      {3, 0, {}, true},
      {2003, 0, {"CancelCtrl(u2)"}, false},
      {2004, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    remote.clearCalls();
    room.calls.clear();
    remote.ctrllor.status = c.status;
    remote.result["ApplyCtrl"] = c.applyAnswer;
    apply();
    EXPECT_EQ(remote.calls(), c.calls);
    EXPECT_EQ(tips(), c.busyTip ? QStringList{tipCall(
                                      u8("正在申请控制,请不要重复申请!"))}
                                : QStringList());
  }
  // Another action of the menu applies for nothing.
  remote.ctrllor.status = 0;
  remote.clearCalls();
  QAction other("x", nullptr);
  label->slot_triggered_remote(&other);
  label->slot_triggered_remote(nullptr);
  EXPECT_TRUE(remote.calls().isEmpty());
}

// Code 1005 stands for the codes the page doesn't list, which end in the general failure tip. The
// label is set back in each round, so that the control won in the first does not colour the later
// ones.
TEST_F(RemoteModTest, OwnApplicationResultsShowTheirTipAndOnlyAcceptControls) {
  struct Case {
    int code;
    const char* tip;
    bool controlling;
  } cases[] = {
      {1, "申请成功!", true},
      {2, "拒绝被控制!", false},
      {4001, "申请超时!", false},
      {1005, "申请失败!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    room.calls.clear();
    label->setApplied(false);
    label->setControlling(false);
    fireApplyResult("me", "u2", c.code);
    EXPECT_EQ(tips(), QStringList{tipCall(u8(c.tip))});
    EXPECT_EQ(labelControlling(), c.controlling);
    EXPECT_EQ(label->applyAction()->text(),
              c.controlling ? u8("取消远程控制") : u8("请求远程控制"));
    if (c.controlling) {
      EXPECT_EQ(label->label()->text(), u8("正在控制Bob屏幕"));
    }
  }
}

// Tests both sides of the limit: at 9999 ms the request is still pending and a second try only
// warns; one more millisecond makes 10000 and the time-out arrives. Status 0 then lets the next
// try through, hence two ApplyCtrl calls.
TEST_F(RemoteModTest, AnApplicationUnansweredForTenSecondsTimesOut) {
  apply();
  EXPECT_EQ(remote.ctrllorStatus(), 3);
  remote.advanceMs(9999);
  settle();
  EXPECT_TRUE(tips().isEmpty());
  apply();  // still pending: warned, not sent again
  EXPECT_EQ(remote.calls().filter("ApplyCtrl").size(), 1);
  remote.advanceMs(1);
  settle();
  EXPECT_EQ(tips().last(), tipCall(u8("申请超时!")));
  EXPECT_EQ(remote.ctrllorStatus(), 0);
  EXPECT_FALSE(labelControlling());
  apply();
  EXPECT_EQ(remote.calls().filter("ApplyCtrl").size(), 2);
}

// Each row starts with this user controlling u2, set anew because the reset in the first row
// clears it. Only a successful control of u2 itself ends it.
TEST_F(RemoteModTest, AnotherUsersControlResetsOnlyWhenItIsTheWatchedScreen) {
  struct Case {
    const char* to;
    int code;
    bool tip;
    bool reset;
  } cases[] = {
      {"u2", 1, true, true},    // Ann took Bob's screen, which I control
      {"u4", 1, true, false},   // Ann controls Cy: mine goes on
      {"u2", 2, false, false},  // refused: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    room.calls.clear();
    remote.clearCalls();
    remote.ctrllor.status = 2003;
    remote.ctrllor.peer = "u2";
    label->setApplied(true);
    label->setControlling(true);
    fireApplyResult("u3", c.to, c.code);
    EXPECT_EQ(tips(), c.tip ? QStringList{tipCall(u8("Ann正在控制:") +
                                                  room.userNames[c.to])}
                            : QStringList());
    EXPECT_EQ(remote.calls().contains("reset(ctrllor)"), c.reset);
    EXPECT_EQ(labelControlling(), !c.reset);
    EXPECT_EQ(remote.ctrllorStatus(), c.reset ? 0 : 2003);
  }
}

// An application is accepted just with answer 1 and code 1002; the second row shows that answer 1
// is not enough with code 1003. The box is shown in all four rows.
TEST_F(RemoteModTest, AnApplicationToMeIsAskedAndAnsweredAsTheUserChose) {
  struct Case {
    int answer;
    int code;
    QString reply;
    bool marked;
  } cases[] = {
      {1, 1002, "DoApplyCtrl(u3,1)", true},
      {1, 1003, "DoCancelCtrl(u3,2)", false},
      {0, 1002, "DoCancelCtrl(u3,2)", false},
      {2, 1002, "DoCancelCtrl(u3,2)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.toStdString() + std::to_string(c.answer));
    remote.clearCalls();
    room.calls.clear();
    boxes.boxes.clear();
    remote.end.status = 0;
    boxes.result = c.answer;
    remote.notifyApply("u3", "me", c.code);
    settle();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u8("是否接受用户：Ann 的控制"));
    EXPECT_EQ(remote.calls(), QStringList{c.reply});
    EXPECT_EQ(marks(), c.marked ? QStringList{"updateInviteUserStatus(u3,1)"}
                                : QStringList());
    EXPECT_EQ(remote.endStatus(), c.marked ? 2004 : 0);
  }
}

TEST_F(RemoteModTest, NoticesForOtherUsersOpenNothing) {
  remote.notifyApply("u3", "u4");
  settle();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(remote.calls().isEmpty());
}

// The user still accepts, so DoApplyCtrl is sent, but its answer is not 0 and the slot must not
// mark u3.
TEST_F(RemoteModTest, AnAnswerAfterTheModulesTimeOutMarksNoController) {
  // The request timed out while the box was open: nothing is pending.
  boxes.step = [&] { remote.end.pendingFrom.clear(); };
  remote.notifyApply("u3", "me");
  settle();
  EXPECT_EQ(remote.calls(), QStringList{"DoApplyCtrl(u3,1)"});
  EXPECT_TRUE(marks().isEmpty());
  EXPECT_EQ(remote.endStatus(), 0);
}

// The first half stops at the second roomWorking check, the second at the QPointer, because there
// the page is deleted while its own slot waits for the box.
TEST_F(RemoteModTest, TheRoomLeavingOrThePageGoingDuringTheQuestionAnswersNothing) {
  boxes.step = [&] { room.working = false; };
  remote.notifyApply("u3", "me");
  settle();
  EXPECT_TRUE(remote.calls().isEmpty());
  EXPECT_TRUE(marks().isEmpty());

  room.working = true;
  boxes.step = [&] {
    room.remoteLabel = nullptr;
    page.reset();
  };
  remote.notifyApply("u3", "me");
  settle();
  EXPECT_FALSE(page);
  EXPECT_TRUE(remote.calls().isEmpty());
}

// An answer of 0 sends nothing. With answer 1 the first invitation returns 0 and the one made
// while it is pending returns the module's 3. After 10000 ms there is one time-out tip, for the
// one invitation that was taken on.
TEST_F(RemoteModTest, InvitingAsksFirstAndReportsTheOutcome) {
  boxes.result = 0;
  EXPECT_EQ(page->inviteController("u2"), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, u8("是否邀请：Bob 控制"));
  EXPECT_TRUE(remote.calls().isEmpty());

  boxes.result = 1;
  EXPECT_EQ(page->inviteController("u2"), 0);
  EXPECT_EQ(remote.calls(), QStringList{"InviteController(u2)"});
  EXPECT_EQ(page->inviteController("u3"), 3);  // one is pending
  remote.advanceMs(10000);
  settle();
  EXPECT_EQ(tips(), QStringList{tipCall(u8("邀请超时!"))});

  room.calls.clear();
  remote.fireEnd([](vexo::nyx::IRemoteEnd::IListener* l) {
    l->onInvitResult("u2", "me", 1);
  });
  settle();
  EXPECT_EQ(room.calls, (QStringList{"updateInviteUserStatus(u2,1)",
                                     tipCall(u8("邀请成功!"))}));

  // Someone else's invitation taken: my view of that screen is watching.
  room.calls.clear();
  label->setApplied(true);
  label->setControlling(true);
  remote.fireEnd([](vexo::nyx::IRemoteEnd::IListener* l) {
    l->onInvitResult("u3", "u2", 1);
  });
  settle();
  EXPECT_EQ(room.calls, QStringList{"updateInviteUserStatus(u3,1)"});
  EXPECT_FALSE(labelControlling());
  // I was the one invited elsewhere.
  room.calls.clear();
  remote.fireEnd([](vexo::nyx::IRemoteEnd::IListener* l) {
    l->onInvitResult("me", "u4", 1);
  });
  settle();
  EXPECT_EQ(room.calls, QStringList{tipCall(u8("Me正在控制:Cy"))});
}

// Code 3 appears twice to show that it keeps the label in either state, and 0 stands for the codes
// that end control.
TEST_F(RemoteModTest, AnInvitationNoticeControlsReleasesOrIsIgnored) {
  struct Case {
    int code;
    bool before;
    bool after;
    bool tip;
  } cases[] = {
      {1, false, true, true},
      {3, false, false, false},
      {3, true, true, false},
      {0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    room.calls.clear();
    label->setControlling(c.before);
    remote.fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
      l->onInvitNotify("me", "u2", c.code);
    });
    settle();
    EXPECT_EQ(labelControlling(), c.after);
    EXPECT_EQ(tips().size(), c.tip ? 1 : 0);
  }
}

// Goes through several ways a control ends: a cancel answered with 7 and with 1, a stop by the
// other end, and a cancel notice for this desktop. Only the 7, not being 1, brings the refusal
// tip.
TEST_F(RemoteModTest, CancelStopAndCancelNoticesBringTheLabelBack) {
  remote.ctrllor.status = 2003;
  remote.ctrllor.peer = "u2";
  label->setApplied(true);
  label->setControlling(true);
  remote.answerCancel(7);
  settle();
  // The module forgets the control whatever the answer: the label offers
  // to apply again.
  EXPECT_EQ(tips(), QStringList{tipCall(u8("拒绝控制!"))});
  EXPECT_FALSE(labelControlling());
  EXPECT_EQ(label->applyAction()->text(), u8("请求远程控制"));
  EXPECT_EQ(remote.ctrllorStatus(), 0);
  room.calls.clear();
  remote.ctrllor.status = 2003;
  label->setApplied(true);
  remote.answerCancel(1);
  settle();
  EXPECT_TRUE(tips().isEmpty());
  EXPECT_EQ(label->applyAction()->text(), u8("请求远程控制"));

  room.calls.clear();
  remote.ctrllor.status = 2003;
  label->setControlling(true);
  // Unlike the cancel answers, the stop makes the page reset the controller side itself.
  remote.stopByControlEnd();
  settle();
  EXPECT_EQ(tips(), QStringList{tipCall(u8("已停止控制!"))});
  EXPECT_FALSE(labelControlling());
  EXPECT_TRUE(remote.calls().contains("reset(ctrllor)"));

  room.calls.clear();
  remote.end.status = 2004;
  remote.end.controller = "u3";
  remote.notifyCancel("u3", "me");
  settle();
  EXPECT_EQ(room.calls, (QStringList{"updateInviteUserStatus(u3,1003)",
                                     tipCall(u8("停止远程控制!"))}));
  EXPECT_EQ(remote.endStatus(), 0);

  // Ann ends her control of my desktop while I control Bob's: mine goes
  // on, and the label still says so.
  remote.ctrllor.status = 2003;
  remote.ctrllor.peer = "u2";
  label->setApplied(true);
  label->setControlling(true);
  remote.end.status = 2004;
  remote.end.controller = "u3";
  // The stop above recorded a reset; without clearing, the last check would find that old one.
  remote.clearCalls();
  remote.notifyCancel("u3", "me");
  settle();
  EXPECT_EQ(remote.ctrllorStatus(), 2003);
  EXPECT_TRUE(labelControlling());
  EXPECT_TRUE(remote.calls().filter("reset").isEmpty());
}

// Both sides are given a state at once, so a wrong choice of side shows in the ids and the status.
// Mode 13 stands for a mode the page doesn't know, where the answers are empty or 0.
TEST_F(RemoteModTest, TheModeChoosesTheSideAndMissingSidesAnswerZero) {
  remote.ctrllor.status = 2003;
  remote.ctrllor.peer = "u2";
  remote.end.status = 2004;
  remote.end.controller = "u3";
  struct Case {
    int mode;
    int status;
    int state;
    QString controlled;
    QString controller;
    QStringList resetCalls;
  } cases[] = {
      {10, 2003, 1000, "u2", "me", {"reset(ctrllor)"}},
      {12, 2003, 1000, "u2", "me", {"reset(ctrllor)"}},
      {11, 2004, 1001, "me", "u3", {"terminalCtrl()", "reset(end)"}},
      {13, 0, 0, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    remote.mode = c.mode;
    EXPECT_EQ(page->getStatus(), c.status);
    EXPECT_EQ(page->getControlState(), c.state);
    EXPECT_EQ(page->getControlledUserId(), c.controlled);
    EXPECT_EQ(page->getControllerUserId(), c.controller);
    remote.clearCalls();
    page->reset();
    EXPECT_EQ(remote.calls(), c.resetCalls);
    // The reset just tested may have cleared a side, so both are filled again for the next mode.
    remote.ctrllor.status = 2003;
    remote.ctrllor.peer = "u2";
    remote.end.status = 2004;
    remote.end.controller = "u3";
  }

  FakeRemoteCtrl bare;
  bare.hasCtrllor = false;
  bare.hasEnd = false;
  CRemoteMod empty(nullptr, &room, &bare);
  EXPECT_EQ(empty.applyCtrl("u2"), 0);
  EXPECT_EQ(empty.doApplyCtrl("u2", 1), 0);
  EXPECT_EQ(empty.getStatus(), 0);
  boxes.result = 1;
  EXPECT_EQ(empty.inviteController("u2"), 0);
  empty.reset();
  empty.setShareScreenRect(0, 1920, 1920, 1080);
  EXPECT_TRUE(bare.calls().isEmpty());
}

// Top is 0 and left 1920, so had the two been swapped on the way, the record would begin with
// 1920,0.
TEST_F(RemoteModTest, TheScreenRectGoesOnAsTopLeftWidthHeight) {
  page->setShareScreenRect(0, 1920, 1920, 1080);
  page->onUserLeave("u3");
  page->terminalCtrl();
  EXPECT_EQ(remote.calls(),
            (QStringList{"setScreenRect(0,1920,1920,1080)", "onUserLeave(u3)",
                         "terminalCtrl()"}));
}

// Without a label the page takes the watched id from getControlledUserId, here u2, so Ann's
// control of u2 still resets. The stop brings the second reset.
TEST_F(RemoteModTest, WithoutATitleLabelEventsStillTipAndReset) {
  room.remoteLabel = nullptr;
  remote.ctrllor.status = 2003;
  remote.ctrllor.peer = "u2";
  fireApplyResult("me", "u2", 1);
  // Ann takes the screen this side controls.
  fireApplyResult("u3", "u2", 1);
  remote.stopByControlEnd();
  settle();
  EXPECT_EQ(tips(), (QStringList{tipCall(u8("申请成功!")),
                                 tipCall(u8("Ann正在控制:Bob")),
                                 tipCall(u8("已停止控制!"))}));
  EXPECT_EQ(remote.calls().filter("reset").size(), 2);
}

TEST_F(RemoteModTest, EventsWhileTheRoomLeavesAreDropped) {
  room.working = false;
  remote.stopByControlEnd();
  remote.notifyApply("u3", "me");
  remote.notifyCancel("u3", "me");
  settle();
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(remote.calls().isEmpty());
}

// Engine-thread events keep coming while the room window leaves and the
// page goes: each reaches the GUI thread or is dropped, and none touches
// the page once it has gone.
TEST_F(RemoteModTest, EngineEventsWhileTheRoomWindowLeavesAndThePageGoes) {
  // Both are shared with the engine thread, hence atomic. |fired| counts finished rounds, which
  // lets the GUI thread wait for progress instead of for time.
  std::atomic<bool> stop{false};
  std::atomic<int> fired{0};
  std::thread engine([&] {
    while (!stop) {
      remote.fireCtrllor([](vexo::nyx::IRemoteCtrllor::IListener* l) {
        // None of these four events opens a question box, so the GUI thread is not held up; the
        // first and the last leave entries in room.calls while the room works.
        l->onApplyCtrlResult("u3", "u4", 1);
        l->onInvitNotify("me", "u2", 3);
      });
      remote.fireEnd([](vexo::nyx::IRemoteEnd::IListener* l) {
        l->onInvitResult("u3", "u4", 4000);
        l->onCancelCtrlNotify("u3", "u4", 1003);
      });
      ++fired;
    }
  });
  while (fired < 50)
    settle();
  // On a slow GUI thread the loop above may not have run at all: this pass
  // takes what the first fifty rounds queued while the room still works.
  settle();
  room.working = false;
  const int atLeave = fired;
  while (fired < atLeave + 50)
    settle();
  room.remoteLabel = nullptr;
  // The engine is still firing here, so the page's destructor has to wait for a running listener
  // call before the page is freed.
  page.reset();
  const int atGone = fired;
  while (fired < atGone + 50)
    QCoreApplication::processEvents();
  stop = true;
  engine.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(room.calls.isEmpty());
  // Nothing is registered with the module any more.
  EXPECT_EQ(remote.ctrllor.listener, nullptr);
  EXPECT_EQ(remote.end.listener, nullptr);
}

// Tests the label by itself. applyAction is null until setApplyEnabled(true) creates the action,
// and calling that twice must still leave a single one, in the menu and among its children.
TEST(RemoteTitleLabTest, FormActionsAndPlainText) {
  FakeRoomWindow room;
  FakeRemoteCtrl remote;
  CRemoteMod page(nullptr, &room, &remote);
  CRemoteTitleLab label(&page, nullptr);
  EXPECT_FALSE(label.isVisible());
  EXPECT_EQ(label.size(), QSize(290, 25));
  EXPECT_EQ(label.minimumSize(), QSize(290, 25));
  EXPECT_EQ(label.maximumSize(), QSize(290, 25));
  EXPECT_TRUE(label.windowFlags() & Qt::Tool);
  EXPECT_TRUE(label.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(label.button()->objectName(), "remote_btn");
  EXPECT_EQ(label.button()->size(), QSize(86, 25));
  EXPECT_EQ(label.label()->objectName(), "remote_lab");
  EXPECT_EQ(label.label()->textFormat(), Qt::PlainText);

  EXPECT_EQ(label.applyAction(), nullptr);
  label.setApplied(true);  // nothing to change yet
  label.setApplyEnabled(true);
  label.setApplyEnabled(true);
  ASSERT_EQ(label.menu()->actions().size(), 1);
  QAction* action = label.applyAction();
  EXPECT_EQ(label.menu()->actions()[0], action);
  EXPECT_EQ(action->objectName(), "apply_remote");
  EXPECT_EQ(action->toolTip(), u8("请求远程控制"));
  // Replaced actions are gone, not left in the menu's children.
  EXPECT_EQ(label.menu()->findChildren<QAction*>("apply_remote").size(), 1);
  // Disabling takes the action out of the menu but does not delete it: its text can still change,
  // as the next check shows.
  label.setApplyEnabled(false);
  EXPECT_TRUE(label.menu()->actions().isEmpty());
  label.setApplied(true);
  EXPECT_EQ(action->text(), u8("取消远程控制"));

  label.setPeerName("<b>Eve</b>");
  label.setControlling(false);
  EXPECT_EQ(label.label()->styleSheet(), kGreen);
  EXPECT_EQ(label.label()->text(), u8("正在观看<b>Eve</b>屏幕"));
  label.showMenuButton(false);
  EXPECT_TRUE(label.button()->isHidden());
  label.setLabelText("x");
  EXPECT_EQ(label.label()->text(), "x");

  // The button runs the menu through the runner.
  QMenu* ran = nullptr;
  // The runner only notes which menu it was given, so nothing opens and waits for a click.
  label.setMenuRunner([&](QMenu* m, const QPoint&) { ran = m; });
  label.slot_clikmenu(false);
  EXPECT_EQ(ran, label.menu());
}

// Random walks over the module's events and the user's answers: the
// label's colour and action, the toolbar's marks and the module's status
// never disagree.
TEST_F(RemoteModTest, SeededRandomWalksKeepLabelMarksAndModuleInStep) {
  const std::vector<std::string> others = {"u3", "u4"};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // A plain remainder rather than a standard distribution: the mt19937 sequence is fixed by the
    // standard, while a distribution's results may differ between libraries. A seed that fails can
    // thus be replayed.
    auto pick = [&](int n) {
      return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    remote.ctrllor.reset();
    remote.end.reset();
    label->setApplied(false);
    label->setControlling(false);
    room.calls.clear();
    for (int step = 0; step < 200; ++step) {
      const std::string other = others[pick(2)];
      switch (pick(10)) {
        case 0:
          apply();
          break;
        case 1:
          remote.answerApply(pick(2) == 0 ? 1 : 2);
          break;
        case 2:
          // 10000 ms times out whatever is pending; 3000 alone does not, though several such steps
          // can add up to it.
          remote.advanceMs(pick(2) == 0 ? 10000 : 3000);
          break;
        case 3:
          if (remote.ctrllorStatus() == 2003)
            remote.answerCancel(pick(2) == 0 ? 1 : 5);
          break;
        case 4:
          if (remote.ctrllorStatus() == 2003)
            remote.stopByControlEnd();
          break;
        case 5: {
          // Someone else controls the watched screen or another one.
          const bool watched = pick(2) == 0;
          remote.fireCtrllor([&](vexo::nyx::IRemoteCtrllor::IListener* l) {
            l->onApplyCtrlResult(other, watched ? "u2" : "u4", 1);
          });
          break;
        }
        case 6:
          if (remote.endStatus() == 0) {
            boxes.result = pick(2);
            remote.notifyApply(other, "me");
          }
          break;
        case 7:
          // |other| may not be the one in control; then the controller's mark has to stay 1.
          remote.notifyCancel(other, "me");
          break;
        case 8:
          // A second case that accepts, so three quarters of the drawn answers accept and one
          // quarter refuses: 0.15 against 0.05 of all steps.
          remote.answerApply(1);
          break;
        case 9:
          remote.notifyApply(other, "u2");
          break;
      }
      settle();
      const int status = remote.ctrllorStatus();
      // 2003 is the controlling status; a pending application (3) must still look like watching.
      ASSERT_EQ(labelControlling(), status == 2003) << "step " << step;
      ASSERT_EQ(label->applyAction()->text() == u8("取消远程控制"),
                status == 2003)
          << "step " << step;
      // A participant's last mark is 1 exactly while that one controls
      // this desktop.
      for (const std::string& o : others) {
        // The filter looks for the id right after the bracket, so it finds the marks made for |o|.
        // The ending ",1)" does not match ",1003)".
        const QStringList m =
            marks().filter(QString("(%1,").arg(QString::fromStdString(o)));
        const bool marked = !m.isEmpty() && m.last().endsWith(",1)");
        const bool controls =
            remote.endStatus() == 2004 && remote.end.controller == o;
        ASSERT_EQ(marked, controls) << "step " << step << " " << o;
      }
    }
  }
}

}  // namespace
