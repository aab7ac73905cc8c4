#pragma once

// The rows of the device lists and combos: the device name as the text and
// its id (UTF-8) as the Qt::UserRole data.

#include <string>

#include <QListWidgetItem>
#include <QString>

constexpr int kDeviceRowHeight = 30;

// A row of |list| for one device; the list owns it.
QListWidgetItem* addDeviceRow(QListWidget* list,
                              const std::string& name,
                              const std::string& id);
// The device id a row or combo entry carries.
std::string deviceIdOf(const QVariant& data);
