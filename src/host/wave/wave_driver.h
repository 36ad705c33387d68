#pragma once
// The wave services' view of one installed driver, and the way tests put in-process drivers in
// place of the modules of system.ini.
#include <memory>
#include <vector>

#include "host/wave/wave_driver_abi.h"

namespace win::host {

enum class WaveDirection { In, Out };

// One wave driver: a loaded module (module_wave_driver.h) or an in-process stand-in such as the
// tests' RecordingWaveDriver (tests/support). Message answers exactly what the module's widMessage
// (In) or wodMessage (Out) would answer, with the arguments described in wave_driver_abi.h.
class WaveDriver {
 public:
  virtual ~WaveDriver() = default;
  virtual DWORD Message(WaveDirection direction, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                        DWORD_PTR dw2) = 0;
};

// While it lives, the wave services use these drivers, in this order, instead of loading the
// modules of system.ini. Handles opened meanwhile stay usable until closed.
class ScopedWaveDrivers {
 public:
  explicit ScopedWaveDrivers(std::vector<std::shared_ptr<WaveDriver>> drivers);
  ~ScopedWaveDrivers();
  ScopedWaveDrivers(const ScopedWaveDrivers&) = delete;
  ScopedWaveDrivers& operator=(const ScopedWaveDrivers&) = delete;
};

// Forgets the loaded modules, so that the next call reads system.ini and loads them again (a
// module stays loaded while a handle opened on it is open).
void UnloadWaveDrivers();

}  // namespace win::host
