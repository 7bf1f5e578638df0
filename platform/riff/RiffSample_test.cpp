/*
 * Checks WAV and AIFF images against independent programs in both directions, then against the
 * classes' own reader and against damaged data. FillStereo gives several tests the same known
 * stereo image over vectors that the test owns. The image is then written to a file or to memory,
 * and its linear buffers are detached before those vectors go. Tests that need python3 or sox are
 * skipped where the program is not installed; the others work on memory images alone.
 */
#include "platform/riff/RiffSample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/riff/AifSample.h"
#include "platform/riff/OutsideTool.h"
#include "platform/riff/WavSample.h"

namespace {

// A stereo 16-bit image with a name, a key and one loop.
template <class Image>
void FillStereo(Image& img, std::vector<int16_t>& left, std::vector<int16_t>& right) {
    left.resize(100);
    right.resize(100);
    // Known ramps let the reader tests spell out the first frames: (-15000, 0), (-14700, -7),
    // (-14400, -14). The last left sample is 99 * 300 - 15000 = 14700, so the ramp stays inside 16
    // bits.
    for (int i = 0; i < 100; ++i) {
        left[i] = static_cast<int16_t>(i * 300 - 15000);
        right[i] = static_cast<int16_t>(-i * 7);
    }
    // The channel count comes first, since it makes the slots 0 and 1 that SetLinBuffer fills
    // below. From then on the image points into the vectors, so they must not be resized while it
    // uses them.
    img.SetChannelCount(2);
    img.SetName("Piano C3");
    img.SetSampleRate(22050);
    img.SetKey(48);
    img.Loops().push_back(RiffLoop{10, 89, 0, 0});
    img.SetLinBuffer(left.data(), 2, 100, 0);
    img.SetLinBuffer(right.data(), 2, 100, 1);
    ASSERT_TRUE(img.CreateInterleavedBuffer());
}

TEST(RiffSample, WavImageReadsBackInAnOutsideReader) {
    std::string py = outside_tool::Find("python3");
    if (py.empty()) GTEST_SKIP() << "python3 not installed";
    WavSample img;
    std::vector<int16_t> l, r;
    FillStereo(img, l, r);
    std::string path = outside_tool::Dir() + "/stereo.wav";
    {
        RiffFile f(path.c_str(), img.IsBigEndian());
        ASSERT_TRUE(img.Write(f));
    }
    // The vectors are declared after the image and so are destroyed before it; detaching leaves
    // the image with no pointers into them.
    img.DetachLinBuffers();
    // Three frames of two channels are six 16-bit values, which is what the little-endian format
    // '<6h' unpacks. The left and right samples alternate, so swapped channels would show.
    std::string out = outside_tool::Run(
        py + " -c \"import wave,struct;w=wave.open('" + path +
        "');d=w.readframes(3);print(w.getnchannels(),w.getframerate(),w.getsampwidth(),"
        "w.getnframes(),struct.unpack('<6h',d))\"");
    EXPECT_EQ(out, "2 22050 2 100 (-15000, 0, -14700, -7, -14400, -14)\n");

    std::string info = outside_tool::Find("sndfile-info");
    // The format and the samples are already checked at this point, so a missing sndfile-info ends
    // the test as passed instead of skipped.
    if (info.empty()) return;
    std::string text = outside_tool::Run(info + " " + path);
    EXPECT_NE(text.find("smpl"), std::string::npos) << text;
    EXPECT_NE(text.find("Piano C3"), std::string::npos) << text;
    EXPECT_NE(text.find("Midi Note    : 48"), std::string::npos) << text;
}

TEST(RiffSample, AifImageReadsBackInAnOutsideReader) {
    std::string sox = outside_tool::Find("sox");
    if (sox.empty()) GTEST_SKIP() << "sox not installed";
    AifSample img;
    std::vector<int16_t> l, r;
    FillStereo(img, l, r);
    std::string path = outside_tool::Dir() + "/stereo.aif";
    std::vector<uint8_t> image;
    ASSERT_TRUE(img.WriteToMem(image));
    img.DetachLinBuffers();
    outside_tool::WriteBytes(path, image);
    // An IFF file starts with the id FORM and a 4-byte size, which puts the form type at offset 8.
    ASSERT_EQ(std::memcmp(image.data(), "FORM", 4), 0);
    ASSERT_EQ(std::memcmp(image.data() + 8, "AIFF", 4), 0);
    EXPECT_EQ(outside_tool::Run(sox + " --i -c " + path), "2\n");
    EXPECT_EQ(outside_tool::Run(sox + " --i -r " + path), "22050\n");
    EXPECT_EQ(outside_tool::Run(sox + " --i -s " + path), "100\n");
    EXPECT_EQ(outside_tool::Run(sox + " --i -b " + path), "16\n");
    // The first frame as big-endian text: -15000 is 0xC568.
    std::string dump = outside_tool::Run(sox + " " + path + " -t raw -e signed -b 16 -B - trim 0 1s 2>/dev/null | od -An -tx1");
    // The right channel's first sample is 0, hence the two zero bytes after the left one.
    EXPECT_NE(dump.find("c5 68 00 00"), std::string::npos) << dump;
    std::string text = outside_tool::Run(outside_tool::Find("sndfile-info") + " " + path);
    EXPECT_NE(text.find("NAME"), std::string::npos) << text;
    EXPECT_NE(text.find("MARK"), std::string::npos) << text;
    EXPECT_NE(text.find("INST"), std::string::npos) << text;
}

TEST(RiffSample, ReadsFilesMadeBySox) {
    std::string sox = outside_tool::Find("sox");
    if (sox.empty()) GTEST_SKIP() << "sox not installed";
    struct Case {
        const char* file;
        const char* args;
        bool wav;
        int channels, rate, bits;
    } cases[] = {
        {"a.wav", "-r 32000 -c 2 -b 16", true, 2, 32000, 16},
        {"b.wav", "-r 11025 -c 1 -b 8", true, 1, 11025, 8},
        {"c.wav", "-r 48000 -c 1 -b 24", true, 1, 48000, 24},
        {"d.aif", "-r 44100 -c 2 -b 16", false, 2, 44100, 16},
        {"e.aiff", "-r 8000 -c 1 -b 32", false, 1, 8000, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = outside_tool::Dir() + "/" + c.file;
        // The args stand before the path, so sox applies them to its output file; -n means there
        // is no input and synth makes the sound.
        outside_tool::Run(sox + " -n " + c.args + " " + path + " synth 0.01 sine 440");
        std::unique_ptr<RiffSample> img;
        if (c.wav) img = std::make_unique<WavSample>(); else img = std::make_unique<AifSample>();
        std::vector<uint8_t> bytes = outside_tool::ReadBytes(path);
        ASSERT_TRUE(img->ReadFromMem(bytes.data(), bytes.size()));
        EXPECT_TRUE(img->IsValid());
        EXPECT_EQ(img->GetChannelCount(), c.channels);
        EXPECT_EQ(static_cast<int>(img->GetSampleRate()), c.rate);
        EXPECT_EQ(img->GetBitsPerSample(), c.bits);
        // The expected count comes from sox because the length need not be whole: 0.01 s at 11025
        // Hz is 110.25 frames. The newline matches the one sox prints.
        EXPECT_EQ(std::to_string(img->GetFrameCount()) + "\n", outside_tool::Run(sox + " --i -s " + path));
        // The other image kind refuses the file.
        std::unique_ptr<RiffSample> other;
        if (c.wav) other = std::make_unique<AifSample>(); else other = std::make_unique<WavSample>();
        EXPECT_FALSE(other->ReadFromMem(bytes.data(), bytes.size()));
    }
}

template <class Image>
void RoundTrip() {
    Image img;
    std::vector<int16_t> l, r;
    FillStereo(img, l, r);
    std::vector<uint8_t> image;
    ASSERT_TRUE(img.WriteToMem(image));
    img.DetachLinBuffers();

    // A second, fresh image takes the data, so a value that was not stored shows up as a default,
    // such as key 60 instead of 48.
    Image back;
    ASSERT_TRUE(back.ReadFromMem(image.data(), image.size()));
    ASSERT_TRUE(back.CreateLinBuffers(16));
    // The linear buffers hold their own copies, so the comparisons below must still succeed once
    // the interleaved data is gone.
    back.DeleteInterleavedBuffer();
    EXPECT_EQ(back.GetName(), "Piano C3");
    EXPECT_EQ(back.GetKey(), 48);
    ASSERT_EQ(back.Loops().size(), 1u);
    EXPECT_EQ(back.Loops()[0].start, 10u);
    EXPECT_EQ(back.Loops()[0].end, 89u);
    ASSERT_EQ(back.GetLinSize(1), 100u);
    // 100 samples of 2 bytes are 200 bytes per channel.
    EXPECT_EQ(std::memcmp(back.GetLinBuffer(0), l.data(), 200), 0);
    EXPECT_EQ(std::memcmp(back.GetLinBuffer(1), r.data(), 200), 0);
}

TEST(RiffSample, MemoryImageRoundTripKeepsValuesNameKeyAndLoops) {
    RoundTrip<WavSample>();
    RoundTrip<AifSample>();
}

TEST(RiffSample, MixedWidthsAndLengthsInterleaveAtTheWidestWithSilence) {
    int8_t a[2] = {0x40, -1};
    int16_t b[3] = {0x1234, -2, 7};
    WavSample img;
    img.SetChannelCount(2);
    img.SetLinBuffer(a, 1, 2, 0);
    img.SetLinBuffer(b, 2, 3, 1);
    ASSERT_TRUE(img.CreateInterleavedBuffer());
    img.DetachLinBuffers();
    EXPECT_EQ(img.GetBitsPerSample(), 16);
    ASSERT_EQ(img.GetFrameCount(), 3u);
    std::vector<int16_t> got(6);
    std::memcpy(got.data(), img.Interleaved().data(), 12);
    // Widening moves a sample to the top of the wider one: 0x40 becomes 0x4000, and -1 (0xFF)
    // becomes 0xFF00, which is -256. The first channel has two samples for three frames, so its
    // third is 0.
    EXPECT_EQ(got, (std::vector<int16_t>{0x4000, 0x1234, -256, -2, 0, 7}));
}

TEST(RiffSample, ImageWithoutBuffersIsNotValid) {
    WavSample img;
    EXPECT_FALSE(img.IsValid());
    img.SetChannelCount(1);
    // A channel without a buffer has no samples to interleave, so setting the count alone must not
    // make the image valid.
    EXPECT_FALSE(img.CreateInterleavedBuffer());
    EXPECT_FALSE(img.IsValid());
    std::vector<uint8_t> image;
    EXPECT_FALSE(img.WriteToMem(image));
    EXPECT_TRUE(image.empty());
}

TEST(RiffSample, DamagedImagesAreRefusedWithoutReadingPastTheirEnd) {
    WavSample img;
    std::vector<int16_t> l, r;
    FillStereo(img, l, r);
    std::vector<uint8_t> good;
    ASSERT_TRUE(img.WriteToMem(good));
    img.DetachLinBuffers();
    // Every cut-off prefix, each in a buffer of exactly its own size.
    for (size_t n = 0; n < 60; ++n) {
        // The exact size matters: a read past the cut leaves the vector's memory, where a memory
        // checker can notice it. The empty prefix is passed as a null pointer with length 0.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        WavSample back;
        EXPECT_FALSE(back.ReadFromMem(cut.empty() ? nullptr : cut.data(), cut.size())) << n;
    }
    // Chunk sizes that claim far more than the image holds.
    std::vector<uint8_t> lying = good;
    // The search starts after the 12-byte RIFF header and stops while an id and its size still
    // fit. A match gets the size 0xFFFFFFFF.
    for (size_t i = 12; i + 8 <= lying.size(); ++i)
        if (std::memcmp(&lying[i], "data", 4) == 0) std::memset(&lying[i + 4], 0xFF, 4);
    WavSample back;
    // Refusing the image and reading what is really there are both accepted; a successful read
    // must not report more than the 100 frames written.
    if (back.ReadFromMem(lying.data(), lying.size())) {
        EXPECT_LE(back.GetFrameCount(), 100u);
    }
    EXPECT_FALSE(back.ReadFromMem(nullptr, 1000));
}

}  // namespace
