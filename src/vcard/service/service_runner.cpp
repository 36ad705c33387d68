#include "vcard/service/service_runner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/win/files.h"
#include "host/win/paths.h"
#include "host/win/profile.h"
#include "vcard/service/card_state.h"
#include "vcard/service/pipewire_engine.h"
#include "vcard/service/pipewire_probe.h"
#include "vcard/service/server.h"

namespace vcard {

ServiceState LoadServiceState(std::string* warning) {
  const int cards = std::clamp(static_cast<int>(win::GetPrivateProfileIntA("Zelto", "Cards", 1, "system.ini")), 1,
                               kMaxCards);
  std::ifstream file(StateFilePath(), std::ios::binary);
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    if (std::optional<ServiceState> state = ParseState(text.str())) {
      if (state->installedCards != cards) SetInstalledCards(*state, cards);
      return *state;
    }
    *warning = "the card state file " + StateFilePath().string() + " is damaged; starting from a fresh state";
  }
  return DefaultState(cards);
}

bool SaveServiceState(const ServiceState& state) {
  return win::host::WriteFileAtomically(StateFilePath(), SerializeState(state));
}

int RunService(const ServeOptions& options) {
  std::string warning;
  CardService service(LoadServiceState(&warning));
  if (!warning.empty()) std::cerr << options.command << ": " << warning << '\n';
  // The sound engine is chosen once; it goes after the server below has stopped answering.
  std::unique_ptr<AudioEngine> engine;
  if (options.audio == AudioChoice::PipeWire ||
      (options.audio == AudioChoice::Auto && PipeWireServerReachable())) {
    engine = StartPipeWireEngine(PipeWireOptions{options.demo}, service.State());
    service.SetAudioEngine(engine.get());
  }
  // Made first and so gone last: once the service lock is free, the files below are free too.
  Server server(service);
  // While the card runs, its driver and kernel module are in use and cannot be deleted.
  const std::string system = win::host::SystemDirectory();
  win::host::FileInUseLock driver(win::host::MapPath(system + "\\Zelto.DRV"));
  win::host::FileInUseLock kernelModule(win::host::MapPath(system + "\\Zelto.VXD"));

  std::string error;
  if (!server.Listen(&error)) {
    std::cerr << options.command << ": " << error << '\n';
    return 1;
  }
  // Changes are saved at most every 200 ms, so a fader drag does not write the file per step;
  // the poll wakes at least every 100 ms while something is unsaved, and the end saves the rest.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastSave{};
  bool saveFailed = false;
  auto save = [&](bool force) {
    if (!service.Dirty() || (!force && Clock::now() - lastSave < std::chrono::milliseconds(200))) return;
    lastSave = Clock::now();
    bool saved = SaveServiceState(service.State());
    if (saved) service.ClearDirty();
    if (!saved && !saveFailed) std::cerr << options.command << ": cannot save the card state to " << StateFilePath() << '\n';
    saveFailed = !saved;
  };
  save(true);
  server.Run([&] { save(false); });
  save(true);
  service.SetAudioEngine(nullptr);
  return 0;
}

}  // namespace vcard
