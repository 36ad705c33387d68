// sound_probe: a PipeWire client for the sound tests. It plays sines into nodes and measures what
// nodes carry: RMS, peak and frequency per channel, after discarding the first cycles.
//
//   sound_probe [global options] (--play NODE [stream options] | --record NODE [stream options])...
//
// Stream options (after the --play or --record they belong to):
//   --channels N          channel count (default 2)
//   --positions A,B,...   channel positions (default: MONO for 1, FL,FR for 2, AUX0... otherwise)
//   --tone C:HZ:DB        play a sine of HZ at DB dBFS on channel C (0-based); other channels are silent
//   --monitor             record a sink's monitor instead of a source
//   --sine HZ             the recorded channels carry a sine of HZ or silence: count its jumps
// Global options:
//   --rate HZ             stream rate (default 48000)
//   --skip-ms N           discarded before each measurement, counted from the moment every player
//                         has played N ms (default 200)
//   --measure-ms N        measured window (default 500)
//   --timeout-ms N        bound of one measurement, linking included (default 15000)
//   --serve               measure once per line "measure" on standard input, answer one JSON line
//                         each; end on "quit", end of input, SIGTERM, or after --life-ms
//   --life-ms N           the bound of a serving probe's whole life (default 300000)
// Without --serve it measures once and ends. Each answer is one JSON line:
//   {"ok":true,"rate":48000,"records":[{"target":"n","channels":[{"rms_dbfs":..,"peak_dbfs":..,"hz":..,
//   "dropouts":..}]}]}
// rms_dbfs and hz are medians over 20 ms blocks (a cycle lost to an xrun does not move them),
// peak_dbfs is over the whole window, dropouts counts blocks 3 dB below the median, jumps (with
// --sine) the samples that broke off the sine (signal_stats.h).
// or {"ok":false,"error":"..."}; the one-shot probe then ends with status 1. A measurement with no
// --record answers once every player has played the skip time: "the tone is flowing".
// Streams link by target.object through the session manager and never fall back to another node.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/raw.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "signal_stats.h"
#include "vcard/service/pipewire_workarounds.h"

namespace {

using zelto::test::ChannelStats;
using zelto::test::SineGenerator;

constexpr int kMaxChannels = 64;

struct Tone {
  int channel = 0;
  double hz = 1000;
  double db = -6;
};

struct StreamSpec {
  bool play = true;
  std::string target;
  int channels = 2;
  std::vector<std::string> positions;
  std::vector<Tone> tones;
  bool monitor = false;
  double sineHz = 0;  // a recorder's expected sine; 0: none
};

struct Options {
  std::vector<StreamSpec> streams;
  int rate = 48000;
  int skipMs = 200;
  int measureMs = 500;
  int timeoutMs = 15000;
  int lifeMs = 300000;
  bool serve = false;
};

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "sound_probe: %s\n", why.c_str());
  std::exit(2);
}

