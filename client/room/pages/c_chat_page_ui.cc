/*
 * Runs the chat window: the message list, the input box and the choice of receiver. Enter in the
 * box goes through eventFilter() and sendInput() to addSendMsg(), which adds the row and emits the
 * signal that asks for sending; received messages enter by addRecvMsg(). Both paths call
 * addMsgHead() first, which compares the message with the one before to decide on a time row and a
 * name row. The receiver list holds user ids as item data, with an empty id for everyone. If the
 * chosen receiver leaves, the input is disabled until another entry is chosen, that user returns
 * or the window closes.
 */
#include "room/pages/c_chat_page_ui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "mainwindow/widgets/chat_msg_item.h"
#include "widgets/c_tips_msg.h"
#include "shell/string_vars.h"

namespace {

// The side and public flag of the last shown message, shared by every chat
// window of the process.
int g_lastSide = CChatPageUI::kSideReceived;
bool g_lastPublic = false;

// The context name is the key for finding translations. A text without one comes back unchanged,
// read as UTF-8.
QString tr8(const char* text) {
  return QCoreApplication::translate("ChatPageWgt", text);
}

}  // namespace

// ---------------------------------------------------------------------------
// CPlainTextEdit

CPlainTextEdit::CPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

// Replaces words inside the action texts, so what surrounds them survives: "&Undo" with a tab and
// its shortcut keeps the ampersand and the shortcut. "Cu&t" is listed with its ampersand because
// the mnemonic mark splits the word.
void CPlainTextEdit::translateMenu(QMenu* menu) {
  static const struct {
    const char* from;
    const char* to;
  } kTexts[] = {{"Undo", "撤销"},   {"Redo", "重做"},   {"Cu&t", "剪切"},
                {"Copy", "复制"},   {"Paste", "粘贴"},  {"Delete", "删除"},
                {"Select All", "全选"}};
  for (QAction* action : menu->actions()) {
    QString text = action->text();
    for (const auto& t : kTexts)
      text.replace(QLatin1String(t.from), QString::fromUtf8(t.to),
                   Qt::CaseSensitive);
    action->setText(text);
  }
}

// createStandardContextMenu() gives the menu to the caller, hence the delete. exec() without a
// position opens at the menu's own place, so move() has to come first, and it blocks until the
// menu closes.
void CPlainTextEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  translateMenu(menu);
  menu->move(event->globalPos());
  menu->exec();
  delete menu;
}

// ---------------------------------------------------------------------------
// CChatPageUI

CChatPageUI::CChatPageUI(QWidget* parent, Clock clock)
    : QWidget(parent), clock_(std::move(clock)) {
  // Callers may pass an empty clock; the system time is used then. now() needs a callable one from
  // here on.
  if (!clock_)
    clock_ = [] { return QDateTime::currentDateTime(); };
  qRegisterMetaType<ChatMsgItem*>("ChatMsgItem*");
  buildForm();
  setAttribute(Qt::WA_TranslucentBackground);
  connect(main_close, &QPushButton::clicked, this, &QWidget::hide);
  cbx_user_list->setObjectName("usersName_combox");
  cbx_user_list->hide();
  tedt_chat_input->installEventFilter(this);
  // Connected before the first entry is added, so that entry already runs slot_combox_select().
  // The input box must therefore exist by now, which buildForm() saw to.
  connect(cbx_user_list, SIGNAL(currentIndexChanged(int)), this,
          SLOT(slot_combox_select(int)));

  // The empty userId marks the entry for everyone, and addSendMsg() takes an empty receiver as a
  // public message. Being first in an empty box, it is also the default choice.
  vexo::nyx::User everyone;
  everyone.userName = "所有人";
  addUser(everyone);

  // These must not start empty: the id for everyone is the empty string, and a first public
  // message would then not count as a change of receiver.
  lastSenderId_ = "id";
  lastReceiverId_ = "id";

  setWindowTitle(getStringVar("nyx3.meeting.chat"));
  // Not modal: the chat stays open through the meeting, and a window-modal
  // chat would block the room window under it (the pointer no longer
  // brings its toolbars back, their buttons cannot be pressed).
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);

  tip_ = new CTipsMsg(nullptr, 3000);
  connect(tedt_chat_input, &QPlainTextEdit::textChanged, this,
          &CChatPageUI::limitInput);
}

