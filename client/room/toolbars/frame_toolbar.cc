/*
 * Builds the room's button bar from two tables: one describes the buttons, the other gives their
 * order and the stretches between them. The constructor makes the buttons that start visible, and
 * button() makes the others through the same make() when they are first asked for. A null in
 * buttons_ marks a button that is not made yet, which hiding leaves alone and showing creates. The
 * record slots then only switch which buttons of their group are visible.
 */
#include "room/toolbars/frame_toolbar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "room/pages/made_later.h"
#include "room/toolbars/c_num_tool_button.h"
#include "shell/string_vars.h"

namespace {

// Each button: its object name; its caption (a translation key, or the
// client's fixed words); what it is called for assistive tools and in its
// tool tip: the caption its key gives, else (no key, or a translation file
// without it) the client's own words (the pictures come from the style
// sheet, so without these a person could not tell the buttons apart);
// whether it comes hidden, and whether Space still presses it.
struct ButtonEntry {
  const char* object;
  const char* key;      // null: |caption| is fixed
  const char* caption;  // UTF-8, when |key| is null
  const char* words;
  bool hidden;
  bool takesSpace;
  const char* numberTip;  // a number button's tool tip, else null
};
// Indexed by FrameToolbar::Button, so the rows must keep the enum's order: RoomExit is 7 and
// "room_exit" is the eighth row. A row left out would still compile, but it would shift the ones
// after it and leave a last row of nulls.
const ButtonEntry kButtons[FrameToolbar::kButtonCount] = {
    {"layoutMode", nullptr, "\n\n布局", "布局", false, false, nullptr},
    {"fullScreen", nullptr, "\n\n全屏", "全屏", false, true, nullptr},
    {"screenshare", "nyx3.meeting.share_screen", nullptr, "共享屏幕", false,
     false, nullptr},
    {"morelist", "nyx3.more", nullptr, "更多", false, false, nullptr},
    {"microphoneSelect", nullptr, "", "选择麦克风", true, false, nullptr},
    {"locacameraSelect", nullptr, "", "选择摄像头", true, false, nullptr},
    {"settingMedia", nullptr, "设置", "设置", true, false, nullptr},
    {"room_exit", "nyx3.meeting.leave", nullptr, "离开会议", false, false,
     nullptr},
    {"locacamera", "nyx3.meeting.video", nullptr, "摄像头", false, false,
     nullptr},
    {"microphone", "nyx3.meeting.mic", nullptr, "麦克风", false, false,
     nullptr},
    {"pauseRecord", nullptr, "暂停", "暂停录制", true, false, nullptr},
    {"restoreRecord", nullptr, "继续", "继续录制", true, false, nullptr},
    {"stopRecord", nullptr, "停止", "停止录制", true, false, nullptr},
    {"startRecord", "nyx3.meeting.record", nullptr, "录制", true, false,
     nullptr},
    {"inviteing", "nyx3.meeting.invite", nullptr, "邀请", false, false,
     nullptr},
    {"userslist", "nyx3.meeting.user", nullptr, "参会人", false, false,
     "Users"},
    {"chatslist", "nyx3.meeting.chat", nullptr, "聊天", false, true, "Chats"},
};

// The bar's layout from left to right: a button, or a stretch (-1) with
// its factor.
struct LayoutSlot {
  int button;
  int stretch;
};
// Each button needs a slot here, since make() takes its position from this table; one without a
// slot would land at the end of the bar. The stretches share the spare width as 70, 1, 1 and 80
// parts of 152, which keeps the first group at the left and the last at the right.
const LayoutSlot kSlots[] = {
    {FrameToolbar::LayoutMode, 0},
    {FrameToolbar::FullScreen, 0},
    {FrameToolbar::ScreenShare, 0},
    {FrameToolbar::MoreList, 0},
    {FrameToolbar::MicrophoneSelect, 0},
    {FrameToolbar::CameraSelect, 0},
    {FrameToolbar::SettingMedia, 0},
    {-1, 70},
    {FrameToolbar::RoomExit, 0},
    {-1, 1},
    {FrameToolbar::Camera, 0},
    {-1, 1},
    {FrameToolbar::Microphone, 0},
    {FrameToolbar::PauseRecord, 0},
    {FrameToolbar::RestoreRecord, 0},
    {FrameToolbar::StopRecord, 0},
    {FrameToolbar::StartRecord, 0},
    {-1, 80},
    {FrameToolbar::Invite, 0},
    {FrameToolbar::Users, 0},
    {FrameToolbar::Chats, 0},
};

}  // namespace

