#include "room/pages/c_set_whiteboard.h"

#include <QCloseEvent>
#include <QUuid>
#include <QtDebug>

#include "room/faces/room_window_face.h"
#include "room/pages/c_white_board.h"
#include "ui_whiteboardInfo.h"

CSetWhiteboard::CSetWhiteboard(QWidget* parent, RoomWindowFace* room)
    : QWidget(parent), ui_(new Ui::whiteboardInfo), room_(room) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromUtf8("白板信息"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  connect(ui_->pushButton_board_ok, &QPushButton::clicked, this,
          &CSetWhiteboard::slot_setwhiteboard);
  connect(ui_->pushButton_board_cancel, &QPushButton::clicked, this,
          &CSetWhiteboard::slot_cancelwhiteboard);
  hide();
}

CSetWhiteboard::~CSetWhiteboard() {
  room_ = nullptr;
}

vexo::nyx::Whiteboard CSetWhiteboard::makeBoard() const {
  vexo::nyx::Whiteboard board;
  board.title = ui_->lineEdit_name->text().toUtf8().toStdString();
  // The boxes' numbers, always within their ranges (a half-typed text is
  // not).
  board.width = ui_->spinBox_w->value();
  board.height = ui_->spinBox_h->value();
  if (room_)
    board.ownerId = room_->getSelfUserId().toUtf8().toStdString();
  // Red in the lowest byte, alpha in the highest.
  board.bgColor = rtcimp::tagColor(
      static_cast<uint32_t>(ui_->spinBox_r->value() & 0xFF) |
      static_cast<uint32_t>(ui_->spinBox_g->value() & 0xFF) << 8 |
      static_cast<uint32_t>(ui_->spinBox_b->value() & 0xFF) << 16 |
      static_cast<uint32_t>(ui_->spinBox_a->value() & 0xFF) << 24);
  // Drawn over the room frame, as the room window's own boards are: this
  // form is hidden by the time the board opens.
  if (room_)
    board.winId = room_->frameWindowId();
  QString id = QUuid::createUuid().toString();
  id.remove('{').remove('}');
  board.id = id.toStdString();
  return board;
}

void CSetWhiteboard::slot_setwhiteboard() {
  hide();
  const vexo::nyx::Whiteboard board = makeBoard();
  CWhiteBoard* page = room_ ? room_->getWhiteBoardPage() : nullptr;
  if (!page) {
    qDebug() << "slot_setwhiteboard no whiteboard page";
    return;
  }
  page->openWhiteBoard(board);
}

void CSetWhiteboard::slot_cancelwhiteboard() {
  hide();
}

void CSetWhiteboard::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}
