/*
 * Keeps the history of called addresses in three forms: text lines in a file, a vector of entries,
 * and items of a list widget. Loading parses the file into entries, each of which can be appended
 * as an item. Saving takes the other way, from the items' data back to entries and then to text.
 * No state is held between calls, so the caller carries the entries from one step to the next.
 */
#include "panels/invite_history.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QtDebug>

#include "shell/app_dir.h"

namespace {

constexpr char kOpenFailed[] = "open invite history file failed";

}  // namespace

// Code 0 and codes outside the table both give an empty name, so the bounds check must come before
// the index.
QString inviteProtocolName(int type) {
  static const char* const kNames[] = {"", "rtsp", "sip", "pstn", "h323", "rtmp"};
  if (type < 0 || type >= int(sizeof kNames / sizeof kNames[0]))
    return QString();
  return QString::fromLatin1(kNames[type]);
}

// Text ending in a line break leaves an empty last piece after the split; it has one field and is
// dropped by the size check.
QVector<InviteHistoryEntry> parseInviteHistory(const QByteArray& text) {
  QVector<InviteHistoryEntry> entries;
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r'))
      line.chop(1);
    const QStringList fields = QString::fromUtf8(line).split(' ', Qt::KeepEmptyParts);
    if (fields.size() < 3)
      continue;
    InviteHistoryEntry e;
    e.type = fields[0].toInt();
    e.address = fields[1];
    e.time = fields[2].toLongLong();
    entries.push_back(e);
  }
  return entries;
}

QByteArray formatInviteHistory(const QVector<InviteHistoryEntry>& entries) {
  QByteArray out;
  for (const InviteHistoryEntry& e : entries) {
    out += QByteArray::number(e.type) + ' ' + e.address.toUtf8() + ' ' +
           QByteArray::number(e.time) + "\r\n";
  }
  return out;
}

QString inviteHistoryPath() {
  return getDataPath() + "inviteHistory.txt";
}

bool loadInviteHistory(const QString& path, QVector<InviteHistoryEntry>* entries) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qWarning().noquote() << kOpenFailed;
    return false;
  }
  *entries = parseInviteHistory(f.readAll());
  return true;
}

bool saveInviteHistory(const QString& path, const QVector<InviteHistoryEntry>& entries) {
  QSaveFile f(path);
  // Unbuffered: a short write (a full disk) shows in write() itself; a
  // buffered one could fail at commit unseen and still replace the file.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    qWarning().noquote() << kOpenFailed;
    return false;
  }
  const QByteArray text = formatInviteHistory(entries);
  // A short write must return before commit(), which is what puts the new text in place of the old
  // file.
  if (f.write(text) != text.size()) {
    f.cancelWriting();
    qWarning().noquote() << kOpenFailed;
    return false;
  }
  if (!f.commit()) {
    qWarning().noquote() << kOpenFailed;
    return false;
  }
  return true;
}

QListWidgetItem* addInviteHistoryItem(QListWidget* list, const InviteHistoryEntry& entry) {
  const QString when =
      QDateTime::fromSecsSinceEpoch(entry.time).toLocalTime().toString(" yyyy-MM-dd hh:mm:ss");
  auto* item = new QListWidgetItem(inviteProtocolName(entry.type) + ":" + entry.address + when);
  QFont font("Microsoft YaHei");
  font.setPixelSize(16);
  item->setFont(font);
  item->setSizeHint(QSize(list->width(), 30));
  // The raw values ride along because the text cannot give them back: types 0 and 9 both show as a
  // bare ":".
  item->setData(Qt::UserRole, entry.address);
  item->setData(Qt::UserRole + 1, entry.type);
  item->setData(Qt::UserRole + 2, entry.time);
  list->addItem(item);
  return item;
}

QVector<InviteHistoryEntry> inviteHistoryEntries(const QListWidget* list) {
  QVector<InviteHistoryEntry> entries;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    InviteHistoryEntry e;
    e.address = item->data(Qt::UserRole).toString();
    e.type = item->data(Qt::UserRole + 1).toInt();
    e.time = item->data(Qt::UserRole + 2).toLongLong();
    entries.push_back(e);
  }
  return entries;
}

void applyInviteHistoryItem(const QListWidgetItem* item, QLineEdit* address, QComboBox* types) {
  if (!item)
    return;
  address->setText(item->data(Qt::UserRole).toString());
  const int type = item->data(Qt::UserRole + 1).toInt();
  int index = 0;
  for (int i = 0; i < types->count(); ++i) {
    // An item without UserRole data reads as 0 here, so it would match type 0.
    if (types->itemData(i, Qt::UserRole).toInt() == type) {
      index = i;
      break;
    }
  }
  types->setCurrentIndex(index);
}