int ToInt(const char* text, int low, int high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
    Usage(std::string(what) + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return static_cast<int>(value);
}

double ToDouble(const std::string& text, const char* what) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) Usage(std::string("bad number in ") + what);
  return value;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(by, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

Options Parse(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> const char* {
    if (i + 1 >= argc) Usage(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  auto current = [&](const char* option) -> StreamSpec& {
    if (o.streams.empty()) Usage(std::string(option) + " belongs after --play or --record");
    return o.streams.back();
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--play" || a == "--record") {
      StreamSpec s;
      s.play = a == "--play";
      s.target = value(i);
      o.streams.push_back(s);
    } else if (a == "--channels") {
      current("--channels").channels = ToInt(value(i), 1, kMaxChannels, "--channels");
    } else if (a == "--positions") {
      current("--positions").positions = Split(value(i), ',');
    } else if (a == "--tone") {
      StreamSpec& s = current("--tone");
      const auto parts = Split(value(i), ':');
      if (parts.size() != 3) Usage("--tone takes CHANNEL:HZ:DB");
      Tone t;
      t.channel = ToInt(parts[0].c_str(), 0, kMaxChannels - 1, "--tone's channel");
      t.hz = ToDouble(parts[1], "--tone");
      t.db = ToDouble(parts[2], "--tone");
      s.tones.push_back(t);
    } else if (a == "--monitor") {
      current("--monitor").monitor = true;
    } else if (a == "--sine") {
      current("--sine").sineHz = ToDouble(value(i), "--sine");
    } else if (a == "--rate") {
      o.rate = ToInt(value(i), 8000, 192000, "--rate");
    } else if (a == "--skip-ms") {
      o.skipMs = ToInt(value(i), 0, 60000, "--skip-ms");
    } else if (a == "--measure-ms") {
      o.measureMs = ToInt(value(i), 1, 60000, "--measure-ms");
    } else if (a == "--timeout-ms") {
      o.timeoutMs = ToInt(value(i), 1, 600000, "--timeout-ms");
    } else if (a == "--life-ms") {
      o.lifeMs = ToInt(value(i), 1, 3600000, "--life-ms");
    } else if (a == "--serve") {
      o.serve = true;
    } else {
      Usage("unknown argument \"" + a + "\"");
    }
  }
  if (o.streams.empty()) Usage("nothing to play or record");
  for (StreamSpec& s : o.streams) {
    for (const Tone& t : s.tones) {
      if (t.channel >= s.channels) Usage("a tone's channel lies beyond the stream's channels");
      if (!s.play) Usage("--tone belongs to a --play stream");
    }
    if (s.monitor && s.play) Usage("--monitor belongs to a --record stream");
    if (s.sineHz != 0 && s.play) Usage("--sine belongs to a --record stream");
    if (!s.positions.empty() && static_cast<int>(s.positions.size()) != s.channels) {
      Usage("--positions must name every channel");
    }
  }
  return o;
}

std::uint32_t PositionOf(const std::string& name) {
  static const struct {
    const char* name;
    std::uint32_t id;
  } kNamed[] = {{"MONO", SPA_AUDIO_CHANNEL_MONO}, {"FL", SPA_AUDIO_CHANNEL_FL}, {"FR", SPA_AUDIO_CHANNEL_FR},
                {"FC", SPA_AUDIO_CHANNEL_FC},     {"LFE", SPA_AUDIO_CHANNEL_LFE}, {"RL", SPA_AUDIO_CHANNEL_RL},
                {"RR", SPA_AUDIO_CHANNEL_RR},     {"SL", SPA_AUDIO_CHANNEL_SL}, {"SR", SPA_AUDIO_CHANNEL_SR}};
  for (const auto& n : kNamed) {
    if (name == n.name) return n.id;
  }
  if (name.rfind("AUX", 0) == 0 && name.size() > 3) {
    return SPA_AUDIO_CHANNEL_AUX0 + static_cast<std::uint32_t>(ToInt(name.c_str() + 3, 0, 63, "an AUX position"));
  }
  Usage("unknown channel position \"" + name + "\"");
}

// A measurement's phases, as the real-time thread moves through them.
enum Phase : int { kIdle, kSkipping, kMeasuring, kDone };

struct Stream {
  StreamSpec spec;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  int stride = 0;
  // Player: one generator per channel, silent where no tone plays.
  SineGenerator generators[kMaxChannels];
  bool toned[kMaxChannels] = {};
  std::atomic<std::uint64_t> framesPlayed{0};
  // Recorder: the main thread raises `requested`; the real-time thread starts a measurement when
  // it sees a new request, and publishes its number in `finished` (release) once the stats are
  // complete. The main thread waits for its own request's number, never for a phase, so that a
  // finished earlier measurement is never taken for the new one.
  std::atomic<int> requested{0};
  std::atomic<int> finished{0};
  int started = 0;
  std::atomic<int> phase{kIdle};
  std::uint64_t skipLeft = 0;
  std::uint64_t measureLeft = 0;
  ChannelStats stats[kMaxChannels];
  std::atomic<int> state{PW_STREAM_STATE_UNCONNECTED};
  std::string error;
};

struct Probe {
  Options options;
  pw_main_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  std::vector<std::unique_ptr<Stream>> streams;
  std::uint64_t skipFrames = 0;
  std::uint64_t measureFrames = 0;
  // The measurement being waited for, if any.
  bool waiting = false;
  int requestNumber = 0;
  std::int64_t deadlineMs = 0;
  std::int64_t nowMs = 0;
  std::int64_t startMs = 0;
  std::string input;
  int status = 0;
};

// Every player has played the skip time since it was linked.
bool PlayersFlowing(const Probe& p) {
  for (const auto& s : p.streams) {
    if (s->spec.play && s->framesPlayed.load(std::memory_order_relaxed) < p.skipFrames) return false;
  }
  return true;
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto* s = static_cast<Stream*>(data);
  s->state.store(state);
  if (state == PW_STREAM_STATE_ERROR && error) s->error = error;
}

void OnPlayProcess(void* data);
void OnRecordProcess(void* data);

Probe* gProbe = nullptr;  // read by the real-time callbacks (set once before any stream exists)

void OnPlayProcess(void* data) {
  auto* s = static_cast<Stream*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(s->stream);
  if (!b) return;
  spa_data& d = b->buffer->datas[0];
  auto* out = static_cast<float*>(d.data);
  if (out) {
    std::uint32_t frames = d.maxsize / static_cast<std::uint32_t>(s->stride);
    if (b->requested && b->requested < frames) frames = static_cast<std::uint32_t>(b->requested);
    const int channels = s->spec.channels;
    for (std::uint32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) *out++ = s->toned[c] ? s->generators[c].Next() : 0.0f;
    }
    d.chunk->offset = 0;
    d.chunk->stride = s->stride;
    d.chunk->size = frames * static_cast<std::uint32_t>(s->stride);
    s->framesPlayed.fetch_add(frames, std::memory_order_relaxed);
  }
  pw_stream_queue_buffer(s->stream, b);
}

void OnRecordProcess(void* data) {
  auto* s = static_cast<Stream*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(s->stream);
  if (!b) return;
  const spa_data& d = b->buffer->datas[0];
  const int channels = s->spec.channels;
  if (d.data && d.chunk) {
    const std::uint32_t offset = d.chunk->offset < d.maxsize ? d.chunk->offset : 0;
    std::uint32_t bytes = d.chunk->size;
    if (bytes > d.maxsize - offset) bytes = d.maxsize - offset;
    const auto* in = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(d.data) + offset);
    std::uint64_t frames = bytes / static_cast<std::uint32_t>(s->stride);
    const int request = s->requested.load(std::memory_order_acquire);
    if (request != s->started) {
      s->started = request;
      for (int c = 0; c < channels; ++c) {
        s->stats[c] = ChannelStats(gProbe->options.rate / 50, gProbe->options.rate);
        if (s->spec.sineHz != 0) s->stats[c].ExpectSine(s->spec.sineHz);
      }
      s->skipLeft = gProbe->skipFrames;
      s->measureLeft = gProbe->measureFrames;
      s->phase.store(kSkipping, std::memory_order_relaxed);
    }
    const int phase = s->phase.load(std::memory_order_relaxed);
    if (phase == kSkipping && PlayersFlowing(*gProbe)) {
      const std::uint64_t skip = frames < s->skipLeft ? frames : s->skipLeft;
      s->skipLeft -= skip;
      in += skip * static_cast<std::uint64_t>(channels);
      frames -= skip;
      if (s->skipLeft == 0) s->phase.store(kMeasuring, std::memory_order_relaxed);
    }
    if (s->phase.load(std::memory_order_relaxed) == kMeasuring) {
      const std::uint64_t take = frames < s->measureLeft ? frames : s->measureLeft;
      for (std::uint64_t i = 0; i < take; ++i) {
        for (int c = 0; c < channels; ++c) s->stats[c].Add(*in++);
      }
      s->measureLeft -= take;
      if (s->measureLeft == 0) {
        s->phase.store(kDone, std::memory_order_relaxed);
        s->finished.store(s->started, std::memory_order_release);
      }
    }
  }
  pw_stream_queue_buffer(s->stream, b);
}

