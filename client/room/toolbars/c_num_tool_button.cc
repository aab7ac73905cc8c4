/*
 * Draws a small round count badge over a tool button. The badge is a child label outside any
 * layout, so placeBadge() positions it by hand after each setNum() and on each resize.
 */
#include "room/toolbars/c_num_tool_button.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>

CNumToolButton::CNumToolButton(QWidget* parent)
    : QToolButton(parent), badge_(new QLabel(this)) {
  badge_->setObjectName("lab_num_tip");
  badge_->setFixedSize(24, 12);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->hide();
}

void CNumToolButton::setNum(const QString& text) {
  // The square side is the text's width in this font plus 6: a 14 pixel wide text gives 20 by 20.
  QFont font(QString::fromUtf8("微软雅黑"));
  font.setPointSize(9);
  const int side = QFontMetrics(font).horizontalAdvance(text) + 6;
  badge_->setFixedSize(side, side);
  switch (text.size()) {
    case 1:
      badge_->setStyleSheet(
          "background-color:red;color:white;border-radius:5px;");
      break;
    case 2:
      badge_->setStyleSheet(
          "background-color:red;color:white;border-radius:8px;");
      break;
    case 3:
      badge_->setStyleSheet(
          "background-color:red;color:white;border-radius:12px;");
      break;
    default:
      // Longer counts keep whatever look the badge had.
      break;
  }
  numText_ = text;
  badge_->setText(text);
  placeBadge();
  badge_->show();
}

void CNumToolButton::setCountText(const QString& text) {
  numText_ = text;
  badge_->setText(text.trimmed() == "1" ? QString() : text);
  badge_->hide();
}

void CNumToolButton::showNum(bool show) {
  if (show) {
    badge_->show();
  } else {
    badge_->clear();
    badge_->hide();
  }
}

void CNumToolButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  placeBadge();
}

void CNumToolButton::placeBadge() {
  // Keeps 3 pixels to the right and top edges: an 80 pixel button with a 20 pixel badge puts it at
  // x 57.
  badge_->move(width() - badge_->width() - 3, 3);
}
