/*
 * A wave driver for tests that records every message as a WaveCall and answers it. The answer
 * comes from a test handler when one is set and answers. Otherwise it comes from a scripted answer
 * for the device or for any device, then from standard behaviour: device counts and capabilities
 * from the added lists, scripted byte blocks copied into 16-bit memory, and success for everything
 * else. A successful open writes a new instance number into the caller's user word and maps it to
 * the wave handle, so that later messages carrying that number are recorded with the handle. A
 * successful close drops the number. The lists, tables and log are guarded by mutex_.
 */
#include "support/recording_wave_driver.h"

#include <algorithm>
#include <cstring>

#include "host/win/heap16.h"

namespace win::host {
namespace {

bool IsOpen(UINT message) { return message == WIDM_OPEN || message == WODM_OPEN; }
bool IsClose(UINT message) { return message == WIDM_CLOSE || message == WODM_CLOSE; }

// Zero-fills first, then copies at most MAXPNAMELEN-1 bytes, so the name is always terminated and
// a longer one is cut short.
void CopyName(std::string_view name, char (&target)[MAXPNAMELEN]) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, name.data(), std::min<size_t>(name.size(), MAXPNAMELEN - 1));
}

}  // namespace

void RecordingWaveDriver::AddInDevice(std::string_view name, WORD mid, WORD pid) {
  std::lock_guard lock(mutex_);
  in_.push_back({std::string(name), mid, pid});
}

void RecordingWaveDriver::AddOutDevice(std::string_view name, WORD mid, WORD pid) {
  std::lock_guard lock(mutex_);
  out_.push_back({std::string(name), mid, pid});
}

void RecordingWaveDriver::SetAnswer(WaveDirection direction, UINT message, MMRESULT result) {
  std::lock_guard lock(mutex_);
  // The kAnyDevice key is the fallback that Scripted checks after the device's own key.
  answers_[Key{direction, kAnyDevice, message}] = result;
}

void RecordingWaveDriver::SetAnswer(WaveDirection direction, UINT device, UINT message, MMRESULT result) {
  std::lock_guard lock(mutex_);
  answers_[Key{direction, device, message}] = result;
}

void RecordingWaveDriver::SetBlock(WaveDirection direction, UINT message, std::vector<BYTE> bytes) {
  std::lock_guard lock(mutex_);
  blocks_[Key{direction, kAnyDevice, message}] = std::move(bytes);
}

void RecordingWaveDriver::SetBlock(WaveDirection direction, UINT device, UINT message, std::vector<BYTE> bytes) {
  std::lock_guard lock(mutex_);
  blocks_[Key{direction, device, message}] = std::move(bytes);
}

void RecordingWaveDriver::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<WaveCall> RecordingWaveDriver::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<WaveCall> RecordingWaveDriver::Calls(UINT message) const {
  std::lock_guard lock(mutex_);
  std::vector<WaveCall> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [message](const WaveCall& call) { return call.message == message; });
  return found;
}

void RecordingWaveDriver::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<UINT_PTR> RecordingWaveDriver::OpenHandles() const {
  std::lock_guard lock(mutex_);
  std::vector<UINT_PTR> handles;
  for (const auto& [instance, handle] : open_) handles.push_back(handle);
  return handles;
}

const std::vector<RecordingWaveDriver::DeviceCaps>& RecordingWaveDriver::Devices(WaveDirection direction) const {
  // Takes no lock: Standard calls this with mutex_ already held.
  return direction == WaveDirection::In ? in_ : out_;
}

