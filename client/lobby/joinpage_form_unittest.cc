// The join page's form against the page's tree: every object's class,
// parent and place, the layouts' items in order, the sizes and settings
// the page relies on, and the texts, each through the translator.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTranslator>
#include <QTreeView>
#include <QVBoxLayout>
#include <map>

#include "gtest/gtest.h"
#include "ui_joinpage.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// The page's objects: the ones the form names (Qt's own inner widgets,
// such as an item view's viewport, are not the form's).
QList<QObject*> formObjects(QWidget* page) {
  QList<QObject*> out;
  for (QObject* o : page->findChildren<QObject*>()) {
    if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
      out << o;
  }
  return out;
}

void collectSpacers(QLayout* layout, QList<QSpacerItem*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QSpacerItem* s = item->spacerItem())
      out << s;
    else if (item->layout())
      collectSpacers(item->layout(), out);
  }
}

QList<QSpacerItem*> formSpacers(QWidget* page) {
  QList<QSpacerItem*> out;
  for (QLayout* l : page->findChildren<QLayout*>()) {
    // The form's layouts on widgets; nested ones are walked from their
    // outer layout, Qt's own (a combo box's popup) are not the form's.
    if (l->objectName().isEmpty() || l->objectName().startsWith("qt_"))
      continue;
    if (l->parentWidget() && l->parentWidget()->layout() == l)
      collectSpacers(l, out);
  }
  return out;
}

const char* policyName(QSizePolicy::Policy p) {
  switch (p) {
    case QSizePolicy::Expanding:
      return "Expanding";
    case QSizePolicy::Minimum:
      return "Minimum";
    default:
      return "other";
  }
}

QString describe(QLayoutItem* item) {
  if (QSpacerItem* s = item->spacerItem()) {
    const QSizePolicy p = s->sizePolicy();
    return QString("spacer %1x%2 %3/%4")
        .arg(s->sizeHint().width())
        .arg(s->sizeHint().height())
        .arg(policyName(p.horizontalPolicy()))
        .arg(policyName(p.verticalPolicy()));
  }
  if (item->widget())
    return item->widget()->objectName();
  if (item->layout())
    return item->layout()->objectName();
  return "?";
}

// The page's tree, one line an object ("object name class parent", "-"
// for a nested layout) and one line a layout's items.
struct Tree {
  struct Object {
    QString name, cls, parent;
  };
  QList<Object> objects;
  QMap<QString, QStringList> items;
};

Tree readTree() {
  Tree tree;
  QFile file(NYX_LOBBY_TESTDATA "/joinpage_tree.txt");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith("object ")) {
      const QStringList f = line.split(' ');
      tree.objects.append({f[1], f[2], f[3]});
    } else if (line.startsWith("items ")) {
      const int colon = line.indexOf(':');
      const QString rest = line.mid(colon + 1).trimmed();
      tree.items[line.mid(6, colon - 6)] =
          rest.isEmpty() ? QStringList() : rest.split(", ");
    }
  }
  return tree;
}

class JoinPageFormTest : public ::testing::Test {
 protected:
  JoinPageFormTest() { ui_.setupUi(&page_); }

  QWidget page_;
  Ui_joinpage ui_;
};

TEST_F(JoinPageFormTest, CreatesEachClassAsOftenAsThePageHasIt) {
  std::map<std::string, int> counts;
  for (QObject* o : formObjects(&page_))
    ++counts[o->metaObject()->className()];
  counts["QSpacerItem"] = int(formSpacers(&page_).size());
  const std::map<std::string, int> expected = {
      {"QWidget", 37},    {"QHBoxLayout", 34}, {"QVBoxLayout", 31},
      {"QLabel", 25},     {"QSpacerItem", 24}, {"QLineEdit", 13},
      {"QPushButton", 8}, {"QCheckBox", 7},    {"QComboBox", 6},
      {"QTreeView", 6},   {"QListWidget", 3},  {"QStackedWidget", 1},
      {"QGroupBox", 1},
  };
  EXPECT_EQ(expected, counts);
  EXPECT_EQ(172, formObjects(&page_).size());
}

