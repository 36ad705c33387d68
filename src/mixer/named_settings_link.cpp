#include "mixer/named_settings_link.h"

namespace mixer {

// The named-settings dialog is not part of the program yet: no name is ever chosen.
std::string ChooseNamedSetting(forms::TCustomForm*, const std::string&) { return {}; }

}  // namespace mixer
