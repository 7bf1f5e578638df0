// The sample methods of the editor against sample files: fixtures written
// word by word and by sox, results checked by sox, sndfile-info and Python's
// wave module.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/UnitAttribute.h"
#include "platform/riff/OutsideTool.h"
#include "sampler/samples/CSample.h"
#include "sampler/SamplerTestCalls.h"
#include "sampler/editor/SamplerSettings.h"
#include "sampler/samples/TempSampleCache.h"

namespace {

using namespace sampler_test;

// Writes the low byte first whatever the host's byte order, as WAV wants it: 22050 is 0x5622 and
// gives 22 56. Bits above the lower 16 are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, which keeps all four bytes in little-endian order.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters and no terminating zero, so id must have at least four.
void Tag(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

constexpr int kMonoFrames = 64;
// A ramp from -3200 at frame 0 through 0 at frame 32 to 3100 at frame 63. Each frame has its own
// value, so a shifted or swapped frame shows up in the comparisons.
int16_t MonoValue(int i) { return static_cast<int16_t>(i * 100 - 3200); }

// A mono 16-bit WAV at 22050 Hz, key 72, with two loops in its smpl chunk:
// 8 to 40 played 3 times, 20 to 60 for ever.
std::string MonoWav() {
    // The path is the same in each call, so a later call overwrites the file of an earlier one.
    std::string path = outside_tool::Dir() + "/mono.wav";
    std::vector<uint8_t> b;
    Tag(b, "RIFF");
    Put32(b, 0);  // patched below
    Tag(b, "WAVE");
    Tag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);
    Put32(b, 22050);
    // Bytes per second: 22050 frames of one 2-byte channel. The next two fields are the bytes per
    // frame and the bits per sample.
    Put32(b, 44100);
    Put16(b, 2);
    Put16(b, 16);
    Tag(b, "smpl");
    // Nine header words make 36 bytes and each loop record has six words, 24 bytes, so the chunk
    // holds 84.
    Put32(b, 36 + 2 * 24);
    // The third word is the sample period in nanoseconds, 1000000000 / 22050 = 45351, the fourth
    // the key, and the eighth the number of loops that follow.
    for (uint32_t w : {0u, 0u, 45351u, 72u, 0u, 0u, 0u, 2u, 0u}) Put32(b, w);
    // Each loop is identifier, type, start, end, fraction and play count; a play count of 0 stands
    // for endless.
    for (uint32_t w : {0u, 0u, 8u, 40u, 0u, 3u, 1u, 0u, 20u, 60u, 0u, 0u}) Put32(b, w);
    Tag(b, "data");
    Put32(b, 2 * kMonoFrames);
    for (int i = 0; i < kMonoFrames; ++i) Put16(b, static_cast<uint16_t>(MonoValue(i)));
    // The RIFF size leaves out its own tag and size field: the file has 264 bytes, so 256 is
    // stored.
    uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(&b[4], &riff, 4);
    outside_tool::WriteBytes(path, b);
    return path;
}

// A stereo 16-bit AIFF at 32000 Hz made by sox: left a ramp, right its negative.
std::string StereoAiff() {
    // Without sox the path comes back empty, so a test has to skip itself before it uses the
    // result.
    std::string sox = outside_tool::Find("sox");
    if (sox.empty()) return "";
    std::string raw = outside_tool::Dir() + "/stereo.raw", aif = outside_tool::Dir() + "/stereo.aif";
    std::vector<uint8_t> b;
    // Frame 29 reaches 29000 and -29000, which still fits 16 bits. The opposite signs show at once
    // if the channels are mixed up.
    for (int i = 0; i < 30; ++i) {
        Put16(b, static_cast<uint16_t>(i * 1000));
        Put16(b, static_cast<uint16_t>(-i * 1000));
    }
    outside_tool::WriteBytes(raw, b);
    // A raw file has no header, so rate, encoding, width, channel count and byte order must all be
    // given; sox takes the output format from the extension.
    outside_tool::Run(sox + " -t raw -r 32000 -e signed -b 16 -c 2 -L " + raw + " " + aif);
    return aif;
}

// The frames of channel of a file as sox decodes them.
std::vector<int16_t> SoxFrames(const std::string& path, int channel) {
    std::string sox = outside_tool::Find("sox");
    std::string raw = outside_tool::Dir() + "/dump.raw";
    // remix counts channels from 1, hence the + 1 on the zero-based channel.
    outside_tool::Run(sox + " " + path + " -t raw -e signed -b 16 -L " + raw + " remix " + std::to_string(channel + 1));
    std::vector<uint8_t> bytes = outside_tool::ReadBytes(raw);
    std::vector<int16_t> frames(bytes.size() / 2);
    std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
    return frames;
}

// What Python's wave module reads of a file: channels, rate, width, frames
// and the first n samples.
std::string WaveSays(const std::string& path, int n) {
    // n counts single samples, not frames, so 4 shows two frames of a stereo file. unpack needs
    // exactly 2 * n bytes, so the file must hold at least n samples.
    std::string py = outside_tool::Find("python3");
    return outside_tool::Run(py + " -c \"import wave,struct;w=wave.open('" + path +
                             "');d=w.readframes(w.getnframes());print(w.getnchannels(),w.getframerate(),"
                             "w.getsampwidth(),w.getnframes(),struct.unpack('<" +
                             std::to_string(n) + "h',d[:" + std::to_string(2 * n) + "]))\"");
}

// Gives each test an editor of its own and short forms of the script calls, so the tests go
// through the same methods as a script.
struct SampleMethods : ::testing::Test {
    EditorFixture f;
    // The temporary cache is shared beyond this fixture, so it is emptied after each test;
    // otherwise a later test could find this one's objects and their hold counts.
    void TearDown() override { TempSampleCache().DeleteAll(); }
    // A temporary object over path and channel (ReadTempSample).
    CSample* Read(const std::string& path, int channel = 0) {
        Reply r;
        Call(f.editor, "ReadTempSample", {path.c_str(), channel}, r);
        EXPECT_EQ(r.code, 0) << r.Kind();
        // The cache keeps the object, so tests must not delete what they get here.
        return r.value ? static_cast<CSample*>(r.value->Object()) : nullptr;
    }
    int Int(const char* method, std::initializer_list<Arg> args) { return f.IntCall(method, args); }
    bool Bool(const char* method, std::initializer_list<Arg> args) { return f.BoolCall(method, args); }
    // Gives the failure as strings: the kind of exception first, then its arguments in order, such
    // as method, argument name and position.
    std::vector<std::string> Fails(const char* method, std::initializer_list<Arg> args) {
        return FailureOf(f.editor, method, args);
    }
};

// Another channel's buffer is answered with the frames that buffer holds,
// never with the presented channel's count: a resize replaces only that one.
TEST_F(SampleMethods, AnotherChannelsBufferComesWithItsOwnFrameCount) {
    // Not put into any cache, so the test deletes it itself at the end.
    auto* stereo = new CSample(nullptr);  // two channels, no frames yet
    ASSERT_TRUE(stereo->Resize(100));      // frames for channel 0 only
    Arg s = Arg::Object(stereo);
    // An integer parameter that the method overwrites with the buffer's address.
    ROCParam* buffer = newROCParam(0);
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer), 0}), 100);
    EXPECT_NE(buffer->Long(), 0);
    // Channel 1 exists but has no frames, so both count and address must be 0 although channel 0
    // has 100 frames.
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer), 1}), 0);
    EXPECT_EQ(buffer->Long(), 0);
    ASSERT_TRUE(stereo->Resize(40));
    // Selects channel 1 directly, so the next resize works on that channel and channel 0 must stay
    // at 40.
    stereo->Sample()->channel = 1;
    ASSERT_TRUE(stereo->Resize(300));
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer), 0}), 40);
    // Without a channel argument the presented one counts, here channel 1 with its 300 frames.
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer)}), 300);
    deleteROCParam(buffer);
    delete stereo;
}

