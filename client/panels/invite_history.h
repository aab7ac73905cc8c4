#pragma once

// The addresses called from the invite page's call page, kept in
// inviteHistory.txt in the data root (UTF-8, one "type address time" line
// each, CRLF) and shown oldest first in the page's history list.

#include <QString>
#include <QVector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

struct InviteHistoryEntry {
  int type = 0;     // invitation type code, 1 RTSP .. 5 RTMP
  QString address;  // as typed, without scheme; holds no space
  qint64 time = 0;  // seconds since the epoch, UTC

  bool operator==(const InviteHistoryEntry& o) const {
    return type == o.type && address == o.address && time == o.time;
  }
};

// The protocol name of an invitation type code: "", "rtsp", "sip", "pstn",
// "h323", "rtmp" for 0-5, the empty name for any other code.
QString inviteProtocolName(int type);

// The entries of the file's text. Each line is split at single spaces,
// empty fields kept; lines of fewer than three fields are skipped, fields
// past the third ignored, a field that is not a number reads as 0.
QVector<InviteHistoryEntry> parseInviteHistory(const QByteArray& text);

// The file's text for these entries.
QByteArray formatInviteHistory(const QVector<InviteHistoryEntry>& entries);

// The history file: getDataPath() + "inviteHistory.txt".
QString inviteHistoryPath();

// Reads the file at |path|. False (and a log line) when it cannot be
// opened; |entries| is then left as it was.
bool loadInviteHistory(const QString& path, QVector<InviteHistoryEntry>* entries);

// Replaces the file at |path| with these entries, through a temporary
// file renamed over it, so that a failed save keeps the old history.
// False (and a log line) when it cannot be written.
bool saveInviteHistory(const QString& path, const QVector<InviteHistoryEntry>& entries);

// The list item of an entry appended to |list|: protocol name, ":",
// address, local time " yyyy-MM-dd hh:mm:ss"; "Microsoft YaHei" 16 px,
// the list's width by 30; data UserRole the address, +1 the type, +2 the
// time.
QListWidgetItem* addInviteHistoryItem(QListWidget* list, const InviteHistoryEntry& entry);

// The entries of the list's items, in list order.
QVector<InviteHistoryEntry> inviteHistoryEntries(const QListWidget* list);

// A clicked item: its address into |address|, and in |types| the first
// item whose UserRole data equals its type, else index 0.
void applyInviteHistoryItem(const QListWidgetItem* item, QLineEdit* address, QComboBox* types);