bool isSpaceKeyPress(QEvent* event) {
  // The type is tested first because only key events may be cast to QKeyEvent.
  return event->type() == QEvent::KeyPress &&
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
}

FrameToolbar::FrameToolbar(QWidget* parent, bool showBitstream)
    : ToolbarBase(parent), showBitstream_(showBitstream), owner_(parent) {
  layout_ = new QHBoxLayout;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // The captions are those of the translations at the bar's making, also
  // for the buttons made later.
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonEntry& entry = kButtons[i];
    captions_[i] = entry.key ? getStringVar(entry.key)
                            : QString::fromUtf8(entry.caption);
  }
  // Slots are walked from left to right, so the position make() works out is the layout's current
  // end, and stretches and buttons can be added in turn.
  for (const LayoutSlot& slot : kSlots) {
    if (slot.button < 0)
      layout_->addStretch(slot.stretch);
    else if (!kButtons[slot.button].hidden)
      make(Button(slot.button));
  }
  // Set only after the first buttons, so that make() neither moves them in the tab order nor
  // announces them.
  made_ = true;

  // The entries; their menus come when first asked for (menu()).
  actions_[OneByOne] = new QAction(QString::fromUtf8("1V1模式"), this);
  actions_[OneByThree] = new QAction(QString::fromUtf8("1V3模式"), this);
  auto makeAction = [this](Action which, const char* name, const QString& text) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    actions_[which] = action;
  };
  makeAction(ConfInfo, "confInfo", QString::fromUtf8("会议信息"));
  makeAction(SettingMenu, "settingMenu", QString::fromUtf8("设置"));
  // Has no text yet; setMenuState() below gives it the caption that fits the flag.
  makeAction(SwitchBitstream, "switchbitstream", QString());
  makeAction(OutboundCall, "outboundcall", QString::fromUtf8("锁定会议"));
  makeAction(LiveFunction, "liveFunciton", QString::fromUtf8("直播功能"));
  // Must come after the actions are made, because it writes to the SwitchBitstream action without
  // a null check.
  setMenuState(showBitstream_, 0);

  setLayout(layout_);
  recordActive_ = false;
}

// Call only while buttons_[which] is null, as button() ensures: a second call would put another
// widget in the bar and replace the pointer to the first.
QToolButton* FrameToolbar::make(Button which) {
  const ButtonEntry& entry = kButtons[which];
  QToolButton* button;
  if (entry.numberTip) {
    auto* numbered = new CNumToolButton(this);
    numbered->setToolTip(QString::fromLatin1(entry.numberTip));
    button = numbered;
  } else {
    button = new QToolButton(this);
  }
  button->setObjectName(QString::fromLatin1(entry.object));
  button->setText(captions_[which]);
  button->setCursor(Qt::PointingHandCursor);
  // Trimmed so that line breaks in a caption do not reach the name, and so that a caption of
  // blanks counts as empty. Buttons without a key take their words instead: LayoutMode is named
  // "布局", without the two line breaks its caption starts with.
  const QString caption = captions_[which].trimmed();
  const QString name = entry.key && !caption.isEmpty()
                           ? caption
                           : QString::fromUtf8(entry.words);
  button->setAccessibleName(name);
  // The number buttons keep the tool tips they were made with.
  if (!entry.numberTip)
    button->setToolTip(name);
  // Only FullScreen and Chats go without the filter and can still be pressed with Space.
  if (!entry.takesSpace)
    button->installEventFilter(this);
  // Hidden before it joins the layout: a layout shows a widget added to a visible parent unless it
  // was hidden explicitly.
  if (entry.hidden)
    button->hide();
  // Only the record group is connected to the bar's own slots, which switch its display.
  switch (which) {
    case StartRecord:
      connect(button, &QToolButton::clicked, this,
              &FrameToolbar::slot_click_startRecord);
      break;
    case PauseRecord:
      connect(button, &QToolButton::clicked, this,
              &FrameToolbar::slot_click_pauseRecord);
      break;
    case RestoreRecord:
      connect(button, &QToolButton::clicked, this,
              &FrameToolbar::slot_click_restoreRecord);
      break;
    case StopRecord:
      connect(button, &QToolButton::clicked, this,
              &FrameToolbar::slot_click_stopRecord);
      break;
    default:
      break;
  }

  // In the layout after the stretches and buttons before it that exist.
  int at = 0;
  // Counts only what is already in the layout. On a new bar PauseRecord gets index 10, after seven
  // buttons and three stretches, with Microphone as its previous button. StopRecord made first
  // would get 10 too, and PauseRecord made later still goes in before it, so the order of making
  // does not matter.
  QToolButton* previous = nullptr;
  for (const LayoutSlot& slot : kSlots) {
    if (slot.button == which)
      break;
    if (slot.button < 0) {
      ++at;
    } else if (QToolButton* made = buttons_[slot.button]) {
      ++at;
      previous = made;
    }
  }
  layout_->insertWidget(at, button);
  // Stored before the signal below, so that a receiver calling button() for the same value gets
  // this button and does not make a second one.
  buttons_[which] = button;
  if (made_) {
    // Stacked and tabbed where it would stand, made with the others.
    if (previous)
      made_later::placeAfter(button, previous);
    Q_EMIT buttonMade(which, button);
  }
  return button;
}