TEST_F(JoinPageFormTest, PutsEveryObjectUnderItsParentInTheTreesOrder) {
  const Tree tree = readTree();
  ASSERT_EQ(172, tree.objects.size());
  QMap<QString, QStringList> childrenInOrder;
  for (const Tree::Object& o : tree.objects) {
    QObject* obj = page_.findChild<QObject*>(o.name);
    ASSERT_NE(nullptr, obj) << o.name.toStdString();
    EXPECT_EQ(o.cls, obj->metaObject()->className()) << o.name.toStdString();
    if (auto* layout = qobject_cast<QLayout*>(obj)) {
      if (o.parent == "-") {
        EXPECT_TRUE(qobject_cast<QLayout*>(obj->parent()))
            << o.name.toStdString() << " is not nested";
      } else {
        ASSERT_NE(nullptr, layout->parentWidget()) << o.name.toStdString();
        EXPECT_EQ(o.parent, layout->parentWidget()->objectName());
        EXPECT_EQ(layout, layout->parentWidget()->layout())
            << o.name.toStdString();
      }
      continue;
    }
    auto* widget = qobject_cast<QWidget*>(obj);
    ASSERT_NE(nullptr, widget);
    EXPECT_EQ(o.parent, widget->parentWidget()->objectName())
        << o.name.toStdString();
    childrenInOrder[o.parent] << o.name;
  }
  // Creation order shows in each parent's list of children; showing a
  // page raises it, so the pages' order is read from their indexes.
  childrenInOrder.remove("stackedWidget");
  for (auto it = childrenInOrder.begin(); it != childrenInOrder.end(); ++it) {
    QWidget* parent =
        it.key() == "joinpage" ? &page_ : page_.findChild<QWidget*>(it.key());
    QStringList actual;
    for (QObject* c : parent->children()) {
      if (c->isWidgetType() && !c->objectName().startsWith("qt_") &&
          !c->objectName().isEmpty())
        actual << c->objectName();
    }
    EXPECT_EQ(it.value(), actual) << it.key().toStdString();
  }
}

TEST_F(JoinPageFormTest, FillsEveryLayoutWithItsItemsInOrder) {
  const Tree tree = readTree();
  EXPECT_EQ(65, tree.items.size());
  for (auto it = tree.items.begin(); it != tree.items.end(); ++it) {
    auto* layout = page_.findChild<QLayout*>(it.key());
    ASSERT_NE(nullptr, layout) << it.key().toStdString();
    QStringList actual;
    for (int i = 0; i < layout->count(); ++i) {
      actual << describe(layout->itemAt(i));
      EXPECT_EQ(Qt::Alignment(), layout->itemAt(i)->alignment());
      if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        EXPECT_EQ(0, box->stretch(i));
      }
    }
    EXPECT_EQ(it.value(), actual) << it.key().toStdString();
  }
  EXPECT_EQ(ui_.page_reserveConf, ui_.stackedWidget->widget(4));
  const QStringList pages = {"page_join",        "page_load",
                             "page_create",      "page_WirelessSharing",
                             "page_reserveConf", "page_discarded",
                             "page_invite"};
  ASSERT_EQ(7, ui_.stackedWidget->count());
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(pages[i], ui_.stackedWidget->widget(i)->objectName());
}