// Compares the header and frames the editor reads with the numbers written into the fixtures and
// with sox's decoding, for a mono WAV and for the second channel of a stereo AIFF.
TEST_F(SampleMethods, PropertiesOfTheFixturesAndTheirFramesAsSoxDecodesThem) {
    if (outside_tool::Find("sox").empty()) GTEST_SKIP() << "sox not installed";
    std::string wav = MonoWav();
    CSample* mono = Read(wav);
    ASSERT_NE(mono, nullptr);
    Arg s = Arg::Object(mono);
    struct Case {
        const char* method;
        int expected;
    } ints[] = {{"Samplekey", 72},        {"SampleSampleRate", 22050}, {"SampleGetSize", kMonoFrames},
                {"SampleBits", 16},       {"SampleChannelCount", 1},   {"SampleLoopCount", 2},
                {"SampleplaybackType", 0}, {"SampleholdLoopTuneOff", 0}, {"SampleStart", 0},
                {"SampleEnd", kMonoFrames - 1}};
    // The method name goes with the failure text, as the cases share this line.
    for (const Case& c : ints) EXPECT_EQ(Int(c.method, {s}), c.expected) << c.method;
    EXPECT_EQ(Int("SampleLoopStart", {s, 0}), 8);
    EXPECT_EQ(Int("SampleLoopEnd", {s, 0}), 40);
    EXPECT_EQ(Int("SampleLoopTimes", {s, 0}), 3);
    EXPECT_EQ(Int("SampleLoopStart", {s, 1}), 20);
    EXPECT_EQ(Int("SampleLoopEnd", {s, 1}), 60);
    // Index 2 is a legal record but lies past the two loops, so the answer is -1 and not an error.
    EXPECT_EQ(Int("SampleLoopStart", {s, 2}), -1);
    EXPECT_EQ(f.TextCall("SampleFileName", {s}), "mono.wav");
    EXPECT_EQ(f.TextCall("SampleFilePath", {s}), wav);
    // 64 frames of 2 bytes make 128, plus the constant 560: 688.
    EXPECT_EQ(Int("SampleMemory", {s}), 2 * kMonoFrames + 560);
    EXPECT_EQ(Int("SampleMemory", {s, Arg::Bool(true)}), 0) << "not locked";
    std::vector<int16_t> sox = SoxFrames(wav, 0);
    ASSERT_EQ(sox.size(), static_cast<size_t>(kMonoFrames));
    for (int i = 0; i < kMonoFrames; ++i) EXPECT_EQ(Int("SampleValue", {s, i}), sox[static_cast<size_t>(i)]) << i;
    // The buffer address, whole, into the script's integer.
    ROCParam* buffer = newROCParam(0);
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer)}), kMonoFrames);
    // The frames still belong to the sample; they are only read here, while the object is in the
    // cache.
    const auto* frames = reinterpret_cast<const int16_t*>(static_cast<uintptr_t>(buffer->Long()));
    EXPECT_EQ(std::vector<int16_t>(frames, frames + kMonoFrames), sox);
    // A mono sample has no channel 1, so the address from the call before must be replaced by 0.
    EXPECT_EQ(Int("SampleGetBuffer", {s, Arg::Value(buffer), 1}), 0);
    EXPECT_EQ(buffer->Long(), 0);
    deleteROCParam(buffer);

    std::string aif = StereoAiff();
    // The object presents channel 1, so size and values below are those of the right channel.
    CSample* right = Read(aif, 1);
    ASSERT_NE(right, nullptr);
    Arg r = Arg::Object(right);
    EXPECT_EQ(Int("SampleChannelCount", {r}), 2);
    EXPECT_EQ(Int("SampleSampleRate", {r}), 32000);
    EXPECT_EQ(Int("SampleChannel", {r}), 1);
    EXPECT_EQ(f.TextCall("SampleFileName", {r}), "stereo.aif");
    std::vector<int16_t> rightFrames = SoxFrames(aif, 1);
    ASSERT_EQ(Int("SampleGetSize", {r}), static_cast<int>(rightFrames.size()));
    for (size_t i = 0; i < rightFrames.size(); ++i) EXPECT_EQ(Int("SampleValue", {r, static_cast<int>(i)}), rightFrames[i]);
    EXPECT_EQ(Int("GetChannelCount", {aif.c_str()}), 2);
    // A file that cannot be found has 0 channels; the script gets no error.
    EXPECT_EQ(Int("GetChannelCount", {"no-such-file.wav"}), 0);
}

