#include "mixer/named_settings_link.h"

#include "settings/mix_settings.h"

namespace mixer {

std::string ChooseNamedSetting(forms::TCustomForm* window, const std::string& description) {
  auto* dialog = new settings::TfrmMixSettings(window);
  // The dialog goes, whatever happens while it is shown.
  struct FreeAtEnd {
    settings::TfrmMixSettings* dialog;
    ~FreeAtEnd() { dialog->Free(); }
  } freeAtEnd{dialog};
  dialog->lbDescription->SetCaption(description);
  return settings::ChooseSettingsName(dialog, window, settings::kSettingsFileName);
}

}  // namespace mixer
