#pragma once

#include <QColor>
#include <QString>

class QApplication;

// The application's looks: its style sheet and the palette roles a Qt 5
// style sheet cannot reach. An empty field shows its placeholder in the
// palette's PlaceholderText, which Qt otherwise takes from the text colour
// at half strength: grey too pale to read on the fields' white.
void applyClientStyle(QApplication* app, const QString& styleSheet);

// The placeholder colour the client gives empty fields.
QColor placeholderTextColor();

// The contrast ratio of two colours, 1 to 21, as the web's accessibility
// guidelines define it (relative luminance of linear sRGB). A colour that
// is not opaque is first laid over |background|.
double contrastRatio(const QColor& foreground, const QColor& background);
