#pragma once

// The room's invite window: the join link as a QR code, the copy buttons
// and the password, the call tab with its history, and the results panel.
// Hidden until show() is called; GUI thread only.

#include <QImage>
#include <QMap>
#include <QString>
#include <QWidget>

class CInviteRepItem;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayoutItem;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RoomWindowFace;
struct InviteDevice;
struct InviteStatus;
struct InviteTypes;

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
};