// Covers the setters' three habits: they answer the earlier value, cut a new one to the width of
// its field, and set the dirty marks of editor and sample when something changes.
TEST_F(SampleMethods, HeaderSettersStoreTheFieldWidthAndMarkOnlyChanges) {
    CSample* o = new CSample(nullptr);
    TempSampleCache().AddOnce(o);
    Arg s = Arg::Object(o);
    genericSample& g = *o->Sample();
    f.editor->SetDirty(false);
    // The key is kept in 8 bits: 300 - 256 = 44 is stored, and the answer is the 60 a new sample
    // starts with.
    EXPECT_EQ(Int("Samplekey", {s, 300}), 60);
    EXPECT_EQ(Int("Samplekey", {s}), 44);
    EXPECT_TRUE(f.editor->IsDirty());
    // This field is a signed byte, so 255 is read back as -1.
    EXPECT_EQ(Int("SampleholdLoopTuneOff", {s, 255}), 0);
    EXPECT_EQ(Int("SampleholdLoopTuneOff", {s}), -1);
    // The same value again changes no mark, except the end's own.
    f.editor->SetDirty(false);
    // Editor and sample have separate dirty marks, so both are cleared before each check.
    g.dirty = 0;
    // A new sample already has tune 0 and rate 44100, so neither call changes anything.
    Int("Sampletune", {s, 0});
    Int("SampleSampleRate", {s, 44100});
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(g.dirty, 0);
    // Setting the end marks the sample even when the value stays the same, but leaves the editor's
    // mark alone.
    Int("SampleEnd", {s, g.end});
    EXPECT_FALSE(f.editor->IsDirty());
    EXPECT_EQ(g.dirty, 1);
    g.dirty = 0;
    Int("SampleBits", {s, 16});
    EXPECT_EQ(g.dirty, 0);
    Int("SampleBits", {s, 65544});  // low 16 bits: 8
    EXPECT_EQ(g.bitsPerSample, 8);
    EXPECT_TRUE(f.editor->IsDirty());
    EXPECT_EQ(Int("SampleFilePath", {s}), 0);
    EXPECT_EQ(f.TextCall("SampleFilePath", {s, "/samples/Piano"}), "");
    EXPECT_EQ(f.TextCall("SampleFileName", {s}), "Piano");
    // The answer is the earlier path, and a path without any folder is taken whole as the file
    // name.
    EXPECT_EQ(f.TextCall("SampleFilePath", {s, "Piano.wav"}), "/samples/Piano");
    EXPECT_EQ(f.TextCall("SampleFileName", {s}), "Piano.wav");

    // The tune for the host's rate: 3072 to the octave, shifted up 16 bits.
    double host = UnitAttribute::sampleRate;
    // The host rate is shared state outside the fixture; it is changed for the cases below and put
    // back at the end.
    UnitAttribute::sampleRate = 44100;
    struct Case {
        uint32_t rate;
        int32_t tune;
        int32_t expected;
    } tunes[] = {{22050, 0, -201326592}, {44100, 5, 5 * 65536}, {0, 9, 0}, {88200, 0, 201326592}};
    // Half the host's rate is an octave down, -3072 * 65536 = -201326592, and double the rate the
    // same upwards. At equal rates only the tune of 5 is left, and a rate of 0 gives 0 despite the
    // tune of 9.
    for (const Case& c : tunes) {
        g.sampleRate = c.rate;
        g.tune = c.tune;
        EXPECT_EQ(Int("SampleRecalcTune", {s}), c.expected) << c.rate;
    }
    UnitAttribute::sampleRate = 0;
    EXPECT_EQ(Int("SampleRecalcTune", {s}), 0) << "a ratio that is no number";
    UnitAttribute::sampleRate = host;
}

// Checks that a missing object, one of another class, a null one and a deleted one each fail in
// their own way, with the position the method reports.
TEST_F(SampleMethods, SampleArgumentsFailInTheirOrderAndAGoneObjectHoldsNone) {
    ROCAlgo module;
    // After the argument's name come the expected type and the position.
    EXPECT_EQ(Fails("SampleGetSize", {}), (std::vector<std::string>{"PepArgTypeException", "PepSamplerProgram::SampleGetSize", "Sample", "11", "1"}));
    // An object of the wrong class is reported with the class it has and the class wanted.
    EXPECT_EQ(Fails("SampleGetSize", {Arg::Object(&module)}),
              (std::vector<std::string>{"PepArgPTypeException", "PepSamplerProgram::SampleGetSize", "ROCAlgo", "CSample", "1"}));
    EXPECT_EQ(Fails("SampleGetSize", {Arg::Object(nullptr)}),
              (std::vector<std::string>{"PepArgValueException", "PepSamplerProgram::SampleGetSize", "Sample", "1"}));
    // SampleLock reports positions one higher than they are, so its first argument appears as 2.
    EXPECT_EQ(Fails("SampleLock", {Arg::Object(nullptr)}),
              (std::vector<std::string>{"PepArgValueException", "PepSamplerProgram::SampleLock", "Sample", "2"}));
    // A value kept after a cache deleted its object: no object, never freed memory.
    CSample* o = new CSample(nullptr);
    TempSampleCache().AddOnce(o);
    // The parameter outlives the object, as a script variable can.
    ROCParam* kept = newROCParam(static_cast<RIOObject*>(o));
    // Without arguments the method empties the whole cache. The reply is of no interest here; it
    // lives until the end of the statement, long enough for the call to fill it.
    Call(f.editor, "DeleteTempSample", {}, *std::make_unique<Reply>());
    EXPECT_EQ(Fails("SampleGetSize", {Arg::Value(kept)}),
              (std::vector<std::string>{"PepArgValueException", "PepSamplerProgram::SampleGetSize", "Sample", "1"}));
    deleteROCParam(kept);
    CSample* fresh = new CSample(nullptr);
    TempSampleCache().AddOnce(fresh);
    // Times has only indexes 0 to 7, so 8 fails although it is a legal index for a loop's start or
    // end.
    EXPECT_EQ(Fails("SampleLoopTimes", {Arg::Object(fresh), 8})[0], "PepArgValueException");
}

