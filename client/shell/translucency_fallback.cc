#include "shell/translucency_fallback.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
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
  if (!compositing_)
    qInfo().noquote() << "no compositing manager: opaque windows";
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
  qInfo().noquote() << (now ? "compositing manager runs: see-through windows"
                            : "no compositing manager: opaque windows");
  for (QWidget* w : QApplication::topLevelWidgets())
    apply(w);
}

bool TranslucencyFallback::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType())
    return false;
  auto* w = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Show) {
    apply(w);
  } else if (event->type() == QEvent::Paint && seeThrough(w) &&
             w->property(kOpaqueProperty).toBool()) {
    // Under everything the window paints: its own paint event and its
    // children come after. A palette would not do: the style sheet
    // replaces the palettes of the widgets it styles.
    QPainter painter(w);
    painter.fillRect(static_cast<QPaintEvent*>(event)->rect(),
                     kOpaqueBackground);
  }
  return false;
}

void TranslucencyFallback::apply(QWidget* window) const {
  if (!seeThrough(window))
    return;
  const bool opaque = !compositing_;
  if (window->property(kOpaqueProperty).toBool() == opaque)
    return;
  window->setProperty(kOpaqueProperty, opaque);
  window->update();
}

void installTranslucencyFallback(QObject* parent) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  new TranslucencyFallback(parent, &compositorRunning, 1000);
}
