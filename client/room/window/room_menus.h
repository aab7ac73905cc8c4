#pragma once

// The room window's pop-up menus and the panels its menus open: the frame
// toolbar's "more" menu and the screen toolbar's menu (top-level widgets
// of the window's own, deleted with it), the media settings page, the
// layout chooser and the conference information panel (children of the
// window, guarded), and how a pop-up menu is run. One per room window, on
// the GUI thread.

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

class CSetPage;
class QMenu;
class QPoint;

class RoomMenus {
 public:
  // Runs a pop-up menu modally at a global point; tests install theirs.
  using MenuRunner = std::function<void(QMenu* menu, const QPoint& at)>;

  RoomMenus();
  ~RoomMenus();
  RoomMenus(const RoomMenus&) = delete;
  RoomMenus& operator=(const RoomMenus&) = delete;

  void setRunner(MenuRunner runner);
  // Runs |menu| at |at| with the installed runner, else QMenu::exec. The
  // runner is copied first: the entries' slots may destroy the window,
  // and these menus with it, while the menu runs.
  void run(QMenu* menu, const QPoint& at) const;

  // The two pop-up menus, built hidden when first asked for; |made| is
  // called once with the menu just built.
  QMenu* moreMenu(const std::function<void(QMenu*)>& made);
  QMenu* screenMenu(const std::function<void(QMenu*)>& made);

  // The media settings page, owned from when it is set.
  CSetPage* mediaSettings() const { return _mediaSettings.get(); }
  void setMediaSettings(CSetPage* page);

  QWidget* layoutChooser() const { return _layoutChooser.data(); }
  void setLayoutChooser(QWidget* chooser) { _layoutChooser = chooser; }
  QWidget* confInfoPanel() const { return _confInfoPanel.data(); }
  void setConfInfoPanel(QWidget* panel) { _confInfoPanel = panel; }

 private:
  MenuRunner _runner;
  // Destroyed in the reverse order: the settings page first.
  std::unique_ptr<QMenu> _moreMenu;
  std::unique_ptr<QMenu> _screenMenu;
  std::unique_ptr<CSetPage> _mediaSettings;
  QPointer<QWidget> _layoutChooser;
  QPointer<QWidget> _confInfoPanel;
};
