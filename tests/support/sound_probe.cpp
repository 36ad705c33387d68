/*
 * Drives the sound_probe program from a test. ProbeArgs collects its options, and SoundProbe
 * starts it in serving mode, sends "measure" and parses the one JSON line it answers into a
 * Measurement. Begin writes the request and Collect reads the answer, so a test can act between
 * them; Measure does both. The destructor sends "quit", closes the probe's input and stops the
 * process if it has not ended within five seconds.
 */
#include "support/sound_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/signal_stats.h"
#include "support/temp_host.h"

namespace zelto::test {

// A sine's RMS lies 3.01 dB below its peak: a -6 dBFS tone measures about -9.01 dBFS RMS.
double SineRmsDb(double levelDb) { return levelDb - kSineRmsBelowPeakDb; }

ProbeArgs& ProbeArgs::Play(const std::string& node, int channels) {
  args_.insert(args_.end(), {"--play", node, "--channels", std::to_string(channels)});
  return *this;
}

ProbeArgs& ProbeArgs::Record(const std::string& node, int channels) {
  args_.insert(args_.end(), {"--record", node, "--channels", std::to_string(channels)});
  return *this;
}

ProbeArgs& ProbeArgs::Monitor() {
  args_.push_back("--monitor");
  return *this;
}

ProbeArgs& ProbeArgs::Tone(int channel, double hz, double levelDb) {
  // std::to_string prints six decimals, so Tone(0, 1000, -6) passes "0:1000.000000:-6.000000",
  // which the probe parses as numbers.
  args_.insert(args_.end(), {"--tone", std::to_string(channel) + ":" + std::to_string(hz) + ":" + std::to_string(levelDb)});
  return *this;
}

ProbeArgs& ProbeArgs::Sine(double hz) {
  args_.insert(args_.end(), {"--sine", std::to_string(hz)});
  return *this;
}

ProbeArgs& ProbeArgs::Windows(int skipMs, int measureMs) {
  args_.insert(args_.end(), {"--skip-ms", std::to_string(skipMs), "--measure-ms", std::to_string(measureMs)});
  return *this;
}

ProbeArgs& ProbeArgs::Option(const std::string& name, const std::string& value) {
  args_.insert(args_.end(), {name, value});
  return *this;
}

ChannelLevel Measurement::Level(const std::string& target, int channel) const {
  for (const Record& r : records) {
    // The first record of that target with enough channels answers; otherwise the default
    // ChannelLevel is returned, reading -200 dB and 0 Hz.
    if (r.target == target && channel >= 0 && channel < static_cast<int>(r.channels.size())) return r.channels[channel];
  }
  return {};
}

SoundProbe::SoundProbe(const ProbeArgs& args) {
  // --serve keeps the probe alive across many measurements; the test's options follow it.
  std::vector<std::string> argv = {(BinDir() / "sound_probe").string(), "--serve"};
  argv.insert(argv.end(), args.Args().begin(), args.Args().end());
  process_ = std::make_unique<SpawnedProcess>(argv, EnvironmentWith({}), "-");
}

SoundProbe::~SoundProbe() {
  process_->WriteLine("quit");
  process_->CloseInput();
  if (!process_->WaitForExit(std::chrono::seconds(5))) process_->Stop();
}

Measurement SoundProbe::Measure(std::chrono::milliseconds limit) {
  if (!Begin()) {
    Measurement m;
    m.error = process_->Started() ? "sound_probe has ended" : "sound_probe did not start";
    return m;
  }
  return Collect(limit);
}

bool SoundProbe::Begin() { return process_->Started() && process_->WriteLine("measure"); }

Measurement SoundProbe::Collect(std::chrono::milliseconds limit) {
  Measurement m;
  const std::optional<std::string> line = process_->ReadLine(limit);
  if (!line) {
    m.error = "sound_probe did not answer in time";
    return m;
  }
  const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
  m.ok = answer.value("ok").toBool();
  m.error = answer.value("error").toString().toStdString();
  // A line that is not a JSON object parses to an empty object; the raw line then becomes the
  // error, and ok stays false.
  if (answer.isEmpty()) m.error = "sound_probe answered \"" + *line + "\"";
  for (const QJsonValue& r : answer.value("records").toArray()) {
    Measurement::Record record;
    record.target = r.toObject().value("target").toString().toStdString();
    for (const QJsonValue& c : r.toObject().value("channels").toArray()) {
      const QJsonObject o = c.toObject();
      // The field order follows ChannelLevel: rms, peak, hz, dropouts, jumps; a missing field
      // reads as 0.
      record.channels.push_back({o.value("rms_dbfs").toDouble(), o.value("peak_dbfs").toDouble(),
                                 o.value("hz").toDouble(), o.value("dropouts").toInt(), o.value("jumps").toInt()});
    }
    m.records.push_back(record);
  }
  return m;
}

}  // namespace zelto::test
