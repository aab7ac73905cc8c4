// The chat window and the bubble: which rows a conversation gets, the
// input box's limits, the receiver list, sending again, and the bubble's
// text, position and timer.

#include "room/pages/c_chat_page_ui.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gtest/gtest.h"
#include "mainwindow/widgets/chat_msg_item.h"
#include "room/pages/c_chat_bubble.h"
#include "widgets/c_tips_msg.h"
#include "shell/meta_types.h"
#include "shell/string_vars.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

vexo::nyx::User user(const char* id, const char* name) {
  vexo::nyx::User u;
  u.userId = id;
  u.userName = name;
  return u;
}

class ChatWindowTest : public ::testing::Test {
 protected:
  ChatWindowTest() {
    registerClientMetaTypes();
    CChatPageUI::resetSharedRowState();
    now = QDateTime::fromSecsSinceEpoch(1766131200);
    wnd = std::make_unique<CChatPageUI>(nullptr, [this] { return now; });
    wnd->setSelfInfo("Me", "me@x");
  }
  // The rows as "T<time>" (time row), "N" (name row) or "M<text>".
  QStringList rows() const {
    QStringList out;
    QListWidget* list = wnd->chatList();
    for (int i = 0; i < list->count(); ++i) {
      QWidget* w = list->itemWidget(list->item(i));
      if (auto* label = qobject_cast<QLabel*>(w))
        out << "T" + label->text().mid(11);  // hh:mm:ss
      else if (auto* edit = w ? w->findChild<QPlainTextEdit*>() : nullptr)
        out << "M" + edit->toPlainText();
      else
        out << "N";
    }
    return out;
  }
  void type(const QString& text) {
    wnd->input()->setFocus();
    wnd->input()->insertPlainText(text);
  }
  void enter() { QTest::keyClick(wnd->input(), Qt::Key_Return); }
  quint32 secs(int after) const {
    return quint32(now.toSecsSinceEpoch() + after);
  }
  static QString at(quint32 s) {
    return QDateTime::fromSecsSinceEpoch(s).toString("hh:mm:ss");
  }

  QDateTime now;
  std::unique_ptr<CChatPageUI> wnd;
};

TEST_F(ChatWindowTest, TimeAndNameRowsFollowTheConversation) {
  const quint32 t0 = secs(0);
  // First message: a time row (its own time) and a name row.
  wnd->addRecvMsg("hi", "Ann", "ann@x", t0, true);
  // Same sender within 60 s: neither again.
  wnd->addRecvMsg("again", "Ann", "ann@x", t0 + 60, true);
  // Another sender: a name row, no time row.
  wnd->addRecvMsg("yo", "Bob", "bob@x", t0 + 61, true);
  // More than 60 s later: a time row showing the message's time.
  wnd->addRecvMsg("late", "Bob", "bob@x", t0 + 200, true);
  // Same sender, private now: the public flag changed.
  wnd->addRecvMsg("psst", "Bob", "bob@x", t0 + 201, false);
  EXPECT_EQ(rows(), (QStringList{"T" + at(t0), "N", "Mhi", "Magain", "N",
                                 "Myo", "T" + at(t0 + 200), "Mlate", "N",
                                 "Mpsst"}));
  const QString full =
      qobject_cast<QLabel*>(wnd->chatList()->itemWidget(wnd->chatList()->item(0)))
          ->text();
  EXPECT_EQ(full, QDateTime::fromSecsSinceEpoch(t0).toString("yyyy/MM/dd hh:mm:ss"));

  // An own message: the side changed (name row); the next received one
  // from the same sender changes it back.
  wnd->chatList()->clear();
  now = now.addSecs(202);
  type("mine");
  enter();
  wnd->addRecvMsg("back", "Bob", "bob@x", t0 + 203, true);
  EXPECT_EQ(rows(), (QStringList{"N", "Mmine", "N", "Mback"}));
}

TEST_F(ChatWindowTest, EnterSendsTheTrimmedTextToTheCurrentReceiver) {
  QSignalSpy sent(wnd.get(), &CChatPageUI::sig_sendMssage);
  type("  hello  ");
  enter();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][0].toString(), "hello");
  EXPECT_EQ(sent[0][1].toString(), "");  // everyone
  EXPECT_EQ(wnd->input()->toPlainText(), "");
  EXPECT_EQ(rows().last(), "Mhello");
  // White space only: nothing sent, the box is cleared.
  type("   ");
  enter();
  EXPECT_EQ(sent.size(), 1);
  EXPECT_EQ(wnd->input()->toPlainText(), "");
}

