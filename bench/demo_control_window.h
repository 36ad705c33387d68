#pragma once
// The program's control window on a demo host of four cards (the real driver module and card
// service), made once per benchmark program and kept for all its benchmarks.
#include <benchmark/benchmark.h>

#include "card/card_tables.h"
#include "host/forms/forms.h"
#include "shell/mix_control_wnd.h"
#include "support/host_programs.h"
#include "support/temp_host.h"

namespace bench {

struct DemoHost {
  zelto::test::TempHost host;
  bool ready = zelto::test::RunProgram("vcard", {"install", "--cards", "4"}) == 0;
  zelto::test::RunningCardService service;
};

inline DemoHost& Host() {
  static DemoHost demo;
  return demo;
}

// The control window, or null with the benchmark marked as skipped when the demo host is missing.
inline shell::TMixControlWnd* ControlWindow(benchmark::State& state) {
  DemoHost& demo = Host();
  if (!demo.ready || !demo.service.Started()) {
    state.SkipWithError("no demo host");
    return nullptr;
  }
  if (shell::MixControlWnd == nullptr) {
    forms::Application()->Initialize();
    shell::MixControlWnd = new shell::TMixControlWnd(nullptr);
    shell::MixControlWnd->Show();
  }
  if (card::CardCount != 4) {
    state.SkipWithError("the demo host's four cards were not found");
    return nullptr;
  }
  return shell::MixControlWnd;
}

}  // namespace bench
