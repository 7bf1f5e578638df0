/*
 * Finds, reads and writes masked user records in a word file made of tagged chunks. ReadUser opens
 * the file, walks the "spwd" chunks, decodes one after another into the public fields until the
 * name matches, and closes again. WriteRecord looks for the user in the same way, then overwrites
 * that record or appends a new one, and closes too. The public fields are both input and output,
 * so a search overwrites them. The stream position links the steps: FindRecord and FindUser leave
 * it on a record's tag word, where ReadRecord or the write goes on.
 */
#include "plugin/core/settings/AccessList.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "plugin/core/objects/ChunkContainer.h"
#include "plugin/core/files/DeviceFileOpen.h"
#include "plugin/core/streams/FileWordStream.h"
#include "plugin/core/values/WipeSecret.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/core/values/WordString.h"

namespace {

constexpr uint32_t kSpwd = ChunkContainer::Tag("spwd");
// The tag word and the length word come on top of the 63 data words, so a record takes 65 words in
// the file.
constexpr uint32_t kRecordWords = 2 + CAccessList::kRecordLength;
// Spreads the tick count over the generator's seeds.
constexpr uint32_t kSeedMultiplier = 0x2545F491u;

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t RandomWord() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        // Scales rand() to 0..255 whatever RAND_MAX is: with RAND_MAX 32767, a value of 16384
        // gives 16384 * 256 / 32768 = 128. The 64-bit product cannot overflow for a RAND_MAX of
        // 2^31 - 1, and the + 1 keeps the largest value at 255.
        uint32_t byte = static_cast<uint32_t>(
            static_cast<uint64_t>(std::rand()) * 256 / (static_cast<uint64_t>(RAND_MAX) + 1));
        word |= byte << (8 * i);
    }
    return word;
}

}  // namespace

CAccessList::CAccessList() = default;
CAccessList::~CAccessList() {
    Close();
    WipeSecret(password, sizeof password);
    WipeSecret(userName, sizeof userName);
}

void CAccessList::PackField(const char* text, uint32_t (&field)[kFieldWords + 1]) {
    std::memset(field, 0, sizeof field);
    if (!text) return;
    size_t n = std::strlen(text);
    // At most 31 of the field's 36 bytes are filled, so the text ends with a zero byte inside its
    // 8 words and the ninth word stays zero.
    if (n > kMaxTextLength) n = kMaxTextLength;
    std::memcpy(field, text, n);
}

bool CAccessList::SameText(const uint32_t* a, const uint32_t* b) { return WordStrCompare(a, b) == 0; }

bool CAccessList::OpenRead(const char* path) {
    if (!stream_) stream_.reset(OpenDeviceFile(path, "rb"));
    return stream_ != nullptr;
}