DWORD RecordingWaveDriver::Message(WaveDirection direction, UINT deviceId, UINT message, DWORD_PTR user,
                                   DWORD_PTR dw1, DWORD_PTR dw2) {
  // The handle starts at 0 and the format starts empty. Only an open fills the format.
  WaveCall call{direction, deviceId, 0, message, dw1, dw2, {}};
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (IsOpen(message)) {
      const auto* desc = reinterpret_cast<const WAVEOPENDESC*>(dw1);
      // A format query gets handle 0, so the check on call.handle below never records an instance
      // for it.
      call.handle = (dw2 & WAVE_FORMAT_QUERY) ? 0 : desc->hWave;
      const auto* bytes = reinterpret_cast<const BYTE*>(desc->lpFormat);
      // Records the WAVEFORMATEX header plus the cbSize extra bytes that follow it.
      call.format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + desc->lpFormat->cbSize);
    } else if (auto it = open_.find(user); it != open_.end()) {
      call.handle = it->second;
    }
    calls_.push_back(call);
    // The handler is copied under the lock, so a SetHandler made during the call does not change
    // which handler runs.
    handler = handler_;
  }
  // The handler runs unlocked: it may well call the wave services or inspect the log.
  std::optional<MMRESULT> answer = handler ? handler(call) : std::nullopt;
  std::lock_guard lock(mutex_);
  if (!answer) answer = Scripted(call);
  if (!answer) answer = Standard(call);
  // `user` points at the caller's instance word. Instance numbers only increase and are never
  // reused.
  if (*answer == MMSYSERR_NOERROR && IsOpen(message) && call.handle) {
    *reinterpret_cast<DWORD_PTR*>(user) = nextInstance_;
    open_[nextInstance_++] = call.handle;
  } else if (*answer == MMSYSERR_NOERROR && IsClose(message)) {
    // An unknown instance number is simply not found.
    open_.erase(user);
  }
  return *answer;
}

std::optional<MMRESULT> RecordingWaveDriver::Scripted(const WaveCall& call) const {
  // The device's own answer takes precedence over one scripted for any device.
  if (auto it = answers_.find(Key{call.direction, call.device, call.message}); it != answers_.end()) {
    return it->second;
  }
  if (auto it = answers_.find(Key{call.direction, kAnyDevice, call.message}); it != answers_.end()) {
    return it->second;
  }
  return std::nullopt;
}

MMRESULT RecordingWaveDriver::Standard(const WaveCall& call) const {
  const auto& devices = Devices(call.direction);
  switch (call.message) {
    case WIDM_GETNUMDEVS:
    case WODM_GETNUMDEVS:
      // The device count is returned as the result value itself.
      return static_cast<MMRESULT>(devices.size());
    case WIDM_GETDEVCAPS:
    case WODM_GETDEVCAPS: {
      if (call.device >= devices.size()) return MMSYSERR_BADDEVICEID;
      const DeviceCaps& device = devices[call.device];
      // Every device reports the same format and two channels. The copy is min(record size, dw2)
      // bytes, so a smaller buffer receives only the leading part.
      WAVEOUTCAPSA caps{};  // the wave-in record is the first part of the wave-out one
      caps.wMid = device.mid;
      caps.wPid = device.pid;
      CopyName(device.name, caps.szPname);
      caps.dwFormats = WAVE_FORMAT_4S16;
      caps.wChannels = 2;
      size_t size = call.direction == WaveDirection::In ? sizeof(WAVEINCAPSA) : sizeof(WAVEOUTCAPSA);
      std::memcpy(reinterpret_cast<void*>(call.dw1), &caps, std::min<size_t>(size, call.dw2));
      return MMSYSERR_NOERROR;
    }
    default:
      break;
  }
  // Blocks are looked up by device, then for any device. With none, the message succeeds without
  // writing anything.
  auto block = blocks_.find(Key{call.direction, call.device, call.message});
  if (block == blocks_.end()) block = blocks_.find(Key{call.direction, kAnyDevice, call.message});
  if (block == blocks_.end()) return MMSYSERR_NOERROR;
  const std::vector<BYTE>& bytes = block->second;
  // dw1 must fit in 32 bits to be a VDM address. It is mapped for the block's size, and the whole
  // block is copied there.
  if (call.dw1 > 0xFFFFFFFFu) return MMSYSERR_INVALPARAM;
  void* target = WOWGetVDMPointer(static_cast<DWORD>(call.dw1), static_cast<DWORD>(bytes.size()), TRUE);
  if (!target) return MMSYSERR_INVALPARAM;
  std::memcpy(target, bytes.data(), bytes.size());
  return MMSYSERR_NOERROR;
}

}  // namespace win::host
