// The join page's invitee pickers: the address-book tree of the quick
// meeting, the reserve and the invite pages, the search list that replaces
// the tree while text is typed, the picked persons' rows, and the
// invitation of the picked persons into a running meeting.

#include <QComboBox>
#include <QDebug>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QSet>
#include <QTreeView>

#include "agents/conference_agent.h"
#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "lobby/loginjoin.h"
#include "mainwindow/addressbook/conference_member_item.h"
#include "mainwindow/addressbook/tree_delegate.h"
#include "mainwindow/addressbook/tree_delegate_search.h"
#include "mainwindow/addressbook/tree_item.h"
#include "mainwindow/addressbook/tree_model.h"
#include "mainwindow/addressbook/tree_model_search.h"
#include "ui_joinpage.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Shown whenever selfPerson() yields nobody: after an address book reply and before an invitation.
const char kNoBookTip[] = "正在获取通讯录，请稍后重试";

// Gives |view| a new model and delegate and frees the ones they replace
// (with the selection model the view made for the old model).
template <typename Model, typename Delegate>
void replaceOnView(QTreeView* view, Model*& model, Model* newModel, Delegate*& delegate,
                   Delegate* newDelegate) {
  // Read before setModel, which gives the view a new selection model and leaves the old one for
  // the caller to delete. On the first call it is null, as are the old model and delegate, and
  // deleting null does nothing.
  QItemSelectionModel* oldSelection = view->selectionModel();
  view->setModel(newModel);
  view->setItemDelegate(newDelegate);
  // The deletes wait until the view has its new model and delegate, so that it never points at
  // freed objects.
  delete oldSelection;
  delete delegate;
  delete model;
  // Both parameters are references to the page's stored pointers, so the next rebuild finds here
  // what it has to free.
  model = newModel;
  delegate = newDelegate;
}

// Shows |newModel| on |view| with a new delegate of its kind, whose checks
// reach the page.
template <typename Model, typename Delegate>
void showOnView(loginjoin* page, QTreeView* view, Model*& model, Model* newModel,
                Delegate*& delegate) {
  auto* newDelegate = new Delegate(view);
  QObject::connect(newDelegate, &Delegate::signal_ItemCheck, page, &loginjoin::slot_ItemCheck);
  replaceOnView(view, model, newModel, delegate, newDelegate);
}

// A person's row under |parent|.
void appendPerson(TreeItem* parent, const QSharedPointer<AddressBookPerson>& person) {
  // Tree rows and search rows are made from the same shared person records in m_persons. The
  // parent is told of the child separately, since both directions of the link are needed.
  auto* item = new TreeItem(person, parent);
  item->setType(TreeItem::kPerson);
  parent->appendChild(item);
}

}  // namespace

// Create and invite share m_pickedCreate, while reserve has a map of its own. A mode outside the
// three gets the create page's views, so callers that must do nothing without an open picker test
// m_pickMode themselves.
loginjoin::PickerViews loginjoin::pickerViews(int mode) {
  switch (mode) {
    case kPickReserve:
      return {ui_->treeView_reserve, ui_->lineEdit_SearchReserve, ui_->treeViewSearch_reserve,
              ui_->listWidget_reserve, &m_pickedReserve, &m_reservePicker};
    case kPickInvite:
      return {ui_->treeView_invite, ui_->lineEdit_invite_search, ui_->treeView_invite_search,
              ui_->listWidget_invite, &m_pickedCreate, &m_invitePicker};
    default:
      return {ui_->treeViewUsers, ui_->lineEdit_Search, ui_->treeViewUsersSearch,
              ui_->listWidgetUsers, &m_pickedCreate, &m_createPicker};
  }
}

