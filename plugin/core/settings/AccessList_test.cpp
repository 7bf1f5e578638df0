/*
 * Checks the access list against files built word by word and against files it wrote itself.
 * Record and Join build the expected layout without calling the class, so an error made alike in
 * its reader and writer would still show. The tests cover the search by name, records with counts
 * that are too large, and replacing a record without disturbing its neighbour.
 */
#include "plugin/core/settings/AccessList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin/core/streams/WordFileFixture.h"

namespace {

constexpr uint32_t kKSE = 0x0045534B, kSpwd = 0x64777073;

// An independent writer of one record, with chosen masks and counts.
std::vector<uint32_t> Record(uint32_t group, uint32_t flags, const char* user, const char* password,
                             uint32_t nameCount = 8, uint32_t passwordCount = 8) {
    uint32_t name[8] = {}, pass[8] = {};
    std::memcpy(name, user, std::strlen(user));
    std::memcpy(pass, password, std::strlen(password));
    // The password mask loses its top bit at the first shift: 0x80000001 << 1 is 2 in 32 bits,
    // where a rotation would give 3. A password of more than four characters, such as "secret",
    // reaches that second word.
    const uint32_t m1 = 0x1111, m2 = 0x2222, m3 = 0x01010101, m4 = 0x80000001;
    // The sevens, and the nines and fives below, stand where the class writes random words, and a
    // reader must ignore them. Group, flags and name count land at words 7, 10 and 14, each right
    // after its mask.
    std::vector<uint32_t> w{kSpwd, 63, 7, 7, 7, 7, m1, group ^ m1, 7, m2, flags ^ m2, 7, 7, m3, nameCount ^ m3};
    for (uint32_t i = 0; i < 8; ++i) w.push_back(name[i] ^ (m3 << i));
    for (int i = 0; i < 15; ++i) w.push_back(9);
    w.push_back(m4);
    // The count may be false, but 8 words follow in any case. The record stays 65 words long, and
    // the records behind it can still be reached.
    w.push_back(passwordCount ^ m4);
    for (uint32_t i = 0; i < 8; ++i) w.push_back(pass[i] ^ (m4 << i));
    for (int i = 0; i < 17; ++i) w.push_back(5);
    return w;
}

class AccessListTest : public WordFileFixture {
protected:
    void SetUp() override {
        WordFileFixture::SetUp();
        // The list is opened under "/IF/", so that directory must exist in the fixture's files.
        // The base SetUp has to run before it.
        Put("IF/");
    }
    static std::vector<uint32_t> Join(std::vector<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> all{kKSE, 0xFFFFFFFF};
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(AccessListTest, ReadsRecordsWrittenByAnotherWriter) {
    // The first chunk has a foreign tag and one data word. It must be stepped over without being
    // counted as a record.
    PutWords("IF/Name.acl", Join({{0x78787878, 1, 0}, Record(3, 5, "anna", "pw1"), Record(4, 6, "bert", "secret")}));
    CAccessList list;
    ASSERT_TRUE(list.ReadUser("bert", CAccessList::kDefaultPath));
    EXPECT_EQ(list.group, 4u);
    EXPECT_EQ(list.flags, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list.password), "secret");
    EXPECT_FALSE(list.ReadUser("Bert", CAccessList::kDefaultPath));  // case matters
    EXPECT_FALSE(list.ReadUser("carl", CAccessList::kDefaultPath));
}

TEST_F(AccessListTest, RecordsWhoseCountsDoNotFitAreNotMatched) {
    // The counts 9 and 40 are beyond the 8 words of a field. The search for "anna" fails to decode
    // indexes 0 and 1 and matches at index 2.
    PutWords("IF/Name.acl", Join({Record(1, 1, "anna", "x", 9, 8), Record(2, 2, "bert", "y", 8, 40),
                   Record(3, 3, "anna", "z")}));
    CAccessList list;
    ASSERT_TRUE(list.ReadUser("anna", CAccessList::kDefaultPath));
    EXPECT_EQ(list.group, 3u);  // the first "anna" record did not fit and was passed over
    EXPECT_FALSE(list.ReadUser("bert", CAccessList::kDefaultPath));
}

TEST_F(AccessListTest, WritesRecordsOf65WordsAndReplacesInPlace) {
    CAccessList writer;
    writer.group = 7;
    writer.flags = 0x30;
    CAccessList::PackField("first", writer.password);
    ASSERT_TRUE(writer.WriteRecord("anna", CAccessList::kDefaultPath));
    CAccessList::PackField("a-password-of-exactly-31-chars!", writer.password);
    // The writer is reused: group and flags are still those set for "anna", because WriteRecord
    // puts them back after its search.
    ASSERT_TRUE(writer.WriteRecord("bert", CAccessList::kDefaultPath));
    std::vector<uint32_t> words = FileWords("IF/Name.acl");
    ASSERT_EQ(words.size(), 2u + 65 + 65);
    EXPECT_EQ(words[0], kKSE);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);
    EXPECT_EQ(words[2], kSpwd);
    EXPECT_EQ(words[3], 63u);
    EXPECT_EQ(words[2 + 65], kSpwd);

    struct stat info {};
    ASSERT_EQ(stat(Local("IF/Name.acl").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // holds passwords: the owner's alone

    writer.group = 9;
    CAccessList::PackField("second", writer.password);
    // "anna" is the first record, so this write lies in front of the record of "bert". Reading
    // "bert" further down shows that it ended where it should.
    ASSERT_TRUE(writer.WriteRecord("anna", CAccessList::kDefaultPath));
    EXPECT_EQ(FileWords("IF/Name.acl").size(), words.size());  // replaced, not appended

    CAccessList reader;
    ASSERT_TRUE(reader.ReadUser("anna", CAccessList::kDefaultPath));
    EXPECT_EQ(reader.group, 9u);
    EXPECT_STREQ(reinterpret_cast<const char*>(reader.password), "second");
    ASSERT_TRUE(reader.ReadUser("bert", CAccessList::kDefaultPath));
    EXPECT_STREQ(reinterpret_cast<const char*>(reader.password), "a-password-of-exactly-31-chars!");
    EXPECT_EQ(reader.flags, 0x30u);
}

}  // namespace
