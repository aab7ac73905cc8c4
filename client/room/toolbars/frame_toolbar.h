#pragma once

// The room window's main row of meeting controls. It only builds the
// buttons, actions and menus and keeps the record group's display; the room
// window connects them to what they do. The buttons hidden at the start
// (the device selectors, the media settings and the record group) are made
// on their first use, in their place along the bar and in the tab order;
// the bar announces each one made later, so that it is connected as the
// others were. The menus holding its entries come when first asked for.

#include <array>

#include <QString>

#include "room/toolbars/toolbar_base.h"

class QAction;
class QEvent;
class QMenu;

class FrameToolbar : public ToolbarBase {
  Q_OBJECT
 public:
  // The buttons, in their order along the bar.
  enum Button {
    LayoutMode,
    FullScreen,
    ScreenShare,
    MoreList,
    MicrophoneSelect,
    CameraSelect,
    SettingMedia,
    RoomExit,
    Camera,
    Microphone,
    PauseRecord,
    RestoreRecord,
    StopRecord,
    StartRecord,
    Invite,
    Users,
    Chats,
  };
  static constexpr int kButtonCount = Chats + 1;

  // The entries of the "morelist" and "modeSelect" menus.
  enum Action {
    ConfInfo,
    SettingMenu,
    SwitchBitstream,
    OutboundCall,
    LiveFunction,
    OneByOne,
    OneByThree,
  };
  static constexpr int kActionCount = OneByThree + 1;

  FrameToolbar(QWidget* parent, bool showBitstream);

  // |which|'s button, made now when it was not yet.
  QToolButton* button(Button which);
  // The button named |objectName| (made now when it was not yet); null
  // when no button of the bar has that name.
  QToolButton* button(const QString& objectName);
  // |which|'s button when it is made, else null.
  QToolButton* madeButton(Button which) const { return buttons_[which]; }
  // Hides |which|; a button not made yet stays so (it comes hidden).
  void hideButton(Button which);
  QAction* action(Action which) const { return actions_[which]; }
  // The menus of the entries: "morelist" (the meeting's entries) and
  // "modeSelect" (the 1V1 and 1V3 layouts), made when first asked for.
  enum Menu { More, ModeSelect };
  QMenu* menu(Menu which);

  // |which| 0: the bit-stream display flag and the caption of
  // "switchbitstream"; 1: the lock caption of "outboundcall". Any other
  // value changes nothing. Returns |which|.
  int setMenuState(bool value, int which);

  bool showBitstream() const { return showBitstream_; }
  bool recordActive() const { return recordActive_; }
  QWidget* owner() const { return owner_; }

 Q_SIGNALS:
  // |button| of |which| was made after the bar.
  void buttonMade(FrameToolbar::Button which, QToolButton* button);

 public Q_SLOTS:
  void slot_click_startRecord();
  void slot_click_pauseRecord();
  void slot_click_restoreRecord();
  void slot_click_stopRecord();

 protected:
  // Swallows Space, so that a focused control is not pressed by it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* make(Button which);
  // Shows |which|, making it first when it is not made yet.
  void showButton(Button which);

  std::array<QToolButton*, kButtonCount> buttons_{};
  std::array<QString, kButtonCount> captions_;
  std::array<QAction*, kActionCount> actions_{};
  QMenu* more_ = nullptr;
  QMenu* modeSelect_ = nullptr;
  bool showBitstream_;
  QWidget* owner_;
  bool recordActive_ = false;
  // The bar is made: buttons made from now on are announced.
  bool made_ = false;
};

// True for a key press of Space: the toolbars consume it.
bool isSpaceKeyPress(QEvent* event);
