#pragma once

// The toolbar shown at the top of the shared screen while the local user
// shares it: meeting controls above, the room id and stop-sharing below.
// Left alone for a while it slides up so that only the lower strip shows;
// the mouse over the strip slides it down again. It also lists who may be
// invited to control the shared screen, and marks who controls it.

#include <functional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class CNumToolButton;
class CTipsDlg;
class QAction;
class QEvent;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QPropertyAnimation;
class QPushButton;
class QTimerEvent;
class QToolButton;
class QVBoxLayout;
class RoomWindowFace;

// Milliseconds on a monotonic clock; tests give their own.
using MillisecondClock = std::function<qint64()>;

// When the mouse last moved over a part of the toolbar.
class ActivityTime {
 public:
  explicit ActivityTime(const MillisecondClock* clock) : clock_(clock) {}
  void restart() { start_ = (*clock_)(); }
  // Makes the time read |ms| more than it did at its restart.
  void setBack(qint64 ms) { start_ = (*clock_)() - ms; }
  qint64 elapsed() const { return (*clock_)() - start_; }

 private:
  const MillisecondClock* clock_;
  qint64 start_ = 0;
};

// A part of the toolbar: paints its style-sheet background and notes mouse
// moves in its activity time, then lets them reach the toolbar.
class TrackingWidget : public QWidget {
  Q_OBJECT
 public:
  TrackingWidget(QWidget* parent, Qt::WindowFlags flags);
  void setActivityTime(ActivityTime* time) { time_ = time; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  ActivityTime* time_ = nullptr;
};

class ScreenToolbar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCheckMs = 600;
  static constexpr int kBlinkMs = 1000;
  static constexpr int kSlideMs = 1500;
  static constexpr int kIdleMs = 6000;
  static constexpr int kStripMs = 1000;
  static constexpr int kHeight = 90;

  ScreenToolbar(QWidget* parent, RoomWindowFace* roomWindow);
  ~ScreenToolbar() override;

  // Every interval above times |scale| (tests run them faster).
  void setIntervalScale(double scale);
  // The desktop's screens in index order; tests give rectangles.
  void setScreenRects(const QList<QRect>& screens) { screens_ = screens; }
  void setClock(MillisecondClock clock) { clock_ = std::move(clock); }

  void setRoomId(const QString& id);
  void setScreen(int index);
  int screenIndex() const { return screenIndex_; }
  void showRecordingTip(bool show);
  void showTips(const QString& text);
  void moveAnimation(bool open);
  int centerX();
  int screenTop();
  int pos_y_showpart();
  QPoint moreMenuPos();
  QAction* addRemoteUserAction(const QString& objectName, const QString& text);

  bool isOpen() const { return open_; }
  int checkTimerId() const { return checkTimerId_; }
  int blinkTimerId() const { return blinkTimerId_; }
  QPropertyAnimation* slideAnimation() const { return animation_; }
  QMenu* remoteUserMenu() const { return remoteUserMenu_; }
  QMenu* allOthersMenu() const { return allOthersMenu_; }
  CTipsDlg* tipsDialog() const { return tips_; }
  ActivityTime& upperActivity() { return upTime_; }
  ActivityTime& lowerActivity() { return downTime_; }
  // How menus run; the default runs them modally at the point.
  void setMenuRunner(std::function<void(QMenu*, const QPoint&)> runner) {
    menuRunner_ = std::move(runner);
  }

 public Q_SLOTS:
  void show();
  void hide();
  void updateUserList(const QString& uid, const QString& uaneme,
                      bool iadd = true);
  void updateInviteUserStatus(const QString& uid, int st);
  void clearInviteUserStatus();
  void showInviteRemoteBtn(bool ishow);

 protected Q_SLOTS:
  void slot_createMemu();
  void slot_triggered_user_remote(QAction* action);
  void slot_creatRemoteUserMenu();

 protected:
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QToolButton* addToolButton(const QString& objectName, const QString& text,
                             bool checkable);
  QAction* addMenuAction(const QString& objectName, const QString& text);
  void addPlaceholder();
  QRect screenRect() const;
  int scaled(int ms) const;

  RoomWindowFace* roomWindow_;
  bool mouseInside_ = false;
  MillisecondClock clock_;
  ActivityTime upTime_{&clock_};
  ActivityTime downTime_{&clock_};
  QVBoxLayout* mainLayout_;
  TrackingWidget* up_;
  QHBoxLayout* upLayout_;
  QToolButton* microphone_ = nullptr;
  QToolButton* camera_ = nullptr;
  QToolButton* users_ = nullptr;
  QToolButton* annotation_ = nullptr;
  QToolButton* remoteCtrl_ = nullptr;
  CNumToolButton* allOthers_ = nullptr;
  int toolButtonCount_ = 0;
  QMenu* allOthersMenu_ = nullptr;
  QAction* chat_ = nullptr;
  QAction* invite_ = nullptr;
  QMenu* remoteUserMenu_ = nullptr;
  QAction* leave_ = nullptr;
  TrackingWidget* down_;
  QHBoxLayout* downLayout_;
  QLabel* roomId_ = nullptr;
  QToolButton* shareStop_ = nullptr;
  QPushButton* recordingTip_ = nullptr;
  CTipsDlg* tips_ = nullptr;
  QPropertyAnimation* animation_ = nullptr;
  int checkTimerId_ = 0;
  int blinkTimerId_ = 0;
  bool open_ = true;
  int screenIndex_ = 0;
  double scale_ = 1.0;
  QList<QRect> screens_;
  std::function<void(QMenu*, const QPoint&)> menuRunner_;
};