// The tip was created without a parent, so no Qt parent deletes it.
CChatPageUI::~CChatPageUI() {
  delete tip_;
}

// The two values outlive the windows; this puts them back to what they are at program start, a
// received message that is not public.
void CChatPageUI::resetSharedRowState() {
  g_lastSide = kSideReceived;
  g_lastPublic = false;
}

// Sets the widget pointers that the other methods use without checking, so it must run before
// them. The parents own the widgets. The height is fixed at 520, which leaves longer conversations
// to the list's scroll bar.
void CChatPageUI::buildForm() {
  setObjectName("ChatPageWgt");
  resize(353, 520);
  setMinimumSize(352, 520);
  setMaximumSize(353, 520);
  setStyleSheet(QString());

  auto* verticalLayout_3 = new QVBoxLayout(this);
  verticalLayout_3->setSpacing(0);
  verticalLayout_3->setContentsMargins(0, 0, 0, 0);
  chatPageCentralwgt = new QWidget(this);
  chatPageCentralwgt->setObjectName("chatPageCentralwgt");
  verticalLayout_3->addWidget(chatPageCentralwgt);

  auto* verticalLayout_4 = new QVBoxLayout(chatPageCentralwgt);
  verticalLayout_4->setSpacing(0);
  verticalLayout_4->setContentsMargins(0, 0, 0, 8);

  widget_member_title = new QWidget(chatPageCentralwgt);
  widget_member_title->setObjectName("widget_member_title");
  widget_member_title->setFixedHeight(52);
  auto* horizontalLayout_2 = new QHBoxLayout(widget_member_title);
  horizontalLayout_2->setSpacing(0);
  horizontalLayout_2->setContentsMargins(33, 0, 14, 0);
  horizontalLayout_2->addItem(
      new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  lab_chatpage_title = new QLabel(widget_member_title);
  lab_chatpage_title->setObjectName("lab_chatpage_title");
  lab_chatpage_title->setText(tr8("聊天"));
  horizontalLayout_2->addWidget(lab_chatpage_title);
  horizontalLayout_2->addItem(
      new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  main_close = new QPushButton(widget_member_title);
  main_close->setObjectName("main_close");
  main_close->setAccessibleName(tr8("关闭聊天"));
  main_close->setToolTip(tr8("关闭聊天"));
  main_close->setFixedSize(16, 16);
  horizontalLayout_2->addWidget(main_close);
  verticalLayout_4->addWidget(widget_member_title);

  auto* verticalLayout = new QVBoxLayout();
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 10, 0, 0);
  auto* verticalLayout_2 = new QVBoxLayout();
  verticalLayout_2->setContentsMargins(13, 0, 13, 0);
  lwgt_chat_content = new QListWidget(chatPageCentralwgt);
  lwgt_chat_content->setObjectName("lwgt_chat_content");
  lwgt_chat_content->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  lwgt_chat_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows differ in height, so scrolling by whole items would jump; this moves by pixels.
  lwgt_chat_content->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lwgt_chat_content->setHorizontalScrollMode(
      QAbstractItemView::ScrollPerPixel);
  lwgt_chat_content->setResizeMode(QListView::Adjust);
  verticalLayout_2->addWidget(lwgt_chat_content);
  cbx_user_list = new QComboBox(chatPageCentralwgt);
  verticalLayout_2->addWidget(cbx_user_list);
  verticalLayout->addLayout(verticalLayout_2);
  auto* horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
  verticalLayout->addLayout(horizontalLayout_3);
  auto* vline_chat = new QFrame(chatPageCentralwgt);
  vline_chat->setObjectName("vline_chat");
  vline_chat->setFrameShape(QFrame::HLine);
  vline_chat->setFrameShadow(QFrame::Sunken);
  vline_chat->setMinimumHeight(2);
  verticalLayout->addWidget(vline_chat);
  auto* verticalLayout_5 = new QVBoxLayout();
  verticalLayout_5->setContentsMargins(13, 0, 13, 0);
  tedt_chat_input = new CPlainTextEdit(chatPageCentralwgt);
  tedt_chat_input->setObjectName("tedt_chat_input");
  // Lines beyond the limit are cut at the end (limitInput), not dropped at
  // the top as a block count limit would.
  tedt_chat_input->setPlaceholderText(tr8("请输入消息..."));
  tedt_chat_input->setAccessibleName(tr8("消息"));
  verticalLayout_5->addWidget(tedt_chat_input);
  verticalLayout->addLayout(verticalLayout_5);
  verticalLayout_4->addLayout(verticalLayout);
}

// ----- input ---------------------------------------------------------------

void CChatPageUI::limitInput() {
  // setPlainText() below emits textChanged and would enter this method again; the flag ends that
  // inner call.
  if (limiting_)
    return;
  limiting_ = true;
  bool cut = false;
  QTextCursor cursor = tedt_chat_input->textCursor();
  int position = cursor.position();
  QString text = tedt_chat_input->toPlainText();
  if (tedt_chat_input->document()->blockCount() > kMaxLines) {
    // A paste of many lines keeps its first lines.
    text = text.section(QChar('\n'), 0, kMaxLines - 1);
    position = qMin(position, text.size());
    cut = true;
  }
  if (text.size() > kMaxChars) {
    // Takes the surplus from just before the cursor, where typed or pasted text ends. With a limit
    // of 100, 105 characters and the cursor at 60, characters 55 to 59 go and the cursor moves to
    // 55. With the cursor at 3 those three go, 102 are left, and the end is cut to reach 100.
    const int surplus = text.size() - kMaxChars;
    const int start = qMax(0, position - surplus);
    text.remove(start, position - start);
    // The cursor may stand too early for the whole surplus (text after it).
    if (text.size() > kMaxChars)
      text.truncate(kMaxChars);
    position = qMin(start, text.size());
    cut = true;
  }
  if (cut) {
    tedt_chat_input->setPlainText(text);
    // setPlainText() puts the cursor at the start, so it is fetched again and set to the position
    // worked out above.
    cursor = tedt_chat_input->textCursor();
    cursor.setPosition(position);
    tedt_chat_input->setTextCursor(cursor);
    showTip(getStringVar("nyx3.meeting.chat.length_limit"), kTipMs);
  }
  limiting_ = false;
}

// The key events are not swallowed: after sendInput() has emptied the box, the edit still handles
// Enter and inserts a line break. Clearing again on release removes it. The tip appears for an
// empty box alone; spaces go on to sendInput().
bool CChatPageUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tedt_chat_input) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The box stays enabled: a keyboard user goes on typing.
        if (tedt_chat_input->toPlainText().isEmpty())
          showTip(QString::fromUtf8("不能发送空白消息"), kTipMs);
        else
          sendInput();
      }
    } else if (event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter)
        tedt_chat_input->clear();
    } else if (event->type() == QEvent::MouseButtonPress) {
      tedt_chat_input->setEnabled(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The box is emptied whatever it held. Text of nothing but white space is not sent; the list just
// scrolls to its last row.
void CChatPageUI::sendInput() {
  QString text = tedt_chat_input->toPlainText();
  tedt_chat_input->clear();
  text = text.trimmed();
  if (text.isEmpty()) {
    lwgt_chat_content->scrollToBottom();
    if (lastRow_)
      lwgt_chat_content->scrollToItem(lastRow_);
    return;
  }
  const int index = cbx_user_list->currentIndex();
  // addEntry() stored the user id as item data. Names may be equal or change, so the id alone
  // tells receivers apart.
  const QString id = cbx_user_list->itemData(index, Qt::UserRole).toString();
  const QString name = cbx_user_list->itemText(index);
  addSendMsg(text, id, name);
}

// ----- rows ----------------------------------------------------------------

void CChatPageUI::addTimeRow(const QDateTime& time) {
  auto* label = new QLabel(lwgt_chat_content);
  label->setObjectName("chat_time_row");
  label->setText(time.toString("yyyy/MM/dd hh:mm:ss"));
  label->setFixedHeight(30);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet("background:transparent; color:#999999;");
  // The constructor adds the row to the list, which then owns it. lastRow_ is left alone, as it
  // stands for head and message rows.
  auto* row = new QListWidgetItem(lwgt_chat_content);
  row->setSizeHint(QSize(width() - 15, 24));
  lwgt_chat_content->setItemWidget(row, label);
}

// A message row gets its height from the item plus 15, so 40 gives 55; a head row keeps the
// default. lastItem_ and lastRow_ are set together because showEvent() needs a matching pair.
void CChatPageUI::addItemRow(ChatMsgItem* item, bool messageRow) {
  auto* row = new QListWidgetItem(lwgt_chat_content);
  if (messageRow)
    row->setSizeHint(QSize(width() - 15, item->itemSize().height() + 15));
  lwgt_chat_content->setItemWidget(row, item);
  lastItem_ = item;
  lastRow_ = row;
}

void CChatPageUI::addMsgHead(const QString& name,
                             const QString& id,
                             bool own,
                             const QDateTime& time,
                             bool isPublic) {
  // The row shows the message's own time.
  if (lastTime_.isNull() || time > lastTime_.addSecs(kTimeRowGapSecs))
    addTimeRow(time);
  // Updated for each message, so the gap is measured from the previous message and not from the
  // last time row. A steady run of messages with short gaps gets no further time rows.
  lastTime_ = time;

  // All four checks run without an early exit, since each also updates its remembered value;
  // skipping one would leave it stale for the next message. Sender and receiver are kept apart: if
  // u1 writes, the user answers u1 and u1 writes again, the sender is unchanged and it is the
  // change of side that brings the name back.
  bool needName = false;
  if (own && id != lastReceiverId_) {
    lastReceiverId_ = id;
    needName = true;
  }
  if (!own && id != lastSenderId_) {
    lastSenderId_ = id;
    needName = true;
  }
  const int side = own ? kSideOwn : kSideReceived;
  if (side != g_lastSide) {
    g_lastSide = side;
    needName = true;
  }
  if (isPublic != g_lastPublic) {
    g_lastPublic = isPublic;
    needName = true;
  }
  if (!needName)
    return;
  auto* item = new ChatMsgItem(this, own ? selfName_ : name, QString(),
                               isPublic, side);
  addItemRow(item, false);
  if (!isActiveWindow())
    item->paintItem();
}

void CChatPageUI::addSendMsg(const QString& text,
                             const QString& receiverId,
                             const QString& receiverName) {
  const bool isPublic = receiverId.isEmpty();
  addMsgHead(receiverName, receiverId, true, now(), isPublic);
  auto* item = new ChatMsgItem(this, selfName_, text, kSideOwn);
  addItemRow(item, true);
  lwgt_chat_content->scrollToBottom();
  connect(item, &ChatMsgItem::sig_reSendMsg, this,
          &CChatPageUI::slot_resendMsg);
  item->setUid(receiverId);
  item->paintItem();
  // Emitted last, so whoever handles it gets an item that is in the list, has its receiver id and
  // is connected for sending again.
  Q_EMIT sig_sendMssage(text, receiverId, item);
}

void CChatPageUI::addRecvMsg(const QString& text,
                             const QString& name,
                             const QString& userId,
                             quint32 timeStamp,
                             bool isPublic) {
  // The stamp counts seconds since 1970 in UTC, and the result is in local time. Widening to 64
  // bits keeps values above 2147483647 positive.
  const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(timeStamp));
  addMsgHead(name, userId, false, time, isPublic);
  auto* item = new ChatMsgItem(this, name, text, kSideReceived);
  addItemRow(item, true);
  lwgt_chat_content->setCurrentItem(lastRow_);
  lwgt_chat_content->scrollToBottom();
  if (!isActiveWindow())
    item->paintItem();
}

void CChatPageUI::slot_resendMsg(QString strMsg,
                                 QString uid,
                                 QString uName,
                                 ChatMsgItem* item) {
  // The whole list is searched: a list not laid out yet (a hidden window)
  // has no row under its top-left corner to start from.
  for (int i = 0; i < lwgt_chat_content->count(); ++i) {
    QListWidgetItem* row = lwgt_chat_content->item(i);
    if (lwgt_chat_content->itemWidget(row) != item)
      continue;
    lwgt_chat_content->removeItemWidget(row);
    // takeItem() gives up ownership of the row, so it must be deleted here.
    delete lwgt_chat_content->takeItem(i);
    // Both are cleared, or showEvent() and sendInput() would use the deleted row. The pointer is
    // compared here, not followed.
    if (lastRow_ == row) {
      lastRow_ = nullptr;
      lastItem_ = nullptr;
    }
    break;
  }
  // The message comes back as a new row at the end with the current time, even if its old row was
  // not found.
  addSendMsg(strMsg, uid, uName);
}

// Fits the last row to its widget's present size plus 20, so 300 by 60 gives 300 by 80. There may
// be no last row: before the first message, or after slot_resendMsg() removed it.
void CChatPageUI::showEvent(QShowEvent* event) {
  if (lastItem_ && lastRow_)
    lastRow_->setSizeHint(
        QSize(lastItem_->width(), lastItem_->height() + 20));
  QWidget::showEvent(event);
}

// ----- receivers -----------------------------------------------------------

int CChatPageUI::findEntry(const QString& userId) const {
  for (int i = 0; i < cbx_user_list->count(); ++i)
    if (cbx_user_list->itemData(i, Qt::UserRole).toString() == userId)
      return i;
  return -1;
}

void CChatPageUI::addEntry(const QString& name, const QString& userId) {
  // A known id is ignored together with its name; new names come in through updateUser().
  if (findEntry(userId) >= 0)
    return;
  cbx_user_list->addItem(name, userId);
  // The user whose leaving disabled the input is back. Choosing the entry fires
  // slot_combox_select(), which enables the input and forgets the id. The check for empty keeps
  // the entry for everyone from matching when nobody has left.
  if (!departedId_.isEmpty() && userId == departedId_)
    cbx_user_list->setCurrentIndex(cbx_user_list->count() - 1);
}

void CChatPageUI::addUser(const vexo::nyx::User& user) {
  addEntry(QString::fromUtf8(user.userName.c_str()),
           QString::fromUtf8(user.userId.c_str()));
}

void CChatPageUI::removeUser(const std::string& userId) {
  const QString id = QString::fromUtf8(userId.c_str());
  const int index = findEntry(id);
  if (index < 0)
    return;
  const QString current =
      cbx_user_list->itemData(cbx_user_list->currentIndex(), Qt::UserRole)
          .toString();
  // Must come before departedId_ is set. Removing the current entry makes the box choose another
  // and call slot_combox_select(), which clears departedId_ and enables the input. Setting both
  // afterwards makes the disabled state last.
  cbx_user_list->removeItem(index);
  if (id == current) {
    departedId_ = id;
    tedt_chat_input->setEnabled(false);
  }
}

void CChatPageUI::updateUser(const vexo::nyx::User& user) {
  const int index = findEntry(QString::fromUtf8(user.userId.c_str()));
  if (index >= 0)
    cbx_user_list->setItemText(index, QString::fromUtf8(user.userName.c_str()));
}

void CChatPageUI::slot_combox_select(int) {
  slot_closeTipLabel();
}

void CChatPageUI::slot_closeTipLabel() {
  departedId_.clear();
  tedt_chat_input->setEnabled(true);
  cbx_user_list->setEnabled(true);
}

void CChatPageUI::closeEvent(QCloseEvent* event) {
  if (!departedId_.isEmpty())
    slot_closeTipLabel();
  QWidget::closeEvent(event);
}

// A call without an id changes nothing, so the name set earlier stays in use.
void CChatPageUI::setSelfInfo(const QString& name, const QString& userId) {
  if (userId.isEmpty())
    return;
  selfId_ = userId;
  selfName_ = name;
}

void CChatPageUI::showTip(const QString& text, int ms) {
  tip_->setFixedSize(218, 43);
  tip_->setMsg(text, ms);
  // The tip has no parent and this is a window of its own, so both use screen coordinates. For a
  // window at (100, 50) sized 353 by 520, the tip of 218 by 43 goes to (167, 289).
  tip_->move(x() + width() / 2 - tip_->width() / 2,
             y() + height() / 2 - tip_->height() / 2);
}

// ----- dragging ------------------------------------------------------------

void CChatPageUI::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void CChatPageUI::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
  QWidget::mouseMoveEvent(event);
}

void CChatPageUI::mouseReleaseEvent(QMouseEvent* event) {
  drag_.release();
  QWidget::mouseReleaseEvent(event);
}
