#pragma once
// Wave device services: the installed wave drivers and their devices, as a program reaches them.
//
// The drivers are the keys wave, wave1, wave2, ... of section [drivers] of system.ini, each naming
// a module in the system directory that exports the entry points of wave_driver_abi.h. A module
// is loaded (and held in use, so it cannot be deleted) on first use and stays loaded; when the
// host folder changes (tests switch it) the drivers are loaded afresh. Devices are numbered across
// drivers in load order: the devices of the first driver come first. Tests may put in-process
// drivers in place of the modules (wave_driver.h).
#include <cstdint>

#include "host/win/mmresult.h"
#include "host/win/types.h"

namespace win {

using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using HWAVEIN = std::uintptr_t;   // 0 is no handle; closed handles are never handed out again
using HWAVEOUT = std::uintptr_t;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr int MAXPNAMELEN = 32;

// The platform packs its multimedia records to single bytes: a format's extra bytes start at
// offset 18, right after cbSize.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // count of extra bytes that follow
};

struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};

struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;  // 44.1 kHz, stereo, 16 bit
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;

UINT waveInGetNumDevs();
// Copies at most size bytes of the device's capabilities.
MMRESULT waveInGetDevCapsA(UINT_PTR deviceId, WAVEINCAPSA* caps, UINT size);
// Opens a device with a format (and its cbSize extra bytes). With CALLBACK_WINDOW, callback is
// the window that the driver's notices go to. With WAVE_FORMAT_QUERY nothing is opened and
// handle may be null.
MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
// Closes a handle exactly once: afterwards it answers MMSYSERR_INVALHANDLE to everything.
MMRESULT waveInClose(HWAVEIN handle);
// Passes any message to the handle's driver, which answers it.
MMRESULT waveInMessage(HWAVEIN handle, UINT message, DWORD_PTR dw1, DWORD_PTR dw2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPSA* caps, UINT size);
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutMessage(HWAVEOUT handle, UINT message, DWORD_PTR dw1, DWORD_PTR dw2);

}  // namespace win