void loginjoin::slot_get_AddressBook_respond(
    QList<QSharedPointer<AddressBookDepartment>> departmentList,
    QList<QSharedPointer<AddressBookPerson>> personList) {
  qDebug() << "loginjoin::slot_get_AddressBook_respond from http";
  // Stored before any early return, because the search reads m_persons even when no tree is built.
  m_departments = departmentList;
  m_persons = personList;
  const PersonList self = selfPerson();
  if (self.isEmpty() || !self.first()) {
    showTip(u8(kNoBookTip), 2000);
    return;
  }
  // A reply can come while no picker is open; pickerViews would then hand out the create page's
  // views.
  if (m_pickMode < kPickCreate || m_pickMode > kPickInvite)
    return;
  buildTree(m_pickMode);
  const QSharedPointer<AddressBookPerson>& me = self.first();
  // The invite picker gets no own row: there the meeting's members are what is fixed.
  if (m_pickMode != kPickInvite) {
    const QString account = me->getAccount();
    QListWidget* list = pickerViews(m_pickMode).list;
    bool shown = false;
    // The own row is not in the picked map, so a repeated reply can find it only by going through
    // the row widgets.
    for (int row = 0; row < list->count() && !shown; ++row) {
      auto* widget = qobject_cast<ConferenceMemberItem*>(list->itemWidget(list->item(row)));
      shown = widget && widget->account() == account;
    }
    if (!shown) {
      QString name;
      const PersonList known = CHttpHandle::instance()->getPersonById(account);
      if (!known.isEmpty() && known.last())
        name = known.last()->getName();
      if (name.isEmpty())
        name = me->getName();
      if (name.isEmpty())
        name = account;
      // The own person is neither entered in the picked map nor counted in m_pickedCount;
      // applyPickLimit makes up for it with its fixed place and its + 1.
      addPickedRow(m_pickMode, account, name, false);
    }
  }
  // State 2 marks a person as fixed: a click neither picks nor unpicks them.
  me->setCheckState(2);
  // The limit lives in the model, so a newly built tree has to be given it again.
  applyPickLimit();
}

// Works in three passes: make an item for each department, link them, then add the persons. Making
// all items first lets a department be listed before its parent, and adding persons last puts
// sub-departments above them.
void loginjoin::buildTree(int mode) {
  const PickerViews v = pickerViews(mode);
  v.tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  v.tree->setSelectionMode(QAbstractItemView::SingleSelection);
  v.tree->setFocusPolicy(Qt::NoFocus);
  v.tree->setHeaderHidden(true);

  auto* model = new TreeModel(QStringList{u8("通讯录")}, v.tree);
  connect(model, &TreeModel::signal_ItemChecked, this, &loginjoin::slot_ItemChecked);
  connect(model, &TreeModel::signal_showTips, this, &loginjoin::slot_showTips);
  TreeItem* root = model->rootItem();

  m_itemsByDepartment.clear();
  QList<QPair<QSharedPointer<AddressBookDepartment>, TreeItem*>> made;
  QMap<int, int> parentOf;
  for (const QSharedPointer<AddressBookDepartment>& d : m_departments) {
    if (!d)
      continue;
    auto* item = new TreeItem(d, nullptr);
    item->setType(TreeItem::kDepartment);
    made.append({d, item});
    // If an id is listed twice, the later item takes its place in the map and receives the persons
    // and sub-departments; the earlier one still gets a row.
    m_itemsByDepartment.insert(d->getId(), item);
    parentOf.insert(d->getId(), d->getParentId());
  }
  for (const auto& entry : made) {
    const int id = entry.first->getId();
    // A department stays below the root if its parent id is 0 or is not in the list.
    TreeItem* parent = root;
    const int parentId = entry.first->getParentId();
    if (parentId != 0 && m_itemsByDepartment.contains(parentId)) {
      // A chain of parents that comes back to the department would hang it
      // (and its chain) out of reach of the root: it goes below the root.
      QSet<int> seen{id};
      int up = parentId;
      bool loops = false;
      // Climbs until it meets 0, an unlisted id or one already seen. With 5 under 6 and 6 under 5,
      // the climb from 5 goes to 6 and back to 5, so 5 goes below the root, and likewise 6. A
      // department whose ancestors form a loop without it ends there too.
      while (up != 0 && parentOf.contains(up)) {
        if (seen.contains(up)) {
          loops = true;
          break;
        }
        seen.insert(up);
        up = parentOf.value(up);
      }
      if (!loops && m_itemsByDepartment.value(parentId) != entry.second)
        parent = m_itemsByDepartment.value(parentId);
    }
    entry.second->setParentItem(parent);
    parent->appendChild(entry.second);
  }
  for (const QSharedPointer<AddressBookPerson>& p : m_persons) {
    if (!p)
      continue;
    bool ok = false;
    const int departId = p->getDepartIdText().toInt(&ok);
    // A person whose department id is no number or is not listed gets no tree row, but the search
    // still finds them, as it goes through m_persons.
    if (!ok || !m_itemsByDepartment.contains(departId))
      continue;
    appendPerson(m_itemsByDepartment.value(departId), p);
  }

  showOnView(this, v.tree, v.models->model, model, v.models->delegate);
}

