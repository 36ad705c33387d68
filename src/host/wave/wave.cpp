// The wave services: device numbering across drivers, and the handle table.
#include "host/wave/wave.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/wave/module_wave_driver.h"
#include "host/wave/wave_driver.h"
#include "host/win/names.h"
#include "host/win/paths.h"
#include "host/win/profile.h"

namespace win {
namespace host {
namespace {

// What a handle stands for: the driver of its device, the direction it was opened in (the other
// direction's calls refuse it), the device's number within that driver, and the value the driver
// stored at open, passed back with every later message.
struct OpenHandle {
  std::shared_ptr<WaveDriver> driver;
  WaveDirection direction;
  UINT deviceId;
  DWORD_PTR user;
};

// All wave state, guarded by mutex: the driver list, which Drivers reloads when the host root
// differs from loadedFor unless a ScopedWaveDrivers has set overridden, and the table of open
// handles.
struct Services {
  std::mutex mutex;
  std::vector<std::shared_ptr<WaveDriver>> drivers;
  std::optional<std::filesystem::path> loadedFor;  // host folder whose system.ini was read
  bool overridden = false;
  std::map<UINT_PTR, OpenHandle> handles;
  // Handles count up and are never reused, so a closed handle stays invalid for good.
  UINT_PTR nextHandle = 0x1000;
};

// A function-local static, so the state exists from the first wave call on, whatever the order of
// static construction.
Services& State() {
  static Services services;
  return services;
}

// "wave" is 0, "wave1" 1, ...; anything else (midi, aux, ...) is not a wave driver.
std::optional<int> WaveKeyOrder(const std::string& key) {
  if (!StartsWithNoCase(key, "wave")) return std::nullopt;
  if (key.size() == 4) return 0;
  auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  // At most two digits may follow: "wave12" gives 12, "wave123" and "wave1a" give nothing, and
  // "wave01" gives 1, the same order as "wave1".
  if (key.size() > 6 || !std::all_of(key.begin() + 4, key.end(), digit)) return std::nullopt;
  return std::stoi(key.substr(4));
}

std::vector<std::shared_ptr<WaveDriver>> LoadInstalledDrivers() {
  std::vector<char> keys(4096);
  // With a null key name the call lists the section's key names, each ended by a zero byte; the
  // loop walks them until length is reached or a name is empty.
  DWORD length = GetPrivateProfileStringA("drivers", nullptr, "", keys.data(), keys.size(), "system.ini");
  std::map<int, std::string> modules;
  for (const char* key = keys.data(); key < keys.data() + length && *key; key += std::strlen(key) + 1) {
    std::optional<int> order = WaveKeyOrder(key);
    // Of keys giving the same order ("wave1" and "WAVE01"), the first listed with a non-empty
    // value is used; a key with an empty value gets no driver and leaves its order free.
    if (!order || modules.count(*order)) continue;
    char value[260];
    GetPrivateProfileStringA("drivers", key, "", value, sizeof value, "system.ini");
    if (*value) modules[*order] = value;
  }
  std::vector<std::shared_ptr<WaveDriver>> drivers;
  // The map runs in ascending order, so drivers load as wave, wave1, wave2 whatever order the file
  // lists them in; gaps are closed up, so wave and wave3 give two drivers.
  for (const auto& [order, module] : modules) {
    // A name with no backslash, slash or colon lies in the system directory; any other is taken as
    // a Windows path as it stands, and MapPath turns either into a host path.
    bool bareName = module.find_first_of("\\/:") == std::string::npos;
    std::string windowsPath = bareName ? SystemDirectory() + "\\" + module : module;
    // A driver that cannot be loaded is left out, as the platform leaves out a broken driver.
    if (auto driver = ModuleWaveDriver::Load(MapPath(windowsPath))) drivers.push_back(std::move(driver));
  }
  return drivers;
}

std::vector<std::shared_ptr<WaveDriver>> Drivers() {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  // While test drivers are in place the list is left alone; otherwise the modules are read again
  // whenever the host root differs from the one last read, so switching host folders reads the new
  // system.ini.
  if (!s.overridden) {
    std::filesystem::path root = HostRoot();
    if (s.loadedFor != root) {
      s.drivers = LoadInstalledDrivers();
      s.loadedFor = root;
    }
  }
  // A copy of the list, so callers keep their drivers alive even if a reload replaces them
  // meanwhile.
  return s.drivers;
}

UINT CountMessage(WaveDirection direction) {
  return direction == WaveDirection::In ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS;
}

struct Device {
  std::shared_ptr<WaveDriver> driver;
  UINT localId;
};

// Devices are numbered across drivers in load order.
std::optional<Device> FindDevice(WaveDirection direction, UINT_PTR deviceId) {
  // Each driver is asked for its count in turn and the id reduced by it: with counts 2 and 3, id 3
  // is device 1 of the second driver, and id 5 matches none.
  for (auto& driver : Drivers()) {
    UINT count = driver->Message(direction, 0, CountMessage(direction), 0, 0, 0);
    if (deviceId < count) return Device{driver, static_cast<UINT>(deviceId)};
    deviceId -= count;
  }
  return std::nullopt;
}

UINT GetNumDevs(WaveDirection direction) {
  UINT total = 0;
  for (auto& driver : Drivers()) total += driver->Message(direction, 0, CountMessage(direction), 0, 0, 0);
  return total;
}

MMRESULT GetDevCaps(WaveDirection direction, UINT_PTR deviceId, void* caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  std::optional<Device> device = FindDevice(direction, deviceId);
  if (!device) return MMSYSERR_BADDEVICEID;
  UINT message = direction == WaveDirection::In ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS;
  return device->driver->Message(direction, device->localId, message, 0, reinterpret_cast<DWORD_PTR>(caps), size);
}

MMRESULT Open(WaveDirection direction, UINT_PTR* handle, UINT deviceId, const WAVEFORMATEX* format,
              DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  bool query = flags & WAVE_FORMAT_QUERY;
  // Zeroed first, so a failed open leaves no earlier handle value behind; a query may go without a
  // handle, but every call needs a format.
  if (handle) *handle = 0;
  if ((!handle && !query) || !format) return MMSYSERR_INVALPARAM;
  // Any bit outside the callback type and the query flag is refused.
  if (flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)) return MMSYSERR_INVALFLAG;
  DWORD callbackType = flags & CALLBACK_TYPEMASK;
  // Function, thread and event callbacks are not offered: no program of this system uses them.
  if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_WINDOW) return MMSYSERR_NOTSUPPORTED;
  if (deviceId == WAVE_MAPPER) return MMSYSERR_NOTSUPPORTED;
  std::optional<Device> device = FindDevice(direction, deviceId);
  if (!device) return MMSYSERR_BADDEVICEID;

