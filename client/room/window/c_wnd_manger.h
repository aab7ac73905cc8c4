#pragma once

// The top-level window of a meeting: a frameless dialog with its own title
// bar (meeting clock, meeting number, conference name, minimise, maximise
// and close) around the room window. The lobby makes one per meeting with
// the room id and sets delete-on-close. Every end of a meeting arrives as a
// close reason; the frame shows the matching tip or confirmation, leaves
// the room once and tells the lobby through sig_close_hide. GUI thread.

#include <functional>

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "nyx/nyx_common.h"
#include "room/faces/room_frame_face.h"
#include "widgets/window_drag.h"

// The room's result codes as the room window's signals name them.
using Result = vexo::nyx::Result;

class CCloseGuest;
class CCloseMaster;
class CTipsDlg;
class CUserPageUi;
class QTimer;
class RoomWindow;
namespace Ui {
class WndManger;
}

// Merges (|checked|) the participants list into the room window or
// separates it as its own window: the list in sight hands its search text
// and search row to the other; merged in full screen, both lists are
// marked combined.
void combineUserLists(CUserPageUi* docked,
                      CUserPageUi* floating,
                      bool checked,
                      bool fullScreen);

class CWndManger : public QDialog, public RoomFrameFace {
  Q_OBJECT
 public:
  static constexpr int kClockMs = 100;

  explicit CWndManger(const QString& roomId, QWidget* parent = nullptr);
  ~CWndManger() override;

  RoomWindow* getRoomWindow() const { return m_roomWindow; }
  // The notice tip over the room window comes with the first notice (or
  // when asked for here), where it stood when it came with the frame.
  CTipsDlg* getTipsDlg() const override;
  // The tip if it was made, else null; makes nothing.
  CTipsDlg* builtTipsDlg() const { return m_tipsDlg; }
  // The leave dialogs are built when first needed.
  CCloseMaster* getCloseMaster() const;
  CCloseGuest* getCloseGuest() const;
  Ui::WndManger* form() const { return ui; }
  // The id the frame is registered under: the room id, then each real id.
  QString registryKey() const { return m_registryKey; }
  QString realRoomId() const { return m_realRoomId; }
  // True once the frame left the room.
  bool hasLeft() const { return m_left; }

  // RoomFrameFace.
  QWidget* frameWidget() override { return this; }
  CWndManger* frameDialog() override { return this; }
  void emitCloseHide(int code) override { Q_EMIT sig_close_hide(code); }

  // The meeting clock's interval is kClockMs times |scale|; "now" in
  // milliseconds since the epoch comes from |clock| (the system's when
  // empty).
  void setIntervalScale(double scale);
  void setClock(std::function<qint64()> clock);
  QTimer* meetingTimer() const { return m_timer; }

 Q_SIGNALS:
  void sig_close_hide(int rt);
  void sig_mgr_wnd_joinresult(Result re);

 public Q_SLOTS:
  void slot_combinUserPage(bool checked) override;
  void uinit();
  void handleCloseReason(QString text, int reason, bool shotTip);
  void handleCloseReason(QString text, int reason);
  QString GetRoomId();
  void updateWndTitle(QString str) override;
  void updateRealyRoomId(QString rid) override;
  void HideTitle() override;
  QString getConfTime();
  void slot_conf_info_changed();
  void slot_close_room(int reason);
  void slot_confTimeout();
  void slot_showMax();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The user's own leave (reason 0 and the codes without a tip): the
  // confirmation for the host, or for a participant with leave tips.
  void confirmLeave(QCloseEvent* event);
  // Runs the host leave dialog over the frame in host or guest mode.
  int runLeaveDialog(bool hostMode, const QString& tip1, const QString& tip2);
  // The close event's handling of the room window's close reason.
  void dispatchClose(QCloseEvent* event);
  // A confirmation ended by slot_close_room: the stored reason's handling
  // when one came, else the dialog's own close.
  void endedByReason(QCloseEvent* event);
  // LeavRoom (or, for the end for everybody, deleteConference and
  // closeRoom), emitLeaveRoom and sig_close_hide(code): once per frame.
  void leaveOnce(int code, bool closeTheRoom = false);
  void stopLocalRecording();
  void hideParticipantsPage();

  WindowDrag m_drag;
  bool m_movable = true;
  QString m_roomId;
  QString m_realRoomId;
  QString m_registryKey;
  bool m_left = false;
  // A close event is under way, and a reason came while it was.
  bool m_inClose = false;
  bool m_reasonPending = false;
  Ui::WndManger* ui = nullptr;
  RoomWindow* m_roomWindow = nullptr;
  CCloseGuest* m_closeGuest = nullptr;
  CCloseMaster* m_closeMaster = nullptr;
  CTipsDlg* m_tipsDlg = nullptr;
  // The room window's child the tip is made right after.
  QPointer<QWidget> m_tipsAfter;
  QTimer* m_timer = nullptr;
  double m_scale = 1.0;
  std::function<qint64()> m_clock;
};