// Follows the hold count of one temporary object: each read adds a hold, a lookup adds none, and
// the release of the last hold deletes the object.
TEST_F(SampleMethods, TemporarySamplesAreFoundAgainAndReleasedByTheirHolds) {
    std::string wav = MonoWav();
    Reply miss;
    // GetTempSample only looks for what is already loaded, so the file on disk alone gives no
    // object.
    Call(f.editor, "GetTempSample", {wav.c_str()}, miss);
    EXPECT_EQ(miss.value->Object(), nullptr) << "the library does not hold the file";
    CSample* a = Read(wav);
    ASSERT_NE(a, nullptr);
    // The serial number is kept because the address alone could later belong to another object.
    uint64_t serial = a->Serial();
    // The second read gives the same object with a second hold instead of loading the file again.
    EXPECT_EQ(Read(wav), a);
    EXPECT_EQ(a->refCount, 2);
    Reply hit;
    Call(f.editor, "GetTempSample", {wav.c_str()}, hit);
    EXPECT_EQ(hit.value->Object(), a);
    EXPECT_EQ(a->refCount, 2) << "GetTempSample adds no hold";
    // Lock: once through the object, then its lock value.
    EXPECT_EQ(Int("ReadTempSample", {wav.c_str(), 0, Arg::Bool(true)}), 1);
    EXPECT_TRUE(a->locked);
    EXPECT_EQ(Int("GetTempSample", {wav.c_str(), 0, Arg::Bool(true)}), 1);
    // The locking read added the third hold; the locking lookup after it added none.
    EXPECT_EQ(a->refCount, 3);
    // One release of three holds: the object stays and is found again.
    Call(f.editor, "DeleteTempSample", {Arg::Object(a)}, *std::make_unique<Reply>());
    ASSERT_TRUE(RIOObject::IsLive(a, serial));
    EXPECT_EQ(Read(wav), a);
    // The release left two holds and this read brought the count back to three.
    EXPECT_EQ(a->refCount, 3);
    genericSample* sample = a->Sample();
    // A hold of the test's own on the sample, so that its lock value can still be read once the
    // object is gone; it is given back below.
    ++sample->refCount;
    // Three releases for three holds, so the last one deletes the object.
    for (int i = 0; i < 3; ++i) Call(f.editor, "DeleteTempSample", {Arg::Object(a)}, *std::make_unique<Reply>());
    EXPECT_FALSE(RIOObject::IsLive(a, serial));
    EXPECT_EQ(sample->lockValue, 0u) << "the object gave its lock back";
    sample->deleteSample();
    // A channel view of a whole file the library holds.
    CSample* whole = Read(wav, -1);
    ASSERT_NE(whole, nullptr);
    CSample* view = Read(wav, 0);
    ASSERT_NE(view, nullptr);
    // The view is a sample of its own, with its own fields, but it shares the frames of the whole
    // file instead of holding them twice.
    EXPECT_NE(view->Sample(), whole->Sample());
    EXPECT_EQ(view->Sample()->getChannelBuffer(-1), whole->Sample()->getChannelBuffer(-1));
    // Create by extension; an unknown one makes nothing.
    Reply made, none;
    // The extension counts in any case, and the path does not have to exist.
    Call(f.editor, "CreateTempSample", {"/new/take.AIF"}, made);
    ASSERT_NE(made.value->Object(), nullptr);
    EXPECT_EQ(static_cast<CSample*>(made.value->Object())->Sample()->type, kSampleTypeAif);
    Call(f.editor, "CreateTempSample", {"/new/take.mp3"}, none);
    EXPECT_EQ(none.value->Object(), nullptr);
    // The whole file, its channel view and the created sample; the failed mp3 added nothing.
    EXPECT_EQ(TempSampleCache().Count(), 3u);
    // A null object releases nothing, whereas the call without arguments further down empties the
    // cache.
    Call(f.editor, "DeleteTempSample", {Arg::Object(nullptr)}, *std::make_unique<Reply>());
    EXPECT_EQ(TempSampleCache().Count(), 3u);
    Call(f.editor, "DeleteTempSample", {}, *std::make_unique<Reply>());
    EXPECT_EQ(TempSampleCache().Count(), 0u);
}

