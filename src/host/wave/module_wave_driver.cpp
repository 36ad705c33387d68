/*
 * Loads a wave driver module with dlopen and passes each wave message to the in or out entry the
 * module exports. Load builds the object, whose constructor holds the file in use and looks up
 * both entries; the destructor closes the module again.
 */
#include "host/wave/module_wave_driver.h"

#include <dlfcn.h>

namespace win::host {

std::shared_ptr<ModuleWaveDriver> ModuleWaveDriver::Load(const std::filesystem::path& hostPath) {
  void* module = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  std::shared_ptr<ModuleWaveDriver> driver(new ModuleWaveDriver(hostPath, module));
  // A module exporting neither entry is dropped here, and destroying the object closes it.
  if (!driver->in_ && !driver->out_) return nullptr;
  return driver;
}

ModuleWaveDriver::ModuleWaveDriver(const std::filesystem::path& hostPath, void* module)
    : inUse_(hostPath), module_(module) {
  in_ = reinterpret_cast<WaveMessageEntry>(dlsym(module_, kWaveInEntryName));
  out_ = reinterpret_cast<WaveMessageEntry>(dlsym(module_, kWaveOutEntryName));
}

ModuleWaveDriver::~ModuleWaveDriver() { dlclose(module_); }

DWORD ModuleWaveDriver::Message(WaveDirection direction, UINT deviceId, UINT message, DWORD_PTR user,
                                DWORD_PTR dw1, DWORD_PTR dw2) {
  WaveMessageEntry entry = direction == WaveDirection::In ? in_ : out_;
  if (!entry) {
    // A driver without devices of this direction has none to count.
    bool counting = message == WIDM_GETNUMDEVS || message == WODM_GETNUMDEVS;
    return counting ? 0 : MMSYSERR_NOTSUPPORTED;
  }
  return entry(deviceId, message, user, dw1, dw2);
}

}  // namespace win::host
