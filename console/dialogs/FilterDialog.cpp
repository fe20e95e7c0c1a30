#include "console/dialogs/FilterDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <array>

#include "console/skin/Pictures.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/EngineFilter.h"
#include "console/support/HourglassCursor.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

constexpr int kWidth = 413;
constexpr int kHeight = 221;

// The places of the design.
constexpr QRect kImage2(30, 50, 70, 71);
constexpr QPoint kLabel2(135, 44);
constexpr QRect kCombo(135, 61, 258, 22);
constexpr QPoint kLabel3(135, 97);
constexpr QRect kEditFilter(135, 114, 258, 19);
constexpr QPoint kCheckBoxZero(135, 139);
constexpr QRect kButton1(199, 166, 93, 33);
constexpr QRect kButton2(298, 166, 93, 33);
constexpr int kLabelWidth = 258;
// Room beside an entry's text in the opened list (frame, margins, scroll
// bar).
constexpr int kListTextMargin = 40;

// "Do not display empty files (0 bytes)": the engine passes a file only
// when it is larger than the minimum, so 0 hides exactly the empty files.
constexpr int64_t kHideEmptyFiles = 0;
constexpr int64_t kNoMinimum = -1;

struct TypeGroup {
  const char* label;  // text table key of the group's name
  const char* masks;  // what goes into the name field and to the engine
};

// Today's common formats sit beside the old ones in the group they belong
// to; the list after a group's name is made from its masks.
constexpr std::array<TypeGroup, kTypeGroupCount> kTypeGroups = {{
    {"LabOfficefile",
     "*.doc|*.docx|*.docm|*.xls|*.xlsx|*.xlsm|*.ppt|*.pptx|*.odt|*.ods|"
     "*.odp|*.rtf|*.mdb|*.accdb|*.pst"},
    {"LabPdffile", "*.pdf"},
    {"LabPicfile",
     "*.jpg|*.jpeg|*.bmp|*.gif|*.png|*.heic|*.heif|*.webp|*.tif|*.tiff|"
     "*.svg|*.cr2|*.cr3|*.nef|*.arw|*.dng|*.orf|*.rw2"},
    {"LabTextfile", "*.txt|*.csv|*.md|*.log"},
    {"LabAudiofile",
     "*.mp3|*.wav|*.ogg|*.wma|*.flac|*.m4a|*.aac|*.opus|*.aiff"},
    {"LabVideofile", "*.avi|*.wmv|*.mp4|*.mkv|*.mov|*.webm|*.m4v|*.3gp"},
    {"LabMoviefile", "*.mpg|*.mpeg|*.vob|*.mts|*.m2ts"},
    {"LabCompressfile",
     "*.zip|*.rar|*.7z|*.tar|*.gz|*.tgz|*.bz2|*.xz|*.zst|*.cab"},
    {"LabRegfile", "*.reg"},
    {"LabExefile", "*.exe|*.dll|*.msi|*.sys"},
    {"LabHyperfile", "*.htm|*.html|*.xhtml|*.mht|*.asp|*.jsp|*.php"},
    {"LabMirrorfile",
     "*.iso|*.img|*.nrg|*.vcd|*.vhd|*.vhdx|*.vmdk|*.qcow2|*.dmg"},
}};

// " (*.doc;*.xls;...)": the masks as the drop-down list shows them.
QString MaskListSuffix(const char* masks) {
  return QStringLiteral(" (") +
         QString::fromLatin1(masks).replace(QLatin1Char('|'),
                                            QLatin1Char(';')) +
         QLatin1Char(')');
}

}  // namespace

QString TypeGroupMasks(int group) {
  if (group < 0 || group >= kTypeGroupCount) return QString();
  return QString::fromLatin1(kTypeGroups[static_cast<size_t>(group)].masks);
}

int TypeGroupOfMasks(const QString& maskText) {
  const QString wanted = maskText.trimmed().toLower();
  for (int group = 0; group < kTypeGroupCount; ++group) {
    if (TypeGroupMasks(group).trimmed().toLower() == wanted) return group;
  }
  return kCustomEntry;
}

QString EngineMaskText() {
  QString text;
  void* cursor = nullptr;
  if (GetFilterHeader(&cursor) == 0) return text;
  std::array<char16_t, kUndelTextBuffer> buffer{};
  bool first = true;
  bool more = true;
  while (more) {
    buffer.fill(u'\0');
    more = GetFilterList(&cursor, buffer.data()) != 0;
    const QString mask = QString::fromUtf16(buffer.data()).trimmed();
    // Every stored mask keeps its place, empty ones too: an empty mask
    // matches every name.
    if (!first) text += QLatin1Char('|');
    text += mask;
    first = false;
  }
  return text;
}

