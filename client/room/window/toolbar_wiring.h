#pragma once

// How the room window finds the buttons and actions of its toolbars by
// object name and connects them; a missing one is logged, not fatal.

#include <QAction>
#include <QDebug>
#include <QObject>
#include <QToolButton>
#include <QWidget>

namespace toolbar_wiring {

inline QToolButton* buttonOf(QWidget* bar, const char* name) {
  return bar->findChild<QToolButton*>(name);
}

inline QAction* actionOf(QWidget* bar, const char* name) {
  return bar->findChild<QAction*>(name);
}

template <typename Receiver, typename Slot>
void connectButton(QWidget* bar, const char* name, Receiver* receiver,
                   Slot slot) {
  if (QToolButton* button = buttonOf(bar, name))
    QObject::connect(button, &QToolButton::clicked, receiver, slot);
  else
    qWarning() << "RoomWindow: no button" << name;
}

template <typename Receiver, typename Slot>
void connectAction(QAction* action, const char* name, Receiver* receiver,
                   Slot slot) {
  if (action)
    QObject::connect(action, &QAction::triggered, receiver, slot);
  else
    qWarning() << "RoomWindow: no action" << name;
}

}  // namespace toolbar_wiring
