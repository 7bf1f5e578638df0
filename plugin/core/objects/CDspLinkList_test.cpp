/*
 * Checks the stored form of a link list word by word, and that a bad count empties a list and uses
 * up the stream.
 */
#include "plugin/core/objects/CDspLinkList.h"

#include "plugin/core/values/TestWords.h"
#include "plugin/core/values/Variant.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CDspLinkList, BodyIsTheCountThenTwoWordsPerLink) {
  CDspLinkList list;
  const DspLink links[] = {{0xA1, 0xB1}, {0xA2, 0xB2}};
  ASSERT_EQ(list.SetLinks(2, links), 1);
  MemoryWordStream stream;
  list.Write(stream);
  EXPECT_EQ(StreamWords(stream), (std::vector<uint32_t>{2, 0xA1, 0xB1, 0xA2, 0xB2}));

  CDspLinkList back;
  stream.Seek(0, 0);
  EXPECT_EQ(back.Read(stream), 1);
  ASSERT_EQ(back.GetCount(), 2u);
  EXPECT_EQ(back.GetLinks()[1].dsp, 0xA2u);
  EXPECT_EQ(back.GetLinks()[1].address, 0xB2u);
  EXPECT_EQ(back.SendValue(Variant()), 1);

  // A null pointer is fine with n = 0, because SetLinks returns before it looks at the links.
  EXPECT_EQ(back.SetLinks(0, nullptr), 1);
  EXPECT_EQ(back.GetCount(), 0u);
  EXPECT_EQ(back.GetLinks(), nullptr);
}

TEST(CDspLinkList, CountsBeyondTheDataEndTheReadWithAnEmptyList) {
  const std::vector<std::vector<uint32_t>> bodies = {
      {0xFFFFFFFFu, 1, 2},  // would ask for 32 GiB
      {0x80000000u, 1, 2},
      {2, 1, 2, 3},         // one word short
      {},
  };
  for (size_t i = 0; i < bodies.size(); ++i) {
    CDspLinkList list;
    // The list starts with one link, so the test also shows that a failed read drops the old
    // content.
    const DspLink old[] = {{1, 2}};
    list.SetLinks(1, old);
    MemoryWordStream stream;
    LoadWords(stream, bodies[i]);
    EXPECT_EQ(list.Read(stream), 0) << "body " << i;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetLinks(), nullptr);
    // For {2, 1, 2, 3} the count asks for 4 words where 3 are left, and the position jumps to 4,
    // the end.
    EXPECT_EQ(stream.Tell(), int32_t(bodies[i].size()));
  }
  CDspLinkList empty;
  MemoryWordStream stream;
  // A count of 0 is a valid empty list: one word is taken and the 9 stays for the next reader.
  LoadWords(stream, {0, 9});
  EXPECT_EQ(empty.Read(stream), 1);
  EXPECT_EQ(stream.Tell(), 1);
}
