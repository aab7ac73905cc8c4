#include "shell/msg_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>

namespace {
constexpr int kBoxWidth = 280;
constexpr int kBoxHeight = 110;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
}  // namespace

MsgBox::MsgBox(QWidget* parent, const QString& title, const QString& text)
    : QDialog(parent) {
  resize(kBoxWidth, kBoxHeight);
  // The fixed-size hint is honoured by one window system only; the fixed
  // size holds the box on every other.
  setFixedSize(kBoxWidth, kBoxHeight);
  setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  icon_ = new QLabel(this);
  icon_->setObjectName("iconLabel");
  icon_->setGeometry(20, 20, 36, 36);
  icon_->setScaledContents(true);

  text_ = new QLabel(this);
  text_->setObjectName("textLabel");
  text_->setGeometry(75, 30, width() - 100, 45);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignTop);
  text_->setTextFormat(Qt::PlainText);

  cancel_ = new QPushButton(this);
  cancel_->setObjectName("cancelButton");
  cancel_->resize(kButtonWidth, kButtonHeight);
  ok_ = new QPushButton(this);
  ok_->setObjectName("confirmButton");
  ok_->resize(kButtonWidth, kButtonHeight);
  cancel_->move(width() - kButtonWidth - kButtonWidth - 20, height() - 35);
  ok_->move(width() - kButtonWidth - 10, height() - 35);
  connect(ok_, &QPushButton::clicked, this, &MsgBox::okOperate);
  connect(cancel_, &QPushButton::clicked, this, &MsgBox::cancelOperate);
  ok_->setText(QString::fromUtf8("确认"));
  cancel_->setText(QString::fromUtf8("取消"));
  ok_->setAccessibleName(ok_->text());
  cancel_->setAccessibleName(cancel_->text());

  setWindowTitle(title);
  showText(text);
}

void MsgBox::setIcon(const QString& path) {
  iconPath_ = path;
  icon_->setPixmap(QPixmap(path));
}

void MsgBox::hideButtons(bool hideCancel, bool hideOk) {
  cancel_->setHidden(hideCancel);
  ok_->setHidden(hideOk);
  cancel_->setFocus();
}

void MsgBox::setTitleAndText(const QString& title, const QString& text) {
  setWindowTitle(title);
  showText(text);
}

QString MsgBox::text() const {
  return text_->text();
}

void MsgBox::showText(const QString& text) {
  text_->setText(text);
  // A long server message is cut at the label's height: the whole of it
  // stays readable in the tool tip and to screen readers. The tool tip is
  // rich text, so the message is escaped into it, never read as markup.
  text_->setAccessibleName(text);
  const QString tip =
      text.isEmpty() ? QString() : Qt::convertFromPlainText(text);
  text_->setToolTip(tip);
  setToolTip(tip);
}

void MsgBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    pressed_ = true;
  grabOffset_ = event->globalPos() - pos();
  QDialog::mousePressEvent(event);
}

void MsgBox::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  QDialog::mouseReleaseEvent(event);
}

void MsgBox::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_)
    move(event->globalPos() - grabOffset_);
  QDialog::mouseMoveEvent(event);
}

void MsgBox::okOperate() {
  accept();
}

void MsgBox::cancelOperate() {
  reject();
}

MyMsgbox::MyMsgbox(QWidget* parent) : QDialog(parent) {}
