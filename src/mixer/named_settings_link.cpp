#include "mixer/named_settings_link.h"

#include "settings/mix_settings.h"

namespace mixer {

void UseNamedSetting(forms::TCustomForm* window, const std::string& description,
                     const std::function<void(const std::string&)>& use) {
  auto* dialog = new settings::TfrmMixSettings(window);
  // The dialog goes, whatever happens while it is shown or the name is used.
  struct FreeAtEnd {
    settings::TfrmMixSettings* dialog;
    ~FreeAtEnd() { dialog->Free(); }
  } freeAtEnd{dialog};
  dialog->lbDescription->SetCaption(description);
  const std::string name = settings::ChooseSettingsName(dialog, window, settings::kSettingsFileName);
  if (!name.empty() && use) use(name);
}

std::string ChooseNamedSetting(forms::TCustomForm* window, const std::string& description) {
  std::string chosen;
  UseNamedSetting(window, description, [&](const std::string& name) { chosen = name; });
  return chosen;
}

}  // namespace mixer
