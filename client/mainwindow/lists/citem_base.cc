/*
 * Passes over the list once, giving every CitemBase row its new state; a null |selected| unselects
 * them all.
 */
#include "mainwindow/lists/citem_base.h"

#include <QListWidget>

void CitemBase::setItemSelected(bool) {}

void selectListRow(QListWidget* list, QListWidgetItem* selected) {
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    if (auto* widget = dynamic_cast<CitemBase*>(list->itemWidget(item)))
      widget->setItemSelected(item == selected);
  }
}
