#pragma once

// The small panel above the frame toolbar's share button: "共享桌面" opens
// the share page, "白板功能" creates a whiteboard. A frameless child of the
// room window, placed by the share page; hidden until shown there.

#include <memory>

#include <QWidget>

class QPaintEvent;
class RoomWindowFace;
namespace Ui {
class shareSelector;
}

class CShareSelector : public QWidget {
  Q_OBJECT
 public:
  // |owner| takes the choices; |parent| is the room window's widget.
  CShareSelector(RoomWindowFace* owner, QWidget* parent);
  ~CShareSelector() override;

 public Q_SLOTS:
  void showSharedPage(bool value);
  void showBoardPage(bool balue);

 protected:
  // The style sheet's background of the selector.
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::shareSelector> ui_;
  RoomWindowFace* owner_;
};
