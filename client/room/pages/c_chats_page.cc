/*
 * Joins the meeting's chat to the process-wide IM agent. Received texts are filtered, turned into
 * a Message and passed to showMessage, which raises the unread count, badges and bubble while the
 * chat window is not visible, and in either case hands the row to the window. Own texts go the
 * other way: a send waits in pending_ until the agent's first answer, then in sent_ under its
 * message id until the final one, and a failure at either stage puts the resend button on its row.
 * The window and the bubble are created on demand, so window updates go through toChatWindow.
 */
#include "room/pages/c_chats_page.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaType>

#include "agents/agent_msg_type.h"
#include "agents/im_agent.h"
#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "mainwindow/widgets/chat_msg_item.h"
#include "room/faces/room_window_face.h"
#include "room/pages/made_later.h"
#include "room/toolbars/c_num_tool_button.h"
#include "shell/message_boxes.h"

CChatsPage::CChatsPage(QWidget* parent,
                       RoomWindowFace* roomWnd,
                       vexo::nyx::IMChat* module,
                       CChatPageUI::Clock clock)
    : CDetailMod(parent, roomWnd, module), clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] { return QDateTime::currentDateTime(); };
  // The chat window comes with its first use (getChatPageUI), the bubble
  // with the first unread message (getChatBubble).
  hide();
  // A queued signal can carry Message only if the type is registered, which matters when the
  // emitting thread is not the page's.
  qRegisterMetaType<Message>("Message");
  connect(this, &CChatsPage::sig_onPrivateMessage, this,
          &CChatsPage::slot_onPrivateMessage);
  connect(this, &CChatsPage::sig_onPublicMessage, this,
          &CChatsPage::slot_onPublicMessage);

  qRegisterMetaType<ChatMsgData>("ChatMsgData");
  IM_Agent* agent = IM_Agent::instance();
  connect(agent, &IM_Agent::sig_onReceiveMessage, this,
          &CChatsPage::slot_onReceiveMessage, Qt::AutoConnection);
  connect(agent, &IM_Agent::sig_onPreSendTextMessage, this,
          &CChatsPage::slot_onPreSendTextMessage, Qt::AutoConnection);
  connect(agent, &IM_Agent::sig_onSendTextMessage, this,
          &CChatsPage::slot_onSendTextMessage, Qt::AutoConnection);
  startListening();
}

// Creates the window on the first call and connects its send signal before unbuiltSteps_ learns of
// it. Callers that must not create the window test chatWnd_ instead.
CChatPageUI* CChatsPage::getChatPageUI() const {
  if (chatWnd_)
    return chatWnd_;
  auto* self = const_cast<CChatsPage*>(this);
  self->chatWnd_ = new CChatPageUI(self, clock_);
  connect(chatWnd_.data(), &CChatPageUI::sig_sendMssage, self,
          &CChatsPage::slot_sendMessage);
  self->unbuiltSteps_.built(chatWnd_);
  return chatWnd_;
}

// The step may run after the caller has returned, so it must capture by value and not by
// reference.
void CChatsPage::toChatWindow(std::function<void(CChatPageUI*)> step) {
  unbuiltSteps_.to(chatWnd_, std::move(step));
}

CChatBubble* CChatsPage::getChatBubble() const {
  // The flag decides here, not the pointer, so a bubble is made once at most. Callers still check
  // the result for null.
  if (bubbleMade_)
    return bubble_;
  auto* self = const_cast<CChatsPage*>(this);
  self->bubbleMade_ = true;
  QWidget* parent = parentWidget();
  self->bubble_ = new CChatBubble(parent);
  connect(bubble_.data(), &CChatBubble::sig_clcik_bubbleMsg, self,
          &CChatsPage::slot_clickBubbleMsg);
  // Stacked right above the page, under the siblings made after it.
  made_later::stackAfter(bubble_, self);
  return bubble_;
}

CChatsPage::~CChatsPage() {
  stopListening();
  // The window is a child of the page; deleting it here destroys it while the page's members still
  // exist, not later in the base destructor.
  delete chatWnd_.data();
}

bool CChatsPage::isMeetingChat(const ChatMsgData& msg,
                               const QString& receiver) {
  // Without the empty check, a message with an empty receiver or session id would match a room
  // that has no receiver.
  if (receiver.isEmpty() || msg.msgType() != kChatText)
    return false;
  return msg.receiver() == receiver || msg.sessionId() == receiver;
}

