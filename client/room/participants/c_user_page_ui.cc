/*
 * Runs the participant page: one list of people who have joined and one of people still awaited,
 * each row carrying a CUserItem widget. The form is built on the first call of w(), and rows added
 * while their list is off screen wait for placeWaitingRows() to put their widgets on the view. The
 * joined list is the source of truth; joinedById_ finds its items by id, and levelSlots_, derived
 * from that index, serves the frequent audio level reports. Both are marked stale or checked on
 * use and rebuilt when needed. Changes of hand, camera or host re-sort the rows through
 * moveUserItem(), and user actions leave the page as signals.
 */
#include "room/participants/c_user_page_ui.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "panels/c_user_item.h"
#include "panels/panel_icons.h"
#include "room/faces/room_window_face.h"
#include "shell/string_vars.h"

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

QString idOf(const vexo::nyx::User& user) {
  return QString::fromStdString(user.userId);
}

// The account part of a user id: before the first "@", read in place.
QStringRef accountOf(const QString& uid) {
  // "acc@20" gives "acc"; an id without "@" is all account. The result points into |uid|, so it
  // must not outlive that string.
  const int at = uid.indexOf(QLatin1Char('@'));
  return at < 0 ? QStringRef(&uid) : uid.leftRef(at);
}

// The same account on two devices counts as one person: "acc@1" and "acc@20" match. Use it only
// where that is wanted; removal and the index compare whole ids.
bool samePerson(const QString& a, const QString& b) {
  return a == b || accountOf(a) == accountOf(b);
}

// Assistive tools read a row of the lists, not the widget set on it: the
// row carries the name its widget shows (with the host mark).
void nameRowForAssistiveTools(QListWidgetItem* row, const CUserItem* item) {
  // Must be called again after a rename or a change of the host mark, since the row holds a copy
  // of the text.
  if (row && item)
    row->setData(Qt::AccessibleTextRole, item->nameText());
}

// A row carries its participant item, so that walks over the rows need not
// ask the view for each row's widget (which builds and drops a persistent
// index every time). The pointer clears itself should the item go first.
constexpr int kUserItemRole = Qt::UserRole + 1;
// Set on a row whose widget is not on the view yet (its list has not been
// on screen since the row came).
constexpr int kWaitingRole = Qt::UserRole + 2;

CUserItem* itemAt(QListWidget* list, int row) {
  // Null for a row out of range, for a row without the pointer, and once the item is destroyed, so
  // callers check the result.
  QListWidgetItem* item = list->item(row);
  return item ? item->data(kUserItemRole).value<QPointer<CUserItem>>().data() : nullptr;
}

// Takes back the styling Qt queued for |object| and its children when
// they were made; showing a widget styles it and its children anyway.
void dropQueuedPolish(QObject* object) {
  // removePostedEvents() clears only the receiver it is given, hence the walk down through the
  // children.
  QCoreApplication::removePostedEvents(object, QEvent::PolishRequest);
  for (QObject* child : object->children())
    dropQueuedPolish(child);
}

QPushButton* pushButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

