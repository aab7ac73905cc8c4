/*
 * Paints the mask picture scaled to the frame's current size, so the 180 x 180 geometry is just a
 * start that the owner may change.
 */
#include "settings/head_cut_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {

const char kMask[] = ":/HeadModify/Resource/HeadModify/head_mask.png";

}  // namespace

HeadCutDialog::HeadCutDialog(QWidget* parent) : QFrame(parent) {
  setWindowFlags(Qt::FramelessWindowHint);
  setMouseTracking(true);
  setGeometry(0, 0, 180, 180);
  auto* label = new QLabel(this);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setMouseTracking(true);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
}

void HeadCutDialog::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QFrame::paintEvent runs, which paints on the same
    // widget; a widget takes one active painter at a time.
    QPainter painter(this);
    static const QPixmap mask(kMask);
    painter.drawPixmap(rect(), mask.scaled(size(), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
  }
  QFrame::paintEvent(event);
}
