// The form state load over a hostile settings file: every stored kind (fader, check box, panel,
// edit, page control, speed button, combo box) and the geometry keys, with huge, negative,
// malformed and very long values, in the window's automatic section and in a named one. A load
// ends normally or with one of the errors it documents (the fader's range error, an index
// error), never with a crash or undefined behaviour, and the window stays usable.
#include <QApplication>

#include <cstdint>
#include <fstream>
#include <string>

#include "controls/slider.h"
#include "fuzz_support.h"
#include "fuzz_support_forms.h"
#include "host/forms/forms.h"
#include "host/forms/host.h"
#include "host/win/exceptions.h"
#include "host/win/paths.h"
#include "settings/form_state.h"

using namespace forms;

namespace {

// A window with one component of every stored kind, named as the settings file names them.
class Window : public TForm {
 public:
  Window() : TForm(nullptr) {
    BeginLoading();
    SetName("frmFuzz");
    SetCaption("Fuzz");
    SetBounds(10, 10, 300, 200);
    auto place = [this](TControl* c, const char* name, int tag) {
      c->SetName(name);
      c->SetParent(this);
      c->SetTag(tag);
    };
    auto* slider = new controls::TSlider(this);
    place(slider, "Slider1", 0);
    auto* check = new TCheckBox(this);
    place(check, "chkPeakMeter", -1);
    auto* panel = new TPanel(this);
    place(panel, "pnCheckBoxes", -1);
    panel->SetAlign(alTop);
    auto* edit = new TEdit(this);
    place(edit, "edName", 0);
    auto* pages = new TPageControl(this);
    place(pages, "pcPages", 0);
    for (const char* name : {"tsOne", "tsTwo", "tsThree"}) {
      auto* page = new TTabSheet(this);
      page->SetName(name);
      page->SetPageControl(pages);
    }
    auto* speed = new TSpeedButton(this);
    place(speed, "btnLink", 0);
    speed->SetGroupIndex(1);
    speed->SetAllowAllUp(true);
    auto* combo = new TComboBox(this);
    place(combo, "boxSource", 0);
    combo->Items()->AddStrings({"Line", "Mic", "CD"});
    EndLoading();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::StartHeadlessForms();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  const std::uint8_t how = input.Byte();
  const std::string suffix = (how & 1) ? " " + input.Text(40) : std::string();
  {
    std::ofstream file(win::host::MapPath("C:\\WINDOWS\\" + std::string(settings::kSettingsFileName)),
                       std::ios::binary | std::ios::trunc);
    const std::string_view rest = input.Rest();
    file.write(rest.data(), static_cast<std::streamsize>(rest.size()));
  }
  auto* window = new Window();
  try {
    settings::LoadFormState(window, settings::kSettingsFileName, suffix, (how & 2) ? -1 : 0, (how & 4) != 0);
  } catch (const win::Exception&) {
    // The documented errors of a load: the fader's range error, an index error, a name refused.
  }
  // Still usable: it lays out, paints and closes.
  window->SetBounds(0, 0, 320, 240);
  window->Show();
  win::host::ProcessPendingMessages();
  window->Free();
  win::host::ProcessPendingMessages();
  return 0;
}
