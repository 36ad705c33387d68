#pragma once
// The one place where the mixer windows meet the named-settings dialog: creates it with the
// window as owner, sets its description, lets the user choose and destroys it again.
#include <string>

#include "host/forms/form.h"

namespace mixer {

// The chosen name, empty when the user cancelled or left it empty.
std::string ChooseNamedSetting(forms::TCustomForm* window, const std::string& description);

}  // namespace mixer
