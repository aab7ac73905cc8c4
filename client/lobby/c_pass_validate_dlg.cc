/*
 * Joins the form's widgets to two slots: Return and the confirm button both emit the field's
 * current text, while cancel clears the field before hiding the window.
 */
#include "lobby/c_pass_validate_dlg.h"

#include "ui_passValidateDlg.h"

CPassValidateDlg::CPassValidateDlg(QWidget* parent)
    : QWidget(parent), ui_(new Ui::passValidateDlg) {
  // Must come first, because it creates the widgets connected below.
  ui_->setupUi(this);
  connect(ui_->lineEdit_password, &QLineEdit::returnPressed, this,
          &CPassValidateDlg::slot_confirm_click);
  connect(ui_->btn_confirm, &QPushButton::clicked, this,
          &CPassValidateDlg::slot_confirm_click);
  connect(ui_->btn_cancel, &QPushButton::clicked, this,
          &CPassValidateDlg::slot_cancel_click);
  // Only a fixed-size dialog without minimise or maximise buttons; the
  // form's size range holds where the fixed-size hint means nothing.
  setWindowFlags((windowFlags() & ~Qt::WindowMinMaxButtonsHint) |
                 Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("请输入密码"));
}

CPassValidateDlg::~CPassValidateDlg() {
  // Frees only the struct of pointers; the widgets are children of this dialog and go with the
  // QWidget base.
  delete ui_;
}

QString CPassValidateDlg::password() const {
  return ui_->lineEdit_password->text();
}

void CPassValidateDlg::clearPassword() {
  ui_->lineEdit_password->clear();
}

void CPassValidateDlg::slot_confirm_click() {
  Q_EMIT sig_confirm_click(ui_->lineEdit_password->text());
}

void CPassValidateDlg::slot_cancel_click() {
  ui_->lineEdit_password->clear();
  hide();
}
