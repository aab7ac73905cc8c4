#pragma once

// A join page with a small address book, and the conference agent's
// create, invite and delete requests kept in lists instead of reaching
// the library. The signed-in user is "me".

#include <QCoreApplication>
#include <QListWidget>

#include <functional>

#include "agents/conference_agent.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "lobby/loginjoin.h"
#include "core/records/address_book_person.h"
#include "mainwindow/addressbook/conference_member_item.h"
#include "mainwindow/addressbook/tree_model.h"
#include "mainwindow/addressbook/tree_delegate.h"
#include "mainwindow/addressbook/tree_delegate_search.h"
#include "mainwindow/addressbook/tree_model_search.h"
#include "widgets/c_tips_msg.h"
#include "ui_joinpage.h"

// Departments: 1 "总部" (top), 2 "研发" below it, 3 "外包" whose parent 99
// is not listed. Persons: me, alice, bob, dan, room138, fay in 1 or 2;
// eve without a department (in no tree).
inline const char* pickerBook() {
  return R"js({"statusCode":"000000","statusMsg":"success",
    "departsInfo":[
      {"departId":"1","departName":"总部","parentDepartId":"0"},
      {"departId":"2","departName":"研发","parentDepartId":"1"},
      {"departId":"3","departName":"外包","parentDepartId":"99"}],
    "usersInfo":[
      {"id":1,"departId":1,"userId":"me","name":"我","mobile":"13800000001"},
      {"id":2,"departId":2,"userId":"alice","name":"Alice","mobile":"15900001111"},
      {"id":3,"departId":1,"userId":"bob","name":"bob","mobile":"13912345678"},
      {"id":4,"departId":1,"userId":"dan","name":"Dan (ops)","mobile":"17000000000"},
      {"id":5,"departId":1,"userId":"room138","name":"Room138","mobile":"17100000000"},
      {"id":6,"departId":3,"userId":"fay","name":"Fay","mobile":"17200000000"},
      {"id":7,"departId":0,"userId":"eve","name":"Eve","mobile":"18600001380"}]})js";
}

class PickerFixture : public ::testing::Test, public QObject {
 protected:
  void SetUp() override {
    Conference_Agent* a = Conference_Agent::instance();
    disconnect(a, &Conference_Agent::sig_createConference, a, nullptr);
    disconnect(a, &Conference_Agent::sig_conferenceInviteMember, a, nullptr);
    disconnect(a, &Conference_Agent::sig_deleteConference, a, nullptr);
    connect(a, &Conference_Agent::sig_createConference, &requests_,
            [this](Agent_RequestCreateConf r) { creates << r; });
    connect(a, &Conference_Agent::sig_conferenceInviteMember, &requests_,
            [this](Agent_RequestConfInviteMember r) { invites << r; });
    connect(a, &Conference_Agent::sig_deleteConference, &requests_,
            [this](Agent_RequestDeleteConf r) { deletes << r; });
    ASSERT_TRUE(CHttpHandle::instance()->parseAddressBook(QString::fromUtf8(pickerBook())));
    page = new loginjoin;
    page->setSelfPersonSource([this] { return self; });
    self = person("me");
    page->m_userId = "me";
    page->m_userName = QString::fromUtf8("我");
  }
  void TearDown() override {
    delete page;
    QCoreApplication::processEvents();
  }

  static loginjoin::PersonList person(const QString& account) {
    return CHttpHandle::instance()->getPersonById(account);
  }
  static int state(const QString& account) { return person(account).last()->getCheckState(); }
  Ui::joinpage& ui() { return *page->form(); }

  // Opens picker |mode| as its entry does and delivers the address book.
  void open(int mode) {
    page->m_pickMode = mode;
    page->m_pickedCount = 0;
    CHttpHandle::instance()->emitAddressBook();
  }
  loginjoin::Picker& models(int mode) { return *page->pickerViews(mode).models; }

  // The row of |account| in |model| (depth first), invalid when none.
  static QModelIndex find(const QAbstractItemModel* model, const QString& account,
                          const QModelIndex& parent = QModelIndex()) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      auto* item = static_cast<TreeItem*>(index.internalPointer());
      if (item->type() == TreeItem::kPerson && item->itemData()->getAccount() == account)
        return index;
      const QModelIndex below = find(model, account, index);
      if (below.isValid())
        return below;
    }
    return QModelIndex();
  }
  void click(int mode, const QString& account, bool inSearch = false) {
    const QAbstractItemModel* model = inSearch
                                          ? static_cast<QAbstractItemModel*>(models(mode).searchModel)
                                          : models(mode).model;
    const QModelIndex index = find(model, account);
    ASSERT_TRUE(index.isValid()) << account.toStdString();
    page->slot_ItemCheck(index);
  }
  // The accounts of the picked rows, in list order.
  QStringList rows(int mode) {
    QListWidget* list = page->pickerViews(mode).list;
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
      auto* w = qobject_cast<ConferenceMemberItem*>(list->itemWidget(list->item(i)));
      out << (w ? w->account() : QString("?"));
    }
    return out;
  }
  QString tip() const { return page->tips()->text(); }

  loginjoin* page = nullptr;
  loginjoin::PersonList self;
  QList<Agent_RequestCreateConf> creates;
  QList<Agent_RequestConfInviteMember> invites;
  QList<Agent_RequestDeleteConf> deletes;
  QObject requests_;  // the recording connections live as long as the test
};
