#pragma once

// The room's invite window: the join link as a QR code, the copy buttons
// and the password, the call tab with its history, and the results panel.
// Hidden until show() is called; GUI thread only.

#include <QImage>
#include <QString>
#include <QWidget>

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildForm();
  void setQrCode(const QString& link);
  void fixWidth(int width);
  bool narrow() const;
  void saveHistory();

  QString inviteSite_;
  QString roomId_;
  RoomWindowFace* room_;
  bool firstOpen_ = true;
  bool joinedAsHost_ = false;
  QImage qrImage_;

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
