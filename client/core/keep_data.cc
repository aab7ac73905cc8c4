#include "core/keep_data.h"

#include <sys/stat.h>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

#include "shell/app_dir.h"
#include "shell/secret_seal.h"

namespace {

// One byte per character: the values 0 to 255 of |bytes|.
QString bytesAsText(const QByteArray& bytes) {
  if (bytes.isEmpty())
    return QString("");  // empty, never null
  QString text(bytes.size(), Qt::Uninitialized);
  for (int i = 0; i < bytes.size(); ++i)
    text[i] = QChar(ushort(uchar(bytes[i])));
  return text;
}

QByteArray textAsBytes(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  for (int i = 0; i < text.size(); ++i)
    bytes[i] = char(text[i].unicode() & 0xFF);
  return bytes;
}

// A QString record, read without trusting its count beyond the data that
// is there: false (and the stream's status set) at the end of the data or
// on a damaged count.
bool readText(QDataStream& in, QString* out) {
  out->clear();
  quint32 bytes = 0;
  in >> bytes;
  if (in.status() != QDataStream::Ok)
    return false;
  if (bytes == 0xFFFFFFFFu)
    return true;
  if (bytes & 1u) {
    in.setStatus(QDataStream::ReadCorruptData);
    return false;
  }
  QIODevice* device = in.device();
  if (!device || qint64(bytes) > device->bytesAvailable()) {
    in.setStatus(QDataStream::ReadPastEnd);
    return false;
  }
  QByteArray raw(int(bytes), Qt::Uninitialized);
  if (in.readRawData(raw.data(), int(bytes)) != int(bytes)) {
    in.setStatus(QDataStream::ReadPastEnd);
    return false;
  }
  QString text(int(bytes / 2), Qt::Uninitialized);
  for (int i = 0; i < text.size(); ++i)
    text[i] = QChar(ushort((uchar(raw[2 * i]) << 8) | uchar(raw[2 * i + 1])));
  *out = text;
  return true;
}

}  // namespace

CKeepData::CKeepData()
    : CKeepData(getDataPath() + "ikeep.data", &SecretSeal::instance()) {}

CKeepData::CKeepData(const QString& path, SecretSeal* seal)
    : path_(path), seal_(seal) {}

QString CKeepData::scramble(const QString& text) {
  QByteArray bytes = text.toUtf8();
  for (char& c : bytes)
    c = char(uchar(c) ^ kScrambleKey);
  return bytesAsText(bytes);
}

QString CKeepData::unscramble(const QString& stored) {
  QByteArray bytes = textAsBytes(stored);
  for (char& c : bytes)
    c = char(uchar(c) ^ kScrambleKey);
  return QString::fromUtf8(bytes);
}

bool CKeepData::load() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    qDebug("readdata open failed.");
    return false;
  }
  const FileStamp read = fileStamp(file.handle());
  QDataStream in(&file);
  in.setVersion(QDataStream::Qt_5_15);
  const bool whole = readFrom(in) && in.atEnd();
  // A file that holds just what a save of these fields would hold is not
  // written again by the next save of the same fields (the first sign-in
  // of every run would otherwise wait for the disk to rewrite it).
  written_.reset();
  if (whole && read.exists) {
    written_ = Fields{account, password, joinName, recentRooms};
    writtenStamp_ = read;
  }
  return true;
}

bool CKeepData::readFrom(QDataStream& in) {
  QString text;
  if (!readText(in, &text))
    return false;
  account = unscramble(text);
  if (!readText(in, &text))
    return false;
  // Only a sealed text under our key counts as a kept password.
  const QString sealed = QString::fromUtf8(textAsBytes(text));
  password = sealed.isEmpty() || !seal_ ? QString() : seal_->unseal(sealed);
  // A sealed text that does not open is not what a save would write.
  bool whole = sealed.isEmpty() || !password.isEmpty();
  if (!readText(in, &text))
    return false;
  joinName = text;
  qint32 count = 0;
  in >> count;
  if (in.status() != QDataStream::Ok)
    return false;
  for (qint32 i = 0; i < count; ++i) {
    if (!readText(in, &text))
      return false;
    const QString room = unscramble(text);
    if (!room.isEmpty())
      recentRooms.append(room);
    else
      whole = false;
  }
  return whole;
}

bool CKeepData::save() {
  // Every sign-in saves: the same fields over the file this object wrote
  // last are not written again (each write waits for the disk).
  const Fields now{account, password, joinName, recentRooms};
  if (written_ && *written_ == now && writtenStamp_.exists && fileStamp(path_) == writtenStamp_)
    return true;
  written_.reset();
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    qDebug("save date failed.");
    return false;
  }
  QDataStream out(&file);
  out.setVersion(QDataStream::Qt_5_15);
  // A password the protector cannot seal is not kept.
  const QString sealed =
      password.isEmpty() || !seal_ ? QString() : seal_->seal(password);
  out << scramble(account) << bytesAsText(sealed.toUtf8())
      << (joinName.isNull() ? QString("") : joinName)
      << qint32(recentRooms.size());
  for (const QString& room : recentRooms)
    out << scramble(room);
  // The buffered bytes go out here: Qt's commit does not notice a failed
  // flush and would put a cut file in place.
  if (out.status() != QDataStream::Ok || !file.flush() ||
      file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    file.commit();
    qDebug("save date failed.");
    return false;
  }
  if (!file.commit()) {
    qDebug("save date failed.");
    return false;
  }
  written_ = now;
  writtenStamp_ = fileStamp(path_);
  return true;
}

namespace {

CKeepData::FileStamp stampOf(int result, const struct stat& st) {
  if (result != 0 || !S_ISREG(st.st_mode))
    return CKeepData::FileStamp{};
  return CKeepData::FileStamp{true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                              qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

CKeepData::FileStamp CKeepData::fileStamp(const QString& path) {
  // One stat: a QFileInfo asks for the file's existence on its own and
  // turns its time into a local date, which costs more than the write's
  // check is worth.
  struct stat st;
  const int result = ::stat(QFile::encodeName(path).constData(), &st);
  return stampOf(result, st);
}

CKeepData::FileStamp CKeepData::fileStamp(int fd) {
  struct stat st;
  const int result = fd >= 0 ? ::fstat(fd, &st) : -1;
  return stampOf(result, st);
}

void CKeepData::clear() {
  account.clear();
  password.clear();
  joinName.clear();
  recentRooms.clear();
}

bool CKeepData::containsRoom(const QString& roomId) const {
  return recentRooms.contains(roomId, Qt::CaseSensitive);
}

bool CKeepData::rememberRoom(const QString& roomId) {
  if (roomId.isEmpty() || containsRoom(roomId))
    return false;
  while (recentRooms.size() >= kMaxRooms)
    recentRooms.removeFirst();
  recentRooms.append(roomId);
  return true;
}
