#pragma once

// Pictures against their goldens by ImageMagick's compare.

#include <QString>
#include <QStringList>

#include "testing/tool_run.h"

// The count of pixels of |made| that differ from the golden by more than
// 5 %, or -1 when compare could not tell.
inline int differingPixels(const QString& golden, const QString& made) {
  const ToolRun r = runTool("compare", {"-metric", "AE", "-fuzz", "5%", golden, made, "null:"});
  // compare prints the count on its error stream and exits 1 when some
  // pixels differ.
  bool ok = false;
  const int n = r.err.trimmed().split(' ').first().toInt(&ok);
  return ok ? n : -1;
}
