#pragma once

// The participants list of a meeting: the joined participants ("已进入")
// and the members still to come ("待进入"), one CUserItem per row. The
// rows keep a fixed order: the own user first, the host second, then the
// participants with a raised hand and camera, then those with either, then
// the rest. The list asks the room window only for the own user, the host
// and the full-screen state; what a button does is the participants
// page's business, through the signals.

#include <functional>

#include <QHash>
#include <QSet>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include "nyx/nyx_common.h"
#include "shell/display_helpers.h"
#include "widgets/window_drag.h"

class CUserItem;
class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class QPushButton;
class QShowEvent;
class QToolButton;
class RoomWindowFace;

class CUserPageUi : public QWidget {
  Q_OBJECT
 public:
  // Runs a menu at a point; the default runs it modally there.
  using MenuRunner = std::function<void(QMenu* menu, const QPoint& at)>;

  // When the form (title, buttons, search and the two lists) is made: at
  // once, or by the first call that needs it or the first show. A meeting
  // makes two lists at the join and most meetings never show the floating
  // one; whatever the calls before its first use set is in the form.
  enum class FormBuild { Now, OnFirstUse };
  explicit CUserPageUi(QWidget* parent = nullptr,
                       FormBuild build = FormBuild::Now);
  ~CUserPageUi() override;

  CUserItem* addUserItem(const vexo::nyx::User& user, bool isSelf, bool isHost,
                         const QString& flagStyle, int row = -1);
  CUserItem* addWillUserItem(const vexo::nyx::User& user, bool isSelf,
                             bool isHost, const QString& flagStyle,
                             int row = -1);
  void removeUserItem(const vexo::nyx::User& user);
  void removeWillUserItem(const vexo::nyx::User& user);
  void clearUserItems();
  void setPageTitle(const QString& title);
  void setCombined(bool combined) { combined_ = combined; }
  bool isCombined() const { return combined_; }
  void setRoomWindow(RoomWindowFace* roomWindow);
  void moveUserItem(int from, int to);
  void setUserHandState(const QString& uid, bool up);
  void markHandup(const QString& uid) { setUserHandState(uid, true); }
  void clearHandup(const QString& uid) { setUserHandState(uid, false); }
  void resortHandups();
  void setSearchKey(const QString& key);
  QString searchKey() const;
  void setSearchVisible(bool visible);
  bool isSearchVisible() const;
  void setTipVisible(bool visible);
  void setUserSharing(const QString& uid, bool sharing);
  QList<CUserItem*> getUserItems() const;
  static QString getPlatformText(const vexo::nyx::User& user);
  void updateUserCount(int total, int joined);
  QAction* addMenuAction(const QString& objectName, const QString& text);
  void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
  QMenu* moreMenu() const { return menu_; }
  // The lists as they show: every row's widget in its place, also in a
  // list that has not been on screen yet.
  QListWidget* joinedList() const;
  QListWidget* willList() const;
  bool isFormBuilt() const { return formBuilt_; }

 Q_SIGNALS:
  void sig_combineToMainWnd(bool checked);
  void sig_muteAllclicked(bool checked);
  void sig_forbiddenCams();
  void sig_handup();
  void sig_putdown();
  void sig_close_userpage();
  void sig_renameUser(QString& uid);
  void sig_putdownAll();
  void sig_putdownOther(QString& uid);

 public Q_SLOTS:
  void slots_combinwnd(bool checked);
  void slot_muteall();
  void slot_unMuteAll();
  void slot_forbiddenCams();
  void slot_handup();
  void slot_putdown();
  void slot_rename(QString& uid);
  void slot_enterListItem(CUserItem* item);
  void slot_putdwonAll();
  void slot_putdownOther(QString& uid);
  void slot_searchUser();
  void slot_quitSearch();
  void slot_searchKeyChanged(const QString& text);
  void slot_more();
  void slot_releaseaudio();
  void updateMicphone(const QString& uid, bool ison);
  void updataCamera(const QString& uid, bool ison);
  void updateAllMicphone(bool ison, bool ismaster);
  void updateAllMicphone(bool ison);
  void updateForbiddenState(bool forbiddend, bool ismaster);
  void setMasterUid(const QString& uid) { masterUid_ = uid; }
  void updateItemStatus(const QString& masterId);
  void updateLocalVideoStatus(bool ishow);
  void updateUserName(const vexo::nyx::User& uu);
  QString getUserItemFlagBkgroud();
  CUserItem* updateUserAudioLeve(const QString& uid, int value);
  // One audio-level report: each joined row of a listed id takes the
  // picture of its level (1 to 9; other values are left out).
  void setAudioLevels(const QHash<QString, int>& levels);
  void setAudioIcon(CUserItem* item, const QString& iconname);
  void updateUserVideoIsExist(CUserItem* item, bool ishow);
  void updateUserVideoIsExist(CUserItem* item);
  CUserItem* getUserItem(const QString& uid) const;
  // The host's buttons after a host change: mute all and unmute all shown
  // only when the own user is the host; hands and camera ban hidden.
  void showHostButtons(bool ownIsHost);

