#pragma once
// A wave driver module loaded from the system directory: dlopen'ed and held in use (a shared
// flock, so that deleting the file fails with a sharing violation, as for a loaded driver on
// Windows) until the object goes.
#include <filesystem>
#include <memory>

#include "host/wave/wave_driver.h"
#include "host/win/files.h"

namespace win::host {

class ModuleWaveDriver : public WaveDriver {
 public:
  // Null when the file cannot be loaded or exports neither message entry.
  static std::shared_ptr<ModuleWaveDriver> Load(const std::filesystem::path& hostPath);
  ~ModuleWaveDriver() override;

  DWORD Message(WaveDirection direction, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                DWORD_PTR dw2) override;

 private:
  ModuleWaveDriver(const std::filesystem::path& hostPath, void* module);
  FileInUseLock inUse_;
  void* module_;
  WaveMessageEntry in_ = nullptr;
  WaveMessageEntry out_ = nullptr;
};

}  // namespace win::host
