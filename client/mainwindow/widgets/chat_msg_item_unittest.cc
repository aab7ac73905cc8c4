/*
 * Checks chat rows against sizes worked out here a second time, with the same font and the same
 * arithmetic as the item. Most tests call paintItem() directly and read the child editor, label or
 * button, found by type or object name because the item keeps them private; one shows real windows
 * under the client's style. Signals are caught with QSignalSpy. Items made with new belong to an
 * owner widget on the stack, which deletes them.
 */
#include "mainwindow/widgets/chat_msg_item.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "gtest/gtest.h"
#include "room/toolbars/testing/styled_bar.h"
#include "testing/qt_log_capture.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Has to keep the family and point size that the item measures with, or the expected widths drift
// from the real ones.
QFont chatFont() {
  QFont f(u("微软雅黑"));
  f.setPointSize(9);
  return f;
}

QFontMetrics chatMetrics() {
  return QFontMetrics(chatFont());
}

int textWidth(const QString& s) {
  return chatMetrics().horizontalAdvance(s);
}

// The two-thirds limit of an owner |ownerWidth| wide: its width less 10,
// made even.
int limitOf(int ownerWidth) {
  // For 401: 391 is odd, so 392, and 392 * 2 / 3 = 261.
  int w = ownerWidth - 10;
  w += w % 2;
  return w * 2 / 3;
}

// Needs no paint, since the constructor already computes the size. The item is declared after its
// owner and so destroyed first, which takes it off the owner's child list before the owner goes.
QSize bubbleIn(int ownerWidth, const QString& text) {
  QWidget owner;
  owner.resize(ownerWidth, 300);
  ChatMsgItem item(&owner, u("张三"), text, 1);
  return item.itemSize();
}

TEST(ChatMsgItemTest, BubbleSizeFollowsTheTextWidth) {
  const QString shortText = u("你好 hello");
  const QString longText = QString(u("会议纪要请大家查收 ")).repeated(12);
  const int lh = chatMetrics().height();
  EXPECT_EQ(261, limitOf(401));
  // A short text: one line, as wide as the text and a margin.
  EXPECT_EQ(QSize(textWidth(shortText) + 10, 33), bubbleIn(401, shortText));
  // A long one wraps at two thirds of the usable width.
  const QString simplified = longText.simplified();
  const int lines = textWidth(simplified) / 261 + 1;
  // Makes sure that the text really takes several lines, so that the height check below covers the
  // multiplication.
  ASSERT_GT(lines, 2);
  EXPECT_EQ(QSize(261, lines * lh + 30), bubbleIn(401, longText));
  // Exactly at two thirds: wrapped, on one line.
  const int tw = textWidth(shortText);
  // Looks for an owner whose limit equals the text's width plus 10, the border between the two
  // branches of the size computation.
  int exact = 0;
  for (int owner = 60; owner < 2000 && !exact; ++owner)
    if (limitOf(owner) == tw + 10)
      exact = owner;
  // Not every number is a limit: 394 gives 262 and 396 gives 264, so 263 is skipped. A text
  // needing such a number would leave 0 here.
  ASSERT_NE(0, exact);
  // At the border tw / (tw + 10) is 0, plus one is one line, but the height comes from the font
  // instead of the fixed 33.
  EXPECT_EQ(QSize(tw + 10, lh + 30), bubbleIn(exact, shortText));
  // Goes on to the first owner with a larger limit, where the same text is back in the one-line
  // branch.
  int wider = exact;
  while (limitOf(wider) == tw + 10)
    ++wider;
  EXPECT_EQ(QSize(tw + 10, 33), bubbleIn(wider, shortText));
}

// The narrowest owner whose two-thirds limit still keeps |text| on one
// line: the widest one-line bubble there is for it.
int ownerJustHolding(const QString& text) {
  // The loop condition is the reverse of the item's own one-line test, so it stops at the first
  // width that passes it.
  int owner = ChatMsgItem::kMinUsableWidth;
  while (textWidth(text) + 10 >= limitOf(owner))
    ++owner;
  return owner;
}

