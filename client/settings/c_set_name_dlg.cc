/*
 * Lets the user type a name, fits each edit to the byte limit and, on OK, checks the trimmed text
 * before closing with 1. An empty or too long name writes a tip, which a press into the edit
 * clears, and leaves the dialog open.
 */
#include "settings/c_set_name_dlg.h"

#include <QEvent>

#include "settings/local_name.h"
#include "ui_setNameDlg.h"

CSetNameDlg::CSetNameDlg(QWidget* parent, const QString& currentName)
    : QDialog(parent), ui_(new Ui::DialogSetting), name_(currentName) {
  ui_->setupUi(this);
  setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                 Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("改名"));
  ui_->label->setText(QString::fromUtf8("修改用户\"") + currentName +
                      QString::fromUtf8("\"名字"));
  ui_->lineEdit->setMaxLength(kMaxLocalNameBytes);
  connect(ui_->pushButton_ok, &QPushButton::clicked, this,
          &CSetNameDlg::slot_clickOk);
  // textEdited comes from user edits, not from setText(), so the slot can set the text without
  // calling itself.
  connect(ui_->lineEdit, &QLineEdit::textEdited, this,
          &CSetNameDlg::slot_textChanged);
  ui_->lineEdit->installEventFilter(this);
}

CSetNameDlg::~CSetNameDlg() {
  delete ui_;
}

void CSetNameDlg::slot_textChanged(const QString& text) {
  // Put back even when unchanged: the cursor then stands at the end.
  ui_->lineEdit->setText(fitLocalName(text));
}

void CSetNameDlg::slot_clickOk() {
  const QString trimmed = ui_->lineEdit->text().trimmed();
  if (trimmed.isEmpty()) {
    ui_->label_tips->setText(QString::fromUtf8("用户名不能为空！"));
    return;
  }
  // Stored ahead of the length check, so newName() counts once the dialog has ended with 1.
  name_ = trimmed;
  if (!isLocalNameLengthValid(trimmed)) {
    ui_->label_tips->setText(QString::fromUtf8("用户名长度范围:1~16个字符"));
    return;
  }
  done(1);
}

bool CSetNameDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lineEdit && event->type() == QEvent::MouseButtonPress)
    ui_->label_tips->clear();
  return QDialog::eventFilter(watched, event);
}
