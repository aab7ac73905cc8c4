#pragma once

// The title label over a shared screen in the centre view: names the
// sharer, shows whether the own user watches (green) or controls (orange),
// and has a menu button whose one action applies for control or gives it
// up. A frameless tool window, hidden until the room window shows it.

#include <functional>

#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class RemoteControlFace;

class CRemoteTitleLab : public QWidget {
  Q_OBJECT
 public:
  using MenuRunner = std::function<void(QMenu* menu, const QPoint& at)>;

  // |mod| is the remote-control page (CRemoteMod).
  CRemoteTitleLab(RemoteControlFace* mod, QWidget* parent);
  ~CRemoteTitleLab() override;

  // The participant whose screen the centre shows (the target of apply
  // and cancel) and the screen owner's id, kept but not used here.
  void setPeer(const QString& userId, const QString& ownerId);
  void setPeerName(const QString& name);
  void updateTitle(bool controlling);
  void setControlling(bool controlling);
  void setApplied(bool applied);
  void setApplyEnabled(bool enabled);
  void showMenuButton(bool show);
  void setLabelText(const QString& text);
  // Set while the centre shows a whole desktop.
  void setDesktop(bool desktop) { desktop_ = desktop; }
  bool isDesktop() const { return desktop_; }

  QString peerId() const { return peerId_; }
  QString ownerId() const { return ownerId_; }
  QString peerName() const { return peerName_; }
  bool isControlling() const { return controlling_; }
  QLabel* label() const { return label_; }
  QToolButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }
  QAction* applyAction() const { return applyAction_; }
  // How the menu runs; the default runs it modally at the point.
  void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

 public Q_SLOTS:
  void slot_clikmenu(bool checked);
  void slot_triggered_remote(QAction* action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  RemoteControlFace* mod_;
  QHBoxLayout* layout_;
  QLabel* label_;
  QToolButton* button_;
  QMenu* menu_;
  QAction* applyAction_ = nullptr;
  QString peerId_;
  QString ownerId_;
  QString peerName_;
  bool controlling_ = false;
  bool desktop_ = false;
  MenuRunner menuRunner_;
};
