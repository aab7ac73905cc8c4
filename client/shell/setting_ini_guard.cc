#include "shell/setting_ini_guard.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QList>

namespace {

const QByteArray kSerialised("@Variant(");

// The value's text with the INI escapes resolved as the settings class
// resolves them (\x and octal numbers, the letter escapes), enough to tell
// whether it spells a serialised value however it is written.
QByteArray unescaped(const QByteArray& raw) {
  QByteArray out;
  for (int i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const char e = raw[++i];
    if (e == 'x') {
      unsigned value = 0;
      while (i + 1 < raw.size() && isxdigit(static_cast<unsigned char>(raw[i + 1])))
        value = (value * 16 + QByteArray(1, raw[++i]).toUInt(nullptr, 16)) & 0xffff;
      out += value < 0x80 ? char(value) : '?';
    } else if (e >= '0' && e <= '7') {
      unsigned value = unsigned(e - '0');
      while (i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7')
        value = (value * 8 + unsigned(raw[++i] - '0')) & 0xffff;
      out += value < 0x80 ? char(value) : '?';
    } else {
      out += e;  // \" \\ \n and the others: no letter of the marker
    }
  }
  return out;
}

}  // namespace

int refuseSerialisedValues(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray text = file.readAll();
  file.close();
  // A cheap test first: a file without the marker's letters in any
  // spelling (an escape is needed to hide them) is left alone.
  if (!text.contains("ariant(") && !text.contains('\\'))
    return 0;

  // Lines as the settings class joins them: a backslash at the end of a
  // line continues it.
  QList<QByteArray> lines = text.split('\n');
  QByteArray kept;
  int refused = 0;
  for (int i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    int last = i;
    while (line.endsWith('\\') && last + 1 < lines.size())
      line = line.left(line.size() - 1) + lines[++last];
    QByteArray whole = lines[i];
    for (int j = i + 1; j <= last; ++j)
      whole += '\n' + lines[j];
    const int equals = line.indexOf('=');
    if (equals >= 0 && unescaped(line.mid(equals + 1)).contains(kSerialised)) {
      ++refused;
      qWarning().noquote() << QString("setting.ini line %1 refused: a serialised value")
                                  .arg(i + 1);
    } else {
      kept += whole;
      if (last + 1 < lines.size())
        kept += '\n';
    }
    i = last;
  }
  if (refused == 0)
    return 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(kept) != kept.size()) {
    qWarning().noquote() << "setting.ini could not be rewritten";
    return -1;
  }
  return refused;
}
