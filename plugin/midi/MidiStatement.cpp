/*
 * Turns the words of a script line into calls on the global MIDI engine and prints the engine's
 * state as text. Run picks the action by the first word and looks the engine up anew on each call,
 * so the statement holds no engine pointer. Output takes two paths: Run writes to the stream it is
 * given, while words played directly arrive through a callback and go to the stream kept by
 * Connect. SetUp makes and registers the single instance, and Withdraw takes it down at exit.
 */
#include "plugin/midi/MidiStatement.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/base/services/HostStatements.h"
#include "plugin/core/script/ExitHandlers.h"
#include "plugin/midi/CMidiEngine.h"
#include "plugin/midi/ControllerEventRing.h"
#include "plugin/midi/MidiDirectSink.h"

namespace {

// The attribute has the compiler check the arguments against the format. It needs this separate
// declaration because GCC does not accept it in that place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // A longer line is cut to 159 characters and loses its newline.
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

bool IsInteger(const HostWord& word) { return word.kind == HostWord::Integer; }

class Statement : public HostStatement {
 public:
  bool Run(const std::vector<HostWord>& words, std::ostream& out, std::string* error) override {
    CMidiEngine* engine = CMidiEngine::Global();
    if (engine == nullptr) return Refuse(error, "no MIDI engine");
    const std::string verb = !words.empty() && words[0].kind == HostWord::Word ? words[0].text : "";
    const size_t n = words.size();
    if (verb == "in") {
      // The count is tested first, so words[1] is read only when it exists.
      if (n < 3 || !IsInteger(words[1]) || words[1].integer < 0 || words[1].integer > 2)
        return Refuse(error, "in takes a port 0 to 2 and words");
      // All words are checked before the first is dispatched, so a line with one bad word changes
      // nothing in the engine.
      for (size_t i = 2; i < n; ++i)
        if (!IsInteger(words[i])) return Refuse(error, "in takes words");
      for (size_t i = 2; i < n; ++i)
        engine->DispatchMidiEvent(static_cast<uint32_t>(words[i].integer), static_cast<int>(words[1].integer));
      return true;
    }
    if (verb == "out" && n == 1) {
      // Popping removes the words, so a second "out" prints only what came in since. Parts count
      // from 0 here and from 1 in the text.
      for (int p = 0; p < CMidiEngine::kParts; ++p) {
        uint32_t word;
        while (engine->Part(p).PopEvent(&word)) out << Format("midi part %d 0x%X\n", p + 1, word);
      }
      ControllerEventRing::Event event;
      while (ControllerEventRing::Pop(&event))
        out << Format("midi program %d %u %u\n", event.contextID, event.bank, event.program);
      return true;
    }
    if (verb == "play") {
      if (n != 4 || words[1].kind != HostWord::String || !IsInteger(words[2]) || !IsInteger(words[3]))
        return Refuse(error, "play takes \"PATH\" CONTEXTID FLAG");
      Variant path;
      path.SetCString(words[1].text.c_str());
      // The flag keeps only its low 8 bits: 256 arrives as 0.
      engine->PlayMidiFile(path, static_cast<int32_t>(words[2].integer), static_cast<uint8_t>(words[3].integer));
      return true;
    }
    if (verb == "stop" && n == 1) {
      engine->StopMidiFile();
      return true;
    }
    if (verb == "file" && n == 1) {
      ShowFile(*engine, out);
      return true;
    }
    if (verb == "tempo" && n == 1) {
      out << Format("midi tempo %.6f\n", engine->Tempo());
      return true;
    }
    // Also reached by a known verb with surplus words, such as "stop 1", and by a line whose first
    // item is not a plain word.
    return Refuse(error, "takes in, out, play, stop, file or tempo");
  }

  void Connect(std::ostream* out) override {
    // The stream is stored before the sink is set, so the first direct word already finds it. The
    // sink holds this object's address and must be cleared before the object is deleted.
    out_ = out;
    if (out != nullptr)
      MidiDirectSink::Set(&PrintDirect, this);
    else
      MidiDirectSink::Set(nullptr, nullptr);
  }

 private:
  static bool Refuse(std::string* error, const char* text) {
    *error = text;
    return false;
  }

  static void PrintDirect(void* context, int32_t part, uint32_t word) {
    std::ostream* out = static_cast<Statement*>(context)->out_;
    if (out != nullptr) *out << Format("midi part %d direct 0x%X\n", part + 1, word);
  }

  static void ShowFile(const CMidiEngine& engine, std::ostream& out) {
    const CMidiFilePlayer& player = engine.FilePlayer();
    out << Format("midi player playing %u state %d channel %d\n", engine.playing, player.State(),
                  engine.MidiFileChannel());
    const CMidiFile* file = player.File();
    if (file == nullptr) {
      out << "midi file none\n";
      return;
    }
    out << Format("midi file format %u tracks %u division %u samples-per-tick %.6f\n", file->format,
                  file->trackCount, file->division, player.SamplesPerTick());
    for (const CMidiFile::Tempo& tempo : file->tempos)
      out << Format("midi file tempo %u %u\n", tempo.ticks, tempo.microseconds);
    if (file->hasTimeSignature) out << Format("midi file timesig 0x%X\n", file->timeSignature);
    for (size_t t = 0; t < file->tracks.size(); ++t) {
      const CMidiFile::Track& track = *file->tracks[t];
      out << Format("midi file track %zu events %zu length %u\n", t, track.events.size(), track.lengthTicks);
      for (const CMidiFile::Event& event : track.events)
        out << Format("midi file event %zu %u 0x%X\n", t, event.ticks, event.word);
    }
  }

  // Borrowed from the host, not owned; null while no output is connected.
  std::ostream* out_ = nullptr;
};

// Made by the set-up and deleted by its exit handler, so that no static
// destructor can run before the withdrawal.
Statement* g_statement = nullptr;

// The order matters: the host gives up its pointer first, then the sink gives up its own, and only
// then is the object deleted. A repeated call finds null and deletes nothing.
void Withdraw() {
  RegisterHostStatement("midi", nullptr);
  if (g_statement != nullptr) g_statement->Connect(nullptr);
  delete g_statement;
  g_statement = nullptr;
}

}  // namespace

namespace MidiStatement {

void SetUp() {
  if (g_statement == nullptr) g_statement = new Statement();
  RegisterHostStatement("midi", g_statement);
  RegisterExitHandler(&Withdraw);
}

}  // namespace MidiStatement
