// Whatever the history file holds: every kept entry saves and reads back
// as itself, and the list items it makes carry its data.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>

#include "panels/invite_history.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "invite_history_fuzzer";
  static char* argv[] = {name, nullptr};
  if (!qApp)
    new QApplication(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qApp)
    LLVMFuzzerInitialize(nullptr, nullptr);
  const QByteArray text(reinterpret_cast<const char*>(data), int(size));
  const QVector<InviteHistoryEntry> entries = parseInviteHistory(text);
  if (entries.size() > text.count('\n') + 1)
    abort();
  QListWidget list;
  for (const InviteHistoryEntry& e : entries) {
    addInviteHistoryItem(&list, e);
    if (!inviteProtocolName(e.type).isEmpty() && (e.type < 1 || e.type > 5))
      abort();
  }
  if (inviteHistoryEntries(&list) != entries)
    abort();
  // Addresses that keep their form through a save read back unchanged.
  QVector<InviteHistoryEntry> plain;
  for (const InviteHistoryEntry& e : entries)
    if (!e.address.contains(' ') && !e.address.contains('\n') && !e.address.contains('\r') &&
        e.address.toUtf8() == QString::fromUtf8(e.address.toUtf8()).toUtf8())
      plain.push_back(e);
  if (parseInviteHistory(formatInviteHistory(plain)) != plain)
    abort();
  return 0;
}
