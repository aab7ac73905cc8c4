#pragma once

// The room window's main row of meeting controls. It only builds the
// buttons, actions and menus (found by object name) and keeps the record
// group's display; the room window connects them to what they do.

#include "room/toolbars/toolbar_base.h"

class QAction;
class QEvent;
class QMenu;

class FrameToolbar : public ToolbarBase {
  Q_OBJECT
 public:
  FrameToolbar(QWidget* parent, bool showBitstream);

  // |which| 0: the bit-stream display flag and the caption of
  // "switchbitstream"; 1: the lock caption of "outboundcall". Any other
  // value changes nothing. Returns |which|.
  int setMenuState(bool value, int which);

  bool showBitstream() const { return showBitstream_; }
  bool recordActive() const { return recordActive_; }
  QWidget* owner() const { return owner_; }

 public Q_SLOTS:
  void slot_click_startRecord();
  void slot_click_pauseRecord();
  void slot_click_restoreRecord();
  void slot_click_stopRecord();

 protected:
  // Swallows Space, so that a focused control is not pressed by it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* startRecord_ = nullptr;
  QToolButton* pauseRecord_ = nullptr;
  QToolButton* stopRecord_ = nullptr;
  QToolButton* restoreRecord_ = nullptr;
  QAction* switchBitstream_ = nullptr;
  QAction* outboundCall_ = nullptr;
  bool showBitstream_;
  QWidget* owner_;
  bool recordActive_ = false;
};

// True for a key press of Space: the toolbars consume it.
bool isSpaceKeyPress(QEvent* event);
