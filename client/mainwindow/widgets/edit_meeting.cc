/*
 * Wraps a form in a window without minimize and maximize buttons that hides when closed, so it can
 * be shown again.
 */
#include "mainwindow/widgets/edit_meeting.h"

#include <QCloseEvent>

#include "ui_edit_meeting.h"

CEditMeeting::CEditMeeting(QWidget* parent)
    : QWidget(parent), ui_(new Ui::edit_meeting) {
  ui_->setupUi(this);
  setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint |
                                   Qt::WindowMaximizeButtonHint));
  connect(ui_->pushButton_save, &QPushButton::clicked, this,
          &CEditMeeting::nyx_seeting);
}

CEditMeeting::~CEditMeeting() {
  delete ui_;
}

void CEditMeeting::nyx_seeting() {}

void CEditMeeting::closeEvent(QCloseEvent* event) {
  // An accepted close would delete a window that has Qt::WA_DeleteOnClose set.
  event->ignore();
  hide();
}
