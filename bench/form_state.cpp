// The settings file for a window the size of the four-card analog input window: 200 stored
// components (per card 17 source buttons, 8 level meters, 8 faders, 4 link boxes and 12 column
// panels; the check-box panel with its 3 boxes) and the geometry keys.
//   LoadFormState              every key present, tag mask 0, geometry; pending events handled
//                              after each component, as the load does.
//   SaveFormStateNewSection    into a file without the section: every key is new; the keys go to
//                              disk in one atomic replace (fsync of the file and of its folder).
//   SaveFormStateUnchanged     the same values once more: nothing changes, so nothing is written.
//   SaveKeyByKey               the same keys into a file without the section, one atomic replace
//                              per key, as every save did before saves gathered their keys.
//   AtomicWriteOfTheSavedFile  one atomic write of the file the new-section save leaves: what a
//                              save cannot beat.
// After the table: the new-section save over the one atomic write, medians of the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/levelmeter.h"
#include "controls/slider.h"
#include "host/forms/forms.h"
#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "settings/form_state.h"
#include "ratio_reporter.h"
#include "support/temp_host.h"

namespace {

using namespace forms;

constexpr int kCards = 4;

template <typename T>
T* Named(TForm* form, TWinControl* parent, const std::string& name, std::int32_t tag = 0) {
  auto* c = new T(form);
  c->SetName(name);
  c->SetTag(tag);
  c->SetParent(parent);
  return c;
}

TForm* AnalogInputSizedWindow() {
  auto* form = new TForm(nullptr);
  form->SetCaption("Analog Inputs");
  form->SetBounds(40, 40, 1258, 512);
  auto* checks = Named<TPanel>(form, form, "pnChecks", -1);
  for (const char* name : {"chkSourceSelect", "chkPeakMeter", "chkGainSlider"}) {
    Named<TCheckBox>(form, checks, name, -1)->SetChecked(true);
  }
  for (int card = 0; card < kCards; ++card) {
    for (int pair = 0; pair < 4; ++pair) {
      const std::string id = std::to_string(card) + "_" + std::to_string(pair);
      TPanel* sources = Named<TPanel>(form, form, "pnSrcSel" + id);
      TPanel* meters = Named<TPanel>(form, form, "pnMeter" + id);
      TPanel* faders = Named<TPanel>(form, form, "pnSlider" + id);
      const int buttons = pair == 1 ? 5 : 4;  // the second pair has the CD button
      for (int b = 0; b < buttons; ++b) {
        auto* button = Named<TSpeedButton>(form, sources, "SpeedButton" + id + "_" + std::to_string(b));
        button->SetGroupIndex(b % 2 + 1);
        button->SetAllowAllUp(true);
      }
      for (int side = 0; side < 2; ++side) {
        const int channel = card * 8 + pair * 2 + side;
        Named<controls::TLevelMeter>(form, meters, "Meter" + std::to_string(channel + 1), channel);
        auto* fader = Named<controls::TSlider>(form, faders, "Slider" + std::to_string(channel + 1));
        fader->SetMax(32767);
        fader->SetPosition(channel * 1000);
      }
      Named<TCheckBox>(form, faders, "chkLink" + id, -1)->SetChecked(true);
    }
  }
  return form;
}

void BM_LoadFormState(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  TForm* form = AnalogInputSizedWindow();
  settings::SaveFormState(form, "Zeltomix.ini", " bench", 0, true);
  for (auto _ : state) settings::LoadFormState(form, "Zeltomix.ini", " bench", 0, true);
  form->Free();
}
BENCHMARK(BM_LoadFormState)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A fresh file holding the window's new section, as a first named save leaves it.
void SaveFresh(TForm* form, const std::filesystem::path& file) {
  std::filesystem::remove(file);
  settings::SaveFormState(form, "Zeltomix.ini", " bench", 0, true);
}

void BM_SaveFormStateNewSection(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  TForm* form = AnalogInputSizedWindow();
  const std::filesystem::path file = win::host::MapPath("Zeltomix.ini");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    settings::SaveFormState(form, "Zeltomix.ini", " bench", 0, true);
  }
  form->Free();
}
BENCHMARK(BM_SaveFormStateNewSection)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SaveFormStateUnchanged(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  TForm* form = AnalogInputSizedWindow();
  settings::SaveFormState(form, "Zeltomix.ini", " bench", 0, true);
  for (auto _ : state) settings::SaveFormState(form, "Zeltomix.ini", " bench", 0, true);
  form->Free();
}
BENCHMARK(BM_SaveFormStateUnchanged)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SaveKeyByKey(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  TForm* form = AnalogInputSizedWindow();
  const std::filesystem::path file = win::host::MapPath("Zeltomix.ini");
  SaveFresh(form, file);
  std::vector<std::pair<std::string, std::string>> keys;
  {
    const win::TIniFile saved("Zeltomix.ini");
    for (const std::string& key : saved.ReadSection("Analog Inputs bench")) {
      keys.emplace_back(key, saved.ReadString("Analog Inputs bench", key, ""));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    for (const auto& [key, value] : keys) {
      win::WritePrivateProfileStringA("Analog Inputs bench", key.c_str(), value.c_str(), "Zeltomix.ini");
    }
  }
  form->Free();
}
BENCHMARK(BM_SaveKeyByKey)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AtomicWriteOfTheSavedFile(benchmark::State& state) {
  zelto::test::TempHost host;
  Application()->Initialize();
  TForm* form = AnalogInputSizedWindow();
  const std::filesystem::path file = win::host::MapPath("Zeltomix.ini");
  SaveFresh(form, file);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    win::host::WriteFileAtomically(file, bytes);
  }
  form->Free();
}
BENCHMARK(BM_AtomicWriteOfTheSavedFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return bench::RunWithRatio(argc, argv, "BM_SaveFormStateNewSection", "BM_AtomicWriteOfTheSavedFile",
                             "new-section save / one atomic write of the same file");
}