// Gives the tree model the number of picks it may hold in total, not the places left, so the value
// stays the same while persons are picked. A create limit of 5 less the own place gives 4; a
// meeting for 4 with 2 members gives 2. At 2 of 2 the difference would be 0, which means no limit,
// hence kNoPlaces.
void loginjoin::applyPickLimit() {
  int limit = 0;
  int fixed = 0;
  switch (m_pickMode) {
    case kPickCreate:
      // Text that is no number converts to 0, which sets no limit.
      m_createLimit = ui_->comboBox_confMemberCount->currentText().toInt();
      limit = m_createLimit;
      fixed = 1;
      break;
    case kPickReserve:
      m_reserveLimit = 16;
      limit = m_reserveLimit;
      fixed = 1;
      break;
    case kPickInvite:
      m_createLimit = m_confInfo.field8;
      limit = m_createLimit;
      fixed = m_meetingMembers;
      break;
    default:
      return;
  }
  // 0 leaves the picker open; a limit the fixed rows already fill (a
  // meeting at or over its participant limit) takes no one more.
  if (TreeModel* model = pickerViews(m_pickMode).models->model)
    model->setLimit(limit <= 0 ? 0 : limit > fixed ? limit - fixed : TreeModel::kNoPlaces);
  // The invite picker's count holds the meeting's members already.
  slot_showTips(false, m_pickMode == kPickInvite ? m_pickedCount : m_pickedCount + 1);
}

// Returns the list item so that slot_ItemChecked can keep it in the picked map and find the row
// again by account.
QListWidgetItem* loginjoin::addPickedRow(int mode, const QString& account, const QString& name,
                                         bool deletable) {
  QListWidget* list = pickerViews(mode).list;
  auto* row = new ConferenceMemberItem;
  row->setMemberInfo(account, name);
  row->setDeleteVisible(deletable);
  auto* item = new QListWidgetItem(list);
  // The list lays out an item by its size hint, not by the widget set on it.
  item->setSizeHint(row->size());
  list->setItemWidget(item, row);
  connect(row, &ConferenceMemberItem::sig_clickItemDelete, this,
          &loginjoin::slot_ItemCheckedDelete);
  return item;
}

// Takes the row away but leaves the map entry, which then points at a deleted item: callers must
// remove or overwrite it right after. A null entry, as keepAccounts makes, has no row to remove.
void loginjoin::removePickedRow(int mode, const QString& account) {
  const PickerViews v = pickerViews(mode);
  QListWidgetItem* item = v.picked->value(account);
  if (!item)
    return;
  const int row = v.list->row(item);
  if (row >= 0)
    delete v.list->takeItem(row);
}