// Follows the script object of a zone's sample: made at the first request, the same one at later
// requests, and deleted once its sample has left the zone.
TEST_F(SampleMethods, ZoneSamplesComeFromTheEditorsCacheUntilTheyLeave) {
    // Zone methods fail without a program, so one is created first.
    ASSERT_TRUE(Bool("Create", {Arg::Object(nullptr)}));
    EXPECT_EQ(Fails("SampleGet", {0, 4})[1], "PepSamplerProgram::SampleGet: Zone index out of range!");
    Reply empty;
    Call(f.editor, "SampleGet", {0, 0}, empty);
    EXPECT_EQ(empty.value->Object(), nullptr);
    // The extension is given in capitals to show that case does not matter.
    ASSERT_TRUE(Bool("SampleCreate", {0, 0, "WAV", 2}));
    Reply first, second;
    Call(f.editor, "SampleGet", {0, 0}, first);
    Call(f.editor, "SampleGet", {0, 0}, second);
    auto* o = static_cast<CSample*>(first.value->Object());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(second.value->Object(), o);
    EXPECT_EQ(o->Owner(), f.editor);
    EXPECT_EQ(o->Sample()->type, kSampleTypeWav);
    EXPECT_EQ(o->Sample()->getChannelCount(), 2);
    EXPECT_GE(Int("SampleGetRefCount", {Arg::Object(o)}), 2);
    o->Sample()->setName("Kick");
    Reply byName;
    // The lookup by name ignores case: the sample is called Kick.
    Call(f.editor, "SampleGetByName", {"kick"}, byName);
    EXPECT_EQ(byName.value->Object(), o);
    // A sample that leaves the zone takes its object with it at the purge.
    uint64_t serial = o->Serial();
    // Replaces the zone's sample, so the old one is no longer in use there when the purge runs.
    ASSERT_TRUE(Bool("SampleCreate", {0, 0, "s"}));
    f.editor->PurgeSamples();
    EXPECT_FALSE(RIOObject::IsLive(o, serial));
    // With its dot the extension matches no type, so the zone keeps the sample created before, and
    // the SampleGet that follows makes exactly one object for it.
    EXPECT_FALSE(Bool("SampleCreate", {0, 0, ".wav"}));
    Call(f.editor, "SampleGet", {0, 0}, *std::make_unique<Reply>());
    EXPECT_EQ(f.editor->sampleCache.Count(), 1u);
    Call(f.editor, "PrepareDelete", {}, *std::make_unique<Reply>());
    EXPECT_EQ(f.editor->sampleCache.Count(), 0u);
}

// Two programs hold the same file's sample while all samples are to be locked. The sample may only
// become unlocked when the second program has gone as well.
TEST_F(SampleMethods, TwoLockedProgramsShareASampleAndReleasingOneLeavesItLocked) {
    // The setting reaches beyond this fixture and is switched off again at the end.
    SetLockAllSetting(true);
    std::string wav = MonoWav();
    ASSERT_TRUE(Bool("Create", {Arg::Object(nullptr)}));
    f.editor->Program()->setSample(wav.c_str(), 0, 0, 0, 0);
    EditorFixture other;
    ASSERT_TRUE(other.BoolCall("Create", {Arg::Object(nullptr)}));
    other.editor->Program()->setSample(wav.c_str(), 0, 0, 0, 0);
    genericSample* shared = f.editor->Program()->zoneSample(0, 0);
    // Both programs asked for the same path and channel and got one sample, which the rest of the
    // test depends on.
    ASSERT_EQ(shared, other.editor->Program()->zoneSample(0, 0));
    EXPECT_TRUE(Bool("SampleLock", {0, 0}));
    // The test's own hold keeps the sample readable after both programs have released it;
    // deleteSample below gives it back.
    ++shared->refCount;
    ASSERT_TRUE(other.BoolCall("Create", {Arg::Object(nullptr)}));  // lets its program go
    EXPECT_TRUE(Bool("SampleLock", {0, 0})) << "still locked by the first program";
    ASSERT_TRUE(Bool("Create", {Arg::Object(nullptr)}));
    // Both programs have given back their locks, so the value is down to 0.
    EXPECT_EQ(shared->lockValue, 0u);
    shared->deleteSample();
    SetLockAllSetting(false);
    // Without arguments the zone form is chosen, so the failure names the keygroup and not a
    // sample.
    EXPECT_EQ(Fails("SampleLock", {})[2], "KeyGroupIndex");
}