const pw_stream_events kPlayEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = OnStateChanged;
  e.process = OnPlayProcess;
  return e;
}();

const pw_stream_events kRecordEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = OnStateChanged;
  e.process = OnRecordProcess;
  return e;
}();

bool Connect(Probe& p, Stream& s, int index) {
  const StreamSpec& spec = s.spec;
  const std::string name = std::string("zelto_sound_probe_") + (spec.play ? "play_" : "record_") + std::to_string(index);
  pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                           spec.play ? "Playback" : "Capture", PW_KEY_MEDIA_ROLE, "Production",
                                           PW_KEY_NODE_NAME, name.c_str(), PW_KEY_TARGET_OBJECT, spec.target.c_str(),
                                           PW_KEY_NODE_DONT_RECONNECT, "true", "node.dont-fallback", "true", nullptr);
  if (spec.monitor) pw_properties_set(props, PW_KEY_STREAM_CAPTURE_SINK, "true");
  s.stream = pw_stream_new(p.core, name.c_str(), props);
  if (!s.stream) return false;
  s.stride = static_cast<int>(sizeof(float)) * spec.channels;
  for (const Tone& t : spec.tones) {
    s.generators[t.channel] = SineGenerator(t.hz, t.db, p.options.rate);
    s.toned[t.channel] = true;
  }
  pw_stream_add_listener(s.stream, &s.listener, spec.play ? &kPlayEvents : &kRecordEvents, &s);

  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.rate = static_cast<std::uint32_t>(p.options.rate);
  info.channels = static_cast<std::uint32_t>(spec.channels);
  for (int c = 0; c < spec.channels; ++c) {
    if (!spec.positions.empty()) {
      info.position[c] = PositionOf(spec.positions[c]);
    } else if (spec.channels == 1) {
      info.position[c] = SPA_AUDIO_CHANNEL_MONO;
    } else if (spec.channels == 2) {
      info.position[c] = c == 0 ? SPA_AUDIO_CHANNEL_FL : SPA_AUDIO_CHANNEL_FR;
    } else {
      info.position[c] = SPA_AUDIO_CHANNEL_AUX0 + static_cast<std::uint32_t>(c);
    }
  }
  std::uint8_t buffer[2048];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                  PW_STREAM_FLAG_RT_PROCESS);
  return pw_stream_connect(s.stream, spec.play ? PW_DIRECTION_OUTPUT : PW_DIRECTION_INPUT, PW_ID_ANY, flags, params,
                           1) >= 0;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

