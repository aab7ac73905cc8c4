#pragma once

// The client's message dialog: modal, always on top, a fixed 280x110 with a
// title bar holding only a close button, an icon, a word-wrapped plain-text
// message and the buttons "确认" (accepts: exec gives 1) and "取消"
// (rejects: 0, as closing does). The box has no frame handles of its own
// on every window system, so it moves itself while the left button drags.

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QMouseEvent;
class QPushButton;

class MsgBox : public QDialog {
  Q_OBJECT
 public:
  explicit MsgBox(QWidget* parent = nullptr,
                  const QString& title = QString(),
                  const QString& text = QString());

  // Loads the image at |path| into the icon label (none when it is missing).
  void setIcon(const QString& path);
  // Hides the buttons asked for; the keyboard focus goes to Cancel either
  // way, so that Return never confirms by accident.
  void hideButtons(bool hideCancel, bool hideOk);
  void setTitleAndText(const QString& title, const QString& text);

  QString text() const;
  QString iconPath() const { return iconPath_; }
  QLabel* iconLabel() const { return icon_; }
  QLabel* textLabel() const { return text_; }
  QPushButton* confirmButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected Q_SLOTS:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void okOperate();
  void cancelOperate();

 private:
  void showText(const QString& text);

  QLabel* icon_;
  QLabel* text_;
  bool pressed_ = false;
  QPushButton* cancel_;
  QPushButton* ok_;
  QPoint grabOffset_;
  QString iconPath_;
};

// A bare dialog of the client's; its users give it all it shows.
class MyMsgbox : public QDialog {
  Q_OBJECT
 public:
  explicit MyMsgbox(QWidget* parent = nullptr);
};