// Edits a sample through the script methods, writes it, and has programs outside the editor read
// frames, header and loops, so an error shared by the editor's own reader and writer would be
// noticed.
TEST_F(SampleMethods, FrameEditsWrittenAndReadBackByOutsideReaders) {
    if (outside_tool::Find("python3").empty() || outside_tool::Find("sndfile-info").empty())
        GTEST_SKIP() << "python3 or sndfile-info not installed";
    std::string wav = MonoWav();
    CSample* o = Read(wav);
    ASSERT_NE(o, nullptr);
    Arg s = Arg::Object(o);
    // 16-bit ramp -3200, -3100, ...: delete 10 to 19, loop 0 (8..40) ends at 30.
    f.editor->SetDirty(false);
    EXPECT_TRUE(Bool("SampleDelete", {s, 20, 10}));
    EXPECT_TRUE(f.editor->IsDirty());
    // The last index is exclusive: frames 0 and 1 change, and -3200 + 40000 = 36800 is held at
    // 32767, the 16-bit maximum.
    Call(f.editor, "SampleOffsetValues", {s, 0, 2, 40000}, *std::make_unique<Reply>());
    // Only frame 2 is multiplied: -3000 * -0.5 = 1500, while frame 3 keeps -2900.
    Call(f.editor, "SampleMultiplyValues", {s, 2, 3, Arg::Double(-0.5)}, *std::make_unique<Reply>());
    // Stores 1234 at frame 4 and answers the value that was there.
    EXPECT_EQ(Int("SampleValue", {s, 4, 1234}), -2800);
    std::string out = outside_tool::Dir() + "/edited.wav";
    EXPECT_TRUE(Bool("SampleWrite", {s, out.c_str()}));
    // One channel, 22050 Hz, 2 bytes per sample and 64 - 10 = 54 frames.
    EXPECT_EQ(WaveSays(out, 6), "1 22050 2 54 (32767, 32767, 1500, -2900, 1234, -2700)\n");
    std::string info = outside_tool::Run(outside_tool::Find("sndfile-info") + " " + out);
    EXPECT_NE(info.find("Loop Count   : 2"), std::string::npos) << info;
    // The deleted frames lay inside the first loop, so only its end moved, from 40 to 30.
    EXPECT_NE(info.find("Start :     8  End :    30  Fraction :     0  Count :     3"), std::string::npos) << info;
    // The second loop lay behind them, so both points moved by 10, from 20 and 60 to 10 and 50.
    EXPECT_NE(info.find("Start :    10  End :    50  Fraction :     0  Count :     0"), std::string::npos) << info;

    // Two mono samples merged into one stereo file, the header of the first.
    CSample* b = new CSample(nullptr);
    TempSampleCache().AddOnce(b);
    b->Sample()->create(kSampleTypeWav, 1);
    // A different rate from the first sample's, to show whose header the merged file takes.
    b->Sample()->sampleRate = 8000;
    ASSERT_TRUE(b->CopyFrom(o, 0, 53));
    // Reversed, the copy starts with the last frame of the first sample, 3100, so the two channels
    // can be told apart.
    b->ReverseValues(0, 53);
    std::string merged = outside_tool::Dir() + "/merged.WAV";
    // The pair with the null object is skipped, so three pairs give two channels. The extension in
    // capitals is accepted.
    EXPECT_TRUE(Bool("SampleWriteMerged", {merged.c_str(), s, 0, Arg::Object(nullptr), 0, Arg::Object(b), 0}));
    // Frames alternate left and right: 32767 and 3100, then 32767 and 3000. The rate is 22050 from
    // the first pair, not 8000.
    EXPECT_EQ(WaveSays(merged, 4), "2 22050 2 54 (32767, 3100, 32767, 3000)\n");
    // Refused, nothing written: no extension, another extension, a channel
    // the sample does not have, no pair with a sample.
    for (std::string bad : {"/merged", "/merged.aiff", "/merged2.wav", "/merged3.wav"}) {
        std::string p = outside_tool::Dir() + bad;
        // Each case has one thing wrong and is otherwise valid, so a refusal can only come from
        // that one.
        int channel = bad == "/merged2.wav" ? 1 : 0;
        Arg sample = bad == "/merged3.wav" ? Arg::Object(nullptr) : s;
        EXPECT_FALSE(Bool("SampleWriteMerged", {p.c_str(), sample, channel})) << bad;
        EXPECT_FALSE(std::filesystem::exists(p)) << bad;
    }
    // The second sample has no channel, so the required argument at position 5 is reported
    // missing.
    EXPECT_EQ(Fails("SampleWriteMerged", {merged.c_str(), s, 0, s}),
              (std::vector<std::string>{"PepArgTypeException", "PepSamplerProgram::SampleWriteMerged", "Channel", "1", "5"}));
    // The path is judged before the pairs, so the number in place of a sample is never reached.
    EXPECT_FALSE(Bool("SampleWriteMerged", {"/no-extension", 5, "x"}));
}