  Services& s = State();
  UINT_PTR newHandle;
  {
    std::lock_guard lock(s.mutex);
    // The number is taken before the driver is asked, since the driver gets it in its open
    // description; a query or a failed open uses one up and it is never handed out.
    newHandle = s.nextHandle++;
  }
  WAVEOPENDESC desc{newHandle, format, callback, instance, deviceId, 0};
  DWORD_PTR user = 0;
  UINT message = direction == WaveDirection::In ? WIDM_OPEN : WODM_OPEN;
  // The user slot carries a pointer where the driver stores its own value for this open; the
  // description and the flags go as dw1 and dw2.
  MMRESULT result = device->driver->Message(direction, device->localId, message,
                                            reinterpret_cast<DWORD_PTR>(&user), reinterpret_cast<DWORD_PTR>(&desc),
                                            flags);
  // A query succeeds without a table entry.
  if (result != MMSYSERR_NOERROR || query) return result;
  std::lock_guard lock(s.mutex);
  s.handles[newHandle] = OpenHandle{device->driver, direction, device->localId, user};
  *handle = newHandle;
  return MMSYSERR_NOERROR;
}

// Answers a copy, so the driver stays alive for the message even if the handle is closed
// meanwhile; a handle of the other direction is not found.
std::optional<OpenHandle> Lookup(WaveDirection direction, UINT_PTR handle) {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.handles.find(handle);
  if (it == s.handles.end() || it->second.direction != direction) return std::nullopt;
  return it->second;
}

MMRESULT Close(WaveDirection direction, UINT_PTR handle) {
  Services& s = State();
  OpenHandle entry;
  {
    // Taken out of the table before the driver is asked, so that two closes of one handle
    // cannot both reach the driver.
    std::lock_guard lock(s.mutex);
    auto it = s.handles.find(handle);
    if (it == s.handles.end() || it->second.direction != direction) return MMSYSERR_INVALHANDLE;
    entry = std::move(it->second);
    s.handles.erase(it);
  }
  UINT message = direction == WaveDirection::In ? WIDM_CLOSE : WODM_CLOSE;
  MMRESULT result = entry.driver->Message(direction, entry.deviceId, message, entry.user, 0, 0);
  if (result != MMSYSERR_NOERROR) {
    // A driver that refuses to close (still playing) keeps the handle open.
    std::lock_guard lock(s.mutex);
    // Put back under the same number; until then other calls on the handle answer
    // MMSYSERR_INVALHANDLE.
    s.handles[handle] = std::move(entry);
  }
  return result;
}

MMRESULT Message(WaveDirection direction, UINT_PTR handle, UINT message, DWORD_PTR dw1, DWORD_PTR dw2) {
  std::optional<OpenHandle> entry = Lookup(direction, handle);
  if (!entry) return MMSYSERR_INVALHANDLE;
  return entry->driver->Message(direction, entry->deviceId, message, entry->user, dw1, dw2);
}

}  // namespace

