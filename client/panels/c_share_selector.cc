/*
 * Passes a click on either tool button to the room window, as a request to share the screen or to
 * create a whiteboard, and hides the panel first.
 */
#include "panels/c_share_selector.h"

#include <QPainter>
#include <QStyleOption>

#include "room/faces/room_window_face.h"
#include "ui_shareSelector.h"

CShareSelector::CShareSelector(RoomWindowFace* owner, QWidget* parent)
    : QWidget(parent), ui_(new Ui::shareSelector), owner_(owner) {
  ui_->setupUi(this);
  // Frameless only: no window flag, so the selector stays inside its
  // parent.
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->toolButton_sharewnd->setCursor(Qt::PointingHandCursor);
  ui_->toolButton_shareboard->setCursor(Qt::PointingHandCursor);
  connect(ui_->toolButton_sharewnd, &QToolButton::clicked, this,
          &CShareSelector::showSharedPage);
  connect(ui_->toolButton_shareboard, &QToolButton::clicked, this,
          &CShareSelector::showBoardPage);
}

// Defined here because the unique_ptr needs the complete Ui::shareSelector to delete it.
CShareSelector::~CShareSelector() = default;

void CShareSelector::showSharedPage(bool value) {
  if (!owner_)
    return;
  hide();
  owner_->shareScreenMode(value);
}

void CShareSelector::showBoardPage(bool balue) {
  if (!owner_)
    return;
  hide();
  owner_->createWhiteBoard(balue);
}

// A QWidget subclass does not draw its style sheet background by itself; drawing PE_Widget through
// the style does it.
void CShareSelector::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
