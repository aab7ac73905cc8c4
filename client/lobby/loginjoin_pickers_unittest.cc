// The join page's invitee pickers: the tree built from the address book,
// picking and unpicking in the tree and in the search list, the search
// match, the participant limit, the members of a running meeting and the
// invitation request.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>

#include <QPushButton>

#include "lobby/testing/picker_fixture.h"
#include "ui_ConferenceMemberItem.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

using PickersTest = PickerFixture;

// The names of the rows below |parent|.
QStringList names(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex()) {
  QStringList out;
  for (int row = 0; row < model->rowCount(parent); ++row) {
    auto* item = static_cast<TreeItem*>(model->index(row, 0, parent).internalPointer());
    out << item->itemData()->getName();
  }
  return out;
}

TEST_F(PickersTest, TreeHoldsSubDepartmentsFirstAndAnUnlistedParentBelowTheRoot) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    open(mode);
    const TreeModel* model = models(mode).model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(names(model), QStringList({u8("总部"), u8("外包")}));
    const QModelIndex top = model->index(0, 0);
    EXPECT_EQ(names(model, top),
              QStringList({u8("研发"), u8("我"), "bob", "Dan (ops)", "Room138"}));
    EXPECT_EQ(names(model, model->index(0, 0, top)), QStringList({"Alice"}));
    EXPECT_EQ(names(model, model->index(1, 0)), QStringList({"Fay"}));
    EXPECT_FALSE(find(model, "eve").isValid());  // no department listed
    EXPECT_EQ(page->pickerViews(mode).tree->model(), model);
    // Own row for the two new-meeting pickers only; fixed in every one.
    EXPECT_EQ(rows(mode), mode == 2 ? QStringList() : QStringList({"me"}));
    EXPECT_EQ(state("me"), 2);
    page->clearPickers();
  }
}

TEST_F(PickersTest, ADepartmentChainThatLoopsHangsBelowTheRoot) {
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(u8(
      R"({"statusCode":"000000","statusMsg":"success","departsInfo":[
          {"departId":"5","departName":"A","parentDepartId":"6"},
          {"departId":"6","departName":"B","parentDepartId":"5"},
          {"departId":"7","departName":"C","parentDepartId":"7"}],
          "usersInfo":[{"id":1,"departId":5,"userId":"me","name":"me"}]})")));
  self = person("me");
  open(0);
  const TreeModel* model = models(0).model;
  // Each department reaches the root; none is lost or hangs in a cycle.
  EXPECT_EQ(names(model), QStringList({"A", "B", "C"}));
}

TEST_F(PickersTest, OwnRowHasNoDeleteAndClickingItChangesNothing) {
  open(0);
  QListWidget* list = ui().listWidgetUsers;
  ASSERT_EQ(list->count(), 1);
  auto* own = qobject_cast<ConferenceMemberItem*>(list->itemWidget(list->item(0)));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name(), u8("我"));
  EXPECT_TRUE(own->form()->pushButton_delete->isHidden());
  click(0, "me");
  EXPECT_EQ(state("me"), 2);
  EXPECT_EQ(rows(0), QStringList({"me"}));
  EXPECT_EQ(page->m_pickedCount, 0);
  // A second address-book reply does not add the own row again.
  CHttpHandle::instance()->emitAddressBook();
  EXPECT_EQ(rows(0), QStringList({"me"}));
}

TEST_F(PickersTest, PickUnpickAndDeleteKeepRowsMapAndCountTogether) {
  open(0);
  click(0, "bob");
  click(0, "alice");
  EXPECT_EQ(rows(0), QStringList({"me", "bob", "alice"}));
  EXPECT_EQ(page->m_pickedCreate.keys(), QStringList({"alice", "bob"}));
  EXPECT_EQ(page->m_pickedCount, 2);
  click(0, "bob");  // unpick in the tree
  EXPECT_EQ(state("bob"), 0);
  EXPECT_EQ(rows(0), QStringList({"me", "alice"}));
  page->slot_ItemCheckedDelete("alice");
  EXPECT_EQ(state("alice"), 0);
  EXPECT_EQ(rows(0), QStringList({"me"}));
  EXPECT_TRUE(page->m_pickedCreate.isEmpty());
  EXPECT_EQ(page->m_pickedCount, 0);
  // A deleted person can be picked again.
  click(0, "alice");
  EXPECT_EQ(rows(0), QStringList({"me", "alice"}));
}

TEST_F(PickersTest, TheLimitRefusesOnePickTooMany) {
  struct Case {
    int mode;
    QString choice;  // the create page's count box
    int picks;       // persons that fit besides the fixed ones
  };
  for (const Case& c : {Case{0, "5", 4}, Case{1, "5", 5}}) {
    SCOPED_TRACE(c.mode);
    ui().comboBox_confMemberCount->setCurrentText(c.choice);
    open(c.mode);
    // The reserve page allows 16: its count box is not the limit.
    const QStringList all{"alice", "bob", "dan", "room138", "fay"};
    for (int i = 0; i < all.size(); ++i)
      click(c.mode, all[i]);
    EXPECT_EQ(page->m_pickedCount, c.picks);
    EXPECT_EQ(rows(c.mode).size(), c.picks + 1);
    if (c.picks < all.size()) {
      EXPECT_EQ(state(all.last()), 0);
      EXPECT_EQ(tip(), u8("会议方数超限！"));
    }
    page->clearPickers();
  }
}

