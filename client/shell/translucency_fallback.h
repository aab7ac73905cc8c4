#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// The frameless windows of the client are see-through outside their cards
// (rounded corners, margins): that needs a compositing manager. Without
// one, X shows their transparent pixels black. This watch gives every
// top-level window with a translucent background an opaque one while no
// manager runs, and takes it back when a manager starts later, asking
// the probe again every period.
class TranslucencyFallback : public QObject {
 public:
  // Probe: true while a compositing manager runs.
  using Probe = std::function<bool()>;

  // Watches the application's windows from now on (parent: usually the
  // application). periodMs 0 asks only at refresh().
  TranslucencyFallback(QObject* parent, Probe probe, int periodMs);

  bool compositing() const { return compositing_; }
  // Asks the probe and applies its answer to every top-level window.
  void refresh();

  // The property a window carries while its background is opaque here.
  static const char* const kOpaqueProperty;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(QWidget* window) const;

  Probe probe_;
  bool compositing_ = true;
  QTimer timer_;
};

// The watch of the program: the X display's compositing manager, once a
// second; nothing on a window system other than X.
void installTranslucencyFallback(QObject* parent);
