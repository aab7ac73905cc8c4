#include "settings/device_rows.h"

#include <QListWidget>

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
