#pragma once

// What the client remembers between runs of who signed in last: the
// account, its password (only sealed by the secret protector), the name of
// the last joined meeting and the last few meeting numbers, in the data
// root's "ikeep.data". A plain value class of the GUI thread.
//
// The file is a QDataStream (Qt 5.15 form, big-endian, texts as a 32-bit
// byte count and UTF-16 code units): the account scrambled, the password's
// sealed text stored one byte per character, the join name as it is, the
// number of rooms (32-bit signed) and the rooms scrambled, oldest first.
// A scrambled text carries its UTF-8 bytes, each XORed with one key byte,
// one byte per character.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QDataStream;
class SecretSeal;

class CKeepData {
 public:
  // How many meeting numbers a join keeps.
  static constexpr int kMaxRooms = 3;
  static constexpr unsigned char kScrambleKey = 0x5A;

  // The data root's ikeep.data, the password under the client's seal.
  CKeepData();
  // |path| and |seal| (not owned) for tests.
  CKeepData(const QString& path, SecretSeal* seal);

  // Reads the file into the fields; a missing file leaves them as they
  // are (false), a short or damaged one fills what it holds.
  bool load();
  // Writes a temporary file and puts it in place of the old one; on a
  // failure the old file stays and false comes back. Fields equal to those
  // the file holds as this object read or wrote it last, the file standing
  // as it did then, are not written again.
  bool save();
  void clear();
  bool containsRoom(const QString& roomId) const;
  // After a join: a number not yet listed drops the oldest ones until
  // fewer than kMaxRooms remain and is appended; false (nothing changed)
  // for a listed one.
  bool rememberRoom(const QString& roomId);

  const QString& path() const { return path_; }

  QString account;
  QString password;
  QString joinName;
  QStringList recentRooms;  // oldest first

  // The scrambled form of |text| and back (exposed for the file checks).
  static QString scramble(const QString& text);
  static QString unscramble(const QString& stored);

  // A file as it stands: which one, its size and its change time.
  struct FileStamp {
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = -1, modifiedNs = 0;
    bool operator==(const FileStamp& o) const {
      return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
             modifiedNs == o.modifiedNs;
    }
  };

 private:
  // False when the data ended early or holds what a save would not write
  // again (a password sealed under another key, an empty room).
  bool readFrom(QDataStream& in);

  struct Fields {
    QString account, password, joinName;
    QStringList recentRooms;
    bool operator==(const Fields& o) const {
      return account == o.account && password == o.password &&
             joinName == o.joinName && recentRooms == o.recentRooms;
    }
  };
  static FileStamp fileStamp(const QString& path);
  static FileStamp fileStamp(int fd);

  // What the last save wrote or the last load read whole, and the file it
  // left or found.
  std::optional<Fields> written_;
  FileStamp writtenStamp_;

  QString path_;
  SecretSeal* seal_;
};
