/*
 * Builds the window's two pop-up menus on first request and runs a menu through an installed
 * runner or through Qt's own modal loop. A caller fetches a menu, which its callback fills once,
 * and then hands it to run.
 */
#include "room/window/room_menus.h"

#include <utility>

#include <QMenu>
#include <QPoint>

#include "settings/c_set_page.h"

namespace {

std::unique_ptr<QMenu> makePopupMenu(const char* objectName) {
  std::unique_ptr<QMenu> menu(new QMenu);
  menu->setObjectName(objectName);
  menu->setFocusPolicy(Qt::NoFocus);
  menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  menu->setAttribute(Qt::WA_TranslucentBackground);
  menu->hide();
  return menu;
}

}  // namespace

RoomMenus::RoomMenus() = default;

RoomMenus::~RoomMenus() = default;

void RoomMenus::setRunner(MenuRunner runner) {
  _runner = std::move(runner);
}

void RoomMenus::run(QMenu* menu, const QPoint& at) const {
  MenuRunner run = _runner;
  if (run)
    run(menu, at);
  else
    menu->exec(at);
}

QMenu* RoomMenus::moreMenu(const std::function<void(QMenu*)>& made) {
  if (!_moreMenu) {
    // The menu is stored before the callback runs, so a callback that asks for it again gets this
    // one.
    _moreMenu = makePopupMenu("Conf_more_menu");
    made(_moreMenu.get());
  }
  return _moreMenu.get();
}

QMenu* RoomMenus::screenMenu(const std::function<void(QMenu*)>& made) {
  if (!_screenMenu) {
    _screenMenu = makePopupMenu("Conf_more_menu_screen");
    made(_screenMenu.get());
  }
  return _screenMenu.get();
}

void RoomMenus::setMediaSettings(CSetPage* page) {
  // The page held before is deleted here, so pointers to it must not outlive this call.
  _mediaSettings.reset(page);
}
