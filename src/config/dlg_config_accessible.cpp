// The names assistive technology gives the configuration dialog's controls whose caption does not
// say what they set: taken from the texts beside them, in the dialog's German.
#include "config/dlg_config.h"
#include "host/forms/accessibility.h"

namespace config {

void TdlgConfig::NameForAssistiveTechnology() {
  using forms::host::SetAccessibleName;
  SetAccessibleName(barLatency, "Latency manuell (ms)");
  SetAccessibleName(boxRestrictedRes, "Wiedergabe Format: Auflösung");
  SetAccessibleName(boxRestrictedRate, "Wiedergabe Format: Samplerate");
  SetAccessibleName(boxDevices, "Verfügbare Wiedergabegeräte");
  SetAccessibleName(btnNext, "Nächste Karte");  // shows ">>"
}

}  // namespace config
