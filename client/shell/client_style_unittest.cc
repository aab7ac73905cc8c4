#include "shell/client_style.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "gtest/gtest.h"

namespace {

// The program's own style sheet, as the client loads it.
QString clientStyleSheet() {
  const QString path = qEnvironmentVariable("NYX_CLIENT_STYLE_SHEET");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

class ClientStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = QApplication::palette(); }
  void TearDown() override {
    qApp->setStyleSheet(QString());
    QApplication::setPalette(saved_);
  }
  QPalette saved_;
};

TEST_F(ClientStyleTest, ContrastRatioOfKnownPairs) {
  struct Case {
    QColor fg, bg;
    double ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::white, 1.0},
      {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
      // Half-strength black over white is a mid grey, not black.
      {QColor(0, 0, 0, 128), Qt::white, 4.00},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(contrastRatio(c.fg, c.bg), c.ratio, 0.01)
        << c.fg.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(contrastRatio(c.bg, c.fg.alpha() == 255 ? c.fg : c.bg),
                c.fg.alpha() == 255 ? c.ratio : 1.0, 0.01);
  }
}

// Every kind of field the client's forms hold, by the object names the
// style sheet sizes: an empty one's placeholder reads at 4.5 to 1 or more
// against the background the style gives the field.
TEST_F(ClientStyleTest, EmptyFieldsPlaceholdersReadAgainstTheirBackground) {
  const QString sheet = clientStyleSheet();
  ASSERT_FALSE(sheet.isEmpty());
  applyClientStyle(qApp, sheet);

  struct Field {
    const char* name;
    std::function<QWidget*()> make;
  } fields[] = {
      {"lineEdit_user", [] { return new QLineEdit; }},
      {"lineEdit_pwd", [] { return new QLineEdit; }},
      {"lineEdit_roomId", [] { return new QLineEdit; }},
      {"lineEdit_searchKey", [] { return new QLineEdit; }},
      {"lineEdit_enquire_key", [] { return new QLineEdit; }},
      {"tedt_chat_input", [] { return new QTextEdit; }},
      {"plainText", [] { return new QPlainTextEdit; }},
      {"comboBox_roomId",
       [] {
         auto* box = new QComboBox;
         box->setEditable(true);
         return box;
       }},
  };
  for (const Field& f : fields) {
    std::unique_ptr<QWidget> made(f.make());
    made->setObjectName(f.name);
    made->ensurePolished();
    // An editable box's placeholder is its line edit's.
    auto* box = qobject_cast<QComboBox*>(made.get());
    QWidget* field = box ? box->lineEdit() : made.get();
    ASSERT_NE(field, nullptr) << f.name;
    field->ensurePolished();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QPalette& p = field->palette();
      const QColor placeholder = p.color(group, QPalette::PlaceholderText);
      const QColor background = p.color(group, QPalette::Base);
      EXPECT_GE(contrastRatio(placeholder, background), 4.5)
          << f.name << " group " << group << ": "
          << placeholder.name(QColor::HexArgb).toStdString() << " on "
          << background.name().toStdString();
      // The placeholder stays apart from typed text (the style sheet
      // alone gives it the text's colour).
      EXPECT_NE(placeholder.rgb(), p.color(group, QPalette::Text).rgb())
          << f.name;
    }
  }
}

// The site's own style sheet replaces the program's later (a rewritten
// copy): fields already shown keep a readable placeholder.
TEST_F(ClientStyleTest, PlaceholderOutlivesAReplacedStyleSheet) {
  applyClientStyle(qApp, clientStyleSheet());
  QLineEdit field;
  field.ensurePolished();
  qApp->setStyleSheet(clientStyleSheet() +
                      "QLineEdit { color: #000000; background: #ffffff; }");
  field.ensurePolished();
  EXPECT_EQ(field.palette().color(QPalette::Active, QPalette::PlaceholderText),
            placeholderTextColor());
  EXPECT_EQ(field.palette().color(QPalette::Active, QPalette::Text),
            QColor(Qt::black));
}

}  // namespace
