// The conference information panel: the topics it shows from the
// conference's topics text, who may edit, and the update it sends when the
// host leaves edit mode.

#include "panels/ppc_info.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "panels/conf_topics.h"
#include "panels/testing/panels_test_util.h"
#include "testing/tool_run.h"

namespace {

using nyx_os::test_tools::OnPath;

// The id is the one takeSent expects back in an update, and field2 is the name the panel's title
// label shows.
Agent_ConfInfo conference(const QString& topics) {
  Agent_ConfInfo info;
  info.confId = "900100";
  info.field2 = u8("周会");
  setConfTopicsText(&info, topics);
  return info;
}

// Gives each test a shown panel of its own. The helpers count slots from 1, as the widget names
// do, while PPC_Info counts them from 0.
class ConfInfoPanelTest : public testing::Test {
 protected:
  ConfInfoPanelTest() : panel(new PPC_Info) {
    usePanelTexts();
    // Has to come before a test builds a QSignalSpy on sig_updateConfInfo: the spy copies the
    // arguments by their registered meta type.
    registerUpdateReserveConfInfoMetaType();
    panel->show();
  }
  // The panel deletes itself when closed; the QPointer is null by then, and deleting null does
  // nothing.
  ~ConfInfoPanelTest() override { delete panel.data(); }

  QLineEdit* edit(int slot) {
    return panel->findChild<QLineEdit*>(QString("edt_conf_issue%1").arg(slot));
  }
  QPushButton* button(const QString& name) { return panel->findChild<QPushButton*>(name); }
  QWidget* row(int slot) {
    return panel->findChild<QWidget*>(QString("wgt_conf_issue%1").arg(slot));
  }
  // Reads the tool tips because the fields may hold elided text. The tips are written by
  // showElided and not by typing, so the result tells what the panel was last given, not what is
  // being edited.
  QStringList shownRows() {
    QStringList rows;
    for (int slot = 1; slot <= 3; ++slot) {
      // isHidden asks for the row's own flag, so the answer does not depend on whether the panel
      // itself is visible.
      if (!row(slot)->isHidden())
        rows << edit(slot)->toolTip();
    }
    return rows;
  }
  void clickEdit() { button("btn_conf_issue_edit")->click(); }
  // The topics text of the one update sent since the last call, which the
  // conference service then hands back as the conference's new
  // information.
  QString sentTopics(QSignalSpy& spy) {
    // Handing the text back matters for the next round: the panel's stored topics change in
    // setConfInfo, not on sending, and entering edit mode fills the fields from them. Without this
    // step a following round would start from the old topics.
    const QString text = takeSent(spy);
    panel->setConfInfo(conference(text));
    return text;
  }
  QString takeSent(QSignalSpy& spy) {
    // Text such as "2 updates" cannot equal a topics text, so the caller's comparison fails and
    // shows the count.
    if (spy.count() != 1)
      return QString("%1 updates").arg(spy.count());
    // Taking the record out empties the spy, so the next call sees just the later updates.
    const UpdateReserveConfInfo update = spy.takeFirst().at(0).value<UpdateReserveConfInfo>();
    EXPECT_EQ(update.confId, "900100");
    EXPECT_TRUE(update.confName.isEmpty());
    EXPECT_TRUE(update.startTime.isEmpty());
    EXPECT_EQ(update.duration, 0);
    EXPECT_EQ(update.mode, 0);
    EXPECT_TRUE(update.memberIds.isEmpty());
    return update.confTopic;
  }

