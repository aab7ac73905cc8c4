/*
 * Sets FONTCONFIG_FILE for this process, unless it is already set or the file is missing.
 */
#include "shell/font_alias.h"

#include <QFileInfo>

#include "shell/app_dir.h"

void installFontAlias() {
  const QString conf = getAppDir() + "fonts/fonts.conf";
  if (qEnvironmentVariableIsSet("FONTCONFIG_FILE") || !QFileInfo::exists(conf))
    return;
  qputenv("FONTCONFIG_FILE", conf.toLocal8Bit());
}
