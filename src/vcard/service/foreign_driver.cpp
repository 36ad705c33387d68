/*
 * Copies the built VSound.DRV from the program's directory into the system directory. It then
 * registers the module under the first [drivers] wave key of system.ini that is empty or already
 * names it, and stores the device count under [VSound] Devices. The first failing step sets
 * *error, which must be non-null, and returns false. Steps already done are not reverted.
 */
#include "vcard/service/foreign_driver.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "host/win/files.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/profile.h"

namespace vcard {
namespace {

constexpr const char* kModule = "VSound.DRV";

}  // namespace

bool InstallForeignDriver(int devices, std::string* error) {
  // The device count must be 1 to 8.
  if (devices < 1 || devices > 8) {
    *error = "foreign devices must be 1 to 8";
    return false;
  }
  std::ifstream built(win::host::BinDir() / kModule, std::ios::binary);
  if (!built) {
    *error = std::string(kModule) + " was not built beside the vcard program";
    return false;
  }
  std::ostringstream bytes;
  bytes << built.rdbuf();
  // MapPath turns the Windows path into the host path that is actually written.
  const std::filesystem::path target = win::host::MapPath(win::host::SystemDirectory() + "\\" + kModule);
  if (!win::host::WriteFileAtomically(target, bytes.str())) {
    *error = "cannot write " + target.string();
    return false;
  }
  // The first wave key that is free or names the module already.
  for (int n = 0; n <= 9; ++n) {
    const std::string key = n == 0 ? "wave" : "wave" + std::to_string(n);
    char value[260];
    // The empty default makes a missing key read as free.
    win::GetPrivateProfileStringA("drivers", key.c_str(), "", value, sizeof value, "system.ini");
    // The comparison ignores case, so an existing "vsound.drv" entry is reused.
    if (*value && !win::host::EqualNoCase(value, kModule)) continue;
    // If the drivers entry cannot be written, the Devices write is not attempted.
    if (!win::WritePrivateProfileStringA("drivers", key.c_str(), kModule, "system.ini") ||
        !win::WritePrivateProfileStringA("VSound", "Devices", std::to_string(devices).c_str(), "system.ini")) {
      *error = "cannot write system.ini";
      return false;
    }
    return true;
  }
  *error = "system.ini: no free wave driver entry in [drivers]";
  return false;
}

}  // namespace vcard
