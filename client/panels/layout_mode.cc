/*
 * Turns the checked state of two buttons into a layout number and hands it out by signal.
 * Construction, a preselection and a toggle each run resetUi, which derives the tile styles and
 * mode_ from the buttons. Confirming emits mode_ as it then stands, while cancelling sets it to -1
 * and emits nothing. Both endings post a delete, so a dialog that is to be answered must come from
 * new.
 */
#include "panels/layout_mode.h"

#include <QMouseEvent>

#include "ui_LayoutMode.h"

namespace {

const char kHighlight[] = "background-color:#eeeeee;";
const char kPlain[] = "background:transparent;";

}  // namespace

LayoutMode::LayoutMode(QWidget* parent) : QWidget(parent), ui_(new Ui::LayoutMode) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_TranslucentBackground);
  // The two choices carry pictures, no text: the form names them.
  mode_ = -1;
  // Runs before the user can act, so confirming at once reports the choice the form has checked
  // instead of -1.
  resetUi();
  connect(ui_->main_close, &QPushButton::clicked, this, &LayoutMode::slot_cancle);
  connect(ui_->btn_layout_No, &QPushButton::clicked, this, &LayoutMode::slot_cancle);
  connect(ui_->btn_layout_Yes, &QPushButton::clicked, this, &LayoutMode::slot_ok);
  // Toggled rather than clicked: a choice checked without a click (by an
  // assistive tool, or its partner in the exclusive group) moves the
  // highlight and the mode as well.
  connect(ui_->btn_layout_1v1, &QPushButton::toggled, this, &LayoutMode::slot_layoutMode_1v1);
  connect(ui_->btn_layout_1v3, &QPushButton::toggled, this, &LayoutMode::slot_layoutMode_1v3);
}

LayoutMode::~LayoutMode() {
  delete ui_;
}

void LayoutMode::setLayoutMode(bool oneByThree) {
  (oneByThree ? ui_->btn_layout_1v3 : ui_->btn_layout_1v1)->setChecked(true);
  repaint();
  resetUi();
}

// With neither button checked mode_ keeps its old value; 1V3 is tested last and would win if both
// were.
void LayoutMode::resetUi() {
  if (ui_->btn_layout_1v1->isChecked()) {
    ui_->widget_1v1->setStyleSheet(kHighlight);
    mode_ = 0;
  } else {
    ui_->widget_1v1->setStyleSheet(kPlain);
  }
  if (ui_->btn_layout_1v3->isChecked()) {
    mode_ = 1;
    ui_->widget_1v3->setStyleSheet(kHighlight);
  } else {
    ui_->widget_1v3->setStyleSheet(kPlain);
  }
}

void LayoutMode::slot_ok() {
  Q_EMIT sig_layoutMode(mode_);
  close();
  // Deferred because this slot runs inside the clicked signal of a button the dialog owns;
  // deleting here would destroy that button during its own signal.
  deleteLater();
}

void LayoutMode::slot_cancle() {
  mode_ = -1;
  close();
  deleteLater();
}

void LayoutMode::slot_layoutMode_1v1(bool) {
  resetUi();
}

void LayoutMode::slot_layoutMode_1v3(bool) {
  resetUi();
}

void LayoutMode::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void LayoutMode::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
  QWidget::mouseMoveEvent(event);
}

void LayoutMode::mouseReleaseEvent(QMouseEvent* event) {
  drag_.release();
  QWidget::mouseReleaseEvent(event);
}
