// The menu page file (KMP), laid out word by word, and the module's files.
#include <gtest/gtest.h>

#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/core/objects/ObjectStream.h"
#include "plugin/core/values/TestWords.h"
#include "plugin/menu/MenuTestSupport.h"
#include "plugin/model/performance/ModelFileFixture.h"

namespace {

// Checks the page file word for word against a layout built by hand, then reads files back through
// the collection. Info, PageBody and File assemble the expected words, and PageFiles holds a
// module whose name, key, type and ContextID match what Info writes, so saved and built files can
// be compared directly. Its Load and Save go through the collection attached to that module, which
// Pages creates on first use. The last test leaves files aside and checks the collection as an
// object inside another stream.
constexpr uint32_t kKMP = 0x00504D4B;
constexpr uint32_t kUuid[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};

// The information fields of a module named "Pad" with the key above.
Words Info(uint32_t contextID = 7) {
  // The name takes two words, so behind the two header words the UUID starts at word 4 of a file
  // and the first body at word 10.
  Words w = StringWords("Pad");
  return w << Words{kUuid[0], kUuid[1], kUuid[2], kUuid[3], contextID, 5};
}

// A page body with one line of one text item showing the text.
Words PageBody(const std::string& text) {
  // Three words open the page and three the line, each ending in a count of 1; then comes the
  // item, type 17, whose layout word gives columns 0 to 10. The page's id is not in the body, only
  // in the index.
  Words w{0, 0, 1, 0, 0, 1, 17, 0, 0, 0x31000A00, 0};
  return w << StringWords(text);
}

// A whole file: header, information, the bodies, the index, its length.
Words File(const std::vector<std::pair<uint32_t, std::string>>& pages, uint32_t version = 0x01000000) {
  Words w{kKMP, version};
  w << Info();
  Words index{static_cast<uint32_t>(pages.size())};
  for (const auto& page : pages) {
    // The offset is the file's size before the body is appended, counted in words from the magic,
    // so this must come before the next line.
    index << Words{static_cast<uint32_t>(w.size()), page.first};
    w << PageBody(page.second);
  }
  w << index;
  // The length covers the count and the pairs but not itself: 1 for no pages, 5 for two. It is
  // therefore odd in every well-formed file.
  return w << Words{static_cast<uint32_t>(index.size())};
}

class PageFiles : public ModelFileFixture {
 protected:
  void SetUp() override {
    ModelFileFixture::SetUp();
    Put("IF/");
    FillMenuObjectTypes();
    module.Info.Name.SetCString("Pad");
    module.Info.Type = 5;
    for (int i = 0; i < 4; ++i) module.Info.Key.uuid[i] = kUuid[i];
    module.SetContextID(7);
  }
  // Creates the collection on first use, so a test can add pages before saving or load into an
  // empty collection.
  CMenuPageCollection* Pages() {
    if (module.Pages == nullptr) {
      module.Pages = new CMenuPageCollection();
      module.Pages->SetOwner(&module);
    }
    return CMenuPageCollection::Of(&module);
  }
  bool Load(const std::string& relative) {
    Variant path;
    path.SetCString(("/IF/" + relative).c_str());
    return Pages()->LoadFile(path, &module);
  }
  bool Save(const std::string& relative) {
    Variant path;
    path.SetCString(("/IF/" + relative).c_str());
    return Pages()->SaveFile(path);
  }
  // Gives "?" when the page, its first line or that line's first item is missing. The cast relies
  // on the first item being a text item, as in each page built here.
  std::string TextOf(int32_t pageId) {
    CMenuPage* page = Pages()->FindPage(pageId);
    if (page == nullptr || page->LineCount() == 0 || page->LineAt(0)->ItemCount() == 0) return "?";
    return static_cast<CMenuTextItem*>(page->LineAt(0)->ItemAt(0))->Text.GetCString();
  }

  CModule module;
};

TEST_F(PageFiles, AnEmptyCollectionWritesHeaderInformationAndAnEmptyIndex) {
  ASSERT_TRUE(Save("a.KMP"));
  Words expected{kKMP, 0x01000000};
  expected << Info() << Words{0, 1};
  EXPECT_EQ(ReadWords("IF/a.KMP"), expected);
}

TEST_F(PageFiles, PagesAreWrittenInIdOrderAndReadBack) {
  for (auto [id, text] : {std::pair<int32_t, const char*>{5, "five"}, {2, "two"}}) {
    CMenuTextItem* item = TextItem(0, 10, text);
    Pages()->AddPage(Page(id, {Line({item})}));
  }
  ASSERT_TRUE(Save("b.KMP"));
  // Page 5 was added first, yet page 2 leads both the bodies and the index.
  EXPECT_EQ(ReadWords("IF/b.KMP"), File({{2, "two"}, {5, "five"}}));

  CModule other;
  // Only the key is copied; the name and type stay at their defaults, so the load has to succeed
  // on the UUID alone.
  other.Info.Key = module.Info.Key;
  Variant path;
  path.SetCString("/IF/b.KMP");
  auto* pages = new CMenuPageCollection();
  other.Pages = pages;
  ASSERT_TRUE(pages->LoadFile(path, &other));
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->PageAt(0)->PageId(), 2);
  EXPECT_EQ(pages->PageAt(0)->OwnerModule, &other);
  // The stream is kept only during the load; afterwards the pages must not depend on it.
  EXPECT_EQ(pages->PageFile(), nullptr);
  CMenuPage* five = pages->FindPage(5);
  ASSERT_NE(five, nullptr);
  ASSERT_EQ(five->LineCount(), 1);
  EXPECT_EQ(five->LineAt(0)->Parent, five);
  EXPECT_STREQ(static_cast<CMenuTextItem*>(five->LineAt(0)->ItemAt(0))->Text.GetCString(), "five");
}

