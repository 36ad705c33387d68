#pragma once
// A host folder with the virtual card installed and its service running as a child process
// (build/bin/vcard serve), as a program on the original platform would find the card.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/wave/wave.h"
#include "support/temp_host.h"

namespace vcard::test {

// A zero-filled block of the shared 16-bit heap, freed with the object.
class HeapBlock {
 public:
  explicit HeapBlock(win::DWORD size);
  ~HeapBlock();
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  win::DWORD Address() const { return address_; }
  std::uint8_t* Bytes() const { return bytes_; }
  std::vector<std::uint8_t> Copy(std::size_t offset, std::size_t size) const;

 private:
  win::DWORD address_;
  std::uint8_t* bytes_;
};

// The format control handles are opened with.
struct ControlFormat {
  win::WAVEFORMATEX format{win::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
  char extra[5] = "CTRL";
};

class CardHost : public zelto::test::HostTest {
 protected:
  ~CardHost() override;

  // `vcard ARGS...`: the exit status; the standard output in *output when asked for.
  int Vcard(const std::vector<std::string>& args, std::string* output = nullptr);
  void Install(int cards, int foreignDevices = 0);
  void StartService();  // a child process, up and answering when this returns
  void StopService();   // `vcard stop`
  void KillService();   // SIGKILL, as a crash would end it

  // The wave-in or wave-out device number of a device name; -1 when there is none.
  int InDevice(const std::string& name);
  int OutDevice(const std::string& name);
  win::HWAVEIN OpenIn(const std::string& name);
  win::HWAVEOUT OpenOut(const std::string& name);

  pid_t service_ = 0;
  ControlFormat control_;
};

}  // namespace vcard::test
