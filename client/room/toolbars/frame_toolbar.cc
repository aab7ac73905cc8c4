#include "room/toolbars/frame_toolbar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "room/toolbars/c_num_tool_button.h"
#include "shell/string_vars.h"

namespace {

// What each button is called for assistive tools and in its tool tip: the
// caption its translation key gives, else (no key, or a translation file
// without it) the client's own words. The pictures come from the style
// sheet, so without these a person could not tell the buttons apart.
struct ButtonName {
  const char* object;
  bool keyed;  // captioned by a translation key
  const char* words;
};
const ButtonName kButtonNames[] = {
    {"layoutMode", false, "布局"},
    {"fullScreen", false, "全屏"},
    {"screenshare", true, "共享屏幕"},
    {"morelist", true, "更多"},
    {"microphoneSelect", false, "选择麦克风"},
    {"locacameraSelect", false, "选择摄像头"},
    {"settingMedia", false, "设置"},
    {"room_exit", true, "离开会议"},
    {"locacamera", true, "摄像头"},
    {"microphone", true, "麦克风"},
    {"pauseRecord", false, "暂停录制"},
    {"restoreRecord", false, "继续录制"},
    {"stopRecord", false, "停止录制"},
    {"startRecord", true, "录制"},
    {"inviteing", true, "邀请"},
    {"userslist", true, "参会人"},
    {"chatslist", true, "聊天"},
};

}  // namespace

bool isSpaceKeyPress(QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
}

FrameToolbar::FrameToolbar(QWidget* parent, bool showBitstream)
    : ToolbarBase(parent), showBitstream_(showBitstream), owner_(parent) {
  layout_ = new QHBoxLayout;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  const QString none;
  addToolButton("layoutMode", QString::fromUtf8("\n\n布局"), none);
  QToolButton* fullScreen =
      addToolButton("fullScreen", QString::fromUtf8("\n\n全屏"), none);
  addToolButton("screenshare", getStringVar("nyx3.meeting.share_screen"),
                none);
  addToolButton("morelist", getStringVar("nyx3.more"), none);
  QToolButton* microphoneSelect =
      addToolButton("microphoneSelect", QString(), none);
  QToolButton* cameraSelect = addToolButton("locacameraSelect", QString(), none);
  QToolButton* settingMedia =
      addToolButton("settingMedia", QString::fromUtf8("设置"), none);
  layout_->addStretch(70);
  addToolButton("room_exit", getStringVar("nyx3.meeting.leave"), none);
  layout_->addStretch(1);
  addToolButton("locacamera", getStringVar("nyx3.meeting.video"), none);
  layout_->addStretch(1);
  addToolButton("microphone", getStringVar("nyx3.meeting.mic"), none);
  pauseRecord_ = addToolButton("pauseRecord", QString::fromUtf8("暂停"), none);
  restoreRecord_ =
      addToolButton("restoreRecord", QString::fromUtf8("继续"), none);
  stopRecord_ = addToolButton("stopRecord", QString::fromUtf8("停止"), none);
  startRecord_ =
      addToolButton("startRecord", getStringVar("nyx3.meeting.record"), none);
  layout_->addStretch(80);
  addToolButton("inviteing", getStringVar("nyx3.meeting.invite"), none);
  addNumButton("userslist", getStringVar("nyx3.meeting.user"), "Users");
  CNumToolButton* chats =
      addNumButton("chatslist", getStringVar("nyx3.meeting.chat"), "Chats");

  microphoneSelect->hide();
  cameraSelect->hide();
  settingMedia->hide();
  startRecord_->hide();
  pauseRecord_->hide();
  restoreRecord_->hide();
  stopRecord_->hide();

  const QList<QToolButton*> buttons = findChildren<QToolButton*>(
      QString(), Qt::FindDirectChildrenOnly);
  for (QToolButton* button : buttons)
    button->setCursor(Qt::PointingHandCursor);
  for (const ButtonName& n : kButtonNames) {
    QToolButton* button = findChild<QToolButton*>(n.object);
    if (!button)
      continue;
    const QString caption = button->text().trimmed();
    const QString name =
        n.keyed && !caption.isEmpty() ? caption : QString::fromUtf8(n.words);
    button->setAccessibleName(name);
    // The number buttons keep the tool tips they were made with.
    if (button->toolTip().isEmpty())
      button->setToolTip(name);
  }

  auto* more = new QMenu(this);
  more->setObjectName("morelist");
  auto* modeSelect = new QMenu(this);
  modeSelect->setObjectName("modeSelect");
  auto* oneByOne = new QAction(QString::fromUtf8("1V1模式"), this);
  auto* oneByThree = new QAction(QString::fromUtf8("1V3模式"), this);
  modeSelect->addAction(oneByOne);
  modeSelect->addAction(oneByThree);

  auto makeAction = [this, more](const char* name, const QString& text) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    more->addAction(action);
    return action;
  };
  makeAction("confInfo", QString::fromUtf8("会议信息"));
  makeAction("settingMenu", QString::fromUtf8("设置"));
  switchBitstream_ = makeAction("switchbitstream", QString());
  outboundCall_ = makeAction("outboundcall", QString::fromUtf8("锁定会议"));
  makeAction("liveFunciton", QString::fromUtf8("直播功能"));
  setMenuState(showBitstream_, 0);

  // Space still presses the full-screen and chat buttons.
  for (QToolButton* button : buttons) {
    if (button != fullScreen && button != chats)
      button->installEventFilter(this);
  }

  connect(startRecord_, &QToolButton::clicked, this,
          &FrameToolbar::slot_click_startRecord);
  connect(pauseRecord_, &QToolButton::clicked, this,
          &FrameToolbar::slot_click_pauseRecord);
  connect(restoreRecord_, &QToolButton::clicked, this,
          &FrameToolbar::slot_click_restoreRecord);
  connect(stopRecord_, &QToolButton::clicked, this,
          &FrameToolbar::slot_click_stopRecord);

  setLayout(layout_);
  recordActive_ = false;
}

int FrameToolbar::setMenuState(bool value, int which) {
  if (which == 0) {
    showBitstream_ = value;
    const QString text = getStringVar(value ? "nyx3.meeting.hide_bitstream"
                                            : "nyx3.meeting.show_bitstream");
    switchBitstream_->setText(text);
    switchBitstream_->setToolTip(text);
  } else if (which == 1) {
    outboundCall_->setText(value ? QString::fromUtf8("解除锁定")
                                 : QString::fromUtf8("锁定会议"));
  }
  return which;
}

void FrameToolbar::slot_click_startRecord() {
  startRecord_->hide();
  pauseRecord_->hide();
  restoreRecord_->hide();
  stopRecord_->show();
}

void FrameToolbar::slot_click_pauseRecord() {
  pauseRecord_->hide();
  restoreRecord_->show();
  recordActive_ = true;
}

void FrameToolbar::slot_click_restoreRecord() {
  pauseRecord_->show();
  restoreRecord_->hide();
  recordActive_ = true;
}

void FrameToolbar::slot_click_stopRecord() {
  startRecord_->hide();
  pauseRecord_->hide();
  restoreRecord_->hide();
  stopRecord_->hide();
  recordActive_ = false;
}

bool FrameToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (isSpaceKeyPress(event)) {
    event->ignore();
    return true;
  }
  return ToolbarBase::eventFilter(watched, event);
}
