#pragma once
// The entry points of a wave driver module, shared by the wave services and every driver.
//
// A module exports, with C linkage, one message entry for its record devices and one for its
// playback devices, in the style of a Windows wave driver:
//
//   extern "C" DWORD widMessage(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
//   extern "C" DWORD wodMessage(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
//
// deviceId counts the driver's own devices from 0. The services send:
//   *_GETNUMDEVS    answer: the number of devices (not a result code)
//   *_GETDEVCAPS    dw1 = WAVEINCAPSA* / WAVEOUTCAPSA*, dw2 = its size in bytes
//   *_OPEN          user = DWORD_PTR* where the driver stores its instance value for the handle,
//                   dw1 = WAVEOPENDESC*, dw2 = the open flags
//   *_CLOSE         user = the instance value
//   anything else   user = the instance value, dw1 and dw2 as the program passed them
// and every answer but the device count is an MMRESULT.
//
// A module may also export the configuration entry that the DLL runner calls (see
// host/win/process.h, RunDllEntry).
#include "host/wave/wave.h"

namespace win {

constexpr UINT WODM_GETNUMDEVS = 3;
constexpr UINT WODM_GETDEVCAPS = 4;
constexpr UINT WODM_OPEN = 5;
constexpr UINT WODM_CLOSE = 6;
constexpr UINT WIDM_GETNUMDEVS = 50;
constexpr UINT WIDM_GETDEVCAPS = 51;
constexpr UINT WIDM_OPEN = 52;
constexpr UINT WIDM_CLOSE = 53;

struct WAVEOPENDESC {
  UINT_PTR hWave;                // the handle being opened
  const WAVEFORMATEX* lpFormat;  // with its cbSize extra bytes
  DWORD_PTR dwCallback;
  DWORD_PTR dwInstance;
  UINT uMappedDeviceID;
  DWORD_PTR dnDevNode;
};

using WaveMessageEntry = DWORD (*)(UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

namespace host {
constexpr const char* kWaveInEntryName = "widMessage";
constexpr const char* kWaveOutEntryName = "wodMessage";
}  // namespace host

}  // namespace win
