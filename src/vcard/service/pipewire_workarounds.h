#pragma once
// What the engine does only because of faults of one libpipewire series (seen with 0.3.65), in one
// place, chosen by the version of the library the service runs against, so that they can be
// dropped together once no supported system has that library (and, at the bottom, the real-time
// client configuration, whose name changed between series):
//
// - links are put in flight a few at a time: each link brings the processing node messages that
//   carry file descriptors (activation, io areas, buffers), and the library gives messages the
//   wrong descriptors when too many arrive at once (the node then maps an eventfd as a peer's
//   activation and never wakes that peer, or a small memfd as a buffer and dies of SIGBUS reading
//   past its end);
// - the processing nodes have a connection of their own: the registry's stream of globals is
//   large, and when the server cannot write a message burst whole, the client loses the file
//   descriptors that went ahead of their messages;
// - every buffer's memory is checked before the real-time thread may touch it (readable_memory.h):
//   memory that came with the wrong descriptor is left alone and the card's nodes are made again.
#include <limits>

namespace vcard {

struct LibraryWorkarounds {
  int linksInFlight = std::numeric_limits<int>::max();  // across all cards
  bool ownDspConnection = false;
  bool checkBufferMemory = false;
};

// For a library of that version ("0.3.65"); a version that cannot be read gets them all.
LibraryWorkarounds WorkaroundsFor(const char* libraryVersion);
// For the library this process runs against. Asked by its version string
// (pw_get_library_version): 0.3.65 has no pw_check_library_version yet.
LibraryWorkarounds RunningLibraryWorkarounds();

// The client configuration (PW_KEY_CONFIG_NAME) whose real-time module gives a client's processing
// thread a real-time priority. Up to 1.3.80 that is "client-rt.conf"; from 1.3.81 on that file is
// deprecated (a warning now, gone later) and the default "client.conf" loads the module itself.
// A version that cannot be read gets "client-rt.conf", which every library up to now has.
const char* RealtimeClientConfig(const char* libraryVersion);
const char* RunningRealtimeClientConfig();

}  // namespace vcard