QLabel* label(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// The menu and its actions exist from the start, but the form's widgets only when |build| is Now.
// Otherwise the first w() makes them, so code here must not touch widgets_ directly.
CUserPageUi::CUserPageUi(QWidget* parent, FormBuild build) : QWidget(parent) {
  setObjectName("userpage");
  resize(353, 520);
  setMinimumSize(352, 520);
  setMaximumSize(353, 520);
  // Made before the actions, because addMenuAction() adds each of them to it.
  menu_ = new QMenu(this);
  setWindowTitle(u("参会人"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Goes to setVisible(false), which does not build the form.
  hide();
  roomWindow_ = nullptr;
  combined_ = false;

  combine_ = addMenuAction("combin", getStringVar("nyx3.meeting.merge_window"));
  combine_->setChecked(false);
  putdownAll_ = addMenuAction("putdownAll", u("放下所有手"));
  connect(combine_, &QAction::triggered, this, &CUserPageUi::slots_combinwnd);
  connect(putdownAll_, &QAction::triggered, this,
          [this](bool) { slot_putdwonAll(); });

  // Kept as a replaceable function because exec() blocks until the menu is closed.
  menuRunner_ = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
  if (build == FormBuild::Now)
    w();
}

// The way to the form's widgets, building them on first use. It is const because plain getters
// such as searchKey() may be the first to need the form.
CUserPageUi::Widgets& CUserPageUi::w() const {
  if (!formBuilt_) {
    // Set before the build: buildForm() and finishForm() call w() themselves and would otherwise
    // recurse without end. During the build, w() therefore returns pointers that may not be filled
    // in yet.
    formBuilt_ = true;
    const_cast<CUserPageUi*>(this)->buildForm();
  }
  return widgets_;
}

// show() and hide() both arrive here. Only showing needs the form, so a page that is never shown
// can stay unbuilt.
void CUserPageUi::setVisible(bool visible) {
  if (visible) {
    w();
    // Placed while the page is still hidden: no row is drawn or laid out
    // twice on the way.
    placeWaitingRows();
  }
  QWidget::setVisible(visible);
}

// Sets the starting state and the connections once buildForm() has filled in the widgets; it
// relies on those pointers being set.
void CUserPageUi::finishForm() {
  w().muteAll_->hide();
  w().unmuteAll_->hide();
  w().putdown_->hide();
  w().more_->setPopupMode(QToolButton::InstantPopup);
  w().list_->setMouseTracking(true);
  // The lists are watched for being shown, which places their waiting rows. The host buttons are
  // watched for being shown or hidden, which voids hostButtonsFor_.
  w().list_->installEventFilter(this);
  w().willList_->installEventFilter(this);
  for (QWidget* b : hostButtons())
    b->installEventFilter(this);

  connect(w().muteAll_, &QPushButton::clicked, this, &CUserPageUi::slot_muteall);
  connect(w().unmuteAll_, &QPushButton::clicked, this,
          &CUserPageUi::slot_unMuteAll);
  connect(w().forbiddenCams_, &QPushButton::clicked, this,
          &CUserPageUi::slot_forbiddenCams);
  connect(w().unforbiddenCams_, &QPushButton::clicked, this,
          &CUserPageUi::slot_forbiddenCams);
  connect(w().handup_, &QPushButton::clicked, this, &CUserPageUi::slot_handup);
  connect(w().putdown_, &QPushButton::clicked, this, &CUserPageUi::slot_putdown);
  connect(w().more_, &QToolButton::clicked, this, &CUserPageUi::slot_more);
  connect(w().searchUser_, &QPushButton::clicked, this,
          &CUserPageUi::slot_searchUser);
  connect(w().search2_, &QPushButton::clicked, this, &CUserPageUi::slot_searchUser);
  connect(w().quitSearch_, &QPushButton::clicked, this,
          &CUserPageUi::slot_quitSearch);
  connect(w().searchKey_, &QLineEdit::textChanged, this,
          &CUserPageUi::slot_searchKeyChanged);
  w().searchKey_->setPlaceholderText(u("请输入想要搜索的名字"));
  w().quitSearch_->setText(u("取消"));
  w().searchUser_->setText(u("搜索"));
  w().search2_->setText(u("搜索"));
  w().forbiddenCams_->setText(u("全员禁用视频"));
  w().unforbiddenCams_->setText(u("取消全员禁用视频"));

  // Hidden explicitly, so it stays closed when the page shows. isHidden() then tells whether the
  // search is open even while the page itself is off screen, which addItem() relies on.
  w().search_->hide();

  for (QWidget* b : {static_cast<QWidget*>(w().putdown_),
                     static_cast<QWidget*>(w().handup_),
                     static_cast<QWidget*>(w().more_),
                     static_cast<QWidget*>(w().forbiddenCams_),
                     static_cast<QWidget*>(w().unforbiddenCams_),
                     static_cast<QWidget*>(w().searchUser_),
                     static_cast<QWidget*>(w().search2_)})
    b->hide();
  connect(w().close_, &QPushButton::clicked, this, &QWidget::close);
  // A wish that setTipVisible() stored before the form existed: below 0 means none, 0 hide, 1
  // show. formBuilt_ is already true, so this call reaches the widgets.
  if (pendingTip_ >= 0)
    setTipVisible(pendingTip_ == 1);
}

// The page is also the parent of the menu and the actions. Deleting them here takes them off its
// child list, so the base destructor does not delete them again.
CUserPageUi::~CUserPageUi() {
  menu_->removeAction(combine_);
  menu_->removeAction(putdownAll_);
  delete combine_;
  delete putdownAll_;
  delete menu_;
}

// Reached through w() alone; a second run would make a second set of widgets. It stacks four
// bands: title bar, joined list, awaited list with the mute buttons, and the bottom buttons.
void CUserPageUi::buildForm() {
  auto* outer = new QVBoxLayout(this);
  outer->setObjectName("verticalLayout_3");
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* central = new QWidget(this);
  central->setObjectName("userpageCentralWidget");
  outer->addWidget(central);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setObjectName("verticalLayout_4");
  centralLayout->setSpacing(0);
  centralLayout->setContentsMargins(0, 0, 0, 22);

  auto* titleBar = new QWidget(central);
  titleBar->setObjectName("widget_member_title");
  titleBar->setFixedHeight(52);
  auto* titleLayout = new QHBoxLayout(titleBar);
  titleLayout->setObjectName("horizontalLayout_2");
  titleLayout->setSpacing(0);
  titleLayout->setContentsMargins(33, 0, 14, 0);
  // This spacer and its twin share the free width, which puts the title and count near the middle:
  // 33 pixels of margin on the left stand against 24 for the close button plus 14 of margin on the
  // right.
  titleLayout->addItem(
      new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  w().title_ = label("lab_userpage_title", u("参会人"), titleBar);
  // The figures stand in until updateUserCount() writes real ones.
  w().count_ = label("lab_userpage_count", u("（1/2）"), titleBar);
  titleLayout->addWidget(w().title_);
  titleLayout->addWidget(w().count_);
  titleLayout->addItem(
      new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  w().close_ = pushButton("main_close", QString(), titleBar);
  w().close_->setFixedSize(24, 24);
  titleLayout->addWidget(w().close_);
  centralLayout->addWidget(titleBar);

  auto* joined = new QWidget(central);
  joined->setObjectName("widget_2");
  auto* joinedLayout = new QVBoxLayout(joined);
  joinedLayout->setObjectName("verticalLayout");
  // Only the left and top margins are fixed; right and bottom keep the layout's defaults.
  QMargins m = joinedLayout->contentsMargins();
  joinedLayout->setContentsMargins(9, 15, m.right(), m.bottom());
  w().tip_ = new QWidget(joined);
  w().tip_->setObjectName("widget_tip");
  w().tip_->setMinimumHeight(20);
  auto* tipLayout = new QHBoxLayout(w().tip_);
  tipLayout->setObjectName("horizontalLayout");
  tipLayout->setSpacing(30);
  tipLayout->setContentsMargins(60, 0, 10, 0);
  w().userNumber_ = label("label_userNumber", QString(), w().tip_);
  w().userNumber_->setAlignment(Qt::AlignCenter);
  w().search2_ = pushButton("pushButton_search_user2", QString(), w().tip_);
  w().search2_->setMaximumWidth(32);
  tipLayout->addWidget(w().userNumber_);
  tipLayout->addWidget(w().search2_);
  joinedLayout->addWidget(w().tip_);
  w().search_ = new QWidget(joined);
  w().search_->setObjectName("widget_search");
  w().search_->setMinimumHeight(20);
  w().search_->setMaximumHeight(30);
  auto* searchLayout = new QHBoxLayout(w().search_);
  searchLayout->setObjectName("hbtnlayout");
  searchLayout->setSpacing(30);
  searchLayout->setContentsMargins(10, 0, 10, 0);
  w().searchKey_ = new QLineEdit(w().search_);
  w().searchKey_->setObjectName("lineEdit_searchKey");
  w().quitSearch_ = pushButton("pushButton_quitSearch", QString(), w().search_);
  searchLayout->addWidget(w().searchKey_);
  searchLayout->addWidget(w().quitSearch_);
  joinedLayout->addWidget(w().search_);
  joinedLayout->addWidget(label("lab_userpage_userin", u("已进入"), joined));
  w().list_ = new QListWidget(joined);
  w().list_->setObjectName("listWidget");
  joinedLayout->addWidget(w().list_);
  centralLayout->addWidget(joined);

  auto* will = new QWidget(central);
  will->setObjectName("widget_3");
  auto* willLayout = new QVBoxLayout(will);
  willLayout->setObjectName("verticalLayout_2");
  willLayout->addWidget(label("lab_userpage_userwill", u("待进入"), will));
  w().willList_ = new QListWidget(will);
  w().willList_->setObjectName("listWidget_will");
  willLayout->addWidget(w().willList_);
  auto* muteRow = new QHBoxLayout;
  muteRow->setObjectName("horizontalLayout_7");
  // Here only the top margin is replaced, so the buttons sit closer to the list above.
  m = muteRow->contentsMargins();
  muteRow->setContentsMargins(m.left(), 0, m.right(), m.bottom());
  w().muteAll_ = pushButton("pushButton_muteall", u("全体静音"), will);
  w().muteAll_->setMaximumSize(100, 28);
  w().muteAll_->setIconSize(QSize(100, 28));
  w().unmuteAll_ = pushButton("pushButton_unmuteall", u("取消全体静音"), will);
  w().unmuteAll_->setMaximumSize(100, 28);
  w().unmuteAll_->setIconSize(QSize(82, 28));
  muteRow->addWidget(w().muteAll_);
  muteRow->addWidget(w().unmuteAll_);
  willLayout->addLayout(muteRow);
  centralLayout->addWidget(will);

  auto* bottom = new QWidget(central);
  bottom->setObjectName("widget");
  bottom->setMaximumHeight(30);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setObjectName("hbtnlayout1");
  bottomLayout->setContentsMargins(3, 0, 3, 0);
  w().putdown_ = pushButton("pushButton_putdown", QString(), bottom);
  w().putdown_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  w().handup_ = pushButton("pushButton_handup", QString(), bottom);
  w().handup_->setAccessibleName(QString::fromUtf8("举手"));
  w().handup_->setToolTip(QString::fromUtf8("举手"));
  w().handup_->setMaximumSize(40, 28);
  w().handup_->setIconSize(QSize(40, 28));
  w().handup_->setShortcut(QKeySequence("Ctrl+S"));
  w().more_ = new QToolButton(bottom);
  w().more_->setObjectName("toolButton_more");
  w().more_->setAccessibleName(QString::fromUtf8("更多"));
  w().more_->setToolTip(QString::fromUtf8("更多"));
  w().more_->setMaximumSize(63, 28);
  w().more_->setIconSize(QSize(63, 28));
  w().unforbiddenCams_ = pushButton("pushButton_unforbidden_cams", QString(), bottom);
  w().forbiddenCams_ = pushButton("pushButton_forbidden_cams", QString(), bottom);
  w().searchUser_ = pushButton("pushButton_search_user", QString(), bottom);
  // Buttons that may show without a caption: named for assistive tools.
  const struct {
    QAbstractButton* button;
    const char* name;
  } unnamed[] = {{w().close_, "关闭参会人列表"},
                 {w().quitSearch_, "退出搜索"},
                 {w().putdown_, "放下手"},
                 {w().unforbiddenCams_, "允许开启摄像头"},
                 {w().forbiddenCams_, "禁止开启摄像头"},
                 {w().searchUser_, "搜索参会人"}};
  // Inside this loop u is the table entry and hides the helper u(), which is why fromUtf8() is
  // written out.
  for (const auto& u : unnamed) {
    if (!u.button)
      continue;
    u.button->setAccessibleName(QString::fromUtf8(u.name));
    u.button->setToolTip(QString::fromUtf8(u.name));
  }
  // The loop variable w hides the method w() in the body only; the list itself is evaluated before
  // it comes into scope.
  for (QWidget* w : {static_cast<QWidget*>(w().putdown_),
                     static_cast<QWidget*>(w().handup_), static_cast<QWidget*>(w().more_),
                     static_cast<QWidget*>(w().unforbiddenCams_),
                     static_cast<QWidget*>(w().forbiddenCams_),
                     static_cast<QWidget*>(w().searchUser_)})
    bottomLayout->addWidget(w);
  centralLayout->addWidget(bottom);
  // Last, because it connects and hides widgets made all through this method.
  finishForm();
}

// Empty while no room window is set. ownIsHost() answers false in that case, so the page then
// behaves as for an ordinary member.
QString CUserPageUi::ownUserId() const {
  return roomWindow_ ? roomWindow_->getUserId() : QString();
}

bool CUserPageUi::ownIsHost() const {
  return roomWindow_ && roomWindow_->isHost();
}

// A null is ignored: a window once set stays until another one replaces it.
void CUserPageUi::setRoomWindow(RoomWindowFace* roomWindow) {
  if (roomWindow)
    roomWindow_ = roomWindow;
}

CUserItem* CUserPageUi::addUserItem(const vexo::nyx::User& user, bool isSelf,
                                    bool isHost, const QString& flagStyle,
                                    int row) {
  return addItem(w().list_, user, isSelf, isHost, flagStyle, row, true);
}

CUserItem* CUserPageUi::addWillUserItem(const vexo::nyx::User& user,
                                        bool isSelf, bool isHost,
                                        const QString& flagStyle, int row) {
  return addItem(w().willList_, user, isSelf, isHost, flagStyle, row, false);
}

// Builds the item completely, then its row, then links the two and files the item in the index. A
// |row| of -1 picks the place by role: own row first, host second, others last. Any other value is
// used as the row. |marks|, if given, can override the state read from |user|.
CUserItem* CUserPageUi::addItem(QListWidget* list, const vexo::nyx::User& user,
                                bool isSelf, bool isHost,
                                const QString& flagStyle, int row,
                                bool joined,
                                const std::function<void(CUserItem*)>& marks) {
  // Made on the view it is going to: taking it there later would move
  // it between parents.
  auto* item = new CUserItem(user, list->viewport());
  item->setHost(isHost);
  item->setSelf(isSelf);
  item->updateItem();
  item->setFlagStyle(flagStyle);
  // A new row shows its icons: only the members still to come hide them.
  if (!joined)
    item->hideMediaIcons(true);
  // Awaited members get no device line.
  if (joined)
    item->setPlatformText(getPlatformText(user));
  // A hand raised before this page knew of the member is read from the user data.
  if (QString::fromStdString(user.userData).contains("handup"))
    item->showHandup(true);
  // Before the row is in the list: one layout for the finished row.
  if (marks)
    marks(item);

  auto* rowItem = new QListWidgetItem;
  // The view sizes a row by this hint and not by the widget set on it, so the height has to be
  // given here.
  rowItem->setSizeHint(QSize(0, 42));
  rowItem->setData(kUserItemRole, QVariant::fromValue(QPointer<CUserItem>(item)));
  nameRowForAssistiveTools(rowItem, item);
  // Qt clamps an insertion past the end, so a host who comes into an empty list asks for row 1 and
  // lands on row 0.
  if (row == -1) {
    if (isSelf)
      list->insertItem(0, rowItem);
    else if (isHost)
      list->insertItem(1, rowItem);
    else
      list->addItem(rowItem);
  } else {
    list->insertItem(row, rowItem);
    qDebug().noquote().nospace()
        << "is master:" << isHost << ", is self :" << isSelf << "u, ser name"
        << QString::fromStdString(user.userName) << ", index:" << row;
  }
  // Only after the insertion: the view can set a widget only on a row it already has.
  placeRowWidget(list, rowItem, item);
  list->setCurrentItem(rowItem);
  // The index covers joined rows only, so lookups such as getUserItem() do not find awaited
  // members.
  if (list == w().list_)
    indexItem(item);

  connect(item, &CUserItem::sig_renameUser, this, &CUserPageUi::slot_rename);
  connect(item, &CUserItem::sig_listItemEntered, this,
          &CUserPageUi::slot_enterListItem);
  connect(item, &CUserItem::sig_putdownUser, this,
          &CUserPageUi::slot_putdownOther);
  // The room window's participant menu; cut before the row goes.
  connect(item, &CUserItem::sig_userItemMenu, this, [this](QString& uid) {
    if (roomWindow_)
      roomWindow_->slot_userItemMenu(uid);
  });

  // With the search open, a newcomer obeys the filter at once. An empty key is contained in any
  // name and hides nobody.
  if (!w().search_->isHidden() && !item->nameText().contains(w().searchKey_->text()))
    rowItem->setHidden(true);
  refreshCount();
  return item;
}

// Cuts the signal by name with a null slot, since the receiving lambda has no slot pointer to
// pass. It matters because a removed item is deleted later and could otherwise still emit after
// its row is gone.
void CUserPageUi::disconnectItem(CUserItem* item) {
  disconnect(item, &CUserItem::sig_userItemMenu, this, nullptr);
}

// Puts the widget on a visible list at once and defers it otherwise. Rows marked with kWaitingRole
// and the counter from waitingOf() must stay in step; joined items are also entered in
// waitingItems_, so that their audio level is kept instead of drawn.
void CUserPageUi::placeRowWidget(QListWidget* list,
                                 QListWidgetItem* row,
                                 CUserItem* item) {
  if (list->isVisible()) {
    list->setItemWidget(row, item);
    return;
  }
  // Kept from showing with the view, which does not place it yet.
  item->hide();
  row->setData(kWaitingRole, true);
  ++waitingOf(list);
  if (list == widgets_.list_) {
    waitingItems_.insert(item);
    levelSlotsStale_ = true;
  }
  // Styled when it shows, as every widget is on its way to the screen: the
  // styling queued for each new widget would dress a row that may never
  // show (most meetings never open one of the two lists).
  dropQueuedPolish(item);
}

// Anything but the joined list is taken for the awaited one, so pass only these two.
int& CUserPageUi::waitingOf(QListWidget* list) const {
  return list == widgets_.list_ ? waitingJoined_ : waitingWill_;
}

// Places the deferred widgets of |only|, or of both lists when it is null. It reads widgets_
// directly, so it never causes the form to be built, and a list whose counter is 0 is not walked
// at all.
void CUserPageUi::placeWaitingRows(QListWidget* only) const {
  if (!formBuilt_)
    return;
  for (QListWidget* list : {widgets_.list_, widgets_.willList_}) {
    if ((only && list != only) || waitingOf(list) == 0)
      continue;
    waitingOf(list) = 0;
    for (int row = 0; row < list->count(); ++row) {
      QListWidgetItem* rowItem = list->item(row);
      if (!rowItem->data(kWaitingRole).toBool())
        continue;
      rowItem->setData(kWaitingRole, QVariant());
      if (CUserItem* item = itemAt(list, row)) {
        // The level it missed, before the row is laid out.
        if (list == widgets_.list_) {
          // Must come before the item leaves waitingItems_. If the slots are stale, settleLevel()
          // has them rebuilt, and the rebuild carries a kept level over only for items still in
          // that set.
          settleLevel(item);
          if (LevelSlot* slot = slotOf(item))
            slot->waiting = false;
          waitingItems_.remove(item);
        }
        // The view shows the widget as it takes it, which undoes the hide() from placeRowWidget().
        list->setItemWidget(rowItem, item);
      }
    }
  }
}

// Places waiting rows first, because the list's own itemWidget() would give null for them. Code in
// this class uses w().list_ with itemAt() instead and so leaves them waiting.
QListWidget* CUserPageUi::joinedList() const {
  placeWaitingRows(w().list_);
  return w().list_;
}

QListWidget* CUserPageUi::willList() const {
  placeWaitingRows(w().willList_);
  return w().willList_;
}

// Only observes: no event is swallowed here. The value -1 matches neither host state, so
// showHostButtons() cannot take its shortcut next time.
bool CUserPageUi::eventFilter(QObject* watched, QEvent* event) {
  // A list shown some other way than through this page's own show.
  if (event->type() == QEvent::Show && formBuilt_ &&
      (watched == widgets_.list_ || watched == widgets_.willList_))
    placeWaitingRows(static_cast<QListWidget*>(watched));
  // One of the host's buttons shown or hidden, by whoever: the next host
  // notice sets them again.
  if (event->type() == QEvent::ShowToParent ||
      event->type() == QEvent::HideToParent)
    hostButtonsFor_ = -1;
  return QWidget::eventFilter(watched, event);
}

// Removes one row and all that refers to it. The index entry goes first, while the item still
// reports the id it was filed under.
void CUserPageUi::takeRow(QListWidget* list, int row) {
  CUserItem* item = itemAt(list, row);
  if (list == w().list_ && item)
    unindexItem(item, item->getUserId());
  // Its kept level, if any, goes with its slot when the slots are made
  // again (the index changed).
  if (item)
    waitingItems_.remove(item);
  // takeItem() passes the row to the caller, hence the delete below. For a row out of range it
  // gives null, and deleting that does nothing.
  QListWidgetItem* rowItem = list->takeItem(row);
  // The view lets go of the widgets it placed; a waiting one is ours, and
  // goes the same way.
  if (rowItem && rowItem->data(kWaitingRole).toBool()) {
    // Keeps the counter equal to the number of marked rows.
    --waitingOf(list);
    if (item)
      item->deleteLater();
  }
  delete rowItem;
}

// One id may own several rows, so each entry is a list. It is in order of filing, not of rows,
// which is why lookups with duplicates walk the rows instead.
void CUserPageUi::indexItem(CUserItem* item) {
  levelSlotsStale_ = true;
  joinedById_[item->getUserId()].append(item);
}

// |uid| must be the id the item was filed under, so call this before the item gets a new user.
void CUserPageUi::unindexItem(CUserItem* item, const QString& uid) {
  levelSlotsStale_ = true;
  auto it = joinedById_.find(uid);
  if (it == joinedById_.end())
    return;
  it->removeAll(item);
  // Empty entries are never left behind here; callers of indexedItems() rely on that when they
  // take first().
  if (it->isEmpty())
    joinedById_.erase(it);
}

// The rows are the truth: each item is filed again under the id it reports now.
void CUserPageUi::rebuildIndex() const {
  levelSlotsStale_ = true;
  joinedById_.clear();
  for (int row = 0; row < w().list_->count(); ++row) {
    if (CUserItem* item = itemAt(w().list_, row))
      joinedById_[item->getUserId()].append(item);
  }
}

// Finds the items of an id, or null. An entry counts as fresh only if its items are alive and
// still report that id; a stale one causes one rebuild and a second look. An id missing from the
// index gives null without a rebuild. The pointer leads into the index and is valid only until the
// index next changes.
const QVector<QPointer<CUserItem>>* CUserPageUi::indexedItems(
    const QString& uid) const {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto it = joinedById_.constFind(uid);
    if (it == joinedById_.constEnd())
      return nullptr;
    bool fresh = true;
    for (const QPointer<CUserItem>& item : *it)
      fresh = fresh && item && item->getUserId() == uid;
    if (fresh)
      return &*it;
    rebuildIndex();
  }
  return nullptr;
}

void CUserPageUi::refreshCount() {
  updateUserCount(w().list_->count() + w().willList_->count(), w().list_->count());
}

// Removes at most one row, so an id that joined twice keeps its other row. The loop has to stop
// there in any case, as the rows below have moved up.
void CUserPageUi::removeFirst(QListWidget* list, const QString& uid) {
  for (int row = 0; row < list->count(); ++row) {
    CUserItem* item = itemAt(list, row);
    if (item && item->getUserId() == uid) {
      disconnectItem(item);
      takeRow(list, row);
      break;
    }
  }
  refreshCount();
}

void CUserPageUi::removeUserItem(const vexo::nyx::User& user) {
  removeFirst(w().list_, idOf(user));
}

void CUserPageUi::removeWillUserItem(const vexo::nyx::User& user) {
  // The whole id: a containment test let "acc@1" remove the row "c@1".
  removeFirst(w().willList_, idOf(user));
}

// Empties the joined list only; awaited members stay and are still counted.
void CUserPageUi::clearUserItems() {
  levelSlotsStale_ = true;
  // With the index emptied first, unindexItem() has nothing to search for as each row goes.
  joinedById_.clear();
  // From the end, so no remaining row has to shift.
  while (w().list_->count() > 0)
    takeRow(w().list_, w().list_->count() - 1);
  refreshCount();
}

// The argument is not used; the window keeps one fixed title.
void CUserPageUi::setPageTitle(const QString& /*title*/) {
  static const QString kTitle = u("参会人");
  setWindowTitle(kTitle);
}

// Moves a joined row and makes it the current one. The caller's target holds only for ordinary
// members: the own row is pinned to 0 and the host's to 1.
void CUserPageUi::moveUserItem(int from, int to) {
  if (from == to)
    return;
  CUserItem* item = itemAt(w().list_, from);
  if (!item)
    return;
  const int target = item->isSelf() ? 0 : item->isHost() ? 1 : to;
  if (from == target)
    return;
  // The row itself moves, its item widget with it: the item keeps its
  // marks, its device or sharing line and its level picture, and no form is
  // built again. A target past the end means the last row, as an insertion
  // there would.
  const int last = w().list_->count() - 1;
  // With 8 rows, a target of 12 becomes row 7.
  const int place = std::max(0, std::min(target, last));
  if (place == from)
    return;
  // moveRow() wants the row to insert before, counted while the moved row is still in place.
  // Moving 2 to 5 therefore passes 6, while moving 5 to 2 passes 2.
  if (w().list_->model()->moveRow(QModelIndex(), from, QModelIndex(),
                              place > from ? place + 1 : place)) {
    qDebug().noquote().nospace()
        << "is master:" << item->isHost() << ", is self :" << item->isSelf()
        << "u, ser name" << QString::fromStdString(item->getUser().userName)
        << ", index:" << target;
    w().list_->setCurrentRow(place);
    return;
  }
  // A model that cannot move rows: the row is made anew at the target.
  const vexo::nyx::User user = item->getUser();
  const bool self = item->isSelf();
  const bool host = item->isHost();
  const QString flag = item->flagStyle();
  const bool hand = item->isHandupShown();
  const bool video = item->isVideoOn();
  const bool audio = item->isAudioOn();
  disconnectItem(item);
  takeRow(w().list_, from);
  // The marks are set again by hand, because addItem() reads the hand from the user data, which
  // may differ from what the row last showed.
  addItem(w().list_, user, self, host, flag, target, true, [=](CUserItem* moved) {
    moved->showHandup(hand);
    moved->setVideoState(video);
    moved->setAudioState(audio);
  });
}

// Updates the rows of |uid| and counts the marked members among the others, leaving out the own
// row and the host. With |both|, a member counts only with hand and camera on; otherwise either is
// enough. |stopAt| can end the walk at a match. Returns the last match or -1, and adds to |count|,
// so the caller starts it at 0.
int CUserPageUi::markRow(const QString& uid,
                         bool both,
                         const std::function<void(CUserItem*)>& update,
                         const std::function<bool(CUserItem*)>& stopAt,
                         int* count) {
  int found = -1;
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (!item)
      continue;
    if (item->getUserId() == uid) {
      found = row;
      update(item);
      if (stopAt(item))
        break;
      continue;
    }
    if (item->isSelf() || item->isHost())
      continue;
    if (both ? (item->isHandupShown() && item->isVideoOn())
             : (item->isHandupShown() || item->isVideoOn()))
      ++*count;
  }
  return found;
}

// Sorts the member by hand. A raised hand goes below those with both hand and camera on; a lowered
// one goes below all who have either.
void CUserPageUi::setUserHandState(const QString& uid, bool up) {
  // Rows above the sorted members: only the own row if we are the host, otherwise the own row and
  // the host's. For a non-host with one other member showing hand and camera, a newly raised hand
  // goes to 2 + 1 = row 3.
  const int base = ownIsHost() ? 1 : 2;
  int count = 0;
  const int found = std::max(
      0, markRow(uid, up, [up](CUserItem* item) { item->showHandup(up); },
                 [](CUserItem* item) { return item->isSelf(); }, &count));
  int target = base + count;
  if (uid == ownUserId())
    target = 0;
  moveUserItem(found, target);
}

// Collects the ids first, since each call below moves rows, and a move may even make an item anew,
// which would leave a kept pointer dangling.
void CUserPageUi::resortHandups() {
  QStringList raised;
  for (CUserItem* item : getUserItems()) {
    if (item->isHandupShown())
      raised << item->getUserId();
  }
  for (const QString& uid : raised)
    setUserHandState(uid, true);
}

// A changed text also runs slot_searchKeyChanged(), so this filters the rows as well, whether or
// not the search row is open.
void CUserPageUi::setSearchKey(const QString& key) { w().searchKey_->setText(key); }
QString CUserPageUi::searchKey() const { return w().searchKey_->text(); }
void CUserPageUi::setSearchVisible(bool visible) { w().search_->setVisible(visible); }
bool CUserPageUi::isSearchVisible() const { return !w().search_->isHidden(); }

// Before the form exists the wish is only noted, so a call here does not force the build;
// finishForm() carries it out.
void CUserPageUi::setTipVisible(bool visible) {
  if (!formBuilt_) {
    pendingTip_ = visible ? 1 : 0;
    return;
  }
  if (visible) {
    w().tip_->show();
    // The tip row has a search button of its own. Hiding the tip does not bring this one back.
    w().searchUser_->hide();
  } else {
    w().tip_->hide();
  }
}

void CUserPageUi::setUserSharing(const QString& uid, bool sharing) {
  if (CUserItem* item = getUserItem(uid))
    item->setSharing(sharing);
}

// In row order. Kept levels are drawn first, so that whoever gets the items finds them up to date
// although their rows may still be waiting.
QList<CUserItem*> CUserPageUi::getUserItems() const {
  QList<CUserItem*> items;
  for (int row = 0; row < w().list_->count(); ++row) {
    if (CUserItem* item = itemAt(w().list_, row))
      items << settleLevel(item);
  }
  return items;
}

// The reported device kind wins; without one, the number after the first "@" decides. So "acc@20"
// gives "pc", while "acc", "acc@x" and unlisted numbers give an empty text.
QString CUserPageUi::getPlatformText(const vexo::nyx::User& user) {
  const QString kind = QString::fromStdString(user.extraInfo);
  if (!kind.isEmpty()) {
    if (kind == "win")
      return "pc";
    if (kind == "web" || kind == "android" || kind == "ios")
      return kind;
    return u("其它设备");
  }
  const QStringList parts = idOf(user).split('@');
  if (parts.size() < 2)
    return QString();
  bool ok = false;
  const int code = parts[1].toInt(&ok, 10);
  if (!ok)
    return QString();
  switch (code) {
    case 1:
      return "android";
    case 2:
      return "ios";
    case 20:
      return "pc";
    case 21:
      return "web";
    default:
      return QString();
  }
}

void CUserPageUi::updateUserCount(int total, int joined) {
  // Every join and leave refreshes the count, mostly to the same figures.
  if (total == shownTotal_ && joined == shownJoined_)
    return;
  shownTotal_ = total;
  shownJoined_ = joined;
  // Joined comes first: with 3 joined and 2 awaited, |total| is 5 and the caption reads 3/5.
  w().count_->setText(u("（") + QString::number(joined) + "/" +
                  QString::number(total) + u("）"));
}

QAction* CUserPageUi::addMenuAction(const QString& objectName,
                                    const QString& text) {
  auto* action = new QAction(text, this);
  action->setObjectName(objectName);
  action->setToolTip(text);
  // A checkable action sends its new state with triggered(), and slots_combinwnd() passes that on.
  action->setCheckable(true);
  menu_->addAction(action);
  return action;
}

// Only reports the wish. The tick is set again from combined_ when the menu next opens.
void CUserPageUi::slots_combinwnd(bool checked) {
  Q_EMIT sig_combineToMainWnd(checked);
}
// The flag runs against the signal's name: false asks for mute, true for unmute.
void CUserPageUi::slot_muteall() { Q_EMIT sig_muteAllclicked(false); }
void CUserPageUi::slot_unMuteAll() { Q_EMIT sig_muteAllclicked(true); }
void CUserPageUi::slot_forbiddenCams() { Q_EMIT sig_forbiddenCams(); }

// The own row is marked and moved before the signal goes out, so receivers already find the new
// state. A host has no hand to raise, and the call is ignored.
void CUserPageUi::slot_handup() {
  if (ownIsHost())
    return;
  setUserHandState(ownUserId(), true);
  w().putdown_->hide();
  w().handup_->hide();
  Q_EMIT sig_handup();
}

void CUserPageUi::slot_putdown() {
  if (ownIsHost())
    return;
  setUserHandState(ownUserId(), false);
  w().putdown_->hide();
  w().handup_->hide();
  Q_EMIT sig_putdown();
}

void CUserPageUi::slot_rename(QString& uid) { Q_EMIT sig_renameUser(uid); }

// The host gets the full set of hover buttons on any row; others get the reduced set, and only on
// their own row.
void CUserPageUi::slot_enterListItem(CUserItem* item) {
  if (!item || !roomWindow_)
    return;
  if (ownIsHost())
    item->showHoverButtons(true, true);
  else if (item->isSelf())
    item->showHoverButtons(true, false);
}

void CUserPageUi::slot_putdwonAll() { Q_EMIT sig_putdownAll(); }
void CUserPageUi::slot_putdownOther(QString& uid) {
  Q_EMIT sig_putdownOther(uid);
}
void CUserPageUi::slot_searchUser() { w().search_->show(); }

// Clearing the key is what brings the hidden rows back, by way of slot_searchKeyChanged().
void CUserPageUi::slot_quitSearch() {
  w().search_->hide();
  w().searchKey_->clear();
}

// Hides rows instead of removing them, so row numbers and the index stay valid. The match is
// case-sensitive and covers the joined list only.
void CUserPageUi::slot_searchKeyChanged(const QString& text) {
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (!item)
      continue;
    w().list_->item(row)->setHidden(!text.isEmpty() &&
                                !item->nameText().contains(text));
  }
}

// Brings the menu up to date just before it opens. setChecked() does not send triggered(), so
// restoring the tick asks for no merge.
void CUserPageUi::slot_more() {
  combine_->setChecked(combined_);
  combine_->setText(getStringVar(combined_ ? "nyx3.meeting.split_window"
                                           : "nyx3.meeting.merge_window"));
  combine_->setVisible(!(roomWindow_ && roomWindow_->isFrameFullScreen()));
  putdownAll_->setVisible(ownIsHost());
  menuRunner_(menu_, QCursor::pos());
}

void CUserPageUi::slot_releaseaudio() {}

void CUserPageUi::updateMicphone(const QString& uid, bool ison) {
  CUserItem* item = getUserItem(uid);
  if (!item)
    return;
  item->setAudioState(ison);
  // Goes through setAudioIcon() so that an older kept level cannot replace this icon later.
  setAudioIcon(item, panelIconPath(ison ? "custom/images/bt_audio_open.png"
                                        : "custom/images/bt_audio_close.png"));
}

// Sets the camera mark and sorts the row by the same scheme as setUserHandState(). With two other
// members marked, a non-host's view moves a member without a raised hand to 2 + 2 = row 4.
void CUserPageUi::updataCamera(const QString& uid, bool ison) {
  int base;
  if (uid == ownUserId())
    base = 0;
  else if (roomWindow_ && roomWindow_->isHostUser(uid))
    base = 1;
  else
    base = ownIsHost() ? 1 : 2;
  CUserItem* found = getUserItem(uid);
  const bool handRaised = found && found->isHandupShown();
  int count = 0;
  // With the hand up, only members with both marks rank above; without it, those with either mark
  // do. The walk may stop at the own row or the host, as moveUserItem() pins these whatever the
  // count.
  const int foundRow = markRow(
      uid, handRaised, [ison](CUserItem* item) { item->setVideoState(ison); },
      [](CUserItem* item) { return item->isHost() || item->isSelf(); },
      &count);
  if (foundRow >= 0)
    moveUserItem(foundRow, base + count);
}

// The row of masterUid_ keeps its state. The mute buttons appear only when both flags are true.
void CUserPageUi::updateAllMicphone(bool ison, bool ismaster) {
  for (CUserItem* item : getUserItems()) {
    if (item->getUserId() != masterUid_)
      item->setAudioState(ison);
  }
  const bool show = ismaster && ison;
  w().muteAll_->setVisible(show);
  w().unmuteAll_->setVisible(show);
}

void CUserPageUi::updateAllMicphone(bool ison) { updateAllMicphone(ison, false); }

void CUserPageUi::updateForbiddenState(bool /*forbiddend*/, bool /*ismaster*/) {
  w().forbiddenCams_->hide();
  w().unforbiddenCams_->hide();
}

// Moves the host mark to |masterId|. The walk only changes marks and notes the rows; sorting waits
// until afterwards, because moving rows during the walk would upset the numbering.
void CUserPageUi::updateItemStatus(const QString& masterId) {
  int target = 0;
  if (masterId == ownUserId())
    target = 0;
  else if (roomWindow_ && roomWindow_->isHostUser(masterId))
    target = 1;
  QString previousHostId;
  bool previousHostCamera = false;
  int hostRow = 0;
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (!item)
      continue;
    const QString id = item->getUserId();
    // The former host is noted before setHost() below takes the mark away. The own row is left
    // out, as it stays at the top anyway.
    if (item->isHost() && !item->isSelf() && id != masterId) {
      previousHostId = id;
      previousHostCamera = item->isVideoOn();
    }
    const bool wasHost = item->isHost();
    // Compared by account, so the mark holds for the host's other devices too.
    const bool host = samePerson(id, masterId);
    item->setHost(host);
    if (host) {
      // Becoming host ends the own raised hand, and the signal reports it.
      if (item->isSelf()) {
        item->showHandup(false);
        Q_EMIT sig_putdown();
      }
      hostRow = row;
    }
    // A row is drawn again (its name, its photo from the disk) only when
    // its host mark changed: the conference repeats the host in its
    // notices, and the mark is all this changes.
    if (host != wasHost) {
      item->updateItem();
      nameRowForAssistiveTools(w().list_->item(row), item);
    }
  }
  moveUserItem(hostRow, target);
  // The former host is now an ordinary member. Passing on the unchanged camera state serves only
  // to sort the row into its new place.
  if (!previousHostId.isEmpty())
    updataCamera(previousHostId, previousHostCamera);
}

void CUserPageUi::updateLocalVideoStatus(bool ishow) {
  if (CUserItem* item = getUserItem(ownUserId()))
    item->setVideoIconVisible(ishow);
}

// Finds the first row of the same account, so the id itself may change here, say from "acc@1" to
// "acc@20".
void CUserPageUi::updateUserName(const vexo::nyx::User& uu) {
  const QString uid = idOf(uu);
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (item && samePerson(item->getUserId(), uid)) {
      // Filed out under the old id before setUser() and in again under the new one after it; in
      // another order the old entry would remain.
      unindexItem(item, item->getUserId());
      item->setUser(uu);
      indexItem(item);
      item->updateItem();
      nameRowForAssistiveTools(w().list_->item(row), item);
      return;
    }
  }
}

