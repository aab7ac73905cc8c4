// The panels as a user meets them on an X server: a participants column
// (a host row, a raised hand, a plain row and a stand-in for the room's
// network-state label), the layout chooser and the host's conference
// information panel. It reports on standard output what the user's
// actions produced: "ready", the rows' places, "layout N", "update TEXT",
// "net shown" and "net hidden MS" (the time since the pointer left the
// label). Driven by panels_xtest_check.py.

#include <iostream>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "panels/c_user_item.h"
#include "panels/cnet_state_dlg.h"
#include "panels/conf_topics.h"
#include "panels/layout_mode.h"
#include "panels/ppc_info.h"
#include "panels/testing/panels_test_util.h"
#include "shell/font_alias.h"

namespace {

void report(const QString& line) {
  std::cout << line.toStdString() << std::endl;
}

QString place(const char* what, QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return QString("%1 %2 %3 %4 %5").arg(what).arg(at.x()).arg(at.y()).arg(w->width()).arg(
      w->height());
}

// The room window's part: the label's hover opens the dialog, leaving it
// starts the dialog's check; the dialog's showing and hiding is reported.
class NetLabelWatch : public QObject {
 public:
  NetLabelWatch(QLabel* label, CnetStateDlg* dialog) : label_(label), dialog_(dialog) {
    label->installEventFilter(this);
    dialog->installEventFilter(this);
    clock_.start();
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == label_ && e->type() == QEvent::Enter) {
      dialog_->move(label_->mapToGlobal(QPoint(0, label_->height() + 40)));
      dialog_->showDlg(true, false);
    } else if (watched == label_ && e->type() == QEvent::Leave) {
      left_ = clock_.elapsed();
      dialog_->startHoverCheck();
    } else if (watched == dialog_ && e->type() == QEvent::Show) {
      report("net shown");
    } else if (watched == dialog_ && e->type() == QEvent::Hide) {
      report(QString("net hidden %1").arg(clock_.elapsed() - left_));
    }
    return false;
  }

 private:
  QLabel* label_;
  CnetStateDlg* dialog_;
  QElapsedTimer clock_;
  qint64 left_ = 0;
};

vexo::nyx::User user(const char* id, const char* name) {
  vexo::nyx::User u;
  u.userId = id;
  u.userName = name;
  return u;
}

}  // namespace

int main(int argc, char** argv) {
  installFontAlias();
  QApplication app(argc, argv);
  usePanelTexts();
  registerUpdateReserveConfInfoMetaType();

  QWidget column;
  column.setWindowTitle("participants");
  column.setStyleSheet("background-color: white;");
  column.setFixedWidth(320);
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CUserItem* host = new CUserItem(user("alice@20", "Alice"), &column);
  host->setHost(true);
  host->setPlatformText("PC");
  host->setAudioState(true);
  host->setVideoState(true);
  CUserItem* hand = new CUserItem(user("bob@20", "Bob"), &column);
  hand->setPlatformText("Android");
  hand->showHandup(true);
  CUserItem* plain = new CUserItem(user("carol@20", "Carol"), &column);
  plain->setSharing(true);
  for (CUserItem* item : {host, hand, plain}) {
    item->updateItem();
    layout->addWidget(item);
    // The list's part: the host hovering over a row.
    QObject::connect(item, &CUserItem::sig_listItemEntered,
                     [](CUserItem* entered) { entered->showHoverButtons(true, true); });
  }
  auto* netLabel = new QLabel(u8("网络"), &column);
  netLabel->setObjectName("net_label");
  netLabel->setFixedHeight(30);
  layout->addWidget(netLabel);
  column.move(20, 20);
  column.show();

  CnetStateDlg netDialog(&column);
  NetLabelWatch watch(netLabel, &netDialog);

  LayoutMode* chooser = new LayoutMode;
  QObject::connect(chooser, &LayoutMode::sig_layoutMode,
                   [](int mode) { report(QString("layout %1").arg(mode)); });
  chooser->move(380, 20);
  chooser->show();

  PPC_Info* panel = new PPC_Info;
  panel->setWindowTitle("conference");
  Agent_ConfInfo info;
  info.confId = "900100";
  info.field2 = u8("周会");
  setConfTopicsText(&info, "{\"topics\":[]}");
  panel->setConfInfo(info);
  panel->setEditable(true);
  QObject::connect(panel, &PPC_Info::sig_updateConfInfo,
                   [](const UpdateReserveConfInfo& update) {
                     report("update " + update.confTopic);
                   });
  QObject::connect(panel->findChild<QPushButton*>("btn_conf_issue_edit"), &QPushButton::toggled,
                   [](bool on) { report(on ? "editing" : "viewing"); });
  panel->move(380, 400);
  panel->show();

  QTimer::singleShot(300, [&] {
    report(place("row_host", host));
    report(place("row_hand", hand));
    report(place("net_label", netLabel));
    report("ready");
  });
  return app.exec();
}
