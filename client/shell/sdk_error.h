#pragma once

#include <QString>

// |text|, then " 错误码：" and |code|, then " 错误信息：" and the engine's
// message for the code (empty for an unknown one).
QString formatSdkError(const QString& text, int code);