QString CUserPageUi::getUserItemFlagBkgroud() {
  return "QLabel{background-color:" + colours_.nextItemColour() + ";}";
}

// Values 0 to 9 map onto five pictures by halving: 7 gives a3, and 0 and 1 both give a0. Values
// outside that range change nothing. All rows of the id are drawn, but only one item is returned.
CUserItem* CUserPageUi::updateUserAudioLeve(const QString& uid, int value) {
  if (value < 0 || value > 9)
    return nullptr;
  const QString icon =
      QString("custom/images/audio/a%1.png").arg(value / 2);
  const QVector<QPointer<CUserItem>>* items = indexedItems(uid);
  if (!items)
    return nullptr;
  // setAudioIcon() may rebuild the level slots but never the index, so |items| holds through the
  // loop.
  for (const QPointer<CUserItem>& item : *items)
    setAudioIcon(item, panelIconPath(icon));
  if (items->size() == 1)
    return items->first();
  // An id that joined twice: the last of its rows.
  CUserItem* last = nullptr;
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (item && item->getUserId() == uid)
      last = item;
  }
  return last;
}

// Makes the slots from the index as one array sorted by hash, so that a report needs a binary
// search per id. Each slot holds the item, whether its row waits, and the step kept for it, or -1
// for none.
void CUserPageUi::rebuildLevelSlots() const {
  // The levels kept for waiting rows that are still listed carry over; a
  // row taken away leaves its level behind.
  QHash<const CUserItem*, int> kept;
  // The old levels must be read before the array is cleared below.
  if (anyKept_) {
    for (const LevelSlot& slot : levelSlots_) {
      if (slot.kept >= 0 && slot.item)
        kept.insert(slot.item.data(), slot.kept);
    }
  }
  anyKept_ = false;
  levelSlotsStale_ = false;
  levelSlots_.clear();
  levelSlots_.reserve(joinedById_.size());
  for (auto it = joinedById_.cbegin(); it != joinedById_.cend(); ++it) {
    const uint hash = qHash(it.key());
    for (const QPointer<CUserItem>& item : it.value()) {
      const bool waiting = waitingItems_.contains(item.data());
      const int level = waiting ? kept.value(item.data(), -1) : -1;
      anyKept_ = anyKept_ || level >= 0;
      levelSlots_.append({hash, item, waiting, level});
    }
  }
  // Different ids can share a hash, so users of the array go through the whole run of equal
  // hashes.
  std::sort(levelSlots_.begin(), levelSlots_.end(),
            [](const LevelSlot& a, const LevelSlot& b) { return a.hash < b.hash; });
}

