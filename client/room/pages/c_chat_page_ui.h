#pragma once

// The meeting's chat window: a frameless, draggable window with the list
// of rows (time rows, speaker-name rows and message rows), a hidden list of
// receivers and the input box with its limits. The chat page drives it;
// the name and message rows are ChatMsgItem widgets. GUI thread only.
// Chat text is never written to the log.

#include <functional>

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "nyx/nyx_common.h"
#include "widgets/window_drag.h"

class ChatMsgItem;
class CTipsMsg;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

// The input box: a plain text edit whose context menu speaks Chinese.
class CPlainTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CPlainTextEdit(QWidget* parent = nullptr);

  // The standard menu's action texts in the client's language.
  static void translateMenu(QMenu* menu);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class CChatPageUI : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxChars = 2000;
  static constexpr int kMaxLines = 30;
  static constexpr int kTipMs = 2000;
  // A message later than this after the previous one gets a time row.
  static constexpr int kTimeRowGapSecs = 60;
  // Side of a row: a received message or an own one.
  static constexpr int kSideReceived = 1;
  static constexpr int kSideOwn = 2;

  using Clock = std::function<QDateTime()>;

  explicit CChatPageUI(QWidget* parent, Clock clock = Clock());
  ~CChatPageUI() override;

  void setSelfInfo(const QString& name, const QString& userId);
  void addUser(const vexo::nyx::User& user);
  void removeUser(const std::string& userId);
  void updateUser(const vexo::nyx::User& user);
  // A received message; |timeStamp| in seconds since 1970.
  void addRecvMsg(const QString& text,
                  const QString& name,
                  const QString& userId,
                  quint32 timeStamp,
                  bool isPublic);
  void showTip(const QString& text, int ms);

  // The parts of the form, for the chat page and the tests.
  QListWidget* chatList() const { return lwgt_chat_content; }
  CPlainTextEdit* input() const { return tedt_chat_input; }
  QComboBox* receivers() const { return cbx_user_list; }
  CTipsMsg* tip() const { return tip_; }
  QPushButton* closeButton() const { return main_close; }
  ChatMsgItem* lastItem() const { return lastItem_; }

  // The side and public flag of the last shown message are kept once for
  // the process; a test starts from the state of a new process.
  static void resetSharedRowState();

 Q_SIGNALS:
  void sig_sendMssage(const QString& strMsg,
                      const QString& uid,
                      ChatMsgItem* item);

 public Q_SLOTS:
  void slot_resendMsg(QString strMsg,
                      QString uid,
                      QString uName,
                      ChatMsgItem* item);
  void slot_combox_select(int index);
  void slot_closeTipLabel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void buildForm();
  void addEntry(const QString& name, const QString& userId);
  int findEntry(const QString& userId) const;
  void limitInput();
  void sendInput();
  void addSendMsg(const QString& text,
                  const QString& receiverId,
                  const QString& receiverName);
  void addMsgHead(const QString& name,
                  const QString& id,
                  bool own,
                  const QDateTime& time,
                  bool isPublic);
  void addTimeRow(const QDateTime& time);
  void addItemRow(ChatMsgItem* item, bool messageRow);
  QDateTime now() const { return clock_(); }

  Clock clock_;
  WindowDrag drag_;

  ChatMsgItem* lastItem_ = nullptr;
  QListWidgetItem* lastRow_ = nullptr;
  QString selfId_;
  QString selfName_;
  QString lastSenderId_;
  QString lastReceiverId_;
  QDateTime lastTime_;
  QString departedId_;
  bool limiting_ = false;

  // The form.
  QWidget* chatPageCentralwgt = nullptr;
  QWidget* widget_member_title = nullptr;
  QLabel* lab_chatpage_title = nullptr;
  QPushButton* main_close = nullptr;
  QListWidget* lwgt_chat_content = nullptr;
  QComboBox* cbx_user_list = nullptr;
  CPlainTextEdit* tedt_chat_input = nullptr;

  CTipsMsg* tip_ = nullptr;
};