void Answer(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Result(const Probe& p) {
  std::string out = "{\"ok\":true,\"rate\":" + std::to_string(p.options.rate) + ",\"records\":[";
  bool firstRecord = true;
  for (const auto& s : p.streams) {
    if (s->spec.play) continue;
    if (!firstRecord) out += ",";
    firstRecord = false;
    out += "{\"target\":" + JsonText(s->spec.target) + ",\"channels\":[";
    for (int c = 0; c < s->spec.channels; ++c) {
      const ChannelStats& st = s->stats[c];
      char item[240];
      std::snprintf(item, sizeof item,
                    "%s{\"rms_dbfs\":%.3f,\"peak_dbfs\":%.3f,\"hz\":%.1f,\"dropouts\":%d,\"jumps\":%d}", c ? "," : "",
                    st.RmsDb(), st.PeakDb(), st.Frequency(), st.Dropouts(), st.Jumps());
      out += item;
    }
    out += "]}";
  }
  return out + "]}";
}

std::string TimeoutReason(const Probe& p) {
  std::string why = "timed out after " + std::to_string(p.options.timeoutMs) + " ms:";
  for (const auto& s : p.streams) {
    why += std::string(" ") + (s->spec.play ? "play " : "record ") + s->spec.target + " " +
           pw_stream_state_as_string(static_cast<pw_stream_state>(s->state.load()));
    if (!s->error.empty()) why += " (" + s->error + ")";
    if (s->spec.play) {
      why += " played " + std::to_string(s->framesPlayed.load()) + " frames";
    } else {
      why += std::string(" phase ") + std::to_string(s->phase.load());
    }
    why += ";";
  }
  return why;
}

void StartMeasurement(Probe& p) {
  p.waiting = true;
  p.deadlineMs = p.nowMs + p.options.timeoutMs;
  ++p.requestNumber;
  for (auto& s : p.streams) {
    if (!s->spec.play) s->requested.store(p.requestNumber, std::memory_order_release);
  }
}

void FinishMeasurement(Probe& p, bool ok) {
  p.waiting = false;
  if (ok) {
    Answer(Result(p));
  } else {
    Answer("{\"ok\":false,\"error\":" + JsonText(TimeoutReason(p)) + "}");
    p.status = 1;
  }
  if (!p.options.serve) pw_main_loop_quit(p.loop);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void OnTick(void* data, std::uint64_t) {
  auto* p = static_cast<Probe*>(data);
  p->nowMs = NowMs();
  if (p->options.serve && p->nowMs >= p->startMs + p->options.lifeMs) {
    std::fprintf(stderr, "sound_probe: its life of %d ms has run out\n", p->options.lifeMs);
    p->status = 1;
    pw_main_loop_quit(p->loop);
    return;
  }
  if (!p->waiting) return;
  bool done = PlayersFlowing(*p);
  for (const auto& s : p->streams) {
    if (!s->spec.play && s->finished.load(std::memory_order_acquire) != p->requestNumber) done = false;
  }
  if (done) {
    FinishMeasurement(*p, true);
  } else if (p->nowMs >= p->deadlineMs) {
    FinishMeasurement(*p, false);
  }
}

void OnInput(void* data, int fd, std::uint32_t mask) {
  auto* p = static_cast<Probe*>(data);
  char buffer[256];
  const ssize_t got = (mask & SPA_IO_IN) ? read(fd, buffer, sizeof buffer) : 0;
  if (got <= 0) {
    pw_main_loop_quit(p->loop);  // end of input: the test is done with the probe
    return;
  }
  p->input.append(buffer, static_cast<std::size_t>(got));
  for (std::string::size_type end; (end = p->input.find('\n')) != std::string::npos;) {
    const std::string line = p->input.substr(0, end);
    p->input.erase(0, end + 1);
    if (line == "measure") {
      if (p->waiting) {
        Answer("{\"ok\":false,\"error\":\"a measurement is already running\"}");
      } else {
        StartMeasurement(*p);
      }
    } else if (line == "quit") {
      pw_main_loop_quit(p->loop);
    } else if (!line.empty()) {
      Answer("{\"ok\":false,\"error\":" + JsonText("unknown command " + line) + "}");
    }
  }
}

void OnSignal(void* data, int) { pw_main_loop_quit(static_cast<Probe*>(data)->loop); }

}  // namespace

int main(int argc, char** argv) {
  Probe p;
  p.options = Parse(argc, argv);
  p.skipFrames = static_cast<std::uint64_t>(p.options.rate) * static_cast<std::uint64_t>(p.options.skipMs) / 1000;
  p.measureFrames = static_cast<std::uint64_t>(p.options.rate) * static_cast<std::uint64_t>(p.options.measureMs) / 1000;
  if (p.measureFrames == 0) p.measureFrames = 1;
  gProbe = &p;
  p.startMs = p.nowMs = NowMs();

  pw_init(&argc, &argv);
  p.loop = pw_main_loop_new(nullptr);
  pw_loop* loop = pw_main_loop_get_loop(p.loop);
  // Real-time like the card's engine: a probe held off by a busy machine would hold the card off.
  p.context = pw_context_new(
      loop, pw_properties_new(PW_KEY_CONFIG_NAME, vcard::RunningRealtimeClientConfig(), nullptr), 0);
  p.core = p.context ? pw_context_connect(p.context, nullptr, 0) : nullptr;
  if (!p.core) {
    Answer("{\"ok\":false,\"error\":" + JsonText(std::string("no PipeWire server: ") + std::strerror(errno)) + "}");
    return 1;
  }
  for (std::size_t i = 0; i < p.options.streams.size(); ++i) {
    auto s = std::make_unique<Stream>();
    s->spec = p.options.streams[i];
    if (!Connect(p, *s, static_cast<int>(i))) {
      Answer("{\"ok\":false,\"error\":" + JsonText("cannot connect a stream to " + s->spec.target) + "}");
      return 1;
    }
    p.streams.push_back(std::move(s));
  }
  spa_source* tick = pw_loop_add_timer(loop, OnTick, &p);
  timespec first{0, 5'000'000};
  timespec every{0, 5'000'000};
  pw_loop_update_timer(loop, tick, &first, &every, false);
  pw_loop_add_signal(loop, SIGTERM, OnSignal, &p);
  pw_loop_add_signal(loop, SIGINT, OnSignal, &p);
  if (p.options.serve) {
    pw_loop_add_io(loop, STDIN_FILENO, SPA_IO_IN | SPA_IO_HUP | SPA_IO_ERR, false, OnInput, &p);
  } else {
    StartMeasurement(p);
  }
  pw_main_loop_run(p.loop);

  for (auto& s : p.streams) pw_stream_destroy(s->stream);
  pw_core_disconnect(p.core);
  pw_context_destroy(p.context);
  pw_main_loop_destroy(p.loop);
  pw_deinit();
  return p.status;
}
