/*
 * Lays out an icon and a title at fixed places in a row and lets the mouse drag that row, with
 * drag_ turning pointer positions into widget positions.
 */
#include "settings/c_item_set.h"

#include <QLabel>
#include <QMouseEvent>

CitemSet::CitemSet(QWidget* parent)
    : QWidget(parent), labicon_(new QLabel(this)), labtitle_(new QLabel(this)) {
  labicon_->setObjectName("labicon");
  labicon_->setGeometry(10, 10, 20, 15);
  labtitle_->setObjectName("labtitle");
  labtitle_->setGeometry(40, 10, 60, 15);
}

void CitemSet::setText(const QString& text) {
  labtitle_->setText(text);
}

void CitemSet::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void CitemSet::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}

void CitemSet::mouseMoveEvent(QMouseEvent* event) {
  // Global positions hold steady while the widget itself moves.
  move(drag_.moveTo(*this, event->globalPos()));
}
