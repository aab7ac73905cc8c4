#pragma once

// The room's invite window: the join link as a QR code, the copy buttons
// and the password, the call tab with its history, and the results panel.
// Hidden until show() is called; GUI thread only.

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

#include "http/http_records.h"

class CInviteRepItem;
class QCheckBox;
class QCheckBoxEx;
class QComboBox;
class QGridLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayoutItem;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class RoomWindowFace;

class CinvitePage : public QWidget {
  Q_OBJECT

 public:
  CinvitePage(QString inviteSite, QString roomId, RoomWindowFace* room);
  ~CinvitePage() override;

  // Whether the own user joined the meeting as its host: only then does
  // the page show the room password itself.
  void setJoinedAsHost(bool host) { joinedAsHost_ = host; }

  // The QR picture the label shows (the symbol with its quiet zone).
  const QImage& qrImage() const { return qrImage_; }

  // Every invitation's time limit times |scale| (tests run it faster).
  void setIntervalScale(double scale) { scale_ = scale; }

  // Whether the own user may call outside endpoints into the meeting.
  bool mayInviteDevices() const;

  // Where a call's history time comes from (seconds since the epoch);
  // unset, the system clock.
  void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

 public Q_SLOTS:
  void slot_cp_url();
  void slot_cp_invate();
  QString genJoinUrl();
  void show();
  void slot_switch_qrcodePage();
  void slot_switch_devsPage();
  void slot_result_page();
  void showOutboundPage(bool bShow);
  void slot_clear_result();
  void slot_clear_invite_history();
  void slot_historyItem_clicked(QListWidgetItem* item);
  void updateRoomId(QString roomid);
  void slot_update_types(bool result, InviteTypes respond);
  void slot_call();
  void slot_handle_invite_respond(bool result, InviteDevice respond);
  void slot_handle_invite_status_respond(bool result, InviteStatus respond);
  void updateInviteInfo(QString userId, bool bsuc = true, int error = 0);
  // The device search view (stack page 2): built and wired, never brought
  // to the front by the page's tabs.
  void slot_update_types(bool result, EnumBitData respond);
  void slot_selall_types();
  void slot_selall_devs();
  void slot_enquire();
  void slot_update_devs(bool result, OutgoingDevs respond);
  void showDevsinfo(QVector<OutgoingDevice> devsInfo, bool bAppend = true);
  void slot_invite_devs();
  void slot_handle_invite_respond(bool result, InviteDevRespond respond);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void buildForm();
  void setQrCode(const QString& link);
  void fixWidth(int width);
  bool narrow() const;
  void saveHistory();
  void finishCall(const QString& callKey, int status, int ret);

  QString inviteSite_;
  QString roomId_;
  RoomWindowFace* room_;
  bool firstOpen_ = true;
  bool joinedAsHost_ = false;
  QImage qrImage_;
  double scale_ = 1.0;
  // Invitations not yet finished, by call key, and the one-shot time
  // limit of every invitation started, by timer id.
  QMap<QString, CInviteRepItem*> pending_;
  QMap<int, QString> timers_;
  std::function<qint64()> clock_;
  // The device search view: replies still awaited, devices shown, the
  // devices found by this search, the protocol type boxes.
  int searchCount_ = 0;
  int shownCount_ = 0;
  QVector<OutgoingDevice> foundDevs_;
  QVector<QCheckBoxEx*> typeBoxes_;
  QMutex devTableLock_;

  QVBoxLayout* verticalLayout_ = nullptr;
  QLayoutItem* copyRow_ = nullptr;
  QFrame* line_ = nullptr;
  QListWidget* listInviteResult_ = nullptr;
  QPushButton* btnClearResult_ = nullptr;
  QToolButton* btnQrCodePage_ = nullptr;
  QToolButton* btnDevsPage_ = nullptr;
  QToolButton* btnResultPage_ = nullptr;
  QStackedWidget* stackedWidget_ = nullptr;
  QLabel* labelQrcode_ = nullptr;
  QComboBox* comboBoxInviteType_ = nullptr;
  QLineEdit* lineEditInviteAddr_ = nullptr;
  QPushButton* btnCall_ = nullptr;
  QLabel* labelErrorTip_ = nullptr;
  QListWidget* listWidgetInviteHistory_ = nullptr;
  QPushButton* btnClearHistory_ = nullptr;
  QPushButton* pushButtonCpUrl_ = nullptr;
  QPushButton* pushButtonCpInvite_ = nullptr;
  QLabel* labelPwdTip_ = nullptr;
  QLabel* labelInvitePwd_ = nullptr;
  QGridLayout* gridLayoutTypes_ = nullptr;
  QCheckBox* checkBoxSelAllTypes_ = nullptr;
  QLineEdit* lineEditEnquireKey_ = nullptr;
  QPushButton* btnEnquire_ = nullptr;
  QTableWidget* tableWidget_ = nullptr;
  QCheckBox* checkBoxSelAllDevs_ = nullptr;
  QPushButton* btnInviteDevices_ = nullptr;
};
