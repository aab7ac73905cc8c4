/*
 * A paint or a caller asking for the renderer creates the SDK view on the widget's native window,
 * and later calls return the same render until it is released. Switching the drawing way or
 * destroying the widget stops the render, deletes it and gives the view back to the factory. The
 * factory is one shared pointer, with the SDK's own functions used while none is installed.
 */
#include "widgets/c_video_view_qt.h"

#include <QMouseEvent>

#include "nyx/nyx_video_render.h"
#include "nyx/nyx_video_render_view.h"
#include "widgets/render_view_factory.h"

namespace {

class SdkRenderViews : public RenderViewFactory {
 public:
  vexo::nyx::IVideoRenderView* create(int id,
                                      void* window,
                                      bool fullScreen,
                                      bool useGdi) override {
    return vexo::nyx::IVideoRenderView::CreateVideoRenderView(id, window,
                                                              fullScreen, useGdi);
  }
  void destroy(vexo::nyx::IVideoRenderView* view) override {
    vexo::nyx::IVideoRenderView::DestroyVideoRenderView(view);
  }
};

RenderViewFactory* g_factory = nullptr;

}  // namespace

void setRenderViewFactory(RenderViewFactory* factory) {
  g_factory = factory;
}

RenderViewFactory* renderViewFactory() {
  static SdkRenderViews sdk;
  return g_factory ? g_factory : &sdk;
}

CVideoView_qt::CVideoView_qt(QWidget* parent, bool useGdi)
    : QWidget(parent), m_useGdi(useGdi) {
  // Together with the null paintEngine() this keeps Qt from drawing over what the SDK puts into
  // the window.
  setAttribute(Qt::WA_PaintOnScreen);
  setFocusPolicy(Qt::StrongFocus);
  show();
  setMouseTracking(true);
}

CVideoView_qt::~CVideoView_qt() {
  releaseView();
}

void CVideoView_qt::releaseView() {
  vexo::nyx::IVideoRenderView* view = m_view;
  m_view = nullptr;
  m_render = nullptr;
  if (!view)
    return;
  view->StopRender(0);
  view->DeleteVideoRender(0);
  // The view goes to the factory installed now, so a test's factory has to stay installed until
  // the views it made are released.
  renderViewFactory()->destroy(view);
}

vexo::nyx::IVideoRender* CVideoView_qt::getRenderer() {
  if (m_render)
    return m_render;
  // The native window first: made here on a shown widget it paints at once,
  // and that paint comes back into this call, which must then find no view
  // half made (it would make a second one and lose it).
  void* window = reinterpret_cast<void*>(winId());
  if (m_render)
    return m_render;
  // A view without a render remains when CreateVideoRender() failed before; it is reused for the
  // new attempt.
  if (!m_view) {
    m_view = renderViewFactory()->create(1, window, false, m_useGdi);
    if (!m_view)
      return nullptr;
  }
  m_render = m_view->CreateVideoRender(0, 0, 3, 0.0f, 0.0f, 1.0f, 1.0f);
  if (!m_render)
    return nullptr;
  m_render->EnableCapture(true);
  m_view->StartRender(0);
  return m_render;
}

vexo::nyx::IVideoRender* CVideoView_qt::switchRender(bool useGdi) {
  if (useGdi == m_useGdi)
    return getRenderer();
  // Pointers returned by earlier getRenderer() calls must not be used after this.
  releaseView();
  m_useGdi = useGdi;
  return getRenderer();
}

bool CVideoView_qt::setScalingType(int type) {
  if (!m_view)
    return false;
  return m_view->SetScalingType(0, type);
}

void CVideoView_qt::refreshRender() {
  getRenderer();
  // The child-window renders repaint themselves and answer "not supported".
  if (m_view)
    m_view->UpdateSize();
}

void CVideoView_qt::paintEvent(QPaintEvent* event) {
  event->ignore();
  refreshRender();
}

void CVideoView_qt::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_view)
    m_view->UpdateSize();
}

void CVideoView_qt::mousePressEvent(QMouseEvent* event) {
  // An ignored mouse event goes on to the parent widget, as do the release and double click below.
  event->ignore();
}

void CVideoView_qt::mouseReleaseEvent(QMouseEvent* event) {
  event->ignore();
}

void CVideoView_qt::mouseDoubleClickEvent(QMouseEvent* event) {
  event->ignore();
}
