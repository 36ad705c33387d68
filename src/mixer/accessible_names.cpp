#include "mixer/accessible_names.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>

#include "controls/accessible_controls.h"
#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/checkbox.h"
#include "host/forms/form.h"
#include "host/forms/label.h"
#include "host/forms/speedbutton.h"
#include "mixer/fader_scales.h"
#include "mixer/route_table.h"

namespace mixer {
namespace {

using forms::host::SetAccessibleName;

// The words of a window: what a channel is, what its fader sets.
struct TWords {
  const char* channel;   // "Output"
  const char* channels;  // "Outputs"
  const char* fader;     // "level"
  const controls::TFaderScale* scale;
};

std::string Channel(const TWords& w, int number) { return std::string(w.channel) + " " + std::to_string(number); }
// Channels `first` and first + 1.
std::string Pair(const TWords& w, int first) {
  return std::string(w.channels) + " " + std::to_string(first) + " and " + std::to_string(first + 1);
}
// The caption as shown ("&Peak" reads "Peak").
std::string Shown(const forms::TControl* control) {
  std::string text;
  for (char c : control->Caption()) {
    if (c != '&') text += c;
  }
  const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The lowest channel number among a column's faders or meters (0: none).
int FirstChannelIn(const forms::TWinControl* column) {
  int first = 0;
  for (int i = 0; i < column->ControlCount(); ++i) {
    int number = 0;
    if (auto* fader = dynamic_cast<controls::TSlider*>(column->Controls(i))) {
      number = fader->Number();
    } else if (auto* meter = dynamic_cast<controls::TLevelMeter*>(column->Controls(i))) {
      number = meter->Tag() + 1;
    }
    if (number > 0 && (first == 0 || number < first)) first = number;
  }
  return first;
}

// A pair's column and its link box; faders, meters and the buttons of the analog windows.
void NameAnalog(forms::TCustomForm* window, const TWords& w) {
  const std::string kind = window->ClassName();
  // A window of four cards holds about a thousand components, each asked what it is, and a column
  // is asked for its first channel by itself and by its link box: the answer is kept.
  std::unordered_map<const forms::TWinControl*, int> firstChannels;
  const auto firstChannelIn = [&firstChannels](const forms::TWinControl* column) {
    auto [entry, added] = firstChannels.try_emplace(column, 0);
    if (added) entry->second = FirstChannelIn(column);
    return entry->second;
  };
  for (int i = 0; i < window->ComponentCount(); ++i) {
    // Faders, meters, link boxes and columns are windowed controls; the buttons are not.
    forms::TComponent* component = window->Components(i);
    auto* windowed = dynamic_cast<forms::TWinControl*>(component);
    auto* button = windowed == nullptr ? dynamic_cast<forms::TSpeedButton*>(component) : nullptr;
    if (windowed == nullptr && button == nullptr) continue;
    if (auto* fader = dynamic_cast<controls::TSlider*>(windowed)) {
      SetAccessibleName(fader, Channel(w, fader->Number()) + " " + w.fader);
      controls::DescribeFader(fader, w.scale);
    } else if (auto* meter = dynamic_cast<controls::TLevelMeter*>(windowed)) {
      SetAccessibleName(meter, Channel(w, meter->Tag() + 1) + " peak level");
    } else if (button != nullptr) {
      const std::int32_t tag = button->Tag();
      if (kind == "TfrmWaveLevel") {
        SetAccessibleName(button, Channel(w, tag + 1) + " mute");
      } else if (kind == "TfrmAnalogInp") {
        const int channel = RouteChannel(tag);
        SetAccessibleName(button, (RouteKind(tag) == skCD ? Pair(w, channel + 1) : Channel(w, channel + 1)) + " " +
                                      Shown(button));
      } else if (kind == "TfrmMon") {
        // The mode buttons share their pair's group (1 to 16), "Mute Play" is alone in its own (32 on).
        const int group = button->GroupIndex();
        const int pair = group >= 32 ? group - 32 : group - 1;
        SetAccessibleName(button, Pair(w, 2 * pair + 1) + " " + Shown(button));
      }
    } else if (auto* box = dynamic_cast<forms::TCheckBox*>(windowed)) {
      // A link box stands in its pair's fader column; its caption is hidden behind its edge.
      auto* column = box->Parent();
      const int first = column != nullptr ? firstChannelIn(column) : 0;
      if (box->Tag() == -1 && first > 0) SetAccessibleName(box, "Link " + Lower(Pair(w, first)));
    } else {
      const int first = firstChannelIn(windowed);
      if (first > 0) SetAccessibleName(windowed, Pair(w, first));
    }
  }
}

// The card label ("S/PDIF IN II") that stands under a meter column: the nearest one.
std::string CardLabelOf(forms::TCustomForm* window, const forms::TControl* column) {
  std::string best;
  int distance = std::numeric_limits<int>::max();
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* label = dynamic_cast<forms::TLabel*>(window->Components(i));
    if (label == nullptr || label->Caption().rfind("S/PDIF", 0) != 0 || label->Parent() != column->Parent()) continue;
    const int d = std::abs(label->Left() - column->Left());
    if (d < distance) {
      distance = d;
      best = label->Caption();
    }
  }
  return best;
}

// The digital windows: one meter pair per card under its card label.
void NameDigital(forms::TCustomForm* window) {
  for (int i = 0; i < window->ComponentCount(); ++i) {
    auto* meter = dynamic_cast<controls::TLevelMeter*>(window->Components(i));
    if (meter == nullptr || meter->Parent() == nullptr) continue;
    const std::string card = CardLabelOf(window, meter->Parent());
    SetAccessibleName(meter, card + (meter->Tag() % 2 == 0 ? " left" : " right") + " peak level");
    SetAccessibleName(meter->Parent(), card);
  }
}

}  // namespace

void NameForAssistiveTechnology(forms::TCustomForm* window) {
  static const TWords kOutputs{"Output", "Outputs", "level", &OutputLevelScale()};
  static const TWords kInputs{"Input", "Inputs", "gain", &InputGainScale()};
  static const TWords kMonitors{"Input", "Inputs", "monitor level", &MonitorLevelScale()};
  const std::string kind = window->ClassName();
  if (kind == "TfrmWaveLevel") NameAnalog(window, kOutputs);
  if (kind == "TfrmAnalogInp") NameAnalog(window, kInputs);
  if (kind == "TfrmMon") NameAnalog(window, kMonitors);
  if (kind == "TfrmDigInp" || kind == "TfrmDigOut") NameDigital(window);
}

}  // namespace mixer
