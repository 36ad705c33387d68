#include "vcard/service/pipewire_workarounds.h"

#include <pipewire/pipewire.h>

#include <cstdio>

namespace vcard {

LibraryWorkarounds WorkaroundsFor(const char* libraryVersion) {
  int major = 0, minor = 0;
  // Seen with 0.3.65 and not known to be mended within the 0.3 series: every 0.3 library gets
  // them. A 1.x library is trusted; should it show the same faults, this is the one place to say so.
  if (libraryVersion && std::sscanf(libraryVersion, "%d.%d", &major, &minor) == 2 && major >= 1) return {};
  LibraryWorkarounds workarounds;
  workarounds.linksInFlight = 4;
  workarounds.ownDspConnection = true;
  workarounds.checkBufferMemory = true;
  return workarounds;
}

LibraryWorkarounds RunningLibraryWorkarounds() { return WorkaroundsFor(pw_get_library_version()); }

const char* RealtimeClientConfig(const char* libraryVersion) {
  int major = 0, minor = 0, micro = 0;
  if (!libraryVersion || std::sscanf(libraryVersion, "%d.%d.%d", &major, &minor, &micro) != 3) return "client-rt.conf";
  const bool rtModuleInDefault = major > 1 || (major == 1 && (minor > 3 || (minor == 3 && micro >= 81)));
  return rtModuleInDefault ? "client.conf" : "client-rt.conf";
}

const char* RunningRealtimeClientConfig() { return RealtimeClientConfig(pw_get_library_version()); }

}  // namespace vcard
