/*
 * Runs two dialogs whose buttons end exec() through done() with a number that the caller reads.
 * The constructors build the form, fix the size, apply the window look shared through
 * frameDialog() and connect the buttons. As the windows have no title bar, DraggableDialog moves
 * them itself, from a left press until the next release. The setters change only texts and
 * visibility.
 */
#include "mainwindow/widgets/close_dialogs.h"

#include <QMouseEvent>

#include "shell/string_vars.h"
#include "ui_close_guest.h"
#include "ui_close_master.h"

void DraggableDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  // Global, because a position relative to the window would shift as the window moves.
  last_ = event->globalPos();
  dragging_ = true;
}

void DraggableDialog::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_)
    return;
  // Moves by the step since the last event: from (150,150) to (190,170) takes a window at
  // (100,100) to (140,120).
  move(pos() + (event->globalPos() - last_));
  last_ = event->globalPos();
}

void DraggableDialog::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

namespace {

void frameDialog(QDialog* dialog, const QString& styleSheet) {
  // Replaces all the flags and would hide a window already shown, so it is called from the
  // constructors.
  dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  dialog->setAttribute(Qt::WA_TranslucentBackground);
  dialog->setWindowTitle(QString::fromUtf8("提示"));
  // A missing file gives an empty text: the dialog stays unstyled.
  dialog->setStyleSheet(loadStyleSheet(styleSheet));
}

}  // namespace

CCloseMaster::CCloseMaster(QWidget* parent, const QString& styleSheet)
    : DraggableDialog(parent), ui_(new Ui::close_master) {
  ui_->setupUi(this);
  // After setupUi(), so that this size wins over one set by the form.
  resize(440, 271);
  frameDialog(this, styleSheet);
  // The owner's texts (translations, reasons) are shown as they are.
  ui_->lab_leave_conf_tip1->setTextFormat(Qt::PlainText);
  ui_->lab_leave_conf_tip2->setTextFormat(Qt::PlainText);
  connect(ui_->main_close, &QPushButton::clicked, this, &CCloseMaster::slot_clicked_close);
  connect(ui_->pushButton_finish, &QPushButton::clicked, this,
          &CCloseMaster::slot_clicked_finished);
  connect(ui_->pushButton_leave, &QPushButton::clicked, this, &CCloseMaster::slot_cliked_leave);
}

CCloseMaster::~CCloseMaster() {
  // Frees only the form's struct of pointers; the widgets are children of the dialog and go with
  // it.
  delete ui_;
}

void CCloseMaster::setMasterMode(bool master) {
  ui_->pushButton_finish->setVisible(master);
  ui_->lab_leave_conf_tip1->setVisible(master);
}

void CCloseMaster::setTitleAndTips(const QString& title, const QString& tips) {
  ui_->lab_leave_conf_tip1->setText(title);
  ui_->lab_leave_conf_tip2->setText(tips);
}

void CCloseMaster::setTips(const QString& tips) {
  ui_->lab_leave_conf_tip2->setText(tips);
}

void CCloseMaster::slot_clicked_close() {
  // 0 is QDialog::Rejected, the result Escape gives as well.
  done(0);
}

void CCloseMaster::slot_clicked_finished() {
  // 2 is neither Accepted nor Rejected, so QDialog emits only finished() and neither accepted()
  // nor rejected().
  done(2);
}

void CCloseMaster::slot_cliked_leave() {
  done(1);
}

void CCloseMaster::slot_clicked_cancel() {
  done(0);
}


CCloseGuest::CCloseGuest(QWidget* parent, const QString& styleSheet)
    : DraggableDialog(parent), ui_(new Ui::close_guest) {
  ui_->setupUi(this);
  resize(438, 271);
  frameDialog(this, styleSheet);
  ui_->label_tips->setTextFormat(Qt::PlainText);
  connect(ui_->toolButton_close, &QToolButton::clicked, this, &CCloseGuest::slot_clicked_close);
  connect(ui_->pushButton_leave, &QPushButton::clicked, this, &CCloseGuest::slot_cliked_leave);
  connect(ui_->pushButton_cancel, &QPushButton::clicked, this,
          &CCloseGuest::slot_clicked_cancel);
}

CCloseGuest::~CCloseGuest() {
  delete ui_;
}

void CCloseGuest::hide_cancle() {
  ui_->pushButton_cancel->hide();
}

void CCloseGuest::setTips(const QString& tips) {
  ui_->label_tips->setText(tips);
}

void CCloseGuest::slot_clicked_close() {
  done(0);
}

void CCloseGuest::slot_cliked_leave() {
  done(1);
}

void CCloseGuest::slot_clicked_cancel() {
  done(0);
}

