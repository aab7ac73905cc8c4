/*
 * Gives device menus their look and ties each id to its row: addDeviceRow stores it as a QString
 * under Qt::UserRole and deviceIdOf turns it back into UTF-8. The two must stay each other's
 * inverse, or a picked id would no longer equal the current one.
 */
#include "settings/device_rows.h"

#include <QListWidget>
#include <QMenu>

#include "shell/string_vars.h"

void prepareDeviceMenu(QMenu* menu, QListWidget* firstList) {
  menu->setAttribute(Qt::WA_TranslucentBackground);
  menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
  menu->setStyleSheet(loadStyleSheet("custom/qss/SetMenu.qss"));
  firstList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  firstList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QListWidgetItem* addDeviceRow(QListWidget* list,
                              const std::string& name,
                              const std::string& id) {
  auto* item = new QListWidgetItem(QString::fromStdString(name), list);
  item->setSizeHint(QSize(0, kDeviceRowHeight));
  item->setData(Qt::UserRole, QString::fromStdString(id));
  return item;
}

std::string deviceIdOf(const QVariant& data) {
  return data.toString().toUtf8().toStdString();
}