// The bubbles as the chat page shows them: under the client's style
// sheet, which gives every widget its font and every text editor a
// padding and a least height. The bubble's text is drawn in the font it
// was measured in, and its first and last characters are both inside the
// editor's viewport: no word is wrapped into a line the bubble cuts.
TEST(ChatMsgItemTest, UnderTheClientsStyleABubbleShowsItsWholeText) {
  ClientLook look;
  ASSERT_TRUE(look.loaded());
  const QString fitsLatin = u("hello from the screens run");
  const QString fitsCjk = u("会议纪要已经发到群里了，请大家查收");
  const struct {
    const char* name;
    QString text;
    int ownerWidth;
  } cases[] = {
      {"short latin", u("ok"), 401},
      {"short cjk", u("好的，马上到"), 401},
      {"just fitting latin", fitsLatin, ownerJustHolding(fitsLatin)},
      {"just fitting cjk", fitsCjk, ownerJustHolding(fitsCjk)},
      {"lines of latin",
       u("The slides are in the shared folder; I will update the numbers "
         "before tomorrow morning and send the notes round after lunch."),
       401},
      {"lines of cjk",
       u("今天的会议纪要已经发到群里了，请大家查收，有问题随时提出来，"
         "我们明天上午再对一遍。"),
       401},
      {"lines of both",
       u("收到。The room on the third floor is booked from two to four, "
         "会议室在三楼。"),
       401},
  };
  const QFontInfo measured(chatFont());
  for (const auto& c : cases) {
    // Both sides are tried because they use different style sheets, with different right paddings.
    for (int kind : {int(ChatMsgItem::kOwnMessage), 1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
      QWidget owner;
      owner.resize(c.ownerWidth, 300);
      auto* item = new ChatMsgItem(&owner, u("李四"), c.text, kind);
      // Gives the item the row height it reports, the bubble's height plus 10, as no list is here
      // to do it.
      item->setGeometry(0, 0, c.ownerWidth, item->itemSize().height() + 10);
      owner.show();
      // The layout runs on paint, so the window has to be on screen before the editor can be
      // checked.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
      auto* editor = item->findChild<QPlainTextEdit*>();
      // The constructor leaves the editor empty, so a match also shows that the layout has run.
      ASSERT_EQ(c.text.simplified(), editor->toPlainText());
      // The editor is the bubble, no taller.
      EXPECT_EQ(item->itemSize().width() + 10, editor->width());
      EXPECT_EQ(item->itemSize().height(), editor->height());
      // QFontInfo describes the font really used after matching, so the comparison also works
      // where the family asked for is not installed.
      const QFontInfo drawn(editor->font());
      EXPECT_EQ(measured.family(), drawn.family());
      EXPECT_EQ(measured.pixelSize(), drawn.pixelSize());
      // A new cursor stands at the start of the document; the second one is moved to the end.
      // cursorRect() answers in viewport coordinates, so both can be held against the viewport's
      // rectangle.
      QTextCursor first(editor->document());
      QTextCursor last(editor->document());
      last.movePosition(QTextCursor::End);
      const QRect view = editor->viewport()->rect();
      EXPECT_TRUE(view.contains(editor->cursorRect(first)))
          << editor->cursorRect(first).top() << " in " << view.height();
      EXPECT_TRUE(view.contains(editor->cursorRect(last)))
          << "ends at " << editor->cursorRect(last).right() << ", "
          << editor->cursorRect(last).bottom() << " in " << view.width()
          << " x " << view.height();
    }
  }
}

TEST(ChatMsgItemTest, OwnersNotLaidOutKeepAUsableWidth) {
  const QString text = QString("word ").repeated(30);
  // Owners 0 and 9 wide give -10 and, made even, 0. Both are below 60, so 60 is used and the
  // bubble is 60 * 2 / 3 = 40 wide.
  for (int width : {0, 9, -5}) {
    QWidget owner;
    owner.resize(width < 0 ? 0 : width, 10);
    ChatMsgItem item(&owner, "a", text, 1);
    const QSize s = item.itemSize();
    EXPECT_EQ(ChatMsgItem::kMinUsableWidth * 2 / 3, s.width()) << width;
    // More than 33 means that the text took the wrapping branch.
    EXPECT_GT(s.height(), 33) << width;
  }
  // An item without an owner counts as having one of width 0, hence 40 again.
  ChatMsgItem orphan(nullptr, "a", text, 2);
  EXPECT_EQ(40, orphan.itemSize().width());
  orphan.resize(0, 0);
  // The call only has to get through: with width 0 the bubble starts at -12 - 40 - 20 = -72, and
  // outside a paint event no painter is opened.
  orphan.paintItem();
}

// A message item in an owner 401 wide, sized but not laid out until paintItem() is called. The
// owner deletes the item, and the item its editor, so both pointers are good only as long as the
// row.
struct MessageRow {
  MessageRow(int kind, const QString& text) {
    owner.resize(401, 300);
    item = new ChatMsgItem(&owner, u("李四"), text, kind);
    item->resize(401, item->itemSize().height() + 10);
    editor = item->findChild<QPlainTextEdit*>();
  }
  QWidget owner;
  ChatMsgItem* item;
  QPlainTextEdit* editor;
};

TEST(ChatMsgItemTest, LayoutPlacesTheBubbleBySideAndReportsTheRowHeight) {
  // For an own row x is the place before the bubble's width is taken off; for the others it is
  // final.
  const struct {
    int kind;
    int x;
    const char* colour;
  } cases[] = {
      {2, 390 - 20, "rgb(208,234,228)"},  // 401 is odd: 401 - 12 + 1
      {1, 5, "rgb(237,237,237)"},
      {0, 5, "rgb(237,237,237)"},
  };
  for (const auto& c : cases) {
    MessageRow row(c.kind, u("好的\n 收到\t了"));
    QSignalSpy sizes(row.item, &ChatMsgItem::sendItemSize);
    row.item->paintItem();
    const QSize s = row.item->itemSize();
    const int x = c.kind == 2 ? c.x - s.width() : c.x;
    EXPECT_EQ(QRect(x, 0, s.width() + 10, s.height()), row.editor->geometry())
        << c.kind;
    EXPECT_TRUE(row.editor->styleSheet().contains(c.colour)) << c.kind;
    // Line breaks and runs of spaces are one paragraph.
    EXPECT_EQ(u("好的 收到 了"), row.editor->toPlainText());
    EXPECT_EQ(QSize(textWidth(u("好的 收到 了")) + 10, 33), s);
    // One layout gives one signal, with the bubble's 33 plus 10 as the height.
    ASSERT_EQ(1, sizes.count());
    EXPECT_EQ(401, sizes[0][0].toInt());
    EXPECT_EQ(43, sizes[0][1].toInt());
  }
}

TEST(ChatMsgItemTest, AnUnchangedRepaintLeavesTheEditorAlone) {
  MessageRow row(2, u("请选中这段文字"));
  QtLogCapture log;
  row.item->paintItem();
  int textChanges = 0;
  // Connected after the first layout, which does set the text, so that only later changes count.
  QObject::connect(row.editor, &QPlainTextEdit::textChanged,
                   [&] { ++textChanges; });
  QTextCursor cursor = row.editor->textCursor();
  // Selects from position 1 to 3, the second and third characters. Setting the text again would
  // drop this selection.
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  row.editor->setTextCursor(cursor);
  row.item->paintItem();
  row.item->repaint();
  EXPECT_EQ(0, textChanges);
  EXPECT_EQ(u("选中"), row.editor->textCursor().selectedText());
  // Nor is the text logged.
  EXPECT_FALSE(log.all().contains(u("文字")));
}

// The second case has a first name that only begins with 我 and an empty second one: the width is 0
// + 30, so the label starts at 302 - 30 + 12 = 284.
TEST(ChatMsgItemTest, NameItemIsSizedByTheShownName) {
  const struct {
    const char* from;
    const char* to;
    int kind;
    const char* measured;
  } cases[] = {
      {"我", " 对 王五 说", 2, " 对 王五 说"},
      {"我说", "", 2, ""},
      {"王五", " 对 我 说", 1, "王五"},
      {"赵六", "", 0, "赵六"},
  };
  for (const auto& c : cases) {
    QWidget owner;
    owner.resize(300, 300);
    ChatMsgItem item(&owner, u(c.from), u(c.to), false, c.kind);
    item.resize(301, 25);
    QSignalSpy sizes(&item, &ChatMsgItem::sendItemSize);
    item.paintItem();
    const int f = textWidth(u(c.measured)) + 30;
    const QRect want =
        c.kind == 2 ? QRect(302 - f + 12, 0, f, 20) : QRect(5, 0, f + 20, 20);
    auto* label = item.findChild<QLabel*>();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(want, label->geometry()) << c.from;
    ASSERT_EQ(1, sizes.count());
    EXPECT_EQ(25, sizes[0][1].toInt());
    // A name item never computes a bubble size, so its QSize keeps the invalid default.
    EXPECT_FALSE(item.itemSize().isValid());
  }
}

TEST(ChatMsgItemTest, NamesAreShownAsTyped) {
  for (const char* name :
       {"<b>&amp;", "a < b > c", "\"quoted\" & 'single'", "%1 %2 50%"}) {
    QWidget owner;
    owner.resize(300, 300);
    ChatMsgItem item(&owner, u(name), u(" 对 <i>大家</i> 说"), true, 1);
    item.resize(300, 25);
    item.paintItem();
    auto* label = item.findChild<QLabel*>();
    EXPECT_EQ(Qt::RichText, label->textFormat());
    // Reads the label's HTML back as a rich text document, so the comparison is with the text a
    // user would see and not with the escaped source.
    QTextDocument shown;
    shown.setHtml(label->text());
    EXPECT_EQ(u(name) + u(" 对 <i>大家</i> 说"), shown.toPlainText()) << name;
  }
}

TEST(ChatMsgItemTest, ResendButtonIsMadeOnceAndSendsTheMessageAgain) {
  MessageRow row(2, u("发送失败的消息"));
  row.item->setUid("u-42");
  row.item->paintItem();
  QSignalSpy resend(row.item, &ChatMsgItem::sig_reSendMsg);
  // The first call makes the button and the later ones reuse it; the last leaves it shown.
  for (bool show : {true, false, true, true})
    row.item->showResendButton(show);
  const auto buttons = row.item->findChildren<QPushButton*>("btn_resend_Msg");
  ASSERT_EQ(1, buttons.size());
  QPushButton* b = buttons.first();
  // The owner is never shown, so isVisible() would be false in any case; isHidden() tells what the
  // button itself was set to.
  EXPECT_FALSE(b->isHidden());
  EXPECT_EQ(Qt::PointingHandCursor, b->cursor().shape());
  EXPECT_EQ(QRect(row.editor->x() - 24, row.editor->height() / 2 - 8, 16, 16),
            b->geometry());
  b->click();
  // A second connection made by the repeated calls would show up here as a second signal.
  ASSERT_EQ(1, resend.count());
  EXPECT_EQ(u("发送失败的消息"), resend[0][0].toString());
  EXPECT_EQ("u-42", resend[0][1].toString());
  EXPECT_EQ(u("李"), resend[0][2].toString());
  EXPECT_EQ(row.item, resend[0][3].value<ChatMsgItem*>());
  row.item->showResendButton(false);
  EXPECT_TRUE(b->isHidden());

  // A name item has no editor, so the call returns before it makes a button.
  QWidget owner;
  ChatMsgItem name(&owner, u("我"), u(""), false, 2);
  name.showResendButton(true);
  EXPECT_TRUE(name.findChildren<QPushButton*>().isEmpty());
}

}  // namespace