TEST_F(PickersTest, APickInTheSearchListShowsInTheTreeAndDeleteUnchecksBoth) {
  open(1);
  page->slot_textChangedSearchReserve("ali");
  QCoreApplication::processEvents();
  EXPECT_TRUE(ui().treeView_reserve->isHidden());
  ASSERT_NE(models(1).searchModel, nullptr);
  click(1, "alice", true);
  const QModelIndex inTree = find(models(1).model, "alice");
  auto* treeItem = static_cast<TreeItem*>(inTree.internalPointer());
  EXPECT_EQ(treeItem->itemCheckState(), 1);
  EXPECT_EQ(rows(1), QStringList({"me", "alice"}));
  EXPECT_EQ(page->m_pickedReserve.keys(), QStringList({"alice"}));

  page->slot_ItemCheckedDelete("alice");
  const QModelIndex inSearch = find(models(1).searchModel, "alice");
  EXPECT_EQ(static_cast<TreeItem*>(inSearch.internalPointer())->itemCheckState(), 0);
  EXPECT_EQ(treeItem->itemCheckState(), 0);
  EXPECT_EQ(rows(1), QStringList({"me"}));
  EXPECT_EQ(page->m_pickedCount, 0);

  page->slot_textChangedSearchReserve("");
  EXPECT_FALSE(ui().treeView_reserve->isHidden());
  EXPECT_TRUE(ui().treeViewSearch_reserve->isHidden());
}

