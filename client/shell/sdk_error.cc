#include "shell/sdk_error.h"

#include "shell/engine_face.h"

QString formatSdkError(const QString& text, int code) {
  return text + QString::fromUtf8(" 错误码：") + QString::number(code) +
         QString::fromUtf8(" 错误信息：") +
         QString::fromStdString(engineFace()->getErrorMessage(code));
}
