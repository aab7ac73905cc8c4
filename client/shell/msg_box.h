#pragma once

// The client's message dialog: modal, frameless, always on top, 280x110,
// an icon, a word-wrapped plain-text message and the buttons "确认"
// (accepts: exec gives 1) and "取消" (rejects: 0, as closing does).

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class MsgBox : public QDialog {
 public:
  explicit MsgBox(QWidget* parent = nullptr,
                  const QString& title = QString(),
                  const QString& text = QString());

  // Loads the image at |path| into the icon label (none when it is missing).
  void setIcon(const QString& path);
  void hideButtons(bool hideCancel, bool hideConfirm);
  void setTitleAndText(const QString& title, const QString& text);

  QString text() const;
  QString iconPath() const { return iconPath_; }
  QLabel* iconLabel() const { return icon_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QLabel* icon_;
  QLabel* text_;
  QPushButton* confirm_;
  QPushButton* cancel_;
  QString iconPath_;
};