// The pointer is valid only until the slots are next rebuilt.
CUserPageUi::LevelSlot* CUserPageUi::slotOf(const CUserItem* item) const {
  if (levelSlotsStale_)
    rebuildLevelSlots();
  const uint hash = qHash(item->getUserId());
  auto slot = std::lower_bound(
      levelSlots_.begin(), levelSlots_.end(), hash,
      [](const LevelSlot& s, uint h) { return s.hash < h; });
  for (; slot != levelSlots_.end() && slot->hash == hash; ++slot) {
    if (slot->item == item)
      return &*slot;
  }
  // Renamed behind the list's back: filed under its old id.
  for (LevelSlot& other : levelSlots_) {
    if (other.item == item)
      return &other;
  }
  return nullptr;
}

namespace {

// The picture of the level pictures' step |k| (0 to 4).
QPixmap levelPicture(int k) {
  // Reports come several times a second: the names are made once.
  static const QString kLevelFiles[5] = {
      QStringLiteral("custom/images/audio/a0.png"),
      QStringLiteral("custom/images/audio/a1.png"),
      QStringLiteral("custom/images/audio/a2.png"),
      QStringLiteral("custom/images/audio/a3.png"),
      QStringLiteral("custom/images/audio/a4.png")};
  return panelIcon(kLevelFiles[k]);
}

}  // namespace

