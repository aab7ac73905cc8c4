#include "shell/msg_box.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

MsgBox::MsgBox(QWidget* parent, const QString& title, const QString& text)
    : QDialog(parent,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
  setModal(true);
  setFixedSize(280, 110);
  setWindowTitle(title);

  icon_ = new QLabel(this);
  icon_->setObjectName("iconLabel");
  icon_->setGeometry(20, 20, 36, 36);
  icon_->setScaledContents(true);

  text_ = new QLabel(this);
  text_->setObjectName("textLabel");
  text_->setGeometry(75, 30, width() - 100, 45);
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);
  text_->setText(text);

  const int buttonW = 70, buttonH = 25, fromBottom = 35;
  confirm_ = new QPushButton(QString::fromUtf8("确认"), this);
  confirm_->setObjectName("confirmButton");
  confirm_->setGeometry(width() - 10 - buttonW, height() - fromBottom, buttonW,
                        buttonH);
  cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
  cancel_->setObjectName("cancelButton");
  cancel_->setGeometry(width() - 20 - buttonW - buttonW, height() - fromBottom,
                       buttonW, buttonH);
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void MsgBox::setIcon(const QString& path) {
  iconPath_ = path;
  icon_->setPixmap(QPixmap(path));
}

void MsgBox::hideButtons(bool hideCancel, bool hideConfirm) {
  cancel_->setHidden(hideCancel);
  confirm_->setHidden(hideConfirm);
  cancel_->setFocus();
}

void MsgBox::setTitleAndText(const QString& title, const QString& text) {
  setWindowTitle(title);
  text_->setText(text);
}

QString MsgBox::text() const {
  return text_->text();
}