// Puts the given drivers in place of the modules and marks the list overridden, so Drivers neither
// reloads nor replaces it.
ScopedWaveDrivers::ScopedWaveDrivers(std::vector<std::shared_ptr<WaveDriver>> drivers) {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  s.drivers = std::move(drivers);
  s.overridden = true;
}

// Resetting loadedFor makes the next Drivers call read system.ini again; handles still open keep
// their drivers through their own references.
ScopedWaveDrivers::~ScopedWaveDrivers() {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  s.drivers.clear();
  s.overridden = false;
  s.loadedFor.reset();
}

// While test drivers are in place nothing is dropped; otherwise the next wave call loads the
// modules afresh, and open handles keep their old drivers.
void UnloadWaveDrivers() {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  if (s.overridden) return;
  s.drivers.clear();
  s.loadedFor.reset();
}

}  // namespace host

using host::WaveDirection;

// The platform's entry points: each passes its direction to the shared implementation above.
UINT waveInGetNumDevs() { return host::GetNumDevs(WaveDirection::In); }
UINT waveOutGetNumDevs() { return host::GetNumDevs(WaveDirection::Out); }

MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, WAVEINCAPSA* caps, UINT size) {
  return host::GetDevCaps(WaveDirection::In, deviceId, caps, size);
}
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPSA* caps, UINT size) {
  return host::GetDevCaps(WaveDirection::Out, deviceId, caps, size);
}

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  return host::Open(WaveDirection::In, handle, deviceId, format, callback, instance, flags);
}
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  return host::Open(WaveDirection::Out, handle, deviceId, format, callback, instance, flags);
}

MMRESULT waveInClose(HWAVEIN handle) { return host::Close(WaveDirection::In, handle); }
MMRESULT waveOutClose(HWAVEOUT handle) { return host::Close(WaveDirection::Out, handle); }

MMRESULT waveInMessage(HWAVEIN handle, UINT message, DWORD_PTR dw1, DWORD_PTR dw2) {
  return host::Message(WaveDirection::In, handle, message, dw1, dw2);
}
MMRESULT waveOutMessage(HWAVEOUT handle, UINT message, DWORD_PTR dw1, DWORD_PTR dw2) {
  return host::Message(WaveDirection::Out, handle, message, dw1, dw2);
}

}  // namespace win