// Takes a batch of levels by user id. Only 1 to 9 are used; a 0 leaves the picture as it is,
// unlike in updateUserAudioLeve().
void CUserPageUi::setAudioLevels(const QHash<QString, int>& levels) {
  QPixmap pictures[5];
  bool read[5] = {};
  // Each step's picture is fetched at most once per batch, and only if a row on the view needs it.
  auto picture = [&](int k) -> const QPixmap& {
    if (!read[k]) {
      pictures[k] = levelPicture(k);
      read[k] = true;
    }
    return pictures[k];
  };
  // A waiting row keeps the step of its last level, set when it shows.
  auto take = [&](LevelSlot& slot, CUserItem* item, int step) {
    if (slot.waiting) {
      slot.kept = step;
      anyKept_ = true;
    } else {
      item->setAudioPixmap(picture(step));
    }
  };
  if (levelSlotsStale_)
    rebuildLevelSlots();
  for (auto level = levels.cbegin(); level != levels.cend(); ++level) {
    const int value = level.value();
    if (value < 1 || value > 9)
      continue;
    const QString& uid = level.key();
    const uint hash = qHash(uid);
    // Searched anew for each id, because the fallback below may rebuild the array and end old
    // iterators.
    auto slot = std::lower_bound(
        levelSlots_.begin(), levelSlots_.end(), hash,
        [](const LevelSlot& s, uint h) { return s.hash < h; });
    bool found = false;
    for (; slot != levelSlots_.end() && slot->hash == hash; ++slot) {
      CUserItem* item = slot->item.data();
      // The hash alone does not prove the id. The loop goes on after a hit, so an id that joined
      // twice gets the level on each of its rows.
      if (item && item->getUserId() == uid) {
        take(*slot, item, value / 2);
        found = true;
      }
    }
    if (found)
      continue;
    // Not among the slots (an id no row has, or a row changed behind the
    // list's back): the index decides, and builds itself anew if stale.
    const QVector<QPointer<CUserItem>>* items = indexedItems(uid);
    if (!items)
      continue;
    for (const QPointer<CUserItem>& item : *items) {
      if (LevelSlot* own = slotOf(item))
        take(*own, item, value / 2);
      else
        item->setAudioPixmap(picture(value / 2));
    }
  }
}

