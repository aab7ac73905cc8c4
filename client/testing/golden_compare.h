#pragma once

// Compares a picture a test made with its golden through ImageMagick's
// compare (the caller requires the tool).

#include <QString>
#include <QStringList>

#include "testing/tool_run.h"

// The count of pixels of |made| that differ from |golden| by more than
// |fuzz| ("2%"), or -1 when compare could not tell.
inline int differingPixels(const QString& golden,
                           const QString& made,
                           const QString& fuzz) {
  const ToolRun r =
      runTool("compare", {"-metric", "AE", "-fuzz", fuzz, golden, made, "null:"});
  // compare prints the count on its error stream and exits 1 when some
  // pixels differ.
  bool ok = false;
  const int n = r.err.trimmed().split(' ').first().toInt(&ok);
  return ok ? n : -1;
}
