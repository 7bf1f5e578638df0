/*
 * Checks sample loading, writing, reference counting and width conversion, mostly through real
 * files under outside_tool::Dir(). The tests get a genericSample from newSample or loadSample,
 * drive it through its public fields and methods, and give it back with deleteSample. Samples of
 * one file share frames, so some tests write through one sample and read through another. Tests
 * whose input sox has to make are skipped when it is not installed. The size-limited write runs in
 * a forked child, which keeps the limit away from the test process.
 */
#include "platform/akai/genericSample.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/akai/AkaiInfoDispatcher.h"
#include "platform/akai/akaiProgram.h"
#include "platform/akai/akaiRegistry.h"
#include "platform/riff/OutsideTool.h"
#include "platform/riff/WavSample.h"

namespace {

// Keeps the addresses for comparison only: a sample in seen is freed after the notice, so its
// pointer must not be followed later.
struct DeletionLog : AkaiInfoDispatcher {
    std::vector<genericSample*> seen;
    void OnDeletingSample(genericSample* s) override { seen.push_back(s); }
};

// A stereo 16-bit file made by sox: left a ramp, right its negative.
std::string SoxStereo() {
    // An empty answer means sox was not found; the callers skip their test on it.
    std::string sox = outside_tool::Find("sox");
    if (sox.empty()) return "";
    std::string raw = outside_tool::Dir() + "/ramp.raw", wav = outside_tool::Dir() + "/ramp.wav";
    // Left and right alternate, so frame 3 is the pair 300, -300.
    std::vector<int16_t> frames;
    for (int i = 0; i < 50; ++i) {
        frames.push_back(static_cast<int16_t>(i * 100));
        frames.push_back(static_cast<int16_t>(-i * 100));
    }
    // The raw file has to be closed before sox runs, or buffered frames might not be on disk yet.
    FILE* f = std::fopen(raw.c_str(), "wb");
    std::fwrite(frames.data(), 2, frames.size(), f);
    std::fclose(f);
    outside_tool::Run(sox + " -t raw -r 16000 -e signed -b 16 -c 2 -L " + raw + " " + wav);
    return wav;
}

// Follows one stereo file through lookup by channel, shared frames and header values that are
// separate until copied.
TEST(GenericSample, LoadsChannelsOfAFileAndSharesTheirFrames) {
    std::string wav = SoxStereo();
    if (wav.empty()) GTEST_SKIP() << "sox not installed";
    genericSample* whole = loadSample(wav.c_str(), 1, 0, -1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getChannelCount(), 2);
    EXPECT_EQ(whole->sampleRate, 16000u);
    EXPECT_EQ(whole->getFrameCount(), 50);
    // The lookup matches the channel as well as the path: channel 1 has no sample until
    // createChannelRef makes one.
    EXPECT_EQ(findSampleFN(wav.c_str(), 0, -1), whole);
    EXPECT_EQ(findSampleFN(wav.c_str(), 0, 1), nullptr);

    genericSample* right = whole->createChannelRef(1);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(findSampleFN(wav.c_str(), 0, 1), right);
    auto get = right->GetBufferGetMethod();
    EXPECT_EQ((right->*get)(3), -300);
    EXPECT_EQ((whole->*whole->GetBufferGetMethod())(3), 300);
    // Both present the same frames: a change through one shows in the other.
    (right->*right->GetBufferSetMethod(0))(3, 1234);
    // whole itself presents channel 0, so the changed frame is read by naming channel 1.
    EXPECT_EQ((static_cast<int16_t*>(whole->getChannelBuffer(1)))[3], 1234);
    // With 50 frames the valid indexes are 0 to 49. Outside them the address is null and the
    // getter answers 0.
    EXPECT_EQ(right->getBufferAdr(50), nullptr);
    EXPECT_EQ(right->getBufferAdr(-1), nullptr);
    EXPECT_EQ((right->*get)(50), 0);
    // Header values reach the other channel only through updateChannels.
    right->key = 72;
    EXPECT_EQ(whole->key, 60);
    right->updateChannels();
    EXPECT_EQ(whole->key, 72);
    // The file has channels 0 and 1 only, so asking for channel 2 is refused.
    EXPECT_EQ(loadSample(wav.c_str(), 1, 0, 2), nullptr);
    // The two samples have their own reference counts, so both are dropped.
    right->deleteSample();
    whole->deleteSample();
}

// Round trip through the three formats: each pass writes the sample, reads it back and compares,
// then does the same with a single channel.
TEST(GenericSample, WritesWavAifAndItsOwnFormatAndReadsThemBack) {
    genericSample* s = newSample();
    ASSERT_TRUE(s->create(kSampleTypeWav, 2));
    for (int c = 0; c < 2; ++c) {
        // Allocated with malloc because setBuffer takes the buffer over; it is not freed here.
        auto* buf = static_cast<int16_t*>(std::malloc(8 * 2));
        // Channel 0 runs from -4000 to 3000 and channel 1 from -8000 to 6000, so swapped channels
        // would show in the comparison.
        for (int i = 0; i < 8; ++i) buf[i] = static_cast<int16_t>((c + 1) * (i - 4) * 1000);
        // setBuffer fills the presented channel, so the channel is chosen first; afterwards it
        // goes back to -1 for the whole file.
        s->channel = c;
        s->setBuffer(buf, 2, 8);
    }
    s->channel = -1;
    s->sampleRate = 24000;
    s->key = 50;
    s->setName("twin");
    s->loopCount = 1;
    s->loops[0] = genericLoop{1, 6, 0, 0};
    // Set so that the first write has a mark to clear.
    s->dirty = 1;
    for (const char* ext : {"wav", "aif", "s"}) {
        SCOPED_TRACE(ext);
        std::string path = outside_tool::Dir() + "/twin." + ext;
        ASSERT_TRUE(writeSample(s, path.c_str(), 0));
        EXPECT_EQ(s->dirty, 0);
        genericSample* back = loadSample(path.c_str(), 0, 0, -1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getChannelCount(), 2);
        EXPECT_EQ(back->sampleRate, 24000u);
        EXPECT_EQ(back->key, 50);
        EXPECT_STREQ(back->getName(), "twin");
        EXPECT_EQ(back->loopCount, 1);
        EXPECT_EQ(back->loops[0].end, 6);
        // 8 frames of 2 bytes make the 16 bytes compared.
        EXPECT_EQ(0, std::memcmp(back->getChannelBuffer(1), s->getChannelBuffer(1), 16));
        back->deleteSample();
        // Channel mask 2 writes the second channel only.
        ASSERT_TRUE(writeSample(s, path.c_str(), 2));
        // The mask counts channels as bits, so 2 is bit 1. The file then holds one channel, which
        // loads as channel 0 but must match channel 1 of the source.
        genericSample* one = loadSample(path.c_str(), 0, 0, 0);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->getChannelCount(), 1);
        EXPECT_EQ(0, std::memcmp(one->getChannelBuffer(0), s->getChannelBuffer(1), 16));
        one->deleteSample();
    }
    EXPECT_FALSE(writeSample(s, (outside_tool::Dir() + "/twin.mp3").c_str(), 0));
    EXPECT_FALSE(writeSample(s, nullptr, 0));
    s->deleteSample();
}