// Clicks in the tree and in the search list both arrive here and both toggle through the tree
// model, the one that holds the limit.
void loginjoin::slot_ItemCheck(QModelIndex index) {
  const PickerViews v = pickerViews(m_pickMode);
  if (!v.models->model || m_pickMode < kPickCreate)
    return;
  v.models->model->setData(index, QString(), TreeModel::kToggleCheckRole);
  // The same person can show in both views, so both are told to refresh.
  Q_EMIT v.models->model->layoutChanged();
  if (v.models->searchModel)
    Q_EMIT v.models->searchModel->layoutChanged();
}

// Receives the result of a toggle from either model: 1 adds a row, 0 removes it, and other states,
// such as the fixed 2, change nothing.
void loginjoin::slot_ItemChecked(QModelIndex index, int checked) {
  auto* item = static_cast<TreeItem*>(index.internalPointer());
  if (!item || !item->itemData() || m_pickMode < kPickCreate)
    return;
  const QString account = item->itemData()->getAccount();
  const QString name = item->itemData()->getName();
  qDebug() << "index: " << index;
  qDebug() << "checked: " << checked;
  qDebug() << "account: " << account << "name: " << name;
  const PickerViews v = pickerViews(m_pickMode);
  if (checked == 1) {
    removePickedRow(m_pickMode, account);  // a row left from an earlier pick
    v.picked->insert(account, addPickedRow(m_pickMode, account, name, true));
    ++m_pickedCount;
  } else if (checked == 0) {
    // The row goes first, since removePickedRow looks it up through the map entry that the next
    // step removes.
    removePickedRow(m_pickMode, account);
    if (v.picked->remove(account))
      --m_pickedCount;
  } else {
    return;
  }
  applyPickLimit();
}

void loginjoin::slot_ItemCheckedDelete(QString account) {
  const PickerViews v = pickerViews(m_pickMode);
  // A second delete for the same account stops here, so the count drops once per pick.
  if (!v.picked->contains(account))
    return;
  removePickedRow(m_pickMode, account);
  for (TreeModel* model : {v.models->model}) {
    if (model) {
      model->uncheckByAccount(account);
      Q_EMIT model->layoutChanged();
    }
  }
  // The search list has items of its own, which need unchecking besides those of the tree.
  if (v.models->searchModel) {
    v.models->searchModel->uncheckByAccount(account);
    Q_EMIT v.models->searchModel->layoutChanged();
  }
  v.picked->remove(account);
  --m_pickedCount;
  qDebug() << "account: " << account;
  applyPickLimit();
}

void loginjoin::slot_textChangedSearch(QString text) {
  searchChanged(kPickCreate, text);
}

void loginjoin::slot_textChangedSearchReserve(QString text) {
  searchChanged(kPickReserve, text);
}

void loginjoin::slot_textChangedSearchInvite(QString text) {
  searchChanged(kPickInvite, text);
}

void loginjoin::searchChanged(int mode, const QString& text) {
  const PickerViews v = pickerViews(mode);
  // Stored even when a rebuild is already queued: after "bo", "bob" and "Bob" in one turn, the
  // single rebuild reads "Bob".
  m_searchText[mode] = text;
  if (text.isEmpty()) {
    v.tree->show();
    v.searchView->hide();
    return;
  }
  v.tree->hide();
  v.searchView->show();
  // Typing fast sends several texts per turn of the event loop; the
  // list is built once, for the last.
  if (m_searchQueued[mode])
    return;
  m_searchQueued[mode] = true;
  // With the page as context, Qt drops the queued call if the page is destroyed first.
  QMetaObject::invokeMethod(this, [this, mode] { rebuildSearch(mode); }, Qt::QueuedConnection);
}

// Builds the waiting lists at once instead of on the next turn of the event loop. The queued calls
// still come, but find their flag cleared.
void loginjoin::flushSearch() {
  for (int mode = kPickCreate; mode <= kPickInvite; ++mode) {
    if (m_searchQueued[mode])
      rebuildSearch(mode);
  }
}