TEST_F(ChatWindowTest, EnterOnAnEmptyBoxTipsAndLeavesTheBoxUsable) {
  QSignalSpy sent(wnd.get(), &CChatPageUI::sig_sendMssage);
  enter();
  EXPECT_EQ(sent.size(), 0);
  EXPECT_EQ(wnd->tip()->text(), QString::fromUtf8("不能发送空白消息"));
  EXPECT_EQ(wnd->tip()->size(), QSize(218, 43));
  EXPECT_TRUE(wnd->input()->isEnabled());
  // A keyboard user goes on typing and sends.
  type("x");
  enter();
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(ChatWindowTest, LongInputIsCutToTheLimitsWithTheLengthTip) {
  const QString tip = getStringVar("nyx3.meeting.chat.length_limit");
  struct Case {
    const char* what;
    QString before;  // already in the box, the cursor at its end
    QString paste;
    QString kept;
  } cases[] = {
      {"2500 chars into an empty box", "", QString(2500, 'a'),
       QString(2000, 'a')},
      {"2001st char", QString(2000, 'b'), "c", QString(2000, 'b')},
      {"40 lines", "",
       [] {
         QStringList l;
         for (int i = 0; i < 40; ++i)
           l << QString::number(i);
         return l.join('\n');
       }(),
       [] {
         QStringList l;
         for (int i = 0; i < 30; ++i)
           l << QString::number(i);
         return l.join('\n');
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wnd->input()->clear();
    wnd->tip()->hide();
    wnd->input()->setPlainText(c.before);
    wnd->input()->moveCursor(QTextCursor::End);
    wnd->tip()->setMsg("", 0);
    wnd->input()->insertPlainText(c.paste);
    EXPECT_EQ(wnd->input()->toPlainText(), c.kept);
    EXPECT_EQ(wnd->tip()->text(), tip);
  }
  // Exactly at the limits nothing is cut and no tip comes.
  wnd->input()->clear();
  wnd->tip()->setMsg("none", 0);
  wnd->input()->insertPlainText(QString(2000, 'd'));
  EXPECT_EQ(wnd->input()->toPlainText().size(), 2000);
  EXPECT_EQ(wnd->tip()->text(), "none");
}

TEST_F(ChatWindowTest, ReceiverListKeepsOneEntryPerIdAndWatchesDepartures) {
  QComboBox* list = wnd->receivers();
  EXPECT_EQ(list->objectName(), "usersName_combox");
  EXPECT_TRUE(list->isHidden());
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->itemText(0), QString::fromUtf8("所有人"));
  EXPECT_EQ(list->itemData(0).toString(), "");
  wnd->addUser(user("ann@x", "Ann"));
  wnd->addUser(user("ann@x", "Ann again"));
  wnd->addUser(user("ANN@x", "Other case"));
  EXPECT_EQ(list->count(), 3);
  wnd->updateUser(user("ann@x", "Anna"));
  wnd->updateUser(user("nobody", "Ghost"));
  EXPECT_EQ(list->itemText(1), "Anna");
  EXPECT_EQ(list->count(), 3);

  // The chosen receiver leaves: the box is disabled until she is back.
  list->setCurrentIndex(1);
  wnd->removeUser("ann@x");
  EXPECT_EQ(list->count(), 2);
  EXPECT_FALSE(wnd->input()->isEnabled());
  wnd->addUser(user("ann@x", "Anna"));
  EXPECT_EQ(list->itemData(list->currentIndex()).toString(), "ann@x");
  EXPECT_TRUE(wnd->input()->isEnabled());
  // Another participant leaving changes nothing.
  wnd->removeUser("ANN@x");
  EXPECT_TRUE(wnd->input()->isEnabled());
  // Own messages go to the current receiver, privately.
  QSignalSpy sent(wnd.get(), &CChatPageUI::sig_sendMssage);
  type("to ann");
  enter();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0][1].toString(), "ann@x");
  ASSERT_NE(wnd->lastItem(), nullptr);
}

