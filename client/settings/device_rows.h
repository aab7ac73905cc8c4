#pragma once

// The rows of the device lists and combos: the device name as the text and
// its id (UTF-8) as the Qt::UserRole data.

#include <string>

#include <QListWidgetItem>
#include <QString>

class QMenu;

constexpr int kDeviceRowHeight = 30;

// The device menus' frame: translucent and frameless with the menus' style
// sheet, the first list without scroll bars.
void prepareDeviceMenu(QMenu* menu, QListWidget* firstList);

// A row of |list| for one device; the list owns it.
QListWidgetItem* addDeviceRow(QListWidget* list,
                              const std::string& name,
                              const std::string& id);
// The device id a row or combo entry carries.
std::string deviceIdOf(const QVariant& data);

// A click on |row|: when its device is not |*current|, tells |switchTo|
// (with an id that lives during the call) and makes it current. The id is
// copied first, as the receiver may refill the list and delete |row|.
template <typename SwitchTo>
void pickDeviceRow(QListWidgetItem* row,
                   std::string* current,
                   const SwitchTo& switchTo) {
  if (!row)
    return;
  const std::string picked = deviceIdOf(row->data(Qt::UserRole));
  if (picked == *current)
    return;
  std::string id = picked;
  switchTo(id);
  *current = picked;
}
