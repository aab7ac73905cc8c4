#include "shell/translucency_fallback.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <utility>

#include "shell/compositor_probe.h"

const char* const TranslucencyFallback::kOpaqueProperty = "opaqueFallback";

namespace {

// The windows' card colour: the style sheet's light background.
const QColor kOpaqueBackground(0xff, 0xff, 0xff);

bool seeThrough(const QWidget* w) {
  return w->isWindow() && w->testAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace

TranslucencyFallback::TranslucencyFallback(QObject* parent,
                                           Probe probe,
                                           int periodMs)
    : QObject(parent), probe_(std::move(probe)) {
  compositing_ = probe_ ? probe_() : true;
  qApp->installEventFilter(this);
  if (periodMs > 0) {
    timer_.setInterval(periodMs);
    connect(&timer_, &QTimer::timeout, this, &TranslucencyFallback::refresh);
    timer_.start();
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    apply(w);
}

void TranslucencyFallback::refresh() {
  const bool now = probe_ ? probe_() : true;
  if (now == compositing_)
    return;
  compositing_ = now;
  for (QWidget* w : QApplication::topLevelWidgets())
    apply(w);
}

bool TranslucencyFallback::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType())
    apply(static_cast<QWidget*>(watched));
  return false;
}

void TranslucencyFallback::apply(QWidget* window) const {
  if (!seeThrough(window))
    return;
  const bool opaque = !compositing_;
  if (window->property(kOpaqueProperty).toBool() == opaque)
    return;
  window->setProperty(kOpaqueProperty, opaque);
  if (opaque) {
    QPalette palette = window->palette();
    palette.setColor(window->backgroundRole(), kOpaqueBackground);
    window->setPalette(palette);
  }
  window->setAutoFillBackground(opaque);
  window->update();
}

void installTranslucencyFallback(QObject* parent) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  new TranslucencyFallback(parent, &compositorRunning, 1000);
}
