/*
 * Builds the chat bubble's widgets and keeps its text, place and lifetime. The constructor creates
 * the form and then connects the timer and the close button to hide(). From then on setBubbleMsg()
 * fills the two labels and restarts the timer, while showing the bubble is left to the caller.
 * adjustPos() acts on a visible bubble, so it has to come after show(). Releasing a mouse button
 * over the message becomes a signal, and the bubble can be dragged by its surface.
 */
#include "room/pages/c_chat_bubble.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// Outside any namespace, as the resource's registration function is.
static void initRoomPictures() {
  // The close button's picture lives in a static library: nothing else
  // would pull its resource data into the program.
  Q_INIT_RESOURCE(room_pictures);
}

// The order matters. The picture resource must be registered before buildForm() loads the icon
// from it, and the labels and the button are null until buildForm() has run, so connections and
// filters come after it.
CChatBubble::CChatBubble(QWidget* parent) : QWidget(parent) {
  initRoomPictures();
  buildForm();
  hide();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
  connect(main_close, &QPushButton::clicked, this, &QWidget::hide);
  // QLabel has no clicked signal, so the bubble watches the label's events itself.
  label_bubble_msg->installEventFilter(this);
  // Without this QLabel guesses the format and would render markup typed by a chat user. As plain
  // text, "<b>hi</b>" is shown as typed.
  chat_bubble_tip->setTextFormat(Qt::PlainText);
  label_bubble_msg->setTextFormat(Qt::PlainText);
}

// Children belong to their parent widgets, so no delete is needed. The width is fixed at 235 and
// the height may grow from 55 to 520 for wrapped text. The object names must match the selectors
// in the style sheet.
void CChatBubble::buildForm() {
  setObjectName("chatBubbleDlg");
  resize(235, 56);
  setMinimumSize(235, 55);
  setMaximumSize(235, 520);
  setStyleSheet(
      "#chatBubbleDlg{border:none; background:rgb(35,35,35); "
      "border-radius:6px;}\n"
      "#label_bubble_msg{font:12px \"微软雅黑\"; color:rgb(250,250,250); "
      "background:rgb(35,35,35);}\n"
      "#chat_bubble_tip{font:bold 13px \"微软雅黑\"; color:rgb(250,250,250); "
      "background:rgb(35,35,35);}");

  auto* verticalLayout_2 = new QVBoxLayout(this);
  verticalLayout_2->setSpacing(0);
  verticalLayout_2->setContentsMargins(0, 0, 0, 0);
  auto* central = new QWidget(this);
  central->setObjectName("chatBbbleCentralwgt");
  verticalLayout_2->addWidget(central);
  auto* horizontalLayout_2 = new QHBoxLayout(central);
  horizontalLayout_2->setSpacing(6);
  horizontalLayout_2->setContentsMargins(6, 6, 6, 6);

  auto* verticalLayout = new QVBoxLayout();
  chat_bubble_tip = new QLabel(central);
  chat_bubble_tip->setObjectName("chat_bubble_tip");
  chat_bubble_tip->setSizePolicy(QSizePolicy::Expanding,
                                 QSizePolicy::Preferred);
  QFont tipFont(QString::fromUtf8("微软雅黑"));
  tipFont.setBold(true);
  tipFont.setWeight(75);
  chat_bubble_tip->setFont(tipFont);
  chat_bubble_tip->setStyleSheet("border-radius:8;");
  verticalLayout->addWidget(chat_bubble_tip);
  label_bubble_msg = new QLabel(central);
  label_bubble_msg->setObjectName("label_bubble_msg");
  label_bubble_msg->setSizePolicy(QSizePolicy::Expanding,
                                  QSizePolicy::Preferred);
  QFont msgFont(QString::fromUtf8("微软雅黑"));
  msgFont.setWeight(50);
  label_bubble_msg->setFont(msgFont);
  label_bubble_msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_bubble_msg->setWordWrap(true);
  verticalLayout->addWidget(label_bubble_msg);
  horizontalLayout_2->addLayout(verticalLayout);

  auto* verticalLayout_3 = new QVBoxLayout();
  verticalLayout_3->setSpacing(0);
  verticalLayout_3->setContentsMargins(0, 0, 0, 0);
  main_close = new QPushButton(central);
  main_close->setObjectName("main_close");
  main_close->setAccessibleName(QString::fromUtf8("关闭消息提示"));
  main_close->setToolTip(QString::fromUtf8("关闭消息提示"));
  main_close->setFlat(true);
  main_close->setIcon(QIcon(":/images/clos_dlg.png"));
  verticalLayout_3->addWidget(main_close);
  horizontalLayout_2->addLayout(verticalLayout_3);
}

// The left edge, not the centre, goes to the middle of the parent. In a parent of 1000 by 700 with
// h = 80, the bubble lands at (500, 560). Without a parent it stays where it is and the result is
// still true.
bool CChatBubble::adjustPos(int h) {
  if (!isVisible())
    return false;
  QWidget* parent = parentWidget();
  if (parent)
    move(parent->width() / 2, parent->height() - h - 60);
  return true;
}

void CChatBubble::setBubbleMsg(const QString& name,
                               const QString& receiverText,
                               const QString& text,
                               bool isPublic) {
  QFont font = chat_bubble_tip->font();
  font.setPointSize(20);
  font.setBold(true);
  chat_bubble_tip->setFont(font);
  QString title =
      name + QString::fromUtf8("对") + receiverText + QString::fromUtf8("说：");
  if (!isPublic)
    title += QString::fromUtf8("(私聊)");
  chat_bubble_tip->setText(title);
  // The cut starts at kLongText: 39 characters are shown whole, 40 become the first 38 and three
  // dots.
  label_bubble_msg->setText(text.size() < kLongText
                                ? text
                                : text.left(kCutChars) + QStringLiteral("..."));
  // Starting a running timer restarts it, so a new message gets its full time however long the
  // previous one was up.
  hideTimer_.start(kHideMs);
}

bool CChatBubble::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_bubble_msg &&
      event->type() == QEvent::MouseButtonRelease)
    Q_EMIT sig_clcik_bubbleMsg();
  // The event is not swallowed, so the label still handles it after the signal.
  return QWidget::eventFilter(watched, event);
}

// Global positions are used because the widget moves under the pointer, which would shift local
// coordinates during the drag.
void CChatBubble::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void CChatBubble::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
  QWidget::mouseMoveEvent(event);
}

void CChatBubble::mouseReleaseEvent(QMouseEvent* event) {
  drag_.release();
  QWidget::mouseReleaseEvent(event);
}
