#include "fuzz_support_forms.h"

#include <stdlib.h>

#include <optional>

#include "fuzz_support.h"
#include "host/forms/forms.h"
#include "host/win/gui/messagebox.h"

namespace zelto::fuzz {

void StartHeadlessForms() {
  UseScratchHost();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  forms::Application()->Initialize();
  // A box would wait for an answer that never comes.
  win::host::SetMessageBoxHook([](const win::host::MessageBoxInfo&) -> std::optional<int> { return win::IDOK; });
}

}  // namespace zelto::fuzz
