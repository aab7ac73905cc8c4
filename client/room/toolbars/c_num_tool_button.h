#pragma once

// A tool button with a red number badge in its top-right corner (unread
// chats, participants).

#include <QString>
#include <QToolButton>

class QLabel;
class QResizeEvent;

class CNumToolButton : public QToolButton {
  Q_OBJECT
 public:
  explicit CNumToolButton(QWidget* parent);

  // Shows the badge with |text|, sized to the text and rounded by its
  // length.
  void setNum(const QString& text);
  // Stores |text|; the badge stays hidden (empty when the text is "1").
  void setCountText(const QString& text);
  void showNum(bool show);
  QString numText() const { return numText_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();

  QLabel* badge_;
  QString numText_;
};