TEST_F(JoinPageFormTest, SizesThePageAndItsParts) {
  EXPECT_EQ(u("joinpage"), page_.objectName());
  EXPECT_EQ(QSize(782, 600), page_.size());
  EXPECT_EQ(QSize(440, 300), page_.minimumSize());
  EXPECT_EQ(QSize(941, 600), page_.maximumSize());
  EXPECT_EQ(QSizePolicy::Fixed, page_.sizePolicy().horizontalPolicy());
  EXPECT_EQ(QSizePolicy::Fixed, page_.sizePolicy().verticalPolicy());
  page_.resize(2000, 100);
  EXPECT_EQ(QSize(941, 300), page_.size());
  EXPECT_EQ(QSize(440, 52), ui_.title_widget->minimumSize());
  EXPECT_EQ(600, ui_.page_create->maximumHeight());
  EXPECT_EQ(QMargins(28, 0, 12, 0), ui_.horizontalLayout_7->contentsMargins());
  EXPECT_EQ(0, ui_.horizontalLayout_7->spacing());

  // Sides the form leaves to the style keep the style's margin.
  const int styled = page_.style()->pixelMetric(QStyle::PM_LayoutLeftMargin,
                                                nullptr, ui_.widget_10);
  const QMargins m7 = ui_.verticalLayout_7->contentsMargins();
  EXPECT_EQ(30, m7.top());
  EXPECT_EQ(styled, m7.left());
  EXPECT_EQ(QMargins(0, 0, 0, 0), ui_.horizontalLayout_11->contentsMargins());

  EXPECT_EQ(QSize(124, 124), ui_.label_load_1->maximumSize());
  EXPECT_EQ(QRect(40, 60, 215, 22), ui_.layoutWidget->geometry());
  EXPECT_EQ(QRect(40, 6, 215, 22), ui_.layoutWidget1->geometry());
  EXPECT_EQ(QRect(40, 33, 215, 22), ui_.layoutWidget2->geometry());
  EXPECT_EQ(QRect(40, 40, 200, 101), ui_.groupBox->geometry());
  EXPECT_EQ(QRect(350, 120, 421, 291), ui_.verticalLayoutWidget->geometry());
  EXPECT_EQ(0, ui_.verticalLayout_16->count());
  EXPECT_EQ(QSize(290, 48), ui_.comboBox_confContinueTime->minimumSize());
  EXPECT_EQ(QSize(290, 48), ui_.comboBox_confContinueTime->maximumSize());
}

TEST_F(JoinPageFormTest, SetsTheFieldsLimitsAndTheListsModes) {
  for (QComboBox* c : {ui_.comboBox_roomId, ui_.comboBox_userName}) {
    EXPECT_TRUE(c->isEditable()) << c->objectName().toStdString();
    EXPECT_EQ(35, c->maxCount());
    EXPECT_EQ(QComboBox::AdjustToContents, c->sizeAdjustPolicy());
    EXPECT_EQ(QSizePolicy::Fixed, c->sizePolicy().verticalPolicy());
    EXPECT_EQ(0, c->count());
  }
  for (QLineEdit* e :
       {ui_.lineEdit_confTopic, ui_.lineEdit_confTopic_reserve}) {
    EXPECT_EQ(18, e->maxLength());
    e->setText(QString(30, 'x'));
    EXPECT_EQ(18, e->text().size());
  }
  EXPECT_FALSE(ui_.lineEdit_confTopic_reserve->isReadOnly());
  const QStringList durations = {
      u("0.5小时"), u("1小时"), u("1.5小时"), u("2小时"), u("3小时"),
      u("4小时"),   u("5小时"), u("6小时"),   u("7小时"), u("8小时")};
  for (QComboBox* c :
       {ui_.comboBox_confDuration, ui_.comboBox_confContinueTime}) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
      items << c->itemText(i);
    EXPECT_EQ(durations, items) << c->objectName().toStdString();
    EXPECT_EQ(3, c->currentIndex());
    EXPECT_EQ(u("2小时"), c->currentText());
  }
  EXPECT_EQ(4, ui_.stackedWidget->currentIndex());
  for (QListWidget* l :
       {ui_.listWidgetUsers, ui_.listWidget_reserve, ui_.listWidget_invite}) {
    const std::string name = l->objectName().toStdString();
    EXPECT_EQ(QListView::IconMode, l->viewMode()) << name;
    // Set after the view mode would have been overwritten by it.
    EXPECT_EQ(QAbstractItemView::DragDrop, l->dragDropMode()) << name;
    EXPECT_EQ(QAbstractItemView::NoSelection, l->selectionMode()) << name;
    EXPECT_EQ(5, l->spacing()) << name;
  }
  // Drag is switched off first; the icon mode set last switches it on.
  EXPECT_TRUE(ui_.listWidget_invite->dragEnabled());
  EXPECT_EQ(Qt::CopyAction, ui_.listWidget_invite->defaultDropAction());
  EXPECT_TRUE(ui_.listWidget_invite->showDropIndicator());
  for (QCheckBox* c : page_.findChildren<QCheckBox*>())
    EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
  for (QLineEdit* e : {ui_.lineEdit_roomId, ui_.connectCodeLet})
    EXPECT_TRUE(e->text().isEmpty());
  EXPECT_EQ(Qt::AlignCenter, ui_.label_loadtip->alignment());
  EXPECT_EQ(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter,
            ui_.lab_conf_mem_3->alignment());
  const QFont topic = ui_.lab_conf_topic_1->font();
  EXPECT_EQ(u("微软雅黑"), topic.family());
  EXPECT_FALSE(topic.bold());
  EXPECT_FALSE(topic.italic());
  EXPECT_EQ(topic, ui_.lab_conf_topic_2->font());
}