  QPointer<PPC_Info> panel;
};

TEST(ConfTopicsTest, TopicsTextTable) {
  struct Case {
    const char* text;
    QStringList topics;
  };
  // Two rules meet here. A text whose outer shape is wrong gives no topics, while a bad entry
  // inside a proper array keeps its place as an empty topic: an entry without "topic" followed by
  // "b" gives an empty one and "b". Five entries are cut to the first three.
  const Case cases[] = {
      {R"({"topics":[{"haveDone":"0","topic":"a"},{"haveDone":"0","topic":"b"}]})", {"a", "b"}},
      {R"({"topics":[{"topic":"1"},{"topic":"2"},{"topic":"3"},{"topic":"4"},{"topic":"5"}]})",
       {"1", "2", "3"}},
      {R"({"topics":[]})", {}},
      {"", {}},
      {"not json", {}},
      {R"({"topics":[{"topic":"a"})", {}},  // cut short
      {R"(["topics"])", {}},                // not an object
      {R"("topics")", {}},
      {R"({"topic":[{"topic":"a"}]})", {}},  // no "topics"
      {R"({"topics":{"topic":"a"}})", {}},   // not an array
      {R"({"topics":"a"})", {}},
      {R"({"topics":[{"topic":5},{"topic":true},{"topic":null}]})", {"", "", ""}},
      {R"({"topics":[{"topic":{"topic":"x"}},{"topic":["x"]},"x",7,[]]})", {"", "", ""}},
      {R"({"topics":[{"haveDone":"0"},{"topic":"b"}]})", {"", "b"}},
      {R"({"topics":[{"topic":"<b>x</b>  y"}]})", {"<b>x</b>  y"}},
      {"{\"topics\":[{\"topic\":\"\\u4f1a\\u8bae\"}]}", {u8("会议")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseConfTopics(u8(c.text)), c.topics) << c.text;
}

TEST(ConfTopicsTest, WrittenCompactWithHaveDoneFirstAndOneEmptyTopicForNone) {
  // An empty list does not survive the round trip: it is written as one empty topic and therefore
  // read back as one.
  EXPECT_EQ(writeConfTopics({}), R"({"topics":[{"haveDone":"0","topic":""}]})");
  EXPECT_EQ(writeConfTopics({"a  b", u8("议题")}),
            u8(R"({"topics":[{"haveDone":"0","topic":"a  b"},{"haveDone":"0","topic":"议题"}]})"));
  // Outer blanks, quotes and a backslash have to come back unchanged, so the writer must escape
  // them and the reader must not trim.
  EXPECT_EQ(parseConfTopics(writeConfTopics({" x ", "\"q\"", "\\"})),
            QStringList({" x ", "\"q\"", "\\"}));
}

TEST_F(ConfInfoPanelTest, ShowsTheNameAndTheFirstThreeTopics) {
  struct Case {
    const char* text;
    QStringList rows;
  };
  const Case cases[] = {
      {R"({"topics":[{"topic":"1"},{"topic":"2"},{"topic":"3"},{"topic":"4"},{"topic":"5"}]})",
       {"1", "2", "3"}},
      {R"({"topics":[{"topic":"one"}]})", {"one"}},
      {"not json", {}},
      {R"([{"topic":"a"}])", {}},
      {R"({"other":1})", {}},
      {R"({"topics":[{"topic":5},{"topic":{"a":1}}]})", {"", ""}},
  };
  // One panel takes the cases in turn, so each also checks that rows of the case before are gone:
  // three rows, then one, then none. In the last case two empty topics still count as topics, and
  // the "no issue" label stays hidden.
  for (const Case& c : cases) {
    panel->setConfInfo(conference(u8(c.text)));
    EXPECT_EQ(panel->findChild<QLabel*>("lab_confinfo_topic")->text(), u8("周会"));
    EXPECT_EQ(shownRows(), c.rows) << c.text;
    EXPECT_EQ(panel->findChild<QLabel*>("lab_confin_noissue")->isHidden(), !c.rows.isEmpty());
  }
}

TEST_F(ConfInfoPanelTest, ALongTopicIsShownElidedWithTheFullTextAsToolTip) {
  const QString longTopic = QString(45, QChar(0x8BAE));  // 45 ideographs
  panel->setConfInfo(conference(writeConfTopics({longTopic, "<b>bold</b>"})));
  EXPECT_EQ(edit(1)->toolTip(), longTopic);
  // 45 characters exceed the limit of 40, so the text is cut by width or by count. Cut by count it
  // is 39 characters and the ellipsis; either way, dropping the last character leaves a beginning
  // of the topic.
  EXPECT_LE(edit(1)->text().size(), 40);
  EXPECT_TRUE(edit(1)->text().endsWith(QChar(0x2026)));
  EXPECT_TRUE(longTopic.startsWith(edit(1)->text().chopped(1)));
  // Markup is shown as it stands, never drawn.
  EXPECT_EQ(edit(2)->text(), "<b>bold</b>");
  // A tip that Qt would take for rich text must hold the tags escaped, so that they are displayed
  // as characters.
  EXPECT_FALSE(Qt::mightBeRichText(edit(2)->toolTip()) &&
               !edit(2)->toolTip().contains("&lt;b&gt;"));
}

TEST_F(ConfInfoPanelTest, ANonHostSeesNoEditControls) {
  // Two topics leave the third slot free; with three the add button would stay hidden even for an
  // editing host.
  panel->setConfInfo(conference(writeConfTopics({"a", "b"})));
  // The last pass takes the rights away in the middle of an edit, since the pass before entered
  // edit mode and did not leave it. setEditable must end the edit itself for the controls to go.
  for (bool host : {false, true, false}) {
    panel->setEditable(host);
    EXPECT_EQ(!button("btn_conf_issue_edit")->isHidden(), host);
    if (host)
      clickEdit();
    EXPECT_EQ(!button("btn_add_conf_issue")->isHidden(), host);
    for (int slot = 1; slot <= 3; ++slot) {
      EXPECT_EQ(!button(QString("btn_rm_issue%1").arg(slot))->isHidden(), host);
      EXPECT_EQ(edit(slot)->isReadOnly(), !host);
    }
  }
}

TEST_F(ConfInfoPanelTest, TheHostsEditRoundsSendWhatChanged) {
  QSignalSpy sent(panel.data(), &PPC_Info::sig_updateConfInfo);
  panel->setConfInfo(conference(writeConfTopics({"a", "b"})));
  panel->setEditable(true);

  // In and out without a change: nothing.
  clickEdit();
  EXPECT_EQ(button("btn_conf_issue_edit")->text(), u8("完成"));
  clickEdit();
  EXPECT_EQ(button("btn_conf_issue_edit")->text(), u8("编辑"));
  EXPECT_EQ(sent.count(), 0);

  // Re-typing the same text still sends.
  clickEdit();
  edit(1)->clear();
  // Key input sets the field's modification mark, and that mark decides about sending; the texts
  // are not compared.
  QTest::keyClicks(edit(1), "a");
  clickEdit();
  EXPECT_EQ(sentTopics(sent), writeConfTopics({"a", "b"}));

  // A third topic, two blanks inside it kept.
  clickEdit();
  // Adding opens the first free slot, here the third, whose field is empty.
  button("btn_add_conf_issue")->click();
  EXPECT_FALSE(row(3)->isHidden());
  EXPECT_TRUE(button("btn_add_conf_issue")->isHidden());  // no free slot
  QTest::keyClicks(edit(3), "c  d");
  clickEdit();
  EXPECT_EQ(sentTopics(sent), writeConfTopics({"a", "b", "c  d"}));
  EXPECT_EQ(confTopicsText(panel->confInfo()), writeConfTopics({"a", "b", "c  d"}));

  // Removing the middle one sends the others in order.
  clickEdit();
  // Leaves rows 1 and 3 in use. They are sent in slot order, and the information handed back fills
  // rows 1 and 2, which is why the next round removes those two.
  button("btn_rm_issue2")->click();
  EXPECT_TRUE(row(2)->isHidden());
  clickEdit();
  EXPECT_EQ(sentTopics(sent), writeConfTopics({"a", "c  d"}));

  // Removing all sends one empty topic.
  clickEdit();
  EXPECT_EQ(shownRows(), QStringList({"a", "c  d"}));
  button("btn_rm_issue1")->click();
  button("btn_rm_issue2")->click();
  // The label returns as soon as the last row goes, while the panel is still in edit mode.
  EXPECT_FALSE(panel->findChild<QLabel*>("lab_confin_noissue")->isHidden());
  clickEdit();
  EXPECT_EQ(sentTopics(sent), R"({"topics":[{"haveDone":"0","topic":""}]})");
}

TEST_F(ConfInfoPanelTest, ARoundWithoutChangesSendsNothingAfterTopicsWent) {
  QSignalSpy sent(panel.data(), &PPC_Info::sig_updateConfInfo);
  panel->setEditable(true);
  // A row typed into and then gone with new information from the service.
  panel->setConfInfo(conference(writeConfTopics({"a", "b"})));
  clickEdit();
  QTest::keyClicks(edit(2), "x");
  // Arrives during the edit. Slot 2 has no topic any more, and setting its field to an empty text
  // clears the mark left by the typed "x"; leaving edit mode then finds nothing changed.
  panel->setConfInfo(conference(writeConfTopics({"a"})));
  clickEdit();
  EXPECT_EQ(sent.count(), 0);
  // A row removed: sent once, and not again by a round without changes.
  clickEdit();
  button("btn_add_conf_issue")->click();
  QTest::keyClicks(edit(2), "y");
  button("btn_rm_issue2")->click();
  clickEdit();
  // takeSent is used here, not sentTopics: handing information back would reset the fields and
  // could hide a mark left over from the removed row.
  EXPECT_EQ(takeSent(sent), writeConfTopics({"a"}));
  clickEdit();
  clickEdit();
  EXPECT_EQ(sent.count(), 0);
}

TEST_F(ConfInfoPanelTest, AToggleWithoutAClickRunsTheEditRound) {
  // As assistive tools do it: the checked state changes, no click.
  QSignalSpy sent(panel.data(), &PPC_Info::sig_updateConfInfo);
  panel->setConfInfo(conference(writeConfTopics({"a"})));
  panel->setEditable(true);
  button("btn_conf_issue_edit")->toggle();
  EXPECT_FALSE(edit(1)->isReadOnly());
  // Entering edit mode set the field to "a" with the cursor at its end, so the key makes it "ab".
  QTest::keyClicks(edit(1), "b");
  button("btn_conf_issue_edit")->toggle();
  EXPECT_EQ(takeSent(sent), writeConfTopics({"ab"}));
  // Losing the host's rights while editing sends nothing.
  button("btn_conf_issue_edit")->toggle();
  QTest::keyClicks(edit(1), "c");
  // The button is unchecked with its signals blocked, so the slot that would send the typed "c"
  // does not run.
  panel->setEditable(false);
  EXPECT_EQ(sent.count(), 0);
  EXPECT_TRUE(edit(1)->isReadOnly());
}

TEST_F(ConfInfoPanelTest, TheFortyFirstCharacterIsRefused) {
  panel->setConfInfo(conference(writeConfTopics({})));
  panel->setEditable(true);
  clickEdit();
  // writeConfTopics of an empty list holds one empty topic, which is what gives the test a row to
  // type into.
  ASSERT_FALSE(row(1)->isHidden());
  edit(1)->clear();
  QTest::keyClicks(edit(1), QString(41, 'x'));
  EXPECT_EQ(edit(1)->text(), QString(40, 'x'));
  // Inserting from code obeys the same maximum length as the keyboard, so a full field stays as it
  // is.
  edit(1)->insert(u8("议"));
  EXPECT_EQ(edit(1)->text(), QString(40, 'x'));
}

TEST_F(ConfInfoPanelTest, ATopicTheConferenceNoLongerHasLeavesThePanel) {
  panel->setConfInfo(conference(writeConfTopics({"a", "b", "c"})));
  panel->setConfInfo(conference(writeConfTopics({"a"})));
  EXPECT_EQ(shownRows(), QStringList({"a"}));
  // A text that cannot be parsed counts as no topics and clears the row still shown.
  panel->setConfInfo(conference("not json"));
  EXPECT_EQ(shownRows(), QStringList());
}

TEST_F(ConfInfoPanelTest, TheSentTextIsTheDocumentJqWrites) {
  NYX_REQUIRE_TOOL(OnPath("jq"), "jq");
  QSignalSpy sent(panel.data(), &PPC_Info::sig_updateConfInfo);
  panel->setConfInfo(conference(writeConfTopics({u8("预算  审核")})));
  panel->setEditable(true);
  clickEdit();
  button("btn_add_conf_issue")->click();
  // The quotes have to be escaped in the sent text and the double blank kept.
  QTest::keyClicks(edit(2), "plan \"B\"  now");
  clickEdit();
  const QString text = takeSent(sent);
  // Laid out over several lines on purpose: jq drops the blanks between the tokens and keeps those
  // inside the strings, as well as the order of the keys.
  const QByteArray expected = u8(R"({
    "topics": [
      {"haveDone": "0", "topic": "预算  审核"},
      {"haveDone": "0", "topic": "plan \"B\"  now"}
    ]
  })").toUtf8();
  const ToolRun jq = runTool("jq", {"-c", "."}, 10000, expected);
  ASSERT_EQ(jq.exitCode, 0) << jq.err.constData();
  // Compared as bytes, so key order, escaping and spacing must all agree; trimming removes the
  // newline jq ends its output with.
  EXPECT_EQ(text.toUtf8(), jq.out.trimmed());
}

TEST_F(ConfInfoPanelTest, ClosingDeletesThePanel) {
  EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
  button("main_close")->click();
  // Delete on close is a posted delete too, and it takes effect when the event is delivered here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(panel.isNull());
}

}  // namespace
