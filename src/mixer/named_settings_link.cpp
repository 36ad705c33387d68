/*
 * Shows the named-settings dialog, owned by the window, with its description and covered captions,
 * passes a chosen non-empty name to the callback and frees the dialog on every way out;
 * ChooseNamedSetting only captures that name.
 */
#include "mixer/named_settings_link.h"

#include "host/win/scope.h"
#include "settings/mix_settings.h"

namespace mixer {

void UseNamedSetting(forms::TCustomForm* window, const std::string& description,
                     const std::function<void(const std::string&)>& use, const std::vector<std::string>& covered) {
  auto* dialog = new settings::TfrmMixSettings(window);
  // The dialog goes, whatever happens while it is shown or the name is used.
  const win::host::ScopeExit freeDialog([dialog] { dialog->Free(); });
  dialog->lbDescription->SetCaption(description);
  dialog->CoveredCaptions = covered;
  const std::string name = settings::ChooseSettingsName(dialog, window, settings::kSettingsFileName);
  // An empty callback is skipped as well.
  if (!name.empty() && use) use(name);
}

std::string ChooseNamedSetting(forms::TCustomForm* window, const std::string& description) {
  std::string chosen;
  UseNamedSetting(window, description, [&](const std::string& name) { chosen = name; });
  return chosen;
}

}  // namespace mixer
