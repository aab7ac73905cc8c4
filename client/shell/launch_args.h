#pragma once

// The command line of key=value arguments the client is started with (by
// a meeting link, an installer): every argument with exactly one "=" gives
// a pair; a later pair replaces an earlier value of its key. Each accepted
// argument is logged, with the values of secret keys (passwords, tokens,
// sessions) as ***.

#include <QMap>
#include <QString>
#include <QStringList>

// The launch parameters of |arguments| (the program name left out). The
// debug line of each accepted argument goes to |logLines| when given.
QMap<QString, QString> parseLaunchArgs(const QStringList& arguments,
                                       QStringList* logLines = nullptr);

// Whether the value of |key| must never be logged: keys containing
// "pass", "pwd", "token" or "session", in any case.
bool isSecretLaunchKey(const QString& key);

// The log line of accepted argument |index| (1 for the first after the
// program name).
QString launchArgLogLine(int index, const QString& key, const QString& value);
