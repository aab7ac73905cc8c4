#pragma once

// The form in which the user names a new whiteboard and picks its size
// and background colour. Confirming creates the board through the room
// window's whiteboard page, drawn over the room frame. Closing only hides
// the form, so a later show finds the last entries. GUI thread only.

#include <memory>

#include <QWidget>

#include "nyx/nyx_whiteboard.h"

class QCloseEvent;
class RoomWindowFace;
namespace Ui {
class whiteboardInfo;
}

class CSetWhiteboard : public QWidget {
  Q_OBJECT
 public:
  CSetWhiteboard(QWidget* parent, RoomWindowFace* room);
  ~CSetWhiteboard() override;

 public Q_SLOTS:
  void slot_setwhiteboard();
  void slot_cancelwhiteboard();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The board the form describes now, with a new id.
  vexo::nyx::Whiteboard makeBoard() const;

  std::unique_ptr<Ui::whiteboardInfo> ui_;
  RoomWindowFace* room_;
};
