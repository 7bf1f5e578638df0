#pragma once
#include <cstdint>
#include <memory>

class WordStream;

// The instrument's user access list: "spwd" records of a user name, a
// password, a group and flags, each field masked with random words stored in
// the record. The record format is the instrument's own (it reads the file),
// so the masks only hide the text from a casual look; the file a PC creates is
// therefore kept readable by its owner only.
class CAccessList {
public:
    static constexpr const char* kDefaultPath = "/IF/Name.acl";
    static constexpr uint32_t kRecordLength = 63;   // data words of a record
    static constexpr unsigned kFieldWords = 8;      // a name or password: 32 bytes
    static constexpr unsigned kMaxTextLength = 31;  // characters before the terminator

    CAccessList();
    ~CAccessList();
    CAccessList(const CAccessList&) = delete;
    CAccessList& operator=(const CAccessList&) = delete;

    bool OpenRead(const char* path);
    // Opens for update, creating the file with its header when it is missing.
    bool OpenWrite(const char* path);
    bool SeekEnd();
    // Leaves the stream on the tag word of the index-th chunk with the tag.
    bool FindRecord(uint32_t tag, unsigned index);
    // Reads the record at the stream's position; false for a record whose
    // counts do not fit their fields or that is cut short.
    bool ReadRecord();
    // Leaves the stream on the record of that user (names compare case-sensitively).
    bool FindUser(const char* user);
    bool ReadUser(const char* user, const char* path);
    // Writes the record of the user from Group, Flags and the password,
    // replacing the user's record in place when there is one.
    bool WriteRecord(const char* user, const char* path);
    void Close();

    uint32_t group = 0;
    uint32_t flags = 0;
    // One word beyond each field stays zero, so a full field still ends.
    uint32_t userName[kFieldWords + 1] = {};
    uint32_t password[kFieldWords + 1] = {};

    // Packs text (at most 31 characters are taken) into a zero-padded field.
    static void PackField(const char* text, uint32_t (&field)[kFieldWords + 1]);
    // Compares two fields as word-packed strings (both end within their extra word).
    static bool SameText(const uint32_t* a, const uint32_t* b);

private:
    std::unique_ptr<WordStream> stream_;
};