void CChatsPage::slot_onReceiveMessage(ChatMsgData msg) {
  // Private messages of outside contacts and control messages are the
  // main window's; only the meeting's chat is shown here.
  const QString receiver = _room_wnd ? _room_wnd->imReceiver() : QString();
  if (!isMeetingChat(msg, receiver))
    return;
  Message message;
  // The IM layer leaves the local time unset: the arrival time stands in.
  quint64 stamp = msg.localTime();
  if (stamp == 0)
    stamp = quint64(clock_().toSecsSinceEpoch());
  // Keeps the low 32 bits; showMessage casts them back to unsigned. For example 2200000000 is
  // stored as -2094967296 and read as 2200000000 again.
  message.timestamp = int32_t(quint32(stamp & 0xffffffffu));
  message.fromId = msg.sender().toUtf8().toStdString();
  message.message = msg.msgContent().toUtf8().toStdString();
  QString name = msg.senderNickName();
  const auto persons = CHttpHandle::instance()->getPersonById(msg.sender());
  // A name from the address book replaces the sender's nickname; with several matches the last one
  // counts.
  if (!persons.isEmpty() && persons.last())
    name = persons.last()->getName();
  message.fromName = name.toUtf8().toStdString();
  slot_onPublicMessage(message);
}

void CChatsPage::setBadges(const QString& text) {
  if (!_room_wnd)
    return;
  if (CNumToolButton* b = _room_wnd->frameChatButton())
    b->setNum(text);
  if (CNumToolButton* b = _room_wnd->screenChatButton())
    b->setNum(text);
}

void CChatsPage::hideBadges() {
  if (!_room_wnd)
    return;
  if (CNumToolButton* b = _room_wnd->frameChatButton())
    b->showNum(false);
  if (CNumToolButton* b = _room_wnd->screenChatButton())
    b->showNum(false);
}

void CChatsPage::showMessage(const Message& message, bool isPublic) {
  const QString name = QString::fromUtf8(message.fromName.c_str());
  const QString text = QString::fromUtf8(message.message.c_str());
  if (chatWnd_ && chatWnd_->isVisible()) {
    unread_ = 0;
  } else {
    ++unread_;
    const QString badge =
        unread_ > kMaxBadge ? QStringLiteral("99+") : QString::number(unread_);
    CChatBubble* bubble = getChatBubble();
    // Shown before adjustPos below, because a hidden bubble is not moved.
    if (bubble)
      bubble->show();
    setBadges(badge);
    if (_room_wnd && _room_wnd->screenToolbarVisible())
      _room_wnd->moveScreenToolbar(true);
    // Distance kept free at the bottom of the bubble's parent: 0 without a visible frame toolbar,
    // otherwise its height for a public message or 70 for a private one. In a parent 600 high, 70
    // puts the bubble's top at 600 - 70 - 60 = 470.
    int h = 0;
    if (_room_wnd && _room_wnd->frameToolbarVisible())
      h = isPublic ? _room_wnd->frameToolbarHeight() : 70;
    if (bubble) {
      bubble->adjustPos(h);
      bubble->setBubbleMsg(
          name, QString::fromUtf8(isPublic ? "所有人" : "我"), text, isPublic);
    }
  }
  const QString fromId = QString::fromUtf8(message.fromId.c_str());
  const quint32 stamp = quint32(message.timestamp);
  toChatWindow([=](CChatPageUI* wnd) {
    wnd->addRecvMsg(text, name, fromId, stamp, isPublic);
  });
}

void CChatsPage::slot_onPublicMessage(Message message) {
  // Outside a working meeting the message is dropped entirely: no row, no unread count.
  if (!_room_wnd || !_room_wnd->is_working()) {
    qDebug() << "CChatsPage::slot_onPublicMessage"
             << " return; _room_wnd.is_working() "
             << (_room_wnd && _room_wnd->is_working());
    return;
  }
  showMessage(message, true);
}

void CChatsPage::slot_onPrivateMessage(Message message) {
  if (!_room_wnd || !_room_wnd->is_working()) {
    qDebug() << "CChatsPage::slot_onPrivateMessage"
             << " return; _room_wnd.is_working() "
             << (_room_wnd && _room_wnd->is_working());
    return;
  }
  showMessage(message, false);
}

