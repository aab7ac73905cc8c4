/*
 * Sizes, places and repaints one row of the chat list. The bubble size is computed once, in the
 * message constructor, from the owner's width at that moment; later layouts only place the editor
 * within the item's current width. Painting runs through an event filter that the item installs on
 * itself: a paint event leads to paintItem(), which fills the background, lays out the name or the
 * message and emits the row height. A row has either an editor or a name label, and isNameItem_
 * picks the layout.
 */
#include "mainwindow/widgets/chat_msg_item.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// computeItemSize() both measures with this font and sets it on the editor; with two different
// fonts the bubble would not match its text.
QFont chatFont() {
  QFont f(QString::fromUtf8("微软雅黑"));
  f.setPointSize(9);
  f.setWeight(QFont::Normal);
  f.setItalic(false);
  return f;
}

int evenUp(int n) {
  return n % 2 ? n + 1 : n;
}

const char kOwnBubble[] =
    "background-color:rgb(208,234,228);border:0px;border-radius:10px;"
    "padding-top:5px;padding-right:0px;padding-left:5px";
const char kOtherBubble[] =
    "background-color:rgb(237,237,237);border:0px;border-radius:10px;"
    "padding-top:5px;padding-right:5px;padding-left:5px";

}  // namespace

ChatMsgItem::ChatMsgItem(QWidget* parent,
                         const QString& userName,
                         const QString& msg,
                         int kind)
    : QWidget(parent),
      msg_(msg),
      userName_(userName.left(1)),
      kind_(kind),
      owner_(parent) {
  editor_ = new QPlainTextEdit(this);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setContextMenuPolicy(Qt::NoContextMenu);
  editor_->setReadOnly(true);
  installEventFilter(this);
  computeItemSize();
}

ChatMsgItem::ChatMsgItem(QWidget* parent,
                         const QString& fromName,
                         const QString& toName,
                         bool isPublic,
                         int kind)
    : QWidget(parent),
      kind_(kind),
      owner_(parent),
      isNameItem_(true),
      isPublic_(isPublic),
      fromName_(fromName),
      toName_(toName) {
  nameLabel_ = new QLabel(this);
  nameLabel_->setContextMenuPolicy(Qt::NoContextMenu);
  nameLabel_->setTextFormat(Qt::RichText);
  installEventFilter(this);
}

void ChatMsgItem::computeItemSize() {
  // An owner not laid out yet may be 0 wide or less: keep a usable width,
  // so that the bubble never gets a zero divisor or a negative size.
  const int ownerWidth = owner_ ? owner_->width() : 0;
  // An owner 401 wide gives 391, made even 392, and so a limit of 392 * 2 / 3 = 261 below.
  const int w = std::max(evenUp(ownerWidth - 10), int(kMinUsableWidth));
  const QFont font = chatFont();
  editor_->setFont(font);
  // Line breaks and runs of spaces become single spaces, so one width measures the whole text. The
  // resend signal carries this form too.
  msg_ = msg_.simplified();
  const QFontMetrics metrics(font);
  const int tw = metrics.horizontalAdvance(msg_);
  const int lh = metrics.height();
  const int maxW = w * 2 / 3;
  // Strictly less: a text that exactly reaches the limit takes the other branch and gets its
  // height from the font.
  if (tw + 10 < maxW) {
    itemSize_ = QSize(tw + 10, 33);
  } else {
    // Whole division plus one: a text 600 wide under a limit of 261 gives 2 + 1 = 3 lines.
    const int lines = tw / maxW + 1;
    itemSize_ = QSize(maxW, lines * lh + 30);
  }
}

void ChatMsgItem::paintItem() {
  // Qt lets a widget be painted only during its paint event, so a direct call of paintItem() does
  // the layout alone.
  if (inPaintEvent_) {
    QPainter painter(this);
    // Qt 5.15 folds its high-quality antialiasing into plain antialiasing.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    painter.restore();
  }
  if (isNameItem_)
    layoutName();
  else
    layoutMessage();
}

void ChatMsgItem::layoutMessage() {
  // The width made even, less 12: 401 gives 390, and an own bubble with w = 110 starts at 390 -
  // 110 - 20 = 260.
  int w2 = width() - 12;
  if (width() % 2)
    ++w2;
  const int w = itemSize_.width();
  const int h = itemSize_.height();
  const bool own = kind_ == kOwnMessage;
  const QRect bubble =
      own ? QRect(w2 - w - 20, 0, w + 10, h) : QRect(5, 0, w + 10, h);
  const QString sheet = QString::fromLatin1(own ? kOwnBubble : kOtherBubble);
  // The same sheet again would only re-polish the editor.
  if (editor_->styleSheet() != sheet)
    editor_->setStyleSheet(sheet);
  // An unchanged bubble keeps the editor as it is (its selection, its
  // scroll position): repaints come often.
  if (editor_->geometry() != bubble) {
    editor_->setGeometry(bubble);
    editor_->setPlainText(msg_);
  }
  Q_EMIT sendItemSize(width(), h + 10);
}

void ChatMsgItem::layoutName() {
  const int w3 = evenUp(width());
  // A first name that begins with 我 leaves the width to the second name.
  const QString& measured =
      fromName_.startsWith(QString::fromUtf8("我")) ? toName_ : fromName_;
  const int f = QFontMetrics(chatFont()).horizontalAdvance(measured) + 30;
  const QRect place = kind_ == kOwnMessage ? QRect(w3 - f + 12, 0, f, 20)
                                           : QRect(5, 0, f + 20, 20);
  // The names are fixed at construction, so an unchanged place means that the label already holds
  // its text.
  if (nameLabel_->geometry() != place) {
    nameLabel_->setGeometry(place);
    nameLabel_->setStyleSheet(QString::fromUtf8(
        "background:transparent;color:white;border:0px;font: 14px "
        "\"微软雅黑\";"));
    // Names are shown as typed: escaped whole, and put in with one
    // substitution, so that a "%2" in a name stays text.
    const QString run = QStringLiteral("<font color=\"%2\">%1</font>");
    const QString colour = QStringLiteral("#333333");
    nameLabel_->setText(run.arg(fromName_.toHtmlEscaped(), colour) +
                        run.arg(QString(), colour) +
                        run.arg(toName_.toHtmlEscaped(), colour) +
                        run.arg(QString(), colour));
  }
  Q_EMIT sendItemSize(width(), 25);
}

void ChatMsgItem::showResendButton(bool show) {
  // A name item has no message to send again.
  if (!editor_)
    return;
  if (!resendButton_) {
    resendButton_ = new QPushButton(this);
    resendButton_->setObjectName("btn_resend_Msg");
    resendButton_->setAccessibleName(QString::fromUtf8("重新发送"));
    resendButton_->setToolTip(QString::fromUtf8("重新发送"));
    resendButton_->setCursor(Qt::PointingHandCursor);
    connect(resendButton_, &QPushButton::clicked, this,
            &ChatMsgItem::slot_reSendMsg);
  }
  // Placed from the editor's geometry at the time of this call; layoutMessage() does not move the
  // button.
  resendButton_->setGeometry(editor_->x() - 24, editor_->height() / 2 - 8, 16,
                             16);
  resendButton_->setVisible(show);
}

void ChatMsgItem::slot_reSendMsg() {
  Q_EMIT sig_reSendMsg(msg_, uid_, userName_, this);
}

bool ChatMsgItem::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::Paint) {
    // Set only around this call, so that paintItem() can tell a paint event from a direct call.
    inPaintEvent_ = true;
    paintItem();
    inPaintEvent_ = false;
  }
  return QWidget::eventFilter(watched, event);
}