TEST_F(ChatWindowTest, ResendMovesTheRowToTheBottomAndSendsAgain) {
  QSignalSpy sent(wnd.get(), &CChatPageUI::sig_sendMssage);
  type("first");
  enter();
  auto* item = sent[0][2].value<ChatMsgItem*>();
  ASSERT_NE(item, nullptr);
  now = now.addSecs(5);
  wnd->addRecvMsg("reply", "Ann", "ann@x", secs(0), true);
  const int before = wnd->chatList()->count();
  item->showResendButton(true);
  QPushButton* resend = item->findChild<QPushButton*>("btn_resend_Msg");
  ASSERT_NE(resend, nullptr);
  resend->click();
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1][0].toString(), "first");
  // The old row went, the text is at the bottom (after a name row: the
  // side changed).
  const QStringList r = rows();
  EXPECT_EQ(r.filter("Mfirst").size(), 1);
  EXPECT_EQ(r.last(), "Mfirst");
  EXPECT_EQ(wnd->chatList()->count(), before - 1 + 2);
}

TEST(ChatInputMenu, StandardActionsSpeakChinese) {
  CPlainTextEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  CPlainTextEdit::translateMenu(menu.get());
  QString all;
  for (QAction* a : menu->actions())
    all += a->text() + "|";
  for (const char* zh : {"撤销", "重做", "剪切", "复制", "粘贴", "删除", "全选"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(zh))) << zh;
  for (const char* en : {"Undo", "Redo", "Cu&t", "Copy", "Paste", "Delete",
                         "Select All"})
    EXPECT_FALSE(all.contains(QLatin1String(en))) << en;
}

TEST(ChatBubble, TitleTextCutTimerAndPosition) {
  QWidget room;
  room.resize(800, 600);
  room.show();
  CChatBubble bubble(&room);
  EXPECT_TRUE(bubble.isHidden());
  // Hidden: not moved.
  const QPoint start = bubble.pos();
  EXPECT_FALSE(bubble.adjustPos(50));
  EXPECT_EQ(bubble.pos(), start);
  bubble.show();
  EXPECT_TRUE(bubble.adjustPos(50));
  EXPECT_EQ(bubble.pos(), QPoint(400, 600 - 50 - 60));

  struct Case {
    int length;
    bool isPublic;
    QString title;
    QString shown;
  } cases[] = {
      {39, true, QString::fromUtf8("Ann对所有人说："), QString(39, 'x')},
      {40, true, QString::fromUtf8("Ann对所有人说："),
       QString(38, 'x') + "..."},
      {0, false, QString::fromUtf8("Ann对所有人说：(私聊)"), ""},
  };
  for (const Case& c : cases) {
    bubble.setBubbleMsg("Ann", QString::fromUtf8("所有人"),
                        QString(c.length, 'x'), c.isPublic);
    EXPECT_EQ(bubble.titleLabel()->text(), c.title);
    EXPECT_EQ(bubble.messageLabel()->text(), c.shown);
    EXPECT_TRUE(bubble.hideTimer().isActive());
    EXPECT_EQ(bubble.hideTimer().interval(), 10000);
  }
  // Names of others are plain text.
  EXPECT_EQ(bubble.titleLabel()->textFormat(), Qt::PlainText);
  // A click on the message asks for the chat window; the close button
  // hides the bubble.
  QSignalSpy clicked(&bubble, &CChatBubble::sig_clcik_bubbleMsg);
  QTest::mouseClick(bubble.messageLabel(), Qt::LeftButton);
  EXPECT_EQ(clicked.size(), 1);
  bubble.closeButton()->click();
  EXPECT_TRUE(bubble.isHidden());
}

// The close button's picture is compiled into the program.
TEST(ChatBubble, CloseButtonShowsItsPicture) {
  CChatBubble bubble(nullptr);
  const QIcon icon = bubble.closeButton()->icon();
  ASSERT_FALSE(icon.isNull());
  const QImage picture = icon.pixmap(16, 16).toImage();
  ASSERT_FALSE(picture.isNull());
  // Not blank: some pixels are drawn.
  int drawn = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      drawn += qAlpha(picture.pixel(x, y)) > 0;
  EXPECT_GT(drawn, 10);
}

}  // namespace
