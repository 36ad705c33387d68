// VSound.DRV: the wave driver of another maker's sound card, installed beside the card so that
// programs looking for the card meet devices that are not the card's. It has as many record and
// playback devices as [VSound] Devices of system.ini says (1 when missing), opens them with plain
// PCM formats and refuses any format with extra bytes, as an ordinary wave device does; it has
// no driver messages of its own.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/wave/manufacturers.h"
#include "host/wave/wave_driver_abi.h"
#include "host/win/profile.h"

using namespace win;

namespace {

constexpr UINT kMaxDevices = 8;

UINT DeviceCount() {
  return std::min<UINT>(GetPrivateProfileIntA("VSound", "Devices", 1, "system.ini"), kMaxDevices);
}

DWORD Caps(bool in, UINT deviceId, DWORD_PTR target, DWORD_PTR size) {
  if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
  WAVEOUTCAPSA caps{};
  caps.wMid = MM_VSOUND;
  caps.wPid = in ? 1 : 2;
  caps.vDriverVersion = 0x0400;
  const std::string name = std::string(in ? "VSound Wave In " : "VSound Wave Out ") + std::to_string(deviceId + 1);
  std::strncpy(caps.szPname, name.c_str(), MAXPNAMELEN - 1);
  caps.dwFormats = WAVE_FORMAT_4S16;
  caps.wChannels = 2;
  std::memcpy(reinterpret_cast<void*>(target), &caps, std::min<std::size_t>(in ? sizeof(WAVEINCAPSA) : sizeof caps, size));
  return MMSYSERR_NOERROR;
}

DWORD Message(bool in, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2) {
  if (message == (in ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS)) return DeviceCount();
  if (message == (in ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS)) return Caps(in, deviceId, dw1, dw2);
  if (message == (in ? WIDM_OPEN : WODM_OPEN)) {
    const auto* desc = reinterpret_cast<const WAVEOPENDESC*>(dw1);
    const WAVEFORMATEX* format = desc ? desc->lpFormat : nullptr;
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->cbSize != 0) return WAVERR_BADFORMAT;
    if (!(dw2 & WAVE_FORMAT_QUERY)) *reinterpret_cast<DWORD_PTR*>(user) = deviceId + 1;
    return MMSYSERR_NOERROR;
  }
  if (message == (in ? WIDM_CLOSE : WODM_CLOSE)) return MMSYSERR_NOERROR;
  return MMSYSERR_NOTSUPPORTED;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD widMessage(UINT deviceId, UINT message, DWORD_PTR user,
                                                                   DWORD_PTR dw1, DWORD_PTR dw2) {
  return Message(true, deviceId, message, user, dw1, dw2);
}

extern "C" __attribute__((visibility("default"))) DWORD wodMessage(UINT deviceId, UINT message, DWORD_PTR user,
                                                                   DWORD_PTR dw1, DWORD_PTR dw2) {
  return Message(false, deviceId, message, user, dw1, dw2);
}