void loginjoin::rebuildSearch(int mode) {
  if (!m_searchQueued[mode])
    return;  // already run by flushSearch
  // Cleared before the empty-text return; left set, it would keep searchChanged from ever queueing
  // another rebuild for this mode.
  m_searchQueued[mode] = false;
  const QString text = m_searchText[mode];
  if (text.isEmpty())
    return;
  const PickerViews v = pickerViews(mode);
  auto* model = new TreeModelSearch(QStringList{u8("搜索结果")}, v.searchView);
  connect(model, &TreeModelSearch::signal_ItemChecked, this, &loginjoin::slot_ItemChecked);
  TreeItem* root = model->rootItem();
  // A literal match: the text is no pattern.
  for (const QSharedPointer<AddressBookPerson>& p : m_persons) {
    if (!p)
      continue;
    // "138" finds a person by mobile or by a name such as Room138, and "(" finds "Dan (ops)";
    // "1.0" matches only those very characters.
    if (p->getMobile().contains(text) || p->getName().contains(text, Qt::CaseInsensitive))
      appendPerson(root, p);
  }
  showOnView(this, v.searchView, v.models->searchModel, model, v.models->searchDelegate);
}

void loginjoin::slot_invite_meeting() {
  // inviteMembers would send a request even with no members, so the empty case is caught here. The
  // pickers are cleared only afterwards, as it reads the picked map.
  if (!m_pickedCreate.isEmpty())
    inviteMembers();
  clearPickers();
  close();
}

void loginjoin::inviteMembers() {
  const PersonList self = selfPerson();
  if (self.isEmpty() || !self.first()) {
    showTip(u8(kNoBookTip), 2000);
    return;
  }
  m_pickedCreate.remove(self.first()->getAccount());
  // QMap keeps its keys sorted, so the invitation lists accounts in key order, not in the order of
  // picking.
  const QStringList accounts = m_pickedCreate.keys();
  m_pickedCreate.clear();
  sendInvitation(m_confInfo.confId, accounts, 1);
}

void loginjoin::sendInvitation(const QString& confId, const QStringList& accounts,
                               int callImmediately) {
  Agent_RequestConfInviteMember request;
  request.confId = confId;
  request.callImmediately = callImmediately;
  for (const QString& account : accounts) {
    Agent_ConfInviteMember member;
    member.memberId = account;
    member.memberIdType = 2;
    member.deviceType = 3;
    const PersonList known = CHttpHandle::instance()->getPersonById(account);
    // An account the address book does not know, or one without a record, is sent with the account
    // itself as its name.
    member.field4 = !known.isEmpty() && known.last() ? known.last()->getName() : account;
    request.inviteMembers.append(member);
  }
  Q_EMIT Conference_Agent::instance()->sig_conferenceInviteMember(request);
}

void loginjoin::keepAccounts(QMap<QString, QListWidgetItem*>& picked,
                             const QStringList& accounts) {
  // Keeps accounts without rows: the null values replace pointers to list items, so none can
  // outlive its row. The rows themselves are not deleted here.
  picked.clear();
  for (const QString& account : accounts)
    picked.insert(account, nullptr);
}

void loginjoin::slot_conferenceMemberInfoList(QList<ConferenceMemberInfo> listMemberInfo) {
  if (m_pickMode == kPickInvite) {
    for (const ConferenceMemberInfo& member : listMemberInfo) {
      const PersonList known = CHttpHandle::instance()->getPersonById(member.memberId);
      // Fixes each member that the address book knows, so that someone already in the meeting
      // cannot be picked.
      if (!known.isEmpty() && known.last())
        known.last()->setCheckState(2);
    }
  }
  m_pickedCount = listMemberInfo.size();
  // Kept apart from m_pickedCount, which goes on growing with each pick. With a limit of 4 and 2
  // members both start at 2; after two picks the count is 4, while the fixed places are still 2.
  m_meetingMembers = listMemberInfo.size();
  applyPickLimit();
}