TEST_F(PickersTest, SearchMatchesMobilesLiterallyAndNamesIgnoringCase) {
  open(0);
  const struct {
    const char* text;
    QStringList found;
  } cases[] = {
      {"138", {"me", "room138", "eve"}},  // mobile, name, mobile of one in no tree
      {"a", {"alice", "dan", "fay"}},
      {"A", {"alice", "dan", "fay"}},
      {"(", {"dan"}},  // no pattern: no error, no match of every number
      {".", {}},
      {"1.0", {}},
      {"[", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    page->slot_textChangedSearch(c.text);
    QCoreApplication::processEvents();
    const TreeModelSearch* model = models(0).searchModel;
    ASSERT_NE(model, nullptr);
    QStringList found;
    for (int row = 0; row < model->rowCount(); ++row)
      found << static_cast<TreeItem*>(model->index(row, 0).internalPointer())
                   ->itemData()
                   ->getAccount();
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(ui().treeViewUsersSearch->model(), model);
  }
}

TEST_F(PickersTest, KeystrokesOfOneTurnRebuildOnceAndTheReplacedModelIsFreed) {
  open(2);
  page->slot_textChangedSearchInvite("b");
  QCoreApplication::processEvents();
  QPointer<TreeModelSearch> first = models(2).searchModel;
  QPointer<TreeDelegateSearch> firstDelegate = models(2).searchDelegate;
  ASSERT_TRUE(first);
  // Every rebuild makes a model with its view as parent.
  const auto children = [&] {
    return ui().treeView_invite_search->findChildren<TreeModelSearch*>().size();
  };
  for (const char* text : {"bo", "bob", "Bob"})
    page->slot_textChangedSearchInvite(text);
  EXPECT_EQ(models(2).searchModel, first.data());  // nothing yet in this turn
  QCoreApplication::processEvents();
  EXPECT_EQ(children(), 1);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(firstDelegate.isNull());
  EXPECT_EQ(models(2).searchModel->rowCount(), 1);  // "Bob" found bob
  EXPECT_EQ(ui().treeView_invite_search->itemDelegate(),
            static_cast<QAbstractItemDelegate*>(models(2).searchDelegate));
}

TEST_F(PickersTest, FiveThousandPersonsAreBuiltAndSearched) {
  QString users;
  for (int i = 0; i < 5000; ++i) {
    users += QString(R"(%1{"id":%2,"departId":%3,"userId":"u%2","name":"User %2","mobile":"1%4"})")
                 .arg(i ? "," : "")
                 .arg(i + 1)
                 .arg(i % 2 ? 1 : 2)
                 .arg(i + 1, 10, 10, QChar('0'));
  }
  ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(
      u8(R"({"statusCode":"000000","statusMsg":"success","departsInfo":[
          {"departId":"1","departName":"A","parentDepartId":"0"},
          {"departId":"2","departName":"B","parentDepartId":"1"}],"usersInfo":[)") +
      users + "]}"));
  self = person("u1");
  QElapsedTimer clock;
  clock.start();
  open(0);
  const QModelIndex a = models(0).model->index(0, 0);
  EXPECT_EQ(models(0).model->rowCount(a), 2500 + 1);  // B, then its 2500 persons
  page->slot_textChangedSearch("4999");
  QCoreApplication::processEvents();
  // "User 4999" and the mobiles holding 4999: 10000004999 only.
  EXPECT_EQ(models(0).searchModel->rowCount(), 1);
  page->slot_textChangedSearch("user 12");
  page->flushSearch();
  EXPECT_EQ(models(0).searchModel->rowCount(), 111);  // 12, 120-129, 1200-1299
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(PickersTest, MeetingMembersAreFixedInTheInvitePicker) {
  page->m_confInfo.field8 = 4;  // the meeting's participant limit
  open(2);
  ConferenceMemberInfo me, bob;
  me.memberId = "me";
  bob.memberId = "bob";
  page->slot_conferenceMemberInfoList({me, bob});
  EXPECT_EQ(state("bob"), 2);
  EXPECT_EQ(page->m_pickedCount, 2);
  click(2, "bob");
  EXPECT_EQ(state("bob"), 2);
  EXPECT_TRUE(rows(2).isEmpty());
  // 4 places, 2 taken: two more fit.
  for (const char* account : {"alice", "dan", "fay"})
    click(2, account);
  EXPECT_EQ(page->m_pickedCreate.keys(), QStringList({"alice", "dan"}));
  EXPECT_EQ(state("fay"), 0);
  EXPECT_EQ(ui().lab_conf_mem_count_3->text(), u8("（4/4）"));
}

TEST_F(PickersTest, TheInviteLimitCountsTheMeetingsMembersAndZeroIsNoLimit) {
  struct Case {
    int limit;  // the meeting's participant limit
    QStringList picked;
  } cases[] = {
      {0, {"alice", "dan", "fay"}},  // no limit
      {1, {}},                       // over it already
      {2, {}},                       // at it: full
      {3, {"alice"}},
      {5, {"alice", "dan", "fay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    page->m_confInfo.field8 = c.limit;
    open(2);
    ConferenceMemberInfo me, bob;
    me.memberId = "me";
    bob.memberId = "bob";
    page->slot_conferenceMemberInfoList({me, bob});
    page->tips()->setMsg(QString(), 0);  // what an earlier case showed
    for (const char* account : {"alice", "dan", "fay"})
      click(2, account);
    EXPECT_EQ(page->m_pickedCreate.keys(), c.picked);
    EXPECT_EQ(rows(2).size(), c.picked.size());
    // A refusal says why; a pick that fits says nothing.
    EXPECT_EQ(tip(), c.picked.size() < 3 ? u8("会议方数超限！") : QString());
    page->clearPickers();
  }
}

TEST_F(PickersTest, InviteSendsThePickedInKeyOrderWithoutTheOwnAccount) {
  page->m_confInfo.confId = "900100";
  open(2);
  click(2, "dan");
  click(2, "alice");
  page->m_pickedCreate.insert("zed", nullptr);  // not in the address book
  page->m_pickedCreate.insert("me", nullptr);
  page->slot_invite_meeting();
  ASSERT_EQ(invites.size(), 1);
  const Agent_RequestConfInviteMember& r = invites[0];
  EXPECT_EQ(r.confId, "900100");
  EXPECT_EQ(r.callImmediately, 1);
  EXPECT_TRUE(r.appData.isEmpty());
  EXPECT_TRUE(r.jsonString.isEmpty());
  ASSERT_EQ(r.inviteMembers.size(), 3);
  const char* want[][2] = {{"alice", "Alice"}, {"dan", "Dan (ops)"}, {"zed", "zed"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.inviteMembers[i].memberId, want[i][0]);
    EXPECT_EQ(r.inviteMembers[i].memberIdType, 2);
    EXPECT_EQ(r.inviteMembers[i].deviceType, 3);
    EXPECT_EQ(r.inviteMembers[i].field4, want[i][1]);
    EXPECT_TRUE(r.inviteMembers[i].field5.isEmpty());
  }
  EXPECT_TRUE(page->m_pickedCreate.isEmpty());
  EXPECT_EQ(state("alice"), 0);  // the page closed and cleared its pickers
}

TEST_F(PickersTest, InviteWithAnEmptyMapOrWithoutTheOwnPerson) {
  page->m_confInfo.confId = "900100";
  page->inviteMembers();
  ASSERT_EQ(invites.size(), 1);
  EXPECT_TRUE(invites[0].inviteMembers.isEmpty());
  // Nothing picked: the invite button sends nothing.
  page->slot_invite_meeting();
  EXPECT_EQ(invites.size(), 1);

  self.clear();
  page->m_pickedCreate.insert("alice", nullptr);
  page->inviteMembers();
  EXPECT_EQ(invites.size(), 1);
  EXPECT_EQ(tip(), u8("正在获取通讯录，请稍后重试"));
  // Nor is a tree built without the own person.
  open(0);
  EXPECT_EQ(models(0).model, nullptr);
}

}  // namespace
