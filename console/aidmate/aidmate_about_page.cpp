// The About page inside the main window's "About Us" panel, and the maker's
// home page.
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "console/aidmate/aidmate_state.h"
#include "interfaces/aidmate.h"

namespace {

// The address shown as the page's link, returned by AidmateHomePage and opened by
// g_AidmateDLL_VisitHomePage.
const QString kHomePage = QStringLiteral("https://www.corvane.com/");

// The About page fills its panel from (x, y) to the panel's right and
// bottom edges, and follows the panel when it changes size.
class AboutPage : public QWidget {
 public:
  // The filter on the panel brings its resize events to eventFilter; the origin is kept so that
  // FitPanel can measure from it.
  AboutPage(QWidget* panel, QPoint origin) : QWidget(panel), origin_(origin) {
    setObjectName(QStringLiteral("AidmatePage"));
    panel->installEventFilter(this);
  }

  // With a 600x400 panel and origin (150, 40), the page becomes 450x360; a panel narrower or lower
  // than the origin gives a size of 0, not a negative one.
  void FitPanel() {
    QWidget* panel = parentWidget();
    if (panel == nullptr) return;
    setGeometry(origin_.x(), origin_.y(),
                std::max(0, panel->width() - origin_.x()),
                std::max(0, panel->height() - origin_.y()));
  }

 protected:
  // Returns the base answer, so the panel still gets its own resize handling.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      FitPanel();
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  QPoint origin_;
};

// Static and guarded: the pointer turns null when the page is destroyed, for example together with
// its panel, so later calls see no page instead of a dangling one.
QPointer<AboutPage>& ThePage() {
  static QPointer<AboutPage> page;
  return page;
}

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QComboBox* LanguageChooser(QWidget* parent) {
  auto* chooser = new QComboBox(parent);
  chooser->setObjectName(QStringLiteral("cmbLanguage"));
  // The texts start in English, so English is what the chooser shows.
  for (const AidmateLanguage& language : AidmateLanguages()) {
    chooser->addItem(language.name, language.file);
  }
  // Set before the signal is connected, so building the page loads no language.
  chooser->setCurrentIndex(0);
  // Kept so that a language loaded elsewhere can be shown in the chooser without loading it a
  // second time.
  aidmate::State().languageChooser = chooser;
  QObject::connect(chooser, &QComboBox::currentIndexChanged, chooser,
                   [chooser](int index) {
                     // -1 comes when the list is emptied.
                     if (index < 0) return;
                     const QString file = chooser->itemData(index).toString();
                     // Only a file that loaded is remembered, so a file that cannot be read or
                     // decoded is not tried again at the next start.
                     if (g_AidmateDLL_LoadLanguage(file))
                       aidmate::RememberLanguage(file);
                   });
  return chooser;
}

// From top to bottom: product name, version row, description, home link and language row, with a
// final stretch that keeps them at the top.
void BuildPage(AboutPage* page) {
  const aidmate::AidmateState& state = aidmate::State();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(40, 30, 40, 30);
  layout->setSpacing(12);

  QLabel* product = NamedLabel("lblAidmateProduct", state.productName, page);
  QFont productFont = product->font();
  productFont.setBold(true);
  productFont.setPixelSize(22);
  product->setFont(productFont);
  layout->addWidget(product);

  auto* versionRow = new QHBoxLayout();
  versionRow->addWidget(
      NamedLabel("lblAidmateVersionCaption", QStringLiteral("Version:"), page));
  versionRow->addWidget(NamedLabel("lblAidmateVersion", state.version, page));
  versionRow->addStretch(1);
  layout->addLayout(versionRow);

  QLabel* description = NamedLabel(
      "lblAidmateDescript",
      QStringLiteral("Finds deleted and lost files on NTFS and FAT drives and "
                     "copies them to a safe place."),
      page);
  description->setWordWrap(true);
  layout->addWidget(description);

  // The link text is the address itself; a click opens it through the
  // same call as the main window's web-address label.
  QLabel* home = NamedLabel(
      "lblAidmateHome",
      QStringLiteral("<a href=\"%1\">%1</a>").arg(kHomePage.toHtmlEscaped()),
      page);
  home->setTextFormat(Qt::RichText);
  home->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                Qt::LinksAccessibleByKeyboard);
  home->setCursor(Qt::PointingHandCursor);
  // The link's own target is ignored; the address is always opened through
  // g_AidmateDLL_VisitHomePage.
  QObject::connect(home, &QLabel::linkActivated, home,
                   [](const QString&) { g_AidmateDLL_VisitHomePage(); });
  layout->addWidget(home);

  auto* languageRow = new QHBoxLayout();
  languageRow->addWidget(
      NamedLabel("lblAidmateLanguage", QStringLiteral("Language:"), page));
  languageRow->addWidget(LanguageChooser(page));
  languageRow->addStretch(1);
  layout->addLayout(languageRow);
  layout->addStretch(1);
}

}  // namespace

void g_AidmateDLL_ShowAidmate(QWidget* panel, int x, int y, int width,
                              int height) {
  if (panel == nullptr) return;
  // Drawn once; a second call draws it anew.
  delete ThePage().data();
  auto* page = new AboutPage(panel, QPoint(x, y));
  BuildPage(page);
  // The caller's size is used at first; the next resize of the panel, or a call to
  // g_AidmateDLL_ChangeSize, stretches the page to the panel's edges.
  page->setGeometry(x, y, width, height);
  page->show();
  ThePage() = page;
}

void g_AidmateDLL_ChangeSize() {
  // Does nothing while no page exists.
  if (AboutPage* page = ThePage().data()) page->FitPanel();
}

QString AidmateHomePage() { return kHomePage; }

void g_AidmateDLL_VisitHomePage() {
  QDesktopServices::openUrl(QUrl(kHomePage));
}
