#pragma once

// The share page: a frameless window with one thumbnail button per
// shareable screen or window, three to a row. A click selects a source;
// "确定" or a double click hands its name to the room window, which shares
// it. The page also owns the share selector, a child of the room window
// that it places above the frame toolbar's share button. GUI thread only.

#include <memory>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "nyx/nyx_types.h"
#include "panels/c_share_selector.h"
#include "widgets/window_drag.h"

class MyToolButton;
class QCloseEvent;
class QGridLayout;
class QMouseEvent;
class RoomWindowFace;
namespace Ui {
class SharePage;
}

class CSharedPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 3;
  static constexpr int kCaptionLimit = 24;
  static constexpr int kCaptionKept = 19;

  // |parent| is the room window's widget, which also holds the selector;
  // |owner| receives the chosen source.
  CSharedPage(QWidget* parent, RoomWindowFace* owner);
  ~CSharedPage() override;

  // One thumbnail button for |source|, its picture read from |path|.
  void addItem(QString path, const vexo::nyx::ScreenWindow& source);
  void clearItems();
  // Sizes the grid for |count| sources.
  void setItemCount(int count);
  // Checks the button of the first source added.
  void setItemClicked();
  // The selector with its bottom-left corner at (x, y) of the room window.
  void showSelector(bool show, int x, int y);
  void moveSelector(int x, int y);

  bool isUsePlayMode() const;
  bool isSharePcAudio() const;

  CShareSelector* selector() const { return selector_.data(); }

 Q_SIGNALS:
  void closeSharePage();

 public Q_SLOTS:
  void slot_shared_clicked();
  void slot_itemClicked(MyToolButton* button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // By value: the close that follows clears the items.
  void share(QString name);

  WindowDrag drag_;
  std::unique_ptr<Ui::SharePage> ui_;
  QWidget* gridContainer_ = nullptr;
  QGridLayout* grid_ = nullptr;
  RoomWindowFace* owner_;
  // In the order the sources were added: the first one is preselected.
  std::vector<std::pair<MyToolButton*, QString>> items_;
  // Owned by the room window, which may delete it first.
  QPointer<CShareSelector> selector_;
};