// Writes a good "s" file, then puts back shortened or altered copies of it; loadSample must answer
// null for each.
TEST(GenericSample, DamagedOwnFilesAreRefused) {
    genericSample* s = newSample();
    s->create(kSampleTypeS, 1);
    s->setBuffer(std::calloc(100, 2), 2, 100);
    std::string path = outside_tool::Dir() + "/cut.s";
    ASSERT_TRUE(writeSample(s, path.c_str(), 0));
    s->deleteSample();
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes(1000);
    // Shrinks the buffer to what was really read, so that bytes.size() - 1 below is the file short
    // of its last byte.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    for (size_t n : {size_t(0), size_t(10), size_t(319), bytes.size() - 1}) {
        FILE* g = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, n, g);
        std::fclose(g);
        EXPECT_EQ(loadSample(path.c_str(), 0, 0, -1), nullptr) << n;
    }
    // Here the file keeps its full length and only the count is false, so the loader has to check
    // the claim against the bytes present.
    bytes[12] = 0xFF;
    bytes[13] = 0xFF;
    bytes[14] = 0xFF;  // claims 16 million frames
    FILE* g = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), g);
    std::fclose(g);
    EXPECT_EQ(loadSample(path.c_str(), 0, 0, -1), nullptr);
}

// The count goes from 1 to 2, the first deleteSample brings it back to 1 in silence, and the
// second sends exactly one notice.
TEST(GenericSample, TheLastReferenceTellsTheDeletionNoticeFirst) {
    DeletionLog log;
    g_pInfoDispatcher = &log;
    genericSample* s = newSample();
    ++s->refCount;
    s->deleteSample();
    EXPECT_TRUE(log.seen.empty());
    s->deleteSample();
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0], s);
    // log is a local object, so the global pointer is cleared before it goes out of scope.
    g_pInfoDispatcher = nullptr;
}

