// The driver's wave entries: devices of every card present, control handles, driver messages.
// Every call goes to the card service; without a service the driver has no devices, and messages
// on handles opened earlier answer MMSYSERR_NODRIVER.
#include <algorithm>
#include <cstring>
#include <span>

#include "host/wave/manufacturers.h"
#include "host/wave/wave_driver_abi.h"
#include "vcard/driver/service_link.h"
#include "vcard/protocol/card_contract.h"
#include "vcard/protocol/device_names.h"

using namespace win;

namespace vcard {
namespace {

// Format extras beyond this many bytes are certainly not the control format.
constexpr WORD kMaxFormatExtra = 256;

UINT DeviceCount() {
  Answer answer;
  RequestHeader request;
  request.op = Op::CardCount;
  if (!ServiceLink::Instance().Call(request, answer)) return 0;
  return std::min<UINT>(answer.value, kMaxCards) * kPairsPerCard;
}

DWORD DeviceCaps(Direction direction, UINT deviceId, DWORD_PTR target, DWORD_PTR size) {
  if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
  if (!target) return MMSYSERR_INVALPARAM;
  WAVEOUTCAPSA caps{};  // the wave-in record is the first part of the wave-out one
  caps.wMid = MM_ZELTO;
  caps.wPid = direction == Direction::In ? MM_ZELTO_WAVEIN : MM_ZELTO_WAVEOUT;
  caps.vDriverVersion = 0x0100;
  const std::string name = DeviceName(direction, static_cast<int>(deviceId / kPairsPerCard),
                                      static_cast<int>(deviceId % kPairsPerCard));
  std::strncpy(caps.szPname, name.c_str(), MAXPNAMELEN - 1);
  caps.dwFormats = WAVE_FORMAT_4S16;
  caps.wChannels = 2;
  caps.dwSupport = direction == Direction::Out ? WAVECAPS_VOLUME | WAVECAPS_LRVOLUME : 0;
  const std::size_t full = direction == Direction::In ? sizeof(WAVEINCAPSA) : sizeof(WAVEOUTCAPSA);
  std::memcpy(reinterpret_cast<void*>(target), &caps, std::min<std::size_t>(full, size));
  return MMSYSERR_NOERROR;
}

DWORD Open(Direction direction, UINT deviceId, DWORD_PTR user, DWORD_PTR openDesc, DWORD_PTR flags) {
  const auto* desc = reinterpret_cast<const WAVEOPENDESC*>(openDesc);
  if (!desc || !desc->lpFormat || !user) return MMSYSERR_INVALPARAM;
  if (desc->lpFormat->cbSize > kMaxFormatExtra) return MMSYSERR_ALLOCATED;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(desc->lpFormat);
  const std::span<const std::uint8_t> format(bytes, sizeof(WAVEFORMATEX) + desc->lpFormat->cbSize);
  RequestHeader request;
  request.op = Op::Open;
  request.direction = direction == Direction::Out;
  request.device = deviceId;
  Answer answer;
  if (!ServiceLink::Instance().Call(request, format, answer)) return MMSYSERR_NODRIVER;
  if (answer.result == MMSYSERR_NOERROR && !(flags & WAVE_FORMAT_QUERY)) {
    *reinterpret_cast<DWORD_PTR*>(user) = answer.value;
  }
  return answer.result;
}

DWORD Forward(Direction direction, Op op, DWORD_PTR token, UINT message, DWORD_PTR dw1, DWORD_PTR dw2) {
  // The card's messages carry 32-bit values and 16:16 addresses; a wider value is none of them.
  if (dw1 > 0xFFFFFFFFu || dw2 > 0xFFFFFFFFu || token > 0xFFFFFFFFu) return MMSYSERR_INVALPARAM;
  RequestHeader request;
  request.op = op;
  request.direction = direction == Direction::Out;
  request.device = static_cast<std::uint32_t>(token);
  request.message = message;
  request.dw1 = static_cast<std::uint32_t>(dw1);
  request.dw2 = static_cast<std::uint32_t>(dw2);
  Answer answer;
  if (!ServiceLink::Instance().Call(request, answer)) return MMSYSERR_NODRIVER;
  return answer.result;
}

DWORD WaveMessage(Direction direction, UINT deviceId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2) {
  const bool in = direction == Direction::In;
  if (message == (in ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS)) return DeviceCount();
  if (message == (in ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS)) return DeviceCaps(direction, deviceId, dw1, dw2);
  if (message == (in ? WIDM_OPEN : WODM_OPEN)) return Open(direction, deviceId, user, dw1, dw2);
  if (message == (in ? WIDM_CLOSE : WODM_CLOSE)) {
    // A control handle holds nothing in the service, so it always closes, with or without one;
    // the service only counts the close.
    Forward(direction, Op::Close, user, message, 0, 0);
    return MMSYSERR_NOERROR;
  }
  return Forward(direction, Op::Message, user, message, dw1, dw2);
}

}  // namespace
}  // namespace vcard

extern "C" __attribute__((visibility("default"))) DWORD widMessage(UINT deviceId, UINT message, DWORD_PTR user,
                                                                   DWORD_PTR dw1, DWORD_PTR dw2) {
  return vcard::WaveMessage(vcard::Direction::In, deviceId, message, user, dw1, dw2);
}

extern "C" __attribute__((visibility("default"))) DWORD wodMessage(UINT deviceId, UINT message, DWORD_PTR user,
                                                                   DWORD_PTR dw1, DWORD_PTR dw2) {
  return vcard::WaveMessage(vcard::Direction::Out, deviceId, message, user, dw1, dw2);
}
