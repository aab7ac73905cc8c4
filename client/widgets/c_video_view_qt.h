#pragma once

// The native surface of a video view: its window is handed to the SDK's
// render view, which draws the decoded frames into it from its own
// threads. Qt never paints it.

#include <QWidget>

namespace vexo {
namespace nyx {
class IVideoRender;
class IVideoRenderView;
}  // namespace nyx
}  // namespace vexo

class CVideoView_qt : public QWidget {
  Q_OBJECT
 public:
  CVideoView_qt(QWidget* parent, bool useGdi);
  ~CVideoView_qt() override;

  QPaintEngine* paintEngine() const override { return nullptr; }

  // Render 0 over the whole window, made on first use (capture on,
  // started); null when the SDK could not make it.
  vexo::nyx::IVideoRender* getRenderer();
  // Recreates the render view when |useGdi| differs from the current way.
  vexo::nyx::IVideoRender* switchRender(bool useGdi);
  bool setScalingType(int type);
  void refreshRender();
  bool usesGdi() const { return m_useGdi; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void releaseView();

  vexo::nyx::IVideoRenderView* m_view = nullptr;
  vexo::nyx::IVideoRender* m_render = nullptr;
  bool m_useGdi;
};