TEST(GenericSample, WidthChangesConvertTheFrames) {
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    auto* buf = static_cast<int16_t*>(std::malloc(4));
    buf[0] = 0x1234;
    buf[1] = -2;
    s->setBuffer(buf, 2, 2);
    // Each step starts from the result of the one before. Widening shifts up: 0x1234 becomes
    // 0x123400, -2 becomes -512. Narrowing to 8 bits keeps the top byte and rounds down, so
    // -131072 becomes -1, and the lost bits stay lost: going back to 16 gives 0x1200, not 0x1234.
    struct Step {
        int bits;
        int32_t first, second;
    } steps[] = {{24, 0x123400, -512}, {32, 0x12340000, -131072}, {8, 0x12, -1}, {16, 0x1200, -256}};
    for (const Step& st : steps) {
        ASSERT_TRUE(s->setBitsPerSample(st.bits));
        EXPECT_EQ(s->bitsPerSample, st.bits);
        EXPECT_EQ(s->getChannelBytesPS(-1), st.bits / 8);
        // Fetched again after each change, because every width has its own getter.
        auto get = s->GetBufferGetMethod();
        EXPECT_EQ((s->*get)(0), st.first) << st.bits;
        EXPECT_EQ((s->*get)(1), st.second) << st.bits;
    }
    EXPECT_FALSE(s->setBitsPerSample(12));
    s->deleteSample();
}

// A reload reads the file into new samples; holders of the old ones keep them, but a lookup by
// path no longer finds them.
TEST(GenericSample, ReloadMakesTheOldSamplesLoseTheirPath) {
    std::string wav = SoxStereo();
    if (wav.empty()) GTEST_SKIP() << "sox not installed";
    genericSample* old = loadSample(wav.c_str(), 1, 0, 1);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(reloadSample(wav.c_str()));
    EXPECT_EQ(old->getFilePath(), nullptr);
    genericSample* fresh = findSampleFN(wav.c_str(), 0, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    // Only channel 1 was loaded before, yet the reload also leaves a sample for the whole file.
    EXPECT_NE(findSampleFN(wav.c_str(), 0, -1), nullptr);
    // A second reload lets go of what the first one read: no copy piles up.
    size_t live = akai_registry::Samples().size();
    ASSERT_TRUE(reloadSample(wav.c_str()));
    EXPECT_EQ(akai_registry::Samples().size(), live);
    EXPECT_NE(findSampleFN(wav.c_str(), 0, 1), nullptr);
    // The test still holds its reference to old, which outlived both reloads.
    old->deleteSample();
    EXPECT_FALSE(reloadSample((outside_tool::Dir() + "/absent.wav").c_str()));
}

// Passes values and frames from an image into a sample, then the values on into a second image.
TEST(GenericSample, ImagesHandOverTheirBuffersAndValues) {
    // Made with new because setWavSample takes the image over; the test does not delete it.
    WavSample* image = new WavSample;
    int16_t frames[3] = {1, 2, 3};
    image->SetChannelCount(1);
    image->SetSampleRate(8000);
    image->SetName("pad");
    image->SetLinBuffer(frames, 2, 3, 0);
    // The frames go through the interleaved form and come back as 16-bit linear buffers, which
    // must exist before setWavSample is called.
    ASSERT_TRUE(image->CreateInterleavedBuffer());
    ASSERT_TRUE(image->CreateLinBuffers(16));
    image->DeleteInterleavedBuffer();
    genericSample* s = newSample();
    ASSERT_TRUE(s->setWavSample(image, 0));
    EXPECT_EQ(s->getFrameCount(), 3);
    EXPECT_EQ(s->sampleRate, 8000u);
    EXPECT_STREQ(s->getName(), "pad");
    EXPECT_EQ(static_cast<int16_t*>(s->getChannelBuffer(0))[2], 3);
    WavSample out;
    s->writeValuesToWav(out);
    EXPECT_EQ(out.GetSampleRate(), 8000u);
    EXPECT_EQ(out.GetName(), "pad");
    s->deleteSample();
}

TEST(GenericSample, TypesComeFromExtensions) {
    struct {
        const char* ext;
        int type;
    } cases[] = {{"wav", 2}, {"WAV", 2}, {"aif", 3}, {"aiff", 3}, {"s", 1}, {"S", 1}, {".wav", 0}, {"mp3", 0}, {"", 0}};
    // Case does not matter, but the extension must come without its dot: ".wav" gives 0.
    for (auto& c : cases) EXPECT_EQ(getTypeFromExtension(c.ext), c.type) << c.ext;
    EXPECT_EQ(getTypeFromExtension(nullptr), 0);
}

}  // namespace

