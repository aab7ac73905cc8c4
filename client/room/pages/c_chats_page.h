#pragma once

// The room's chat page: a hidden page that owns the chat window and the
// bubble over the room window. The meeting chat travels through the IM
// agent: own texts go to the meeting's IM receiver as IM text messages;
// of what the IM agent receives, only this meeting's chat is shown. The
// page counts unread messages for the toolbars' chat buttons and marks
// own messages that were not sent or were refused, so that they can be
// sent again. The room chat module's own events are ignored. GUI thread.

#include <functional>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include "agents/chat_msg_data.h"
#include "nyx/nyx_chat.h"
#include "room/pages/c_chat_bubble.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_detail_mod.h"
#include "room/pages/part_steps.h"

using Message = vexo::nyx::Message;

class CChatsPage : public CDetailMod<vexo::nyx::IMChat,
                                     vexo::nyx::IMChat::IListener> {
  Q_OBJECT
 public:
  // IM message kinds the page sends.
  static constexpr int kChatText = 1;
  static constexpr int kControlMessage = 26;
  // The IM service's success for a send.
  static constexpr int kSendOk = 200;
  static constexpr int kMaxBadge = 99;

  // |parent| is the room window's widget, which also holds the bubble.
  CChatsPage(QWidget* parent,
             RoomWindowFace* roomWnd,
             vexo::nyx::IMChat* module,
             CChatPageUI::Clock clock = CChatPageUI::Clock());
  ~CChatsPage() override;

  // IMChat::IListener; engine thread. The chat runs through the IM agent.
  void onPublicMessage(const vexo::nyx::Message&) override {}
  void onPrivateMessage(const vexo::nyx::Message&) override {}

  void showChatsList(bool show);
  void setSelfInfo(const QString& name, const QString& userId);
  void addUser(const vexo::nyx::User& user);
  void removeUser(const std::string& userId);
  void updateUser(const vexo::nyx::User& user);
  // An IM control message (type 26) to one participant.
  void sendControlMessage(QString receiver,
                          QString message,
                          QString userdata,
                          QString jsonString);

  // The chat window, built when first asked for (most meetings never open
  // it): what arrived before (receivers, own name, messages) is given to it
  // then, in the order it came.
  CChatPageUI* getChatPageUI() const;
  // The chat window if it was built, else null; builds nothing.
  CChatPageUI* builtChatPageUI() const { return chatWnd_; }
  // The bubble of unread messages, made with the first one (it sits in
  // the page's parent right above the page, where it would have been made
  // with the page).
  CChatBubble* getChatBubble() const;
  int unreadCount() const { return unread_; }
  // Whether the IM record belongs to this meeting's chat.
  static bool isMeetingChat(const ChatMsgData& msg, const QString& receiver);

 Q_SIGNALS:
  void sig_onPublicMessage(Message message);
  void sig_onPrivateMessage(Message message);

 public Q_SLOTS:
  void slot_onPublicMessage(Message message);
  void slot_onPrivateMessage(Message message);

 protected Q_SLOTS:
  void slot_sendMessage(const QString& strMsg,
                        const QString& uid,
                        ChatMsgItem* item);
  void slot_clickBubbleMsg();

 private Q_SLOTS:
  void slot_onReceiveMessage(ChatMsgData msg);
  void slot_onPreSendTextMessage(int reason, ChatMsgData msg);
  void slot_onSendTextMessage(int reason, ChatMsgData msg);

 private:
  void showMessage(const Message& message, bool isPublic);
  void setBadges(const QString& text);
  void hideBadges();
  static void markUnsent(ChatMsgItem* item);
  // Runs |step| on the chat window now if it is built, else when it is.
  void toChatWindow(std::function<void(CChatPageUI*)> step);

  struct PendingSend {
    QString receiver;
    QString text;
    QPointer<ChatMsgItem> item;
  };

  CChatPageUI::Clock clock_;
  int unread_ = 0;
  QPointer<CChatPageUI> chatWnd_;
  // What the chat window is told once built, oldest first.
  PartSteps<CChatPageUI> unbuiltSteps_;
  QPointer<CChatBubble> bubble_;
  bool bubbleMade_ = false;
  // Own texts handed to the IM agent, waiting for its pre-send result, in
  // send order; then by message id, waiting for the service's answer.
  QList<PendingSend> pending_;
  QMap<QString, QPointer<ChatMsgItem>> sent_;
};