TEST_F(PageFiles, PagesSharingAnIdAreAllWritten) {
  Pages()->AddPage(Page(3, {Line({TextItem(0, 10, "one")})}));
  Pages()->AddPage(Page(3, {Line({TextItem(0, 10, "two")})}));
  // 65535 is kLastPageId, the highest id, which the save must still include.
  Pages()->AddPage(Page(65535, {Line({TextItem(0, 10, "top")})}));
  ASSERT_TRUE(Save("c.KMP"));
  EXPECT_EQ(ReadWords("IF/c.KMP"), File({{3, "one"}, {3, "two"}, {65535, "top"}}));
}

TEST_F(PageFiles, AModuleOfTheSameUuidInAnotherPlaceLoads) {
  PutWords("IF/d.KMP", File({{0, "zero"}}));
  // The file was built with ContextID 7, so it now differs from the module in that field.
  module.SetContextID(9);
  ASSERT_TRUE(Load("d.KMP"));
  EXPECT_EQ(TextOf(0), "zero");
}

// Files refused as a whole: false, and the pages stay as they were.
TEST_F(PageFiles, FilesThatDoNotFitAreRefused) {
  const Words good = File({{0, "zero"}, {1, "one"}});
  // Each case changes one word in a fresh copy, so no fault carries over to the next case.
  auto with = [&](size_t at, uint32_t word) {
    Words w = good;
    w[at] = word;
    return w;
  };
  const size_t last = good.size() - 1;
  const size_t count = last - 5;  // N, then two pairs, then the length
  struct Case {
    const char* what;
    Words words;
  };
  Words shortened(good.begin(), good.begin() + 3);
  Words uuid = good;
  uuid[4] ^= 1;  // the first UUID word, after the two-word name
  const Case cases[] = {
      {"magic", with(0, 0x004C4D4B)},
      {"major version 2", with(1, 0x02000000)},
      {"minor version 1", with(1, 0x01010000)},
      {"another module", uuid},
      {"even index length", with(last, 4)},
      {"index length past the information", with(last, 200)},
      {"count against the length", with(count, 3)},
      {"body inside the information", with(count + 1, 3)},
      {"body inside the index", with(count + 3, static_cast<uint32_t>(count))},
      {"cut after the header", shortened},
  };
  // Id 8 does not occur in the files below, so a load that replaced or added pages before refusing
  // would show.
  Pages()->AddPage(Page(8, {}));
  for (const Case& c : cases) {
    PutWords("IF/e.KMP", c.words);
    EXPECT_FALSE(Load("e.KMP")) << c.what;
    ASSERT_EQ(Pages()->PageCount(), 1) << c.what;
    EXPECT_EQ(Pages()->PageAt(0)->PageId(), 8) << c.what;
    EXPECT_EQ(Pages()->PageFile(), nullptr);
  }
  // A minor byte read signed: 0xFF is below 0 and loads.
  PutWords("IF/e.KMP", with(1, 0x01FF0000));
  EXPECT_TRUE(Load("e.KMP"));
  EXPECT_FALSE(Load("missing.KMP"));
}

// The module's path is relative: it names the file under /IF/ both ways.
TEST_F(PageFiles, TheModuleSavesAndLoadsItsPageFile) {
  Put("IF/TOOLS/Pad/");
  Pages()->AddPage(Page(4, {Line({TextItem(0, 10, "four")})}));
  module.SaveFiles();
  EXPECT_EQ(ReadWords("IF/TOOLS/Pad/Pad.KMP"), File({{4, "four"}}));
  module.LoadFiles();
  ASSERT_NE(CMenuPageCollection::Of(&module), nullptr);
  EXPECT_EQ(TextOf(4), "four");
}

TEST(PageCollection, InsideAnotherStreamItHoldsOnlyPages) {
  FillMenuObjectTypes();
  CMenuPageCollection pages;
  pages.AddPage(Page(1, {}));
  MemoryWordStream out;
  WriteObject(out, &pages);
  Words words = StreamWords(out);
  // Type 35, an empty chunk list, one page, then the page as type 8 with no chunks, handlers or
  // lines. Its id 1 is not written.
  EXPECT_EQ(words, (Words{35, 0, 1, 8, 0, 0, 0}));
  // A second entry that is no page ends the list.
  words[2] = 2;
  words.insert(words.end(), {9, 0, 0, 0});
  MemoryWordStream in;
  LoadWords(in, words);
  CPersistent* read = ReadObject(in, 35);
  ASSERT_NE(read, nullptr);
  // The count word says 2, but the page read before the foreign entry is kept and the read still
  // yields an object.
  EXPECT_EQ(static_cast<CMenuPageCollection*>(read)->PageCount(), 1);
  read->Delete();
}

}  // namespace