TfrmFindfile::TfrmFindfile(QWidget* parent)
    : BandedDialog(parent, QStringLiteral("frmFindfile"),
                   QSize(kWidth, kHeight), QStringLiteral("Filter"),
                   QStringLiteral("File Filter")) {
  Image2_ = NamedLabel("Image2", QString(), this);
  Image2_->setGeometry(kImage2);
  Image2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (const TfrmResource* resource = FrmResource()) {
    Image2_->setPixmap(resource->PagePicture('F'));
  }

  Label2_ = NamedLabel("Label2", QStringLiteral("File type:"), this);
  Label2_->move(kLabel2);
  Label2_->resize(kLabelWidth, Label2_->sizeHint().height());

  LwVclComboBox1_ = new QComboBox(this);
  LwVclComboBox1_->setObjectName(QStringLiteral("LwVclComboBox1"));
  LwVclComboBox1_->setEditable(false);  // a drop-down list
  LwVclComboBox1_->setGeometry(kCombo);

  Label3_ = NamedLabel("Label3",
                       QStringLiteral("All or part of the file name:"), this);
  Label3_->move(kLabel3);
  Label3_->resize(kLabelWidth, Label3_->sizeHint().height());

  EditFilter_ = new QLineEdit(this);
  EditFilter_->setObjectName(QStringLiteral("EditFilter"));
  EditFilter_->setGeometry(kEditFilter);
  EditFilter_->setEnabled(false);

  CheckBoxZero_ = new QCheckBox(
      QStringLiteral("Do not display empty files (0 bytes)"), this);
  CheckBoxZero_->setObjectName(QStringLiteral("CheckBoxZero"));
  CheckBoxZero_->move(kCheckBoxZero);
  CheckBoxZero_->resize(kLabelWidth, CheckBoxZero_->sizeHint().height());
  CheckBoxZero_->setChecked(false);

  Button1_ = NamedButton("Button1", QStringLiteral("OK"), this);
  Button1_->setGeometry(kButton1);
  Button1_->setDefault(true);
  Button2_ = NamedButton("Button2", QStringLiteral("Cancel"), this);
  Button2_->setGeometry(kButton2);

  connect(LwVclComboBox1_, &QComboBox::activated, this,
          [this](int) { LwVclComboBox1Change(); });
  connect(LwVclComboBox1_, &QComboBox::currentTextChanged, LwVclComboBox1_,
          &QWidget::setToolTip);
  connect(Button1_, &QPushButton::clicked, this, &TfrmFindfile::Button1Click);
  // Cancel and Close leave the engine, the masks and the search list as
  // they are.
  connect(Button2_, &QPushButton::clicked, this, &QDialog::reject);

  g_AidmateDLL_FormStyle(this);
  FillTypeCombo();
  LwVclComboBox1_->setCurrentIndex(kCustomEntry);
  ChangeSkin(0, SkinOfState(1).window);
}

// The twelve groups' names from the current text table, each with its
// masks after it, and "Custom"; the selection stays where it was.
void TfrmFindfile::FillTypeCombo() {
  const QSignalBlocker quiet(LwVclComboBox1_);
  const int selected = LwVclComboBox1_->currentIndex();
  LwVclComboBox1_->clear();
  for (const TypeGroup& group : kTypeGroups) {
    LwVclComboBox1_->addItem(Caption(group.label) +
                             MaskListSuffix(group.masks));
  }
  LwVclComboBox1_->addItem(Caption("LabCustom"));
  // The mask lists run past the box: its list opens as wide as the longest
  // entry, and each entry's whole text is its tooltip.
  int widest = 0;
  for (int i = 0; i < LwVclComboBox1_->count(); ++i) {
    const QString text = LwVclComboBox1_->itemText(i);
    LwVclComboBox1_->setItemData(i, text, Qt::ToolTipRole);
    widest = std::max(widest,
                      LwVclComboBox1_->fontMetrics().horizontalAdvance(text));
  }
  LwVclComboBox1_->view()->setMinimumWidth(widest + kListTextMargin);
  LwVclComboBox1_->setCurrentIndex(selected);
  LwVclComboBox1_->setToolTip(LwVclComboBox1_->currentText());
}

void TfrmFindfile::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A language change since the last showing reaches the group names here.
  FillTypeCombo();
  SetchildPos();

  ConsoleState& state = TheConsoleState();
  int64_t minimum = kNoMinimum;
  if (GetMinFile(&minimum) != 0) state.minFileSize = minimum;
  state.maskText = EngineMaskText();

  const int group = TypeGroupOfMasks(state.maskText);
  {
    const QSignalBlocker quiet(LwVclComboBox1_);
    LwVclComboBox1_->setCurrentIndex(group);
  }
  if (group == kCustomEntry) {
    EditFilter_->setText(state.maskText);
    EditFilter_->setEnabled(true);
  } else {
    EditFilter_->setText(TypeGroupMasks(group));
    EditFilter_->setEnabled(false);
  }
  // Any lower limit hides the empty files.
  CheckBoxZero_->setChecked(state.minFileSize >= kHideEmptyFiles);
}

void TfrmFindfile::SetchildPos() { PlaceOverMain(this); }

void TfrmFindfile::LwVclComboBox1Change() {
  const int entry = LwVclComboBox1_->currentIndex();
  if (entry == kCustomEntry) {
    EditFilter_->setEnabled(true);
    EditFilter_->clear();
    EditFilter_->setFocus();
    return;
  }
  EditFilter_->setEnabled(false);
  EditFilter_->setText(TypeGroupMasks(entry));
}

void TfrmFindfile::Button1Click() {
  {
    HourglassCursor wait;
    ConsoleState& state = TheConsoleState();
    state.minFileSize =
        CheckBoxZero_->isChecked() ? kHideEmptyFiles : kNoMinimum;
    SetEngineLimit(SetMinFilesize, state.minFileSize);
    // The masks go to the engine as typed, only trimmed; the engine reads
    // them.
    const QString masks = EditFilter_->text().trimmed();
    EditFilter_->setText(masks);
    state.maskText = masks;
    SetEngineMasks(state.maskText);
    emit searchListWanted();
  }
  accept();
}

void TfrmFindfile::PaintInside(QPainter& painter, int skinState) {
  painter.fillRect(rect().adjusted(kEdge, kBand, -kEdge, -kEdge),
                   SkinOfState(skinState).light);
}
