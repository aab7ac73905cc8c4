/*
 * Shows one picked person as an elided name with a delete button, and turns a click on that button
 * into a signal carrying the account last given to setMemberInfo.
 */
#include "mainwindow/addressbook/conference_member_item.h"

#include <QFontMetrics>

#include "ui_ConferenceMemberItem.h"

ConferenceMemberItem::ConferenceMemberItem(QWidget* parent)
    : QWidget(parent), ui_(new Ui::ConferenceMemberItem) {
  ui_->setupUi(this);
  connect(ui_->pushButton_delete, &QPushButton::clicked, this,
          &ConferenceMemberItem::slot_deleteBtn);
}

ConferenceMemberItem::~ConferenceMemberItem() {
  delete ui_;
}

void ConferenceMemberItem::setMemberInfo(const QString& account,
                                         const QString& name) {
  account_ = account;
  name_ = name;
  // Measured with the label's font and width at this moment; a later resize does not elide the
  // name again.
  const QFontMetrics metrics(ui_->label_name->font());
  ui_->label_name->setText(
      metrics.elidedText(name, Qt::ElideMiddle, ui_->label_name->width()));
}

void ConferenceMemberItem::setDeleteVisible(bool visible) {
  ui_->pushButton_delete->setVisible(visible);
}

void ConferenceMemberItem::slot_deleteBtn() {
  Q_EMIT sig_clickItemDelete(account_);
}