bool CAccessList::OpenWrite(const char* path) {
    if (stream_) return true;
    stream_.reset(OpenDeviceFile(path, "r+b"));
    if (stream_) return true;
    // "w+b" empties an existing file, so it is tried only after opening for update has failed.
    // Only this path writes the header, and it narrows the permissions before a record can be in
    // the file.
    stream_.reset(OpenDeviceFile(path, "w+b"));
    if (!stream_) return false;
    // The list holds passwords: nobody but the owner reads it.
    std::error_code ignored;
    std::filesystem::permissions(std::filesystem::path(stream_->GetName()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
    const uint32_t header[] = {ChunkContainer::kMagic, ChunkContainer::kAccessListVersion};
    if (stream_->WriteWords(header, 2) != 2) {
        Close();
        return false;
    }
    return true;
}

bool CAccessList::SeekEnd() { return stream_ && stream_->Seek(0, 2) == 0; }

bool CAccessList::FindRecord(uint32_t tag, unsigned index) {
    if (!stream_ || !ChunkContainer::ReadHeader(*stream_)) return false;
    ChunkContainer::Chunk chunk;
    unsigned seen = 0;
    while (ChunkContainer::NextChunk(*stream_, chunk)) {
        // The count goes up only for chunks with the wanted tag. With chunks x, spwd, spwd and
        // index 1, the third chunk is found. The data starts two words after the tag, hence the
        // step back.
        if (chunk.tag == tag && seen++ == index) return stream_->Seek(chunk.dataAt - 2, 0) == 0;
        if (!ChunkContainer::SkipChunk(*stream_, chunk)) return false;
    }
    return false;
}

bool CAccessList::ReadRecord() {
    if (!stream_) return false;
    uint32_t words[kRecordWords];
    // Read the whole record first: a record cut short is not taken.
    if (stream_->ReadWords(words, kRecordWords) != static_cast<int32_t>(kRecordWords)) return false;
    // A longer record is accepted, but its words beyond the first 63 data words are not read.
    if (words[0] != kSpwd || words[1] < kRecordLength) {
        WipeSecret(words, sizeof words);
        return false;
    }
    // Each mask is the last word of a run of random words: runs of 5, 2 and 3 end at words 6, 9
    // and 13, and the masked value follows at once.
    const uint32_t mask1 = words[6], mask2 = words[9], mask3 = words[13];
    const uint32_t nameWords = words[14] ^ mask3;
    // The count comes from the file and is used as an index below, so it is checked first. With at
    // most 8 words for the name and for the password, the last word touched is 38 + 2 + 7 = 47,
    // inside the 65 read.
    if (nameWords < 1 || nameWords > kFieldWords) {
        WipeSecret(words, sizeof words);
        return false;
    }
    // The gap after the name depends on its length: 2 * nameWords - 1 random words, then the mask.
    // For 8 name words this is 15 + 8 + 15 = 38, which is where WriteRecord's run of 16 ends.
    const unsigned mask4At = 15 + nameWords + 2 * nameWords - 1;
    const uint32_t mask4 = words[mask4At];
    const uint32_t passwordWords = words[mask4At + 1] ^ mask4;
    if (passwordWords < 1 || passwordWords > kFieldWords) {
        WipeSecret(words, sizeof words);
        return false;
    }
    // The fields change only from here on, after both counts have passed, so a refused record
    // leaves them as they were.
    group = words[7] ^ mask1;
    flags = words[10] ^ mask2;
    std::memset(userName, 0, sizeof userName);
    std::memset(password, 0, sizeof password);
    // Word i is masked with the mask shifted left by i bits: a mask of 0x01010101 becomes
    // 0x02020202 for the second word. WriteRecord applies the same shift, and the two must stay
    // alike.
    for (uint32_t i = 0; i < nameWords; ++i) userName[i] = words[15 + i] ^ (mask3 << i);
    for (uint32_t i = 0; i < passwordWords; ++i) password[i] = words[mask4At + 2 + i] ^ (mask4 << i);
    WipeSecret(words, sizeof words);
    return true;
}

bool CAccessList::FindUser(const char* user) {
    // A name longer than the field could only match its cut-off head.
    if (!user || std::strlen(user) > kMaxTextLength) return false;
    uint32_t wanted[kFieldWords + 1];
    PackField(user, wanted);
    for (unsigned index = 0; FindRecord(kSpwd, index); ++index) {
        int32_t at = stream_->Tell();
        // A record that cannot be decoded is passed over and the search goes on with the next
        // index. Reading moves the stream past the record, so it is set back for the caller. When
        // no name matches, the fields keep the last record that was decoded.
        if (ReadRecord() && SameText(userName, wanted)) return stream_->Seek(at, 0) == 0;
    }
    return false;
}

bool CAccessList::ReadUser(const char* user, const char* path) {
    bool found = OpenRead(path) && FindUser(user) && ReadRecord();
    Close();
    return found;
}

bool CAccessList::WriteRecord(const char* user, const char* path) {
    if (!OpenWrite(path)) return false;
    // FindUser reads into the fields: keep what is to be written.
    const uint32_t newGroup = group, newFlags = flags;
    uint32_t newPassword[kFieldWords + 1];
    std::memcpy(newPassword, password, sizeof password);
    uint32_t name[kFieldWords + 1];
    PackField(user, name);

    // Without a match the record goes to the end of the file. The fields are restored even when
    // placing failed, so the caller finds its own group, flags and password again and can write
    // another user with them.
    bool placed = FindUser(user) || SeekEnd();
    group = newGroup;
    flags = newFlags;
    std::memcpy(password, newPassword, sizeof password);
    WipeSecret(newPassword, sizeof newPassword);
    std::memcpy(userName, name, sizeof name);
    if (!placed) {
        Close();
        return false;
    }

    std::srand(TickCount() * kSeedMultiplier);
    uint32_t words[kRecordWords];
    unsigned at = 0;
    // Appends n random words and returns the last one, which serves as the mask for what follows.
    auto randoms = [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i) words[at++] = RandomWord();
        return words[at - 1];
    };
    words[at++] = kSpwd;
    words[at++] = kRecordLength;
    const uint32_t mask1 = randoms(5);
    words[at++] = group ^ mask1;
    const uint32_t mask2 = randoms(2);
    words[at++] = flags ^ mask2;
    const uint32_t mask3 = randoms(3);
    words[at++] = kFieldWords ^ mask3;
    for (unsigned i = 0; i < kFieldWords; ++i) words[at++] = userName[i] ^ (mask3 << i);
    const uint32_t mask4 = randoms(16);
    words[at++] = kFieldWords ^ mask4;
    for (unsigned i = 0; i < kFieldWords; ++i) words[at++] = password[i] ^ (mask4 << i);
    // Fills up the record: 48 words are set so far, and 17 more make the 65.
    randoms(17);

    // The record changes the file in place: every write, the flush and the
    // close must succeed.
    bool written = stream_->WriteWords(words, kRecordWords) == static_cast<int32_t>(kRecordWords);
    WipeSecret(words, sizeof words);
    stream_->Flush();
    written = !stream_->IsFailed() && written;
    // Close stands before the && so that it also runs after a failed write.
    written = stream_->Close() == 0 && written;
    stream_.reset();
    return written;
}

void CAccessList::Close() {
    if (stream_) stream_->Close();
    stream_.reset();
}
