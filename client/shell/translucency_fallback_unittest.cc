#include "shell/translucency_fallback.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>

#include "gtest/gtest.h"
#include "shell/compositor_probe.h"

namespace {

// A frameless window that shows through outside its card, as the login
// window, the main window and the join page do.
std::unique_ptr<QWidget> seeThroughWindow() {
  auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
  w->setAttribute(Qt::WA_TranslucentBackground);
  w->resize(40, 30);
  return w;
}

int alphaAt(QWidget& w, int x, int y) {
  return qAlpha(w.grab().toImage().pixel(x, y));
}

TEST(TranslucencyFallback, OpaqueWhileNoCompositorRunsAndBackWhenOneStarts) {
  bool running = false;
  TranslucencyFallback fallback(nullptr, [&] { return running; }, 0);
  auto window = seeThroughWindow();
  window->show();
  EXPECT_FALSE(fallback.compositing());
  EXPECT_TRUE(window->property(TranslucencyFallback::kOpaqueProperty).toBool());
  EXPECT_EQ(alphaAt(*window, 2, 2), 255);

  // A manager starts later.
  running = true;
  fallback.refresh();
  EXPECT_TRUE(fallback.compositing());
  EXPECT_FALSE(window->property(TranslucencyFallback::kOpaqueProperty).toBool());
  EXPECT_EQ(alphaAt(*window, 2, 2), 0);

  // And stops again.
  running = false;
  fallback.refresh();
  EXPECT_EQ(alphaAt(*window, 2, 2), 255);
}

// A window the style sheet styles (its palette is the style's).
TEST(TranslucencyFallback, StyledWindowsTurnOpaqueToo) {
  TranslucencyFallback fallback(nullptr, [] { return false; }, 0);
  auto window = seeThroughWindow();
  window->setStyleSheet("QWidget { color: #1f2328; }");
  window->show();
  EXPECT_EQ(alphaAt(*window, 2, 2), 255);
}

TEST(TranslucencyFallback, WindowsShownLaterAndOnlySeeThroughWindowsChange) {
  TranslucencyFallback fallback(nullptr, [] { return false; }, 0);
  auto later = seeThroughWindow();
  QWidget plain;
  plain.resize(40, 30);
  auto parent = seeThroughWindow();
  auto* child = new QWidget(parent.get());
  child->setAttribute(Qt::WA_TranslucentBackground);
  const struct {
    const char* what;
    QWidget* widget;
    bool opaque;
  } cases[] = {
      {"a see-through window shown later", later.get(), true},
      {"a window that paints its own background", &plain, false},
      {"a see-through child", child, false},
  };
  later->show();
  plain.show();
  parent->show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.widget->property(TranslucencyFallback::kOpaqueProperty).toBool(),
              c.opaque);
  }
}

TEST(TranslucencyFallback, WithACompositorWindowsStaySeeThrough) {
  TranslucencyFallback fallback(nullptr, [] { return true; }, 0);
  auto window = seeThroughWindow();
  window->show();
  EXPECT_FALSE(window->property(TranslucencyFallback::kOpaqueProperty).toBool());
  EXPECT_EQ(alphaAt(*window, 2, 2), 0);
}

TEST(CompositorProbe, SelectionNamesItsScreen) {
  EXPECT_STREQ(compositorSelectionName(0), "_NET_WM_CM_S0");
  EXPECT_STREQ(compositorSelectionName(12), "_NET_WM_CM_S12");
}

}  // namespace