TEST_F(JoinPageFormTest, DrawsTheInviteDividerOnePixelWideAndFullHeight) {
  EXPECT_EQ(u("background-color: rgb(236, 236, 236);"),
            ui_.widget_line->styleSheet());
  int styled = 0;
  for (QWidget* w : page_.findChildren<QWidget*>()) {
    if (!w->styleSheet().isEmpty())
      ++styled;
  }
  EXPECT_EQ(1, styled) << "only the divider has a style sheet";
  ui_.stackedWidget->setCurrentIndex(6);
  page_.show();
  page_.layout()->activate();
  ui_.widget_16->layout()->activate();
  EXPECT_EQ(1, ui_.widget_line->width());
  EXPECT_EQ(ui_.widget_16->height(), ui_.widget_line->height());
}

TEST_F(JoinPageFormTest, FocusOnTheReservePageTakesTheAgendaInCreationOrder) {
  QList<QWidget*> chain;
  QWidget* w = &page_;
  do {
    chain << w;
    w = w->nextInFocusChain();
  } while (w && w != &page_);
  const int third = chain.indexOf(ui_.lineEdit_confIssus3_reserve);
  const int first = chain.indexOf(ui_.lineEdit_confIssus1_reserve);
  const int second = chain.indexOf(ui_.lineEdit_confIssus2_reserve);
  ASSERT_GE(third, 0);
  EXPECT_LT(third, first);
  EXPECT_LT(first, second);
  EXPECT_LT(chain.indexOf(ui_.lineEdit_confTopic_reserve), third);
  EXPECT_LT(second, chain.indexOf(ui_.lineEdit_SearchReserve));
}

TEST(JoinPageFormNameTest, KeepsANameThePageAlreadyHas) {
  QWidget page;
  page.setObjectName("mine");
  Ui_joinpage ui;
  ui.setupUi(&page);
  EXPECT_EQ(u("mine"), page.objectName());
}

// Marks every text it is asked for, and notes the contexts.
class MarkingTranslator : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context,
                    const char* source,
                    const char* disambiguation,
                    int n) const override {
    // Qt asks its own context for the layout direction.
    if (qstrcmp(context, "QGuiApplication") == 0)
      return QString();
    contexts.insert(QString::fromUtf8(context));
    EXPECT_EQ(nullptr, disambiguation);
    EXPECT_EQ(-1, n);
    return "[" + QString::fromUtf8(source) + "]";
  }
  mutable QSet<QString> contexts;
};

QString shownText(QObject* o) {
  if (auto* g = qobject_cast<QGroupBox*>(o))
    return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(o))
    return e->placeholderText();
  return o->property("text").toString();
}

