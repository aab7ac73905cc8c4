#pragma once

// A box presenter that shows nothing: it records what each box would have
// shown (object name, title, text, icon, buttons, position) and answers
// with a scripted result.

#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <vector>

#include "shell/message_boxes.h"
#include "shell/msg_box.h"

class RecordingBoxPresenter : public BoxPresenter {
 public:
  struct Box {
    QString objectName;
    QString title;
    QString text;
    QString iconPath;        // MsgBox: the image it loaded
    bool iconShown = false;  // an image was found
    QMessageBox::Icon standardIcon = QMessageBox::NoIcon;
    bool windowIcon = false;
    QStringList buttons;  // the texts of the buttons not hidden
    QPoint position;
    QSize size;
    bool modal = false;
    bool window = false;  // a window of its own, not drawn inside another
    Qt::WindowFlags flags;
  };

  RecordingBoxPresenter() { setBoxPresenter(this); }
  ~RecordingBoxPresenter() override { setBoxPresenter(nullptr); }
  RecordingBoxPresenter(const RecordingBoxPresenter&) = delete;
  RecordingBoxPresenter& operator=(const RecordingBoxPresenter&) = delete;

  int present(QDialog* dialog) override {
    Box b;
    b.objectName = dialog->objectName();
    b.title = dialog->windowTitle();
    b.position = dialog->pos();
    b.size = dialog->size();
    b.modal = dialog->isModal();
    b.window = dialog->isWindow();
    b.flags = dialog->windowFlags();
    b.windowIcon = !dialog->windowIcon().isNull();
    if (auto* m = dynamic_cast<MsgBox*>(dialog)) {
      b.text = m->text();
      b.iconPath = m->iconPath();
      b.iconShown = !m->iconLabel()->pixmap(Qt::ReturnByValue).isNull();
      for (QPushButton* button : {m->confirmButton(), m->cancelButton()}) {
        if (!button->isHidden())
          b.buttons << button->text();
      }
    } else if (auto* q = qobject_cast<QMessageBox*>(dialog)) {
      b.text = q->text();
      b.standardIcon = q->icon();
      for (QAbstractButton* button : q->buttons())
        b.buttons << button->text();
    }
    boxes.push_back(b);
    return result;
  }

  std::vector<Box> boxes;
  int result = 1;
};