// Draws the level a waiting row has kept, once, and gives the item back so that callers can wrap
// it in a return. A level of 6 reported meanwhile was kept as step 3 and shows as a3 now.
CUserItem* CUserPageUi::settleLevel(CUserItem* item) const {
  if (!item || !anyKept_)
    return item;
  LevelSlot* slot = slotOf(item);
  if (slot && slot->kept >= 0) {
    const int step = slot->kept;
    slot->kept = -1;
    item->setAudioPixmap(levelPicture(step));
  }
  return item;
}

// For a picture newer than the kept level, which would otherwise replace it when the row is
// placed.
void CUserPageUi::dropKeptLevel(const CUserItem* item) {
  if (!anyKept_)
    return;
  if (LevelSlot* slot = slotOf(item))
    slot->kept = -1;
}

void CUserPageUi::setAudioIcon(CUserItem* item, const QString& iconname) {
  if (!item)
    return;
  // The item may have been handed out before the last report.
  dropKeptLevel(item);
  // Pictures under the icon folder are read once; other files as given.
  const QString root = panelIconRoot();
  // panelIcon() takes the name relative to the icon root, so the root is cut off first.
  if (iconname.startsWith(root))
    item->setAudioPixmap(panelIcon(iconname.mid(root.size())));
  else
    item->setAudioPixmap(QPixmap(iconname));
}

