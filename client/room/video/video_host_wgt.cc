#include "room/video/video_host_wgt.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "room/video/c_video_view.h"

VideoHostWgt::VideoHostWgt(QWidget* parent, bool floating)
    : QWidget(parent), m_dragEnabled(floating), m_floating(floating) {
  setObjectName("VideoHostWgt");
  m_layout = new QVBoxLayout(this);
  m_layout->setMargin(0);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_view = new CVideoView(this, false);
  m_view->setPlaceholder(true);
  m_layout->addWidget(m_view);
  if (floating) {
    setFixedSize(320, 180);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowDoesNotAcceptFocus | Qt::FramelessWindowHint);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  }
}

VideoHostWgt::~VideoHostWgt() = default;

void VideoHostWgt::mousePressEvent(QMouseEvent* event) {
  m_drag.press(*this, event->globalPos());
}

void VideoHostWgt::mouseReleaseEvent(QMouseEvent*) {
  m_drag.release();
}

void VideoHostWgt::mouseMoveEvent(QMouseEvent* event) {
  QPoint target = m_drag.moveTo(*this, event->globalPos());
  if (!m_dragEnabled)
    return;
  if (QWidget* parent = parentWidget()) {
    target.setX(qBound(0, target.x(), qMax(0, parent->width() - width())));
    target.setY(qBound(0, target.y(), qMax(0, parent->height() - height())));
  }
  move(target);
}
