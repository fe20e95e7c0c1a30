// The skin choice, remembered from one run to the next.
#include "console/aidmate/aidmate_state.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kFirstSkinCode = 0;
constexpr int kLastSkinCode = 4;

}  // namespace

void g_AidmateDLL_InitDLL(const QString& productName, const QString& version,
                          QWidget* mainWindow, uint8_t* skinState) {
  aidmate::AidmateState& state = aidmate::State();
  state.productName = productName;
  state.version = version;
  state.mainWindow = mainWindow;
  if (skinState == nullptr) return;
  const QVariant stored = aidmate::OpenSettings()->value(aidmate::kSkinKey);
  if (!stored.isValid()) return;
  bool isNumber = false;
  const int skinCode = stored.toString().trimmed().toInt(&isNumber);
  // A damaged or foreign value leaves the console's own starting skin.
  if (!isNumber || skinCode < kFirstSkinCode || skinCode > kLastSkinCode) {
    return;
  }
  *skinState = static_cast<uint8_t>(skinCode + 1);
}

void g_AidmateDLL_SetSkin(int skinCode) {
  if (skinCode < kFirstSkinCode || skinCode > kLastSkinCode) return;
  const std::unique_ptr<QSettings> settings = aidmate::OpenSettings();
  settings->setValue(aidmate::kSkinKey, skinCode);
  settings->sync();
}