namespace {

// Runs write in a child process whose files may not grow beyond limit bytes
// (SIGXFSZ ignored, so the write fails instead of killing it); answers what
// write answered there, or -1 when the child did not end normally.
template <class Write>
int UnderFileSizeLimit(rlim_t limit, Write write) {
    // The limit cannot be raised again without privilege, so it is set in a child. Changes write
    // makes to memory, such as a cleared dirty flag, stay there too.
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        // _exit skips exit handlers and stdio flushing, so output buffered by the parent is not
        // printed twice.
        _exit(write() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file in dir.
std::vector<std::string> Listing(const std::string& dir) {
    // Sorted because directory iteration has no fixed order.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(GenericSample, AWriteThatFailsHalfWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // A directory of its own, so that a listing shows nothing but the target and any leftover.
    std::string dir = outside_tool::Dir() + "/keep";
    std::filesystem::create_directory(dir);
    genericSample* s = newSample();
    s->create(kSampleTypeWav, 1);
    const int32_t frames = 20000;  // 40000 bytes of frames, far beyond the limit
    auto* buf = static_cast<int16_t*>(std::malloc(frames * 2));
    for (int32_t i = 0; i < frames; ++i) buf[i] = static_cast<int16_t>(i);
    s->setBuffer(buf, 2, frames);
    for (const char* name : {"old.wav", "old.aif", "old.s"}) {
        std::string path = dir + "/" + name;
        // 3000 bytes fit under the 8192 limit, and their pattern shows whether the old file was
        // touched.
        std::vector<uint8_t> old(3000, 0x5A);
        outside_tool::WriteBytes(path, old);
        // 0 means writeSample returned false; a child killed by a signal would give -1.
        EXPECT_EQ(UnderFileSizeLimit(8192, [&] { return writeSample(s, path.c_str(), 0); }), 0) << name;
        EXPECT_EQ(outside_tool::ReadBytes(path), old) << name;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{name}) << name;
        // Without the limit the same write replaces the file whole.
        EXPECT_TRUE(writeSample(s, path.c_str(), 0)) << name;
        // 40000 bytes of frames plus a header must exceed 40000.
        EXPECT_GT(outside_tool::ReadBytes(path).size(), 40000u) << name;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{name}) << name;
        // Removed so that the next name starts with an empty directory.
        std::filesystem::remove(path);
    }
    // A target whose directory cannot take a file: refused, nothing made.
    EXPECT_FALSE(writeSample(s, (dir + "/missing/x.wav").c_str(), 0));
    s->deleteSample();
}

}  // namespace
