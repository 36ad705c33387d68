#pragma once
// The sound probe (build/bin/sound_probe) run from a test: it plays sines into PipeWire nodes and
// measures what nodes carry, once per Measure(), for as long as the object lives. It inherits the
// test's environment, so inside a PipeWireTest it is a client of the test's own session.
//
//   SoundProbe probe(ProbeArgs().Play("zelto_card1_play_12").Tone(0, 1000, -6)
//                               .Record("zelto_card1_outputs", 10));
//   Measurement m = probe.Measure();
//   m.Level("zelto_card1_outputs", 0).rmsDb ...
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/spawned_process.h"

namespace zelto::test {

// The RMS of a sine at `levelDb` dBFS (its peak), in dBFS.
double SineRmsDb(double levelDb);

class ProbeArgs {
 public:
  // A stream into `node` (a sink, or a filter's input), of `channels` channels.
  ProbeArgs& Play(const std::string& node, int channels = 2);
  // A stream from `node` (a source), of `channels` channels.
  ProbeArgs& Record(const std::string& node, int channels = 2);
  // The last Record takes a sink's monitor instead.
  ProbeArgs& Monitor();
  // The last Record's channels carry a sine of `hz` or silence: its jumps are counted.
  ProbeArgs& Sine(double hz);
  // A sine on a channel of the last Play stream (0-based); other channels play silence.
  ProbeArgs& Tone(int channel, double hz, double levelDb);
  // The discarded time before each measurement and the measured window.
  ProbeArgs& Windows(int skipMs, int measureMs);
  // Any other option of the program ("--rate", "44100").
  ProbeArgs& Option(const std::string& name, const std::string& value);
  const std::vector<std::string>& Args() const { return args_; }

 private:
  std::vector<std::string> args_;
};

struct ChannelLevel {
  double rmsDb = -200;
  double peakDb = -200;
  double hz = 0;
  int dropouts = 0;  // 20 ms blocks 3 dB below the median
  int jumps = 0;     // with Sine: where the recording broke off the sine
};

struct Measurement {
  bool ok = false;
  std::string error;  // why not ok
  struct Record {
    std::string target;
    std::vector<ChannelLevel> channels;
  };
  std::vector<Record> records;
  // The level of a recorded channel (the first Record of that node); silence when absent.
  ChannelLevel Level(const std::string& target, int channel) const;
};

class SoundProbe {
 public:
  explicit SoundProbe(const ProbeArgs& args);
  ~SoundProbe();
  SoundProbe(const SoundProbe&) = delete;
  SoundProbe& operator=(const SoundProbe&) = delete;

  // Measures once: discards the skip window (after every player has played it), then measures.
  // With no Record it answers once the tones flow. Not ok when the streams did not link or the
  // time ran out.
  Measurement Measure(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // The same in two steps, for a test that changes the graph while the probe measures: Begin asks
  // for the measurement and returns at once, Collect waits for its answer.
  bool Begin();
  Measurement Collect(std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace zelto::test
