/*
 * Turns key=value arguments into a map and builds a log line for each accepted one, masking the
 * value of a secret key before it enters the line.
 */
#include "shell/launch_args.h"

namespace {

QString quoted(const QString& text) {
  return '"' + text + '"';
}

}  // namespace

bool isSecretLaunchKey(const QString& key) {
  // Matched anywhere in the key, so "sessionId" is secret, and so is "compass".
  for (const char* word : {"pass", "pwd", "token", "session"})
    if (key.contains(QLatin1String(word), Qt::CaseInsensitive))
      return true;
  return false;
}

QString launchArgLogLine(int index, const QString& key, const QString& value) {
  const QString shown = isSecretLaunchKey(key) ? QString("***") : value;
  // All four texts are filled in by one call, so a "%1" inside a key or value stays as it is.
  return QString("args %1 : %2 key: %3 value: %4")
      .arg(QString::number(index), quoted(key + '=' + shown), quoted(key),
           quoted(shown));
}

QMap<QString, QString> parseLaunchArgs(const QStringList& arguments,
                                       QStringList* logLines) {
  QMap<QString, QString> params;
  for (int i = 0; i < arguments.size(); ++i) {
    const QStringList parts = arguments[i].split('=');
    // "a" gives one part and "a=b=c" three, so both are skipped; "a=" gives two and is kept with
    // an empty value.
    if (parts.size() != 2)
      continue;
    if (logLines)
      logLines->append(launchArgLogLine(i + 1, parts[0], parts[1]));
    params.insert(parts[0], parts[1]);
  }
  return params;
}
