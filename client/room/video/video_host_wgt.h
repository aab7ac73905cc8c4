#pragma once

// A slot of the thumbnail bar: a host widget with its own embedded view,
// which shows another view's stream or waits as a placeholder. The
// floating host is a small window of its own that the user drags around,
// kept inside its parent widget.

#include <QPoint>
#include <QWidget>

#include "room/video/c_video_list.h"
#include "widgets/window_drag.h"

class CVideoView;
class QVBoxLayout;

class VideoHostWgt : public QWidget {
  Q_OBJECT
 public:
  VideoHostWgt(QWidget* parent, bool floating);
  ~VideoHostWgt() override;

  CVideoView* view() const { return m_view; }
  CVideoList& candidates() { return m_candidates; }
  bool isFloating() const { return m_floating; }
  bool dragEnabled() const { return m_dragEnabled; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  WindowDrag m_drag;
  bool m_dragEnabled;
  QVBoxLayout* m_layout;
  CVideoView* m_view;
  CVideoList m_candidates;
  bool m_floating;
};