// Lets each writing method run into a file size limit and checks that the target keeps its old
// bytes and that no temporary file stays behind.
TEST_F(SampleMethods, FailedWritesAndCopiesKeepTheOldFile) {
    std::string wav = MonoWav();
    CSample* o = Read(wav);
    ASSERT_NE(o, nullptr);
    // 20000 frames of 2 bytes are 40000 bytes, far above the limit of 8192 set below, so a write
    // must break off.
    ASSERT_TRUE(o->Resize(20000));
    std::string dir = outside_tool::Dir() + "/kept";
    std::filesystem::create_directory(dir);
    std::string target = dir + "/target.wav", source = dir + "/source.wav";
    // Small enough to differ from any full result, and filled with one byte value that makes a
    // partial overwrite visible.
    std::vector<uint8_t> old(3000, 0xA5);
    // The source is written before any limit applies, so only the copy of it can fail.
    ASSERT_TRUE(writeSample(o->Sample(), source.c_str(), 0));
    auto underLimit = [&](const char* method, std::initializer_list<Arg> args) {
        outside_tool::WriteBytes(target, old);
        pid_t child = fork();
        // The limit is set in a child process, as it would otherwise also stop the writes of the
        // test itself.
        if (child == 0) {
            // By default the signal for exceeding the limit ends the process. Ignored, it lets the
            // write return an error that the method has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{8192, 8192};
            setrlimit(RLIMIT_FSIZE, &r);
            Reply reply;
            Call(f.editor, method, args, reply);
            // Code 1 means the method claimed success, 0 that it did not. _exit ends the child at
            // once, without the test program's own cleanup.
            _exit(reply.value && reply.value->Bool() ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal fails here too, so a crash is not mistaken for a refused
        // write.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << method;
        EXPECT_EQ(outside_tool::ReadBytes(target), old) << method;
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
        // Only source and target may be in the folder.
        EXPECT_EQ(files, 2u) << method << ": no temporary file is left";
    };
    underLimit("SampleWrite", {Arg::Object(o), target.c_str()});
    underLimit("SampleWriteMerged", {target.c_str(), Arg::Object(o), 0});
    underLimit("SampleCopyFile", {source.c_str(), target.c_str()});
    // The same copy without the limit, to show that the limit alone caused the failure above.
    Call(f.editor, "SampleCopyFile", {source.c_str(), target.c_str()}, *std::make_unique<Reply>());
    EXPECT_EQ(outside_tool::ReadBytes(target), outside_tool::ReadBytes(source));
}

TEST_F(SampleMethods, LoopMethodsNotifyTheirFirstLoopNumbersAndSearch) {
    CSample* o = Read(MonoWav());
    ASSERT_NE(o, nullptr);
    Arg s = Arg::Object(o);
    genericSample& g = *o->Sample();
    // The answer is the count before the call, also when the new one is refused.
    EXPECT_EQ(Int("SampleLoopCount", {s, 17}), 2);
    EXPECT_EQ(g.loopCount, 2) << "a count beyond the records stores nothing";
    EXPECT_EQ(Int("SampleLoopCount", {s, -1}), 2);
    EXPECT_EQ(Int("SampleLoopCount", {s, 1}), 2);
    EXPECT_EQ(g.loops[1].start, 0) << "records past the count are reset";
    // Record 3 exists but is past the count of 1, so the 5 is not stored and the answer is -1.
    EXPECT_EQ(Int("SampleLoopStart", {s, 3, 5}), -1);
    EXPECT_EQ(Int("SampleLoopStart", {s, 8}), -1);
    EXPECT_EQ(Fails("SampleLoopStart", {s, 16})[0], "PepArgValueException");
    Reply fine;
    Call(f.editor, "SampleLoopFineLen", {s, 0, Arg::Double(1e12)}, fine);
    EXPECT_EQ(fine.value->Double(), 0.0);
    // The low 32 bits of 1e12, that is 3567587328.
    EXPECT_EQ(g.loops[0].fineLen, static_cast<uint32_t>(static_cast<int64_t>(1e12)));
    // Back to 0, so that the joins below are judged without a fine length.
    g.loops[0].fineLen = 0;
    // The ramp joins best where start and end values are nearest.
    EXPECT_EQ(Int("SampleLoopFindStart", {s, 0, 30, 5, 0}), 29);
    // Swapped bounds and the highest threshold lead to 29 again. Frame 30 would lie nearer to the
    // end's value but is left out, as the greater bound is exclusive.
    EXPECT_EQ(Int("SampleLoopFindStart", {s, 0, 5, 30, 2147483647}), 29);
    // Frames 29 and 40 hold -300 and 800, a difference of 1100 on a scale of 65535. So the search
    // has also moved the loop's start from 8 to 29.
    EXPECT_EQ(Int("SampleLoopQual", {s, 0}), static_cast<int>((1 - 1100 * (1.0 / 65535)) * 2147483647));
    // The fifth argument is missing, so the failure names it.
    EXPECT_EQ(Fails("SampleLoopFindEnd", {s, 0, 1, 2})[2], "Treshold");
}

// Reads the preset headers of a SoundFont with a small parser of its own and, if present, with
// fluidsynth, and compares both lists with the array the method fills.
TEST_F(SampleMethods, PresetNamesOfASoundFontInTheOrderOfItsHeaders) {
    const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (access(font, R_OK) != 0) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
    ROCParam* names = newROCParam(ROC_ARRAY);
    int count = Int("GetSFPresetArray", {font, Arg::Value(names)});
    // The phdr records of the file itself, read here on their own.
    std::vector<uint8_t> bytes = outside_tool::ReadBytes(font);
    std::vector<std::string> expected;
    // Starts behind the 12 bytes of RIFF tag, size and form type.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t len;
        std::memcpy(&len, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "LIST", 4) == 0 && std::memcmp(&bytes[at + 8], "pdta", 4) == 0) {
            // Goes into the pdta list by passing only its 12-byte head; other lists are skipped
            // whole below.
            at += 12;
            continue;
        }
        if (std::memcmp(&bytes[at], "phdr", 4) == 0) {
            // Each record has 38 bytes and the last one only marks the end, so it is left out. A
            // name fills up to 20 bytes and may lack a terminating zero, hence strnlen.
            for (size_t r = 0; r + 1 < len / 38; ++r)
                expected.emplace_back(reinterpret_cast<const char*>(&bytes[at + 8 + 38 * r]),
                                      strnlen(reinterpret_cast<const char*>(&bytes[at + 8 + 38 * r]), 20));
            break;
        }
        // Chunks are padded to an even length, so an odd len needs one byte more.
        at += 8 + len + (len & 1);
    }
    // Guards against two empty lists comparing as equal when the parser finds nothing.
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    ASSERT_EQ(names->ElementCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(names->Element(static_cast<uint32_t>(i))->String(), expected[i]);
    // fluidsynth lists the same presets (by bank and number, so as a set).
    if (std::string fluid = outside_tool::Find("fluidsynth"); !fluid.empty()) {
        std::string commands = outside_tool::Dir() + "/fluid.cmd";
        // Spells out the commands inst 1, which lists the presets of the first loaded font, and
        // quit.
        outside_tool::WriteBytes(commands, {'i', 'n', 's', 't', ' ', '1', '\n', 'q', 'u', 'i', 't', '\n'});
        std::string listing = outside_tool::Run(fluid + " -a file -o audio.file.name=/dev/null -n -f " + commands +
                                                " " + font + " </dev/null");
        // A multiset, as names can repeat and fluidsynth sorts them differently from the file.
        std::multiset<std::string> listed, ours(expected.begin(), expected.end());
        std::istringstream lines(listing);
        // Preset lines have bank and number as 000-000 and then the name from position 8; other
        // output is passed over.
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 8 && line[3] == '-' && line[7] == ' ') listed.insert(line.substr(8));
        EXPECT_EQ(listed, ours);
    }
    // Not a SoundFont: 0, the array untouched.
    ROCParam* kept = newROCParam(ROC_ARRAY);
    // One element put in beforehand shows whether a failed call clears or extends the array.
    kept->AppendElement(newROCParam(5));
    std::string wav = MonoWav();
    EXPECT_EQ(Int("GetSFPresetArray", {wav.c_str(), Arg::Value(kept)}), 0);
    EXPECT_EQ(kept->ElementCount(), 1u);
    deleteROCParam(kept);
    deleteROCParam(names);
}

}  // namespace