void CUserPageUi::updateUserVideoIsExist(CUserItem* item, bool ishow) {
  if (item)
    item->setVideoIconVisible(ishow);
}

void CUserPageUi::updateUserVideoIsExist(CUserItem* item) {
  updateUserVideoIsExist(item, false);
}

// finishForm() watches exactly these. A button that showHostButtons() sets has to be listed here,
// or a change made elsewhere would not void hostButtonsFor_.
QList<QWidget*> CUserPageUi::hostButtons() const {
  return {w().muteAll_,  w().unmuteAll_,     w().putdown_,
          w().handup_,   w().forbiddenCams_, w().unforbiddenCams_};
}

// The host's buttons after a host change.
void CUserPageUi::showHostButtons(bool ownIsHost) {
  // Builds the form first if need be, so that the hiding done there comes before the remembered
  // state is checked.
  w();
  // Nothing shown or hidden since they were set for the same host.
  if (hostButtonsFor_ == int(ownIsHost))
    return;
  // Only the two mute buttons depend on the host state; the other four are hidden either way.
  w().muteAll_->setVisible(ownIsHost);
  w().unmuteAll_->setVisible(ownIsHost);
  for (QWidget* b : {w().putdown_, w().handup_, w().forbiddenCams_, w().unforbiddenCams_})
    b->hide();
  // Set after the calls: their own show and hide events end the value.
  hostButtonsFor_ = int(ownIsHost);
}

