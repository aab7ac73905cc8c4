#include "shell/client_style.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

double channel(double value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) +
         0.0722 * channel(c.blue());
}

QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  auto mix = [a](int t, int b) {
    return static_cast<int>(std::lround(t * a + b * (1.0 - a)));
  };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

bool isTextField(const QObject* o) {
  return qobject_cast<const QLineEdit*>(o) ||
         qobject_cast<const QTextEdit*>(o) ||
         qobject_cast<const QPlainTextEdit*>(o);
}

// A style sheet that sets a field's text colour gives its placeholder that
// same colour whatever the application palette says, and an empty field
// then reads as a filled one. So each field takes the placeholder role
// back whenever the style sheet has set its palette.
class PlaceholderPainter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::PaletteChange) &&
        isTextField(watched)) {
      auto* field = static_cast<QWidget*>(watched);
      const QColor wanted = placeholderTextColor();
      QPalette palette = field->palette();
      bool changed = false;
      for (QPalette::ColorGroup group :
           {QPalette::Active, QPalette::Inactive}) {
        if (palette.color(group, QPalette::PlaceholderText) != wanted) {
          palette.setColor(group, QPalette::PlaceholderText, wanted);
          changed = true;
        }
      }
      // Setting it sends one more palette change, which finds it set.
      if (changed)
        field->setPalette(palette);
    }
    return false;
  }
};

}  // namespace

QColor placeholderTextColor() {
  // The style sheet's secondary text grey: 6.4 to 1 on the fields' white.
  return QColor(0x57, 0x60, 0x6a);
}

void applyClientStyle(QApplication* app, const QString& styleSheet) {
  if (!app)
    return;
  static const char kInstalled[] = "nyxPlaceholderPainter";
  if (!app->property(kInstalled).toBool()) {
    app->installEventFilter(new PlaceholderPainter(app));
    app->setProperty(kInstalled, true);
  }
  app->setStyleSheet(styleSheet);
}

double contrastRatio(const QColor& foreground, const QColor& background) {
  const QColor solid =
      foreground.alpha() == 255 ? foreground : over(foreground, background);
  const double a = luminance(solid);
  const double b = luminance(background);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
