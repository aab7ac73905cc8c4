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

void VideoHostWgt::anchor(const QPoint& global) {
  m_pressPos = pos();
  m_pressGlobal = global;
  m_offset = m_pressGlobal - m_pressPos;
}

void VideoHostWgt::mousePressEvent(QMouseEvent* event) {
  m_reanchor = false;
  anchor(event->globalPos());
}

void VideoHostWgt::mouseReleaseEvent(QMouseEvent*) {
  m_reanchor = true;
}

void VideoHostWgt::mouseMoveEvent(QMouseEvent* event) {
  if (m_reanchor) {
    anchor(event->globalPos());
    m_reanchor = false;
  }
  if (!m_dragEnabled)
    return;
  QPoint target = event->globalPos() - m_offset;
  if (QWidget* parent = parentWidget()) {
    target.setX(qBound(0, target.x(), qMax(0, parent->width() - width())));
    target.setY(qBound(0, target.y(), qMax(0, parent->height() - height())));
  }
  move(target);
}