// Looks among joined members only and draws a kept level before handing the item out. For an id
// with two rows it takes the first, where updateUserAudioLeve() returns the last.
CUserItem* CUserPageUi::getUserItem(const QString& uid) const {
  const QVector<QPointer<CUserItem>>* items = indexedItems(uid);
  if (!items)
    return nullptr;
  if (items->size() == 1)
    return settleLevel(items->first());
  // An id that joined twice: the first of its rows.
  for (int row = 0; row < w().list_->count(); ++row) {
    CUserItem* item = itemAt(w().list_, row);
    if (item && item->getUserId() == uid)
      return settleLevel(item);
  }
  return nullptr;
}

// Receivers hear of the closing before Qt hides the page.
void CUserPageUi::closeEvent(QCloseEvent* event) {
  Q_EMIT sig_close_userpage();
  qDebug() << "close";
  QWidget::closeEvent(event);
}

void CUserPageUi::showEvent(QShowEvent* event) {
  // Whatever has shown this button since, each showing of the page starts without it.
  w().more_->hide();
  QWidget::showEvent(event);
}

// The window has no frame to drag it by, so the page moves itself. Global positions are used
// because local ones would shift along with the moving window.
void CUserPageUi::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void CUserPageUi::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
}

void CUserPageUi::mouseReleaseEvent(QMouseEvent* /*event*/) { drag_.release(); }
