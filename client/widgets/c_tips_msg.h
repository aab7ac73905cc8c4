#pragma once

// The client's floating one-line tip: shows a notice for a few seconds and
// hides itself; a sticky notice stays until it is replaced or withdrawn and
// holds off timed ones meanwhile. Texts are shown as plain text (names of
// other participants reach tips).

#include <QString>
#include <QWidget>

class QTimer;

namespace Ui {
class tipMsg;
}

class CTipsMsg : public QWidget {
  Q_OBJECT
 public:
  CTipsMsg(QWidget* parent, int hideMs);
  ~CTipsMsg() override;

  // A timed tip in normal text; a non-zero |ms| becomes the hide time.
  void setMsg(const QString& text, int ms);
  // A timed tip in bold text, at least 370 wide.
  void setBigMsg(const QString& text, int ms);
  // A tip without timer (|show| true) or none (false).
  void setStickyMsg(const QString& text, bool show);

  QString text() const { return m_text; }
  int hideTime() const { return m_hideMs; }
  bool isSticky() const { return m_sticky; }

 public Q_SLOTS:
  void slot_close_wnd();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showTimed(const QString& text, int width, int ms);
  void raiseTip();

  QString m_text;
  QTimer* m_hideTimer;
  int m_hideMs;
  Ui::tipMsg* ui;
  bool m_sticky;
};
