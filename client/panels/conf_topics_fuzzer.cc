// The topics text comes from the conference service: whatever it holds,
// the panel shows at most three topics, as the reader finds them, and an
// edit round afterwards sends one compact text that reads back as the
// topics the host left.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "panels/conf_topics.h"
#include "panels/ppc_info.h"

namespace {

PPC_Info*& panel() {
  static PPC_Info* p = nullptr;
  return p;
}

QLineEdit* edit(int slot) {
  return panel()->findChild<QLineEdit*>(QString("edt_conf_issue%1").arg(slot));
}

QWidget* row(int slot) {
  return panel()->findChild<QWidget*>(QString("wgt_conf_issue%1").arg(slot));
}

void click(const char* name) {
  panel()->findChild<QPushButton*>(name)->click();
}

}  // namespace

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "conf_topics_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  panel() = new PPC_Info;
  panel()->setAttribute(Qt::WA_DeleteOnClose, false);
  panel()->setEditable(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!panel())
    LLVMFuzzerInitialize(nullptr, nullptr);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  Agent_ConfInfo info;
  info.confId = "c1";
  setConfTopicsText(&info, text);
  panel()->setConfInfo(info);

  const QStringList topics = parseConfTopics(text);
  if (topics.size() > 3)
    abort();
  for (int slot = 1; slot <= 3; ++slot) {
    if (row(slot)->isHidden() != (slot > topics.size()))
      abort();
    if (edit(slot)->text().size() > 40)
      abort();
  }

  // An edit round: every present topic gets one more character where it
  // has room.
  QString sent;
  bool sentOnce = false;
  const QMetaObject::Connection c = QObject::connect(
      panel(), &PPC_Info::sig_updateConfInfo, [&](const UpdateReserveConfInfo& update) {
        if (sentOnce || update.confId != "c1")
          abort();
        sentOnce = true;
        sent = update.confTopic;
      });
  click("btn_conf_issue_edit");
  QStringList typed;
  bool changed = false;
  for (int slot = 1; slot <= topics.size(); ++slot) {
    if (edit(slot)->text() != topics[slot - 1].left(40))
      abort();
    edit(slot)->end(false);
    edit(slot)->insert("x");
    typed << edit(slot)->text();
    // A topic already at the limit takes nothing more.
    changed = changed || edit(slot)->isModified();
  }
  click("btn_conf_issue_edit");
  QObject::disconnect(c);
  if (!changed) {
    // Nothing typed, nothing removed: nothing goes out.
    if (sentOnce)
      abort();
    return 0;
  }
  if (!sentOnce || sent.contains('\n') || parseConfTopics(sent) != typed ||
      sent != writeConfTopics(typed) || confTopicsText(panel()->confInfo()) != sent)
    abort();
  return 0;
}
