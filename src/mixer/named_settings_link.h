#pragma once
// The one place where the mixer windows meet the named-settings dialog: creates it with the
// window as owner, sets its description, lets the user choose and destroys it again.
#include <functional>
#include <string>
#include <vector>

#include "host/forms/form.h"

namespace mixer {

// The chosen name, empty when the user cancelled or left it empty.
std::string ChooseNamedSetting(forms::TCustomForm* window, const std::string& description);

// The same, and `use` runs with the chosen name before the dialog goes: the dialog is destroyed
// when the whole command is done (also when `use` raises). Without a name `use` does not run.
// `covered`: the captions of the windows whose sections go with the window's names when one is
// erased (the dialog's CoveredCaptions).
void UseNamedSetting(forms::TCustomForm* window, const std::string& description,
                     const std::function<void(const std::string&)>& use,
                     const std::vector<std::string>& covered = {});

}  // namespace mixer