 public:
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // One walk over the rows for a participant's new mark: |update| runs on
  // |uid|'s row, whose index is returned (-1 when absent), and the walk ends
  // there when |stopAt| says so; the other rows passed that are neither the
  // own nor the host's and show a raised hand and a camera (|both|) or
  // either of them are counted: the rows the moved one goes below.
  int markRow(const QString& uid,
              bool both,
              const std::function<void(CUserItem*)>& update,
              const std::function<bool(CUserItem*)>& stopAt,
              int* count);
  void buildForm();
  // The form's states and connections once its widgets are made.
  void finishForm();
  // |marks|, when given, sets the new item's marks before its row is
  // laid out (a moved row keeps its hand, camera and microphone).
  CUserItem* addItem(QListWidget* list, const vexo::nyx::User& user,
                     bool isSelf, bool isHost, const QString& flagStyle,
                     int row, bool joined,
                     const std::function<void(CUserItem*)>& marks = nullptr);
  void disconnectItem(CUserItem* item);
  // A row's widget goes onto the list's view when the list is on screen.
  // A list off screen keeps it hidden beside the view until the list
  // shows: the view shows a widget as it takes it, which lays the row out,
  // and most meetings never show one of their two lists.
  void placeRowWidget(QListWidget* list, QListWidgetItem* row, CUserItem* item);
  // Places the waiting rows of |list|, or of both lists when null.
  void placeWaitingRows(QListWidget* list = nullptr) const;
  // Takes |row| out of |list| and deletes it: the only way rows leave the
  // joined list, so that the index below follows.
  void takeRow(QListWidget* list, int row);
  // The joined items of |uid| as the index has them; the index is built
  // anew from the rows when an entry is stale (an item gone or renamed
  // behind the list's back).
  const QVector<QPointer<CUserItem>>* indexedItems(const QString& uid) const;
  void indexItem(CUserItem* item);
  void unindexItem(CUserItem* item, const QString& uid);
  void rebuildIndex() const;
  // Removes the first row of |list| whose item has exactly |uid|.
  void removeFirst(QListWidget* list, const QString& uid);
  void refreshCount();
  QString ownUserId() const;
  bool ownIsHost() const;

  QString masterUid_;
  // The joined list's items by user id (more than one only when an id
  // joined twice): the reports and marks of one participant find its row
  // without walking the list. Kept by addItem, takeRow and updateUserName.
  mutable QHash<QString, QVector<QPointer<CUserItem>>> joinedById_;
  // The same rows by the hash of their id, in one block sorted by it, made
  // again at the first level report after the index changed: a report
  // names dozens of rows several times a second, and the index's entries
  // lie all over the heap.
  struct LevelSlot {
    uint hash;
    QPointer<CUserItem> item;
    // Its row waits for the list to show: the level is kept aside, as the
    // step of its picture (0 to 4; -1: none kept).
    bool waiting;
    int kept;
  };
  mutable QVector<LevelSlot> levelSlots_;
  mutable bool levelSlotsStale_ = true;
  void rebuildLevelSlots() const;
  // The joined rows whose widget waits for the list to show. Such a row is
  // seen by no one: the level picture of the last report is kept for it
  // (reports come several times a second, and setting a label's picture
  // lays its row out again) and set when the row is placed or its item
  // handed out (getUserItem, getUserItems: the list's own calls that write
  // on the label take their items from there). Another picture written on
  // the label drops the kept one.
  mutable QSet<const CUserItem*> waitingItems_;
  // Whether a slot may hold a kept level.
  mutable bool anyKept_ = false;
  // |item|'s slot (the slots made again first when stale), null if none.
  LevelSlot* slotOf(const CUserItem* item) const;
  // Sets |item|'s kept level picture, if any; returns |item|.
  CUserItem* settleLevel(CUserItem* item) const;
  void dropKeptLevel(const CUserItem* item);
  RoomWindowFace* roomWindow_ = nullptr;
  bool combined_ = false;
  QMenu* menu_ = nullptr;
  QAction* combine_ = nullptr;
  QAction* putdownAll_ = nullptr;
  MenuRunner menuRunner_;
  LabelColours colours_;
  WindowDrag drag_;

  // The form's widgets, made on first use (w()).
  struct Widgets {
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* close_ = nullptr;
    QWidget* tip_ = nullptr;
    QLabel* userNumber_ = nullptr;
    QPushButton* search2_ = nullptr;
    QWidget* search_ = nullptr;
    QLineEdit* searchKey_ = nullptr;
    QPushButton* quitSearch_ = nullptr;
    QListWidget* list_ = nullptr;
    QListWidget* willList_ = nullptr;
    QPushButton* muteAll_ = nullptr;
    QPushButton* unmuteAll_ = nullptr;
    QPushButton* putdown_ = nullptr;
    QPushButton* handup_ = nullptr;
    QToolButton* more_ = nullptr;
    QPushButton* unforbiddenCams_ = nullptr;
    QPushButton* forbiddenCams_ = nullptr;
    QPushButton* searchUser_ = nullptr;
  };
  Widgets& w() const;
  mutable Widgets widgets_;
  mutable bool formBuilt_ = false;
  // setTipVisible before the form is built: applied when it is.
  int pendingTip_ = -1;
  // The figures the count label shows (-1: not set yet).
  int shownTotal_ = -1;
  int shownJoined_ = -1;
  // The own-is-host value the host's buttons were last set for (-1: none,
  // or one of them shown or hidden since): the conference repeats the host
  // in its notices, and the buttons are set once per change.
  int hostButtonsFor_ = -1;
  // The buttons showHostButtons sets; their own shows and hides end
  // hostButtonsFor_.
  QList<QWidget*> hostButtons() const;
  // Rows of the joined and of the will list whose widget waits for its
  // list to show.
  mutable int waitingJoined_ = 0;
  mutable int waitingWill_ = 0;
  int& waitingOf(QListWidget* list) const;
};