namespace {

using namespace sampler_test;

// A host module that hears the sample notices as well.
struct SampleListener {
    PepScriptObject* module =
        PepScriptObject::NewModule({"OnProgramParameterChanged", "OnDeletingPrg", "OnDeletingSmpl"});
    // The listener holds a reference for its whole life, so the module stays valid for Heard even
    // if the editor lets go of it.
    SampleListener() { module->AddHostRef(); }
    ~SampleListener() { module->DropHostRef(); }
    size_t seen = 0;
    // The calls heard since the last look.
    std::vector<std::string> Heard() {
        // The module's list keeps growing, so seen remembers how far the test has looked. After 3
        // old and 2 new calls only the last 2 are returned.
        const std::vector<std::string>& calls = module->Calls();
        std::vector<std::string> fresh(calls.begin() + static_cast<long>(seen), calls.end());
        seen = calls.size();
        return fresh;
    }
};

// Checks which changes a registered module hears about, with which numbers, and that only objects
// owned by the editor announce their end.
TEST_F(SampleMethods, ModulesHearLoopChangesAndObjectsGoingThatTheEditorMade) {
    SampleListener listener;
    Reply reg;
    Call(f.editor, "Register", {Arg::Object(listener.module->Target())}, reg);
    ASSERT_TRUE(Bool("Create", {Arg::Object(nullptr)}));
    ASSERT_TRUE(Bool("SampleCreate", {0, 0, "wav"}));
    Reply zone;
    Call(f.editor, "SampleGet", {0, 0}, zone);
    auto* o = static_cast<CSample*>(zone.value->Object());
    ASSERT_NE(o, nullptr);
    Arg s = Arg::Object(o);
    o->Resize(100);
    Int("SampleLoopCount", {s, 3});
    // Throws away what the set-up caused, so the list below holds the loop calls alone.
    listener.Heard();
    Int("SampleLoopStart", {s, 2, 40});
    Int("SampleLoopEnd", {s, 2, 90});
    // Neither the repeat count nor the search further down sends a notice, so five calls give
    // three entries.
    Int("SampleLoopTimes", {s, 2, 4});
    // Listeners hear 5e9 as 2147483647, the greatest signed 32-bit value.
    Call(f.editor, "SampleLoopFineLen", {s, 2, Arg::Double(5e9)}, *std::make_unique<Reply>());
    Int("SampleLoopFindStart", {s, 2, 0, 80, 0});
    EXPECT_EQ(listener.Heard(), (std::vector<std::string>{
                                    "OnProgramParameterChanged(<PepSamplerProgram>, 302, 40, -1, -1)",
                                    "OnProgramParameterChanged(<PepSamplerProgram>, 303, 90, -1, -1)",
                                    "OnProgramParameterChanged(<PepSamplerProgram>, 308, 2147483647, -1, -1)"}));
    // The notice before a sample's data change, and the object going.
    f.editor->SampleDeletionNotice(o->Sample());
    // Only the notice is sent here; the object lives on, so its leaving the zone below is
    // announced again.
    EXPECT_EQ(listener.Heard(), std::vector<std::string>{"OnDeletingSmpl(<PepSamplerProgram>, <CSample>)"});
    f.editor->ZoneSampleLeaves(0, 0);
    EXPECT_EQ(listener.Heard(), std::vector<std::string>{"OnDeletingSmpl(<PepSamplerProgram>, <CSample>)"});
    // Leaving the zone has also removed the object from the editor's cache.
    EXPECT_EQ(f.editor->sampleCache.Count(), 0u);
    // Objects without owner go without a word.
    delete new CSample(nullptr);
    Call(f.editor, "ReadTempSample", {MonoWav().c_str()}, *std::make_unique<Reply>());
    Call(f.editor, "DeleteTempSample", {}, *std::make_unique<Reply>());
    EXPECT_EQ(listener.Heard(), std::vector<std::string>{});
}

}  // namespace

namespace {

using namespace sampler_test;

// After a reload the object of a zone follows to the newly read sample, while a temporary object
// on the same file stays with the old one, which must remain usable.
TEST_F(SampleMethods, ReloadRebindsTheEditorsObjectsButNotTemporaryOnes) {
    std::string wav = MonoWav();
    ASSERT_TRUE(Bool("Create", {Arg::Object(nullptr)}));
    f.editor->Program()->setSample(wav.c_str(), 0, 0, 0, 0);
    Reply zone;
    Call(f.editor, "SampleGet", {0, 0}, zone);
    auto* o = static_cast<CSample*>(zone.value->Object());
    ASSERT_NE(o, nullptr);
    CSample* temp = Read(wav);
    ASSERT_NE(temp, nullptr);
    genericSample* before = o->Sample();
    EXPECT_EQ(temp->Sample(), before) << "the library's one sample of that file and channel";
    // The file changes on disk; the editor's object follows the reload.
    Int("SampleValue", {Arg::Object(o), 0, 777});
    // Saves the 777 under the path the sample came from. The -5 set next stays in memory only, so
    // the two values later tell the reloaded sample from the old one.
    ASSERT_TRUE(writeSample(before, (outside_tool::Dir() + "/mono.wav").c_str(), 0));
    Int("SampleValue", {Arg::Object(o), 0, -5});
    Call(f.editor, "SampleReload", {wav.c_str()}, *std::make_unique<Reply>());
    EXPECT_NE(o->Sample(), before);
    EXPECT_STREQ(o->Sample()->getFilePath(), wav.c_str());
    // 777 can only have come from the file, as the sample in memory held -5 by then.
    EXPECT_EQ(Int("SampleValue", {Arg::Object(o), 0}), 777);
    EXPECT_EQ(temp->Sample(), before) << "temporary objects keep the old sample";
    // The old sample is still alive and unchanged behind the temporary object.
    EXPECT_EQ(Int("SampleValue", {Arg::Object(temp), 0}), -5);
    EXPECT_EQ(Fails("SampleReload", {})[2], "SamplePath");
}

}  // namespace
