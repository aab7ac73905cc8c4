#pragma once

// The common base of the room window's thin toolbars: a frameless child
// widget whose style-sheet background and border are painted, with helpers
// that append tool buttons to the toolbar's horizontal layout.

#include <QString>
#include <QWidget>

class CNumToolButton;
class QHBoxLayout;
class QPaintEvent;
class QToolButton;

// Paints |widget|'s style-sheet background and border, which plain QWidget
// subclasses do not draw by themselves.
void paintStyledBackground(QWidget* widget);

class ToolbarBase : public QWidget {
  Q_OBJECT
 public:
  explicit ToolbarBase(QWidget* parent);

  // A tool button named |objectName| with |text|, appended to the layout
  // (once there is one). Plain buttons of the toolbars carry no tooltip.
  QToolButton* addToolButton(const QString& objectName, const QString& text,
                             const QString& toolTip);
  // The same with a number button, which does take the tooltip.
  CNumToolButton* addNumButton(const QString& objectName, const QString& text,
                               const QString& toolTip);

 protected:
  void paintEvent(QPaintEvent* event) override;

  // Empty until the derived toolbar creates it.
  QHBoxLayout* layout_ = nullptr;
};
