#pragma once

// The small dark panel over the room window that shows the latest chat
// message while the chat window is closed; a click on the message asks
// for the chat window. Hides itself 10 seconds after its last message.

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "widgets/window_drag.h"

class QLabel;
class QPushButton;

class CChatBubble : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHideMs = 10000;
  // Messages of this length or more are cut to kCutChars and "...".
  static constexpr int kLongText = 40;
  static constexpr int kCutChars = 38;

  explicit CChatBubble(QWidget* parent);

  // When visible, moves to the middle of the parent, |h| + 60 above its
  // bottom; returns whether it is visible.
  bool adjustPos(int h);
  void setBubbleMsg(const QString& name,
                    const QString& receiverText,
                    const QString& text,
                    bool isPublic);

  QLabel* titleLabel() const { return chat_bubble_tip; }
  QLabel* messageLabel() const { return label_bubble_msg; }
  QPushButton* closeButton() const { return main_close; }
  const QTimer& hideTimer() const { return hideTimer_; }

 Q_SIGNALS:
  void sig_clcik_bubbleMsg();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void buildForm();

  WindowDrag drag_;
  QTimer hideTimer_;

  QLabel* chat_bubble_tip = nullptr;
  QLabel* label_bubble_msg = nullptr;
  QPushButton* main_close = nullptr;
};
