#pragma once

// Runs an outside tool of a test to its end, within a bound, and keeps
// what it printed.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun {
  // -1 when the tool did not start or did not end in time.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

inline ToolRun runTool(
    const QString& program,
    const QStringList& args,
    int timeoutMs = 30000,
    const QByteArray& input = QByteArray(),
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForStarted(10000))
    return r;
  p.write(input);
  p.closeWriteChannel();
  const bool ended = p.waitForFinished(timeoutMs);
  if (!ended) {
    p.kill();
    p.waitForFinished();
  } else {
    r.exitCode = p.exitCode();
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}
