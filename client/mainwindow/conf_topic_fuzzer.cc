// Conference names and topic texts come from the conference service:
// whatever one holds, the topics reader gives the record's subject, the
// empty-array text or one topic's text, and the whole row conversion
// stands.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>

#include "mainwindow/conf_list_records.h"

// The creator's name comes from the address book's handle, a QObject.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static int argc = 1;
  static char name[] = "conf_topic_fuzzer";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance())
    new QCoreApplication(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QCoreApplication::instance())
    LLVMFuzzerInitialize(nullptr, nullptr);
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  const QString subject = "kept";
  const QString meeting = "meeting";
  const QString got = conf_list::subjectFromName(name, subject, meeting);
  // Not a JSON object: the subject stays.
  const QJsonDocument doc = QJsonDocument::fromJson(name.toUtf8());
  if (!doc.isObject() && got != subject)
    abort();
  // The result is never longer than the name itself (a topic is a part of
  // it) unless it is one of the two given texts.
  if (got != subject && got != meeting && got.size() > name.size())
    abort();
  // In a row, the text is the conference's topic text (where the topics
  // travel) or its name (which stays as it is).
  Agent_ConfInfo info;
  info.confId = "c1";
  info.field2 = name;
  info.field13 = subject;
  ConferenceBriefInfo b = conf_list::briefOf(info, true, meeting);
  if (b.TopicText != subject || b.Topic != name || b.ConfID != "c1")
    abort();
  info.field13 = name;
  b = conf_list::briefOf(info, true, meeting);
  if (b.TopicText != conf_list::subjectFromName(name, name, meeting) || b.Topic != name)
    abort();
  const ConferenceBriefInfo plain = conf_list::briefOf(info, false, meeting);
  if (plain.TopicText != name)
    abort();
  return 0;
}