void CChatsPage::markUnsent(ChatMsgItem* item) {
  if (item)
    item->showResendButton(true);
}

// The id chosen in the window is ignored; the text goes to the room's IM receiver.
void CChatsPage::slot_sendMessage(const QString& strMsg,
                                  const QString&,
                                  ChatMsgItem* item) {
  const QString receiver = _room_wnd ? _room_wnd->imReceiver() : QString();
  if (receiver.isEmpty()) {
    // Not sent: the row offers to send it again.
    markUnsent(item);
    return;
  }
  // Recorded before the signal is emitted, so that an answer arriving during the emit finds its
  // entry. QPointer covers a row deleted before the answer comes.
  pending_.append(PendingSend{receiver, strMsg, QPointer<ChatMsgItem>(item)});
  Q_EMIT IM_Agent::instance()->sig_sendTextMessageEX(
      receiver, strMsg, Agent_MsgType(kChatText), QString(), QString());
}

void CChatsPage::slot_onPreSendTextMessage(int reason, ChatMsgData msg) {
  // The agent answers every send of the process in its order; the page's
  // own are the chat texts it handed over, matched oldest first.
  if (msg.msgType() != kChatText)
    return;
  for (int i = 0; i < pending_.size(); ++i) {
    const PendingSend& p = pending_[i];
    if (p.receiver != msg.receiver() || p.text != msg.msgContent())
      continue;
    // Copied out first, since removeAt invalidates the reference p. If "ok" was sent twice, the
    // first answer takes the older entry and the second the newer.
    const QPointer<ChatMsgItem> item = p.item;
    pending_.removeAt(i);
    if (reason != 0)
      markUnsent(item);
    else if (!msg.msgId().isEmpty())
      sent_.insert(msg.msgId(), item);
    return;
  }
}

void CChatsPage::slot_onSendTextMessage(int reason, ChatMsgData msg) {
  // Ids not in sent_ belong to other senders in the process and are ignored.
  auto it = sent_.find(msg.msgId());
  if (it == sent_.end())
    return;
  const QPointer<ChatMsgItem> item = it.value();
  sent_.erase(it);
  if (reason != kSendOk)
    markUnsent(item);
}

void CChatsPage::slot_clickBubbleMsg() {
  getChatPageUI()->show();
  if (bubble_)
    bubble_->hide();
  unread_ = 0;
  setBadges(QStringLiteral("0"));
  hideBadges();
}

void CChatsPage::showChatsList(bool show) {
  // Hiding never creates the window.
  if (!show) {
    if (chatWnd_)
      chatWnd_->hide();
    return;
  }
  // Called for its effect: chatWnd_ is set from here on.
  getChatPageUI();
  QWidget* frame = _room_wnd ? _room_wnd->roomFrame() : nullptr;
  if (frame) {
    int x = chatWnd_->x();
    int y = chatWnd_->y();
    centerWidgetPos(frame, chatWnd_, x, y);
    chatWnd_->move(x, y);
  }
  chatWnd_->show();
  chatWnd_->activateWindow();
  if (bubble_)
    bubble_->hide();
  unread_ = 0;
  hideBadges();
}

void CChatsPage::setSelfInfo(const QString& name, const QString& userId) {
  toChatWindow(
      [=](CChatPageUI* wnd) { wnd->setSelfInfo(name, userId); });
}

void CChatsPage::addUser(const vexo::nyx::User& user) {
  toChatWindow([user](CChatPageUI* wnd) { wnd->addUser(user); });
}

void CChatsPage::removeUser(const std::string& userId) {
  toChatWindow([userId](CChatPageUI* wnd) { wnd->removeUser(userId); });
}

void CChatsPage::updateUser(const vexo::nyx::User& user) {
  toChatWindow([user](CChatPageUI* wnd) { wnd->updateUser(user); });
}

// Leaves no entry in pending_, so a control message has no row to mark when it fails.
void CChatsPage::sendControlMessage(QString receiver,
                                    QString message,
                                    QString userdata,
                                    QString jsonString) {
  Q_EMIT IM_Agent::instance()->sig_sendTextMessageEX(
      receiver, message, Agent_MsgType(kControlMessage), userdata, jsonString);
}