TEST(JoinPageTextsTest, EveryTextGoesThroughTheTranslatorInItsContext) {
  MarkingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  QWidget page;
  Ui_joinpage ui;
  ui.setupUi(&page);
  QCoreApplication::removeTranslator(&translator);

  EXPECT_EQ(QSet<QString>({"joinpage"}), translator.contexts);
  EXPECT_EQ(u("[Form]"), page.windowTitle());
  const struct {
    const char* name;
    const char* text;
  } texts[] = {
      {"joinpage_title_lab", "无线投屏"},
      {"main_close", ""},
      {"lineEdit_roomId", "请输入会议号"},
      {"pushButton_join", "加入会议"},
      {"label_load_1", ""},
      {"label_loadtip", "连接中..."},
      {"lab_conf_topic_1", "会议主题  "},
      {"lineEdit_confTopic", "请输入会议主题"},
      {"label_conf_duration", "预计会议时长"},
      {"label_conf_maxMemberCount", "预计参会方数"},
      {"lab_conf_issue1_1", "会议议题1"},
      {"lab_conf_issue2_1", "会议议题2"},
      {"lab_conf_issue3_1", "会议议题3"},
      {"lab_conf_settings_1", "会议设置"},
      {"chk_mute_audio_1", "其他人入会议时静音"},
      {"chk_mute_video_1", "其他人入会议时关闭视频"},
      {"lab_conf_mem_1", "参会人"},
      {"lab_conf_mem_count_1", "（1/2）"},
      {"pushButton_create", "开始会议"},
      {"lineEdit_Search", "搜索"},
      {"connectCodeLet", "请输入会议号或硬件对应连接码"},
      {"tipLbl", ""},
      {"btn_WirelessSharing", "加入会议"},
      {"lab_conf_topic_2", "会议主题  "},
      {"lineEdit_confTopic_reserve", "请输入会议主题"},
      {"lab_conf_begin_time", "会议开始时间"},
      {"btn_confStartTime", "2019-12-12 19:00"},
      {"lab_conf_ctn_time", "预计会议时长"},
      {"label_conf_maxMemberCount_reserve", "预计参会方数"},
      {"lab_conf_issue3_2", "会议议题3"},
      {"lab_conf_issue1_2", "会议议题1"},
      {"lab_conf_issue2_2", "会议议题2"},
      {"lab_conf_settings_2", "会议设置"},
      {"chk_mute_audio_2", "其他人入会议时静音"},
      {"chk_mute_video_2", "其他人入会议时关闭视频"},
      {"lab_conf_mem_2", "参会人"},
      {"lab_conf_mem_count_2", "（1/2）"},
      {"pushButton_reserveConf", "预约会议"},
      {"lineEdit_SearchReserve", "搜索"},
      {"groupBox", "加入会议"},
      {"checkBox_use_curname", "在以后的会议中使用当前名字"},
      {"checkBox_con_audio", "开启我的音频"},
      {"checkBox_con_video", "开启我的视频"},
      {"lab_conf_mem_3", "参会人"},
      {"lab_conf_mem_count_3", "（1/2）"},
      {"lineEdit_invite_search", "搜索"},
      {"btn_invite_cancle", "取消"},
      {"btn_invite_ok", "确定"},
  };
  for (const auto& t : texts) {
    QObject* o = page.findChild<QObject*>(t.name);
    ASSERT_NE(nullptr, o) << t.name;
    const QString expected = *t.text ? "[" + u(t.text) + "]" : QString();
    EXPECT_EQ(expected, shownText(o)) << t.name;
  }
  // Line edits show no text, only placeholders.
  for (QLineEdit* e : page.findChildren<QLineEdit*>()) {
    if (e->parentWidget() && qobject_cast<QComboBox*>(e->parentWidget()))
      continue;
    EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
  }
  EXPECT_EQ(u("[2小时]"), ui.comboBox_confDuration->currentText());
  EXPECT_EQ(u("[8小时]"), ui.comboBox_confContinueTime->itemText(9));
  // Every label and button of the form is in the table.
  int shown = 0;
  for (QObject* o : formObjects(&page)) {
    if (qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o) ||
        qobject_cast<QGroupBox*>(o))
      ++shown;
  }
  EXPECT_EQ(25 + 8 + 7 + 1, shown);
}

}  // namespace