// The actions exist from the constructor on and belong to the bar; a menu only lists them.
// Captions changed through setMenuState() before a menu is made therefore show up in it.
QMenu* FrameToolbar::menu(Menu which) {
  if (which == More && !more_) {
    more_ = new QMenu(this);
    // The MoreList button has the same object name, so a search by name must also give the type.
    more_->setObjectName("morelist");
    for (Action a : {ConfInfo, SettingMenu, SwitchBitstream, OutboundCall,
                     LiveFunction})
      more_->addAction(actions_[a]);
  } else if (which == ModeSelect && !modeSelect_) {
    modeSelect_ = new QMenu(this);
    modeSelect_->setObjectName("modeSelect");
    modeSelect_->addAction(actions_[OneByOne]);
    modeSelect_->addAction(actions_[OneByThree]);
  }
  return which == More ? more_ : modeSelect_;
}

QToolButton* FrameToolbar::button(Button which) {
  // A value outside the table gives null, so a caller passing a converted number must check the
  // result.
  if (which < 0 || which >= kButtonCount)
    return nullptr;
  return buttons_[which] ? buttons_[which] : make(which);
}

QToolButton* FrameToolbar::button(const QString& objectName) {
  for (int i = 0; i < kButtonCount; ++i) {
    // Searches the table and not the made buttons, so a button can be found by name before it
    // exists.
    if (objectName == QLatin1String(kButtons[i].object))
      return button(Button(i));
  }
  return nullptr;
}

void FrameToolbar::hideButton(Button which) {
  if (QToolButton* made = madeButton(which))
    made->hide();
}

void FrameToolbar::showButton(Button which) {
  // A button made here is announced while still hidden, and shown after that.
  button(which)->show();
}

int FrameToolbar::setMenuState(bool value, int which) {
  if (which == 0) {
    showBitstream_ = value;
    // Both captions name what choosing the entry would do next: a true flag offers to hide the
    // bit-stream display, and a true lock state offers to unlock.
    const QString text = getStringVar(value ? "nyx3.meeting.hide_bitstream"
                                            : "nyx3.meeting.show_bitstream");
    actions_[SwitchBitstream]->setText(text);
    actions_[SwitchBitstream]->setToolTip(text);
  } else if (which == 1) {
    actions_[OutboundCall]->setText(value ? QString::fromUtf8("解除锁定")
                                 : QString::fromUtf8("锁定会议"));
  }
  return which;
}

// Leaves StopRecord as the group's only visible button, making it on the first use; hiding those
// not made yet does nothing.
void FrameToolbar::slot_click_startRecord() {
  hideButton(StartRecord);
  hideButton(PauseRecord);
  hideButton(RestoreRecord);
  showButton(StopRecord);
}

// Swaps the pause button for the restore button and leaves StopRecord as it is. A paused recording
// still counts as active.
void FrameToolbar::slot_click_pauseRecord() {
  hideButton(PauseRecord);
  showButton(RestoreRecord);
  recordActive_ = true;
}

void FrameToolbar::slot_click_restoreRecord() {
  showButton(PauseRecord);
  hideButton(RestoreRecord);
  recordActive_ = true;
}

// Hides the whole group, StartRecord included; a caller that wants it visible again shows it
// through button().
void FrameToolbar::slot_click_stopRecord() {
  hideButton(StartRecord);
  hideButton(PauseRecord);
  hideButton(RestoreRecord);
  hideButton(StopRecord);
  recordActive_ = false;
}

bool FrameToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (isSpaceKeyPress(event)) {
    // Returning true keeps the press from the button, while ignoring the event lets Qt offer it to
    // the parent widgets. The key's release needs no filter, as a button that was not pressed down
    // does not click on it.
    event->ignore();
    return true;
  }
  return ToolbarBase::eventFilter(watched, event);
}
