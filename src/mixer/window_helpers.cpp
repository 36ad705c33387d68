/*
 * Shared mixer-window helpers: moving every slider of a container to one leader's position, and
 * loading or saving a window's whole state under a name picked in the named-settings dialog.
 */
#include "mixer/window_helpers.h"

#include <memory>
#include <string>

#include "mixer/named_settings_link.h"
#include "settings/form_state.h"

namespace mixer {

void LinkFaders(controls::TSlider* fader, forms::TWinControl* container) {
  forms::TWinControl* parent = fader != nullptr ? fader->Parent() : container;
  if (parent == nullptr) return;
  // Given a fader, it leads and all other sliders take its position; given only a container, its
  // first slider leads.
  controls::TSlider* leader = fader;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* sibling = dynamic_cast<controls::TSlider*>(parent->Controls(i));
    if (sibling == nullptr) continue;
    if (leader == nullptr) {
      leader = sibling;
    } else if (sibling != leader) {
      sibling->SetPosition(leader->Position());
    }
  }
}

namespace {

void NamedSettings(forms::TCustomForm* window, bool load) {
  const std::string description = "Alle Einstellungen für \"" + window->Caption() + "\" " +
                                  (load ? "laden aus ..." : "speichern unter ...");
  const std::string name = ChooseNamedSetting(window, description);
  // A cancelled or empty choice does nothing.
  if (name.empty()) return;
  if (load) {
    // The state is read and written under the chosen name with a leading space.
    settings::LoadFormState(window, settings::kSettingsFileName, " " + name, 0, false);
  } else {
    settings::SaveFormState(window, settings::kSettingsFileName, " " + name, 0, false);
  }
}

}  // namespace

void LoadNamedSettings(forms::TCustomForm* window) { NamedSettings(window, true); }
void SaveNamedSettings(forms::TCustomForm* window) { NamedSettings(window, false); }

}  // namespace mixer
