// PepKivo's preset and bank rows against the simulated instrument: the words
// each command carries, how acknowledgements are judged, and the temporary
// preset that a read takes until the script gives it back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/objects/ValueText.h"
#include "plugin/core/instrument/InstrumentFixture.h"
#include "plugin/model/presets/CPreset.h"
#include "plugin/model/presets/PackedText.h"
#include "plugin/pepkivo/instrument/PepKivo.h"

namespace {

using Scripted = SimInstrument::ScriptedReply;
using Words = std::vector<uint32_t>;
using Method = int (PepKivo::*)(ROCParams*, ROCParam**);

// The code word carries these two bits when the sender hands in a reply buffer: create preset goes
// out as 0xC00000C0, set preset, which hands in none, as plain 189. ScriptNext takes the code
// without them.
constexpr uint32_t kAwaits = 0xC0000000u;

// Text packed four bytes to a word, lowest byte first, as commands carry it.
Words TextWords(const std::string& text, size_t words) {
  Words packed(words, 0);
  // Stops at whichever ends first: text beyond words * 4 bytes is cut, and shorter text leaves
  // zero bytes behind it. "Lead" gives 0x6461654C, then zeros.
  for (size_t i = 0; i < text.size() && i < words * 4; ++i)
    packed[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
  return packed;
}

// A command as the instrument receives it: code word, count, payload with
// the given words placed from their index on.
Words Command(uint32_t codeWord, uint32_t count, std::initializer_list<std::pair<uint32_t, Words>> placed) {
  // Words that are not placed stay zero, so a comparison with the whole command also proves that
  // the rows leave those words empty.
  Words words(2 + count, 0);
  words[0] = codeWord;
  words[1] = count;
  // Indexes count payload words, so {10, {4}} lands in words[12]. There is no bounds check: at
  // plus the part's length must not exceed count.
  for (const auto& [at, part] : placed)
    for (size_t i = 0; i < part.size(); ++i) words[2 + at + i] = part[i];
  return words;
}

// Calls the rows directly through member pointers, so no method table is involved, and keeps each
// result until TearDown so that a test may go on using the pointers it got.
class PepKivoPresetRows : public InstrumentFixture {
 protected:
  static void SetUpTestSuite() {
    // The comma expression runs the class set-up and then yields true. Being the initialiser of a
    // static, it runs on the first call only, even when the suite is repeated.
    static const bool done = (PepKivo::SetUp(), true);
    (void)done;
  }
  void SetUp() override {
    InstrumentFixture::SetUp();
    wrapper_ = static_cast<PepKivo*>(PepKivo::Factory(instrument_.get()));
  }
  void TearDown() override {
    // The result of a read points at the preset that is a member of the wrapper, so the results
    // are deleted before the wrapper is released, and the wrapper goes before the instrument.
    for (ROCParam* r : results_) deleteROCParam(r);
    wrapper_->Release();
    InstrumentFixture::TearDown();
  }
  // The list is filled at its tail, so the first of args is argument 1. The method's return code
  // is dropped: an error is seen as the value of the result. The fixture owns the result, and
  // callers must not delete it.
  ROCParam* Run(Method method, std::initializer_list<ROCParam*> args = {}) {
    ROCParams list;
    for (ROCParam* a : args) list.AddTail(a);
    ROCParam* result = nullptr;
    (wrapper_->*method)(&list, &result);
    results_.push_back(result);
    return result;
  }
  std::string Text(Method method, std::initializer_list<ROCParam*> args = {}) { return ValueText(Run(method, args)); }
  // Calls a row and checks the command the instrument received.
  void ExpectSent(const char* what, Method method, std::initializer_list<ROCParam*> args, const Words& expected) {
    // The result is not looked at here; the comparison covers the code word, the count and every
    // payload word.
    Run(method, args);
    EXPECT_EQ(LastCommand(), expected) << what;
    // Gives back the preset a read has taken. Without it the snapshot that follows the get preset
    // row would find the preset held and send nothing.
    wrapper_->ReleaseTempPreset(nullptr, nullptr);
  }
  static ROCParam* I(long v) { return newROCParam(v); }
  static ROCParam* S(const char* v) { return newROCParam(v); }
  // Compared before and after a call to show whether that call sent a command.
  size_t Sent() { return Sim().Log().size(); }

  PepKivo* wrapper_ = nullptr;
  std::vector<ROCParam*> results_;
};

TEST_F(PepKivoPresetRows, EachCommandCarriesItsWords) {
  OpenConnected();
  // Thirty characters, six more than the 24 bytes of the name field, so the command must end its
  // name at X.
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const Words lead = TextWords("Lead", 6);
  // Payload words 0 to 2 carry the context, list and bank, words 3 to 8 the name, word 9 the flags
  // and word 10 the preset index. The index is the fourth argument but the last word.
  ExpectSent("create preset", &PepKivo::USBCreatePreset, {I(1), I(2), I(3), I(4), S("Lead")},
             Command(192 | kAwaits, 11, {{0, {1, 2, 3}}, {3, lead}, {10, {4}}}));
  // 24 characters and no terminator; word 9 is not filled.
  ExpectSent("rename preset", &PepKivo::USBRenamePreset, {I(1), I(2), I(3), I(4), S(thirty.c_str())},
             Command(197 | kAwaits, 11, {{0, {1, 2, 3}}, {3, TextWords(thirty.substr(0, 24), 6)}, {10, {4}}}));
  // Five characters and nineteen zero bytes.
  ExpectSent("delete preset", &PepKivo::USBDeletePreset, {I(1), I(2), I(3), I(4), S("Abcde")},
             Command(196 | kAwaits, 11, {{0, {1, 2, 3}}, {3, {0x64636241, 0x65}}, {10, {4}}}));
  // An absent name leaves words 3 to 8 zero, and the preset index still goes to word 10.
  ExpectSent("delete preset, no name", &PepKivo::USBDeletePreset, {I(1), I(2), I(3), I(4)},
             Command(196 | kAwaits, 11, {{0, {1, 2, 3}}, {10, {4}}}));
  // A new bank has no index yet, so the bank word is -1, sent as 0xFFFFFFFF. Bank commands have no
  // preset index and end after ten words.
  ExpectSent("create bank", &PepKivo::USBCreateBank, {I(1), I(2), S("Lead")},
             Command(199 | kAwaits, 10, {{0, {1, 2, 0xFFFFFFFF}}, {3, lead}}));
  ExpectSent("delete bank, no name", &PepKivo::USBDeleteBank, {I(1), I(2), I(5)},
             Command(198 | kAwaits, 10, {{0, {1, 2, 5}}}));
  ExpectSent("rename bank", &PepKivo::USBRenameBank, {I(1), I(2), I(5), S("Lead")},
             Command(200 | kAwaits, 10, {{0, {1, 2, 5}}, {3, lead}}));
  // Set preset awaits no reply, so its code lacks the two top bits. The flags 0x8000 fill word 9,
  // which create, rename and delete leave zero.
  ExpectSent("set preset", &PepKivo::USBSetPreset, {I(1), I(2), I(3), I(4), S("Lead"), I(0x8000)},
             Command(189, 11, {{0, {1, 2, 3}}, {3, lead}, {9, {0x8000, 4}}}));
  ExpectSent("set preset, no flags", &PepKivo::USBSetPreset, {I(1), I(2), I(3), I(4), S("Lead")},
             Command(189, 11, {{0, {1, 2, 3}}, {3, lead}, {10, {4}}}));
  // 74 words are the ten of the head and 64 for the 256 path bytes. This path has 18 characters
  // and fills four and a half words from word 10 on; the name words stay zero.
  ExpectSent("open preset file", &PepKivo::USBOpenPresetFile, {I(1), I(2), S("/IF/Synth/Bass.kpl")},
             Command(203 | kAwaits, 74, {{0, {1, 2, 0xFFFFFFFF}}, {10, TextWords("/IF/Synth/Bass.kpl", 5)}}));
  ExpectSent("close preset file", &PepKivo::USBClosePresetFile, {I(1), I(2)},
             Command(201 | kAwaits, 10, {{0, {1, 2, 0xFFFFFFFF}}}));
  // A read is laid out differently: four zero words come first, and the arguments follow in words
  // 4 to 7.
  ExpectSent("get preset", &PepKivo::USBGetPreset, {I(1), I(2), I(3), I(4)},
             Command(160 | kAwaits, 8, {{4, {1, 2, 3, 4}}}));
  // A snapshot is the same command with bank -1 and zeros elsewhere. It is the last call here, so
  // its preset need not be given back.
  Run(&PepKivo::USBGetPerformanceSnapshot);
  EXPECT_EQ(LastCommand(), Command(160 | kAwaits, 8, {{4, {0, 0, 0xFFFFFFFF, 0}}}));
}

TEST_F(PepKivoPresetRows, OnlyAnAcknowledgementWithWordZeroIsSuccess) {
  OpenConnected();
  // The instrument acknowledges every preset, bank and file command.
  EXPECT_EQ(Text(&PepKivo::USBCreatePreset, {I(1), I(0), I(0), I(0), S("P")}), "true");
  EXPECT_EQ(Text(&PepKivo::USBDeletePreset, {I(1), I(0), I(0), I(0)}), "true");
  EXPECT_EQ(Text(&PepKivo::USBRenamePreset, {I(1), I(0), I(0), I(0), S("P")}), "true");
  EXPECT_EQ(Text(&PepKivo::USBCreateBank, {I(1), I(0)}), "true");
  EXPECT_EQ(Text(&PepKivo::USBDeleteBank, {I(1), I(0), I(0)}), "true");
  EXPECT_EQ(Text(&PepKivo::USBRenameBank, {I(1), I(0), I(0), S("B")}), "true");
  EXPECT_EQ(Text(&PepKivo::USBOpenPresetFile, {I(1), I(0), S("/IF/a.kpl")}), "true");

  // One row is enough for the replies that follow, since the rows above all judge their reply
  // through the same Acknowledged.
  auto create = [this] { return Text(&PepKivo::USBCreatePreset, {I(1), I(0), I(0), I(0), S("P")}); };
  Sim().ScriptNext(192, {Scripted::Kind::Reply, 151, {0}});
  EXPECT_EQ(create(), "true") << "151 with 0";
  Sim().ScriptNext(192, {Scripted::Kind::Reply, 151, {3}});
  EXPECT_EQ(create(), "false") << "151 with 3";
  // The word count and the data pointer are each checked before the first data word is read, so a
  // reply without data counts as a refusal.
  Sim().ScriptNext(192, {Scripted::Kind::Reply, 151, {}});
  EXPECT_EQ(create(), "false") << "151 without data";
  Sim().ScriptNext(192, {Scripted::Kind::Reply, 151, {}, true});
  EXPECT_EQ(create(), "false") << "151 with a null data pointer";
  // The word 0 alone does not make a success: 202 is the reply code of closing a file, and here
  // the code has to be 151.
  Sim().ScriptNext(192, {Scripted::Kind::Reply, 202, {0}});
  EXPECT_EQ(create(), "false") << "code 202";
  // The script cannot tell silence, a failed send and a refusal apart: each answers false.
  Sim().ScriptNext(192, {Scripted::Kind::NoReply, 0, {}});
  EXPECT_EQ(create(), "false") << "no reply";
  Sim().FailNextWrite();
  EXPECT_EQ(create(), "false") << "failed send";
}

TEST_F(PepKivoPresetRows, AReadTakesTheTemporaryPresetUntilItIsReleased) {
  OpenConnected();
  // Full form: name "Lead", category 3, one value 7, no external presets.
  Sim().ScriptNext(160, {Scripted::Kind::Reply, 161, {0x01000005, 0x6461654C, 0, 3, 1, 0x80000007, 0}});
  ROCParam* preset = Run(&PepKivo::USBGetPreset, {I(1), I(0), I(2), I(5)});
  EXPECT_EQ(ValueText(preset), "<PepKivoPreset>");
  // The object is the wrapper's own preset, so this pointer stays good after the release and
  // across the later reads, which fill the same object.
  auto* read = dynamic_cast<CPreset*>(preset->Object());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(PackedText(read->GetName(), 19), "Lead");
  // The category word holds the loaded bit beside the category itself, so both are compared at
  // once.
  EXPECT_EQ(read->Category, CPreset::kLoaded | 3);
  ASSERT_EQ(read->ValueCount(), 1);
  EXPECT_EQ(read->ValueAt(0)->GetInteger(), 7);

  // Taken: neither a preset nor a snapshot is asked for.
  const size_t sent = Sent();
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1), I(0), I(2), I(5)}), "null");
  EXPECT_EQ(Text(&PepKivo::USBGetPerformanceSnapshot), "null");
  EXPECT_EQ(Sent(), sent);

  // Released: the bit goes, the rest stays until the next read replaces it.
  EXPECT_EQ(Text(&PepKivo::ReleaseTempPreset), "null");
  // Releasing clears the loaded bit alone: kLoaded | 3 becomes 3.
  EXPECT_EQ(read->Category, 3u);
  EXPECT_EQ(PackedText(read->GetName(), 19), "Lead");
  // The instrument's own answer: an empty preset, and the same object again.
  ROCParam* snapshot = Run(&PepKivo::USBGetPerformanceSnapshot);
  EXPECT_EQ(Sent(), sent + 1);
  EXPECT_EQ(snapshot->Object(), read);
  EXPECT_EQ(read->Category, CPreset::kLoaded);
  EXPECT_EQ(PackedText(read->GetName(), 19), "");
  EXPECT_EQ(read->ValueCount(), 0);

  // A failed read leaves it free.
  wrapper_->ReleaseTempPreset(nullptr, nullptr);
  // Code 155 is not the preset data code 161, so the read returns before it touches the preset.
  // The preset had to be released first, or the null would only show that it was held.
  Sim().ScriptNext(160, {Scripted::Kind::Reply, 155, {0}});
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1), I(0), I(0), I(0)}), "null");
  EXPECT_FALSE(read->IsLoaded());
  // A reply that stops short reads what it holds and still takes the preset.
  Sim().ScriptNext(160, {Scripted::Kind::Reply, 161, {0x01000005}});
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1), I(0), I(0), I(0)}), "<PepKivoPreset>");
  EXPECT_TRUE(read->IsLoaded());
}

TEST_F(PepKivoPresetRows, ClosingAFileAnswersTheTextOfItsReply) {
  OpenConnected();
  // Nothing has been opened yet. ValueText puts strings in quotes, which tells this empty text
  // from a null answer.
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"\"");
  EXPECT_EQ(Text(&PepKivo::USBOpenPresetFile, {I(4), I(1), S("/IF/Synth/Bass.kpl")}), "true");
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"/IF/Synth/Bass.kpl\"");
  // The file was opened under list 1; list 2 has none, so the text is empty.
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(2)}), "\"\"");
  // A text that fills its data words has no terminator: read no further.
  Sim().ScriptNext(201, {Scripted::Kind::Reply, 202, TextWords("abcdefgh", 2)});
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"abcdefgh\"");
  // 151 with 0 would be success for the other rows, but here only a 202 reply carries text.
  Sim().ScriptNext(201, {Scripted::Kind::Reply, 151, {0}});
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"\"");
  Sim().ScriptNext(201, {Scripted::Kind::Reply, 202, {}, true});
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"\"");

  // A path of 255 characters fits with its terminator; one more does not,
  // and nothing is sent.
  const std::string longest(255, 'p');
  // 255 characters are below the limit of 256 bytes, which leaves one byte for the terminator.
  EXPECT_EQ(Text(&PepKivo::USBOpenPresetFile, {I(4), I(1), S(longest.c_str())}), "true");
  // The last payload word holds path bytes 252 to 255: three times 'p' (0x70) and the terminator
  // in the top byte.
  EXPECT_EQ(LastCommand()[2 + 73], 0x00707070u);
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(4), I(1)}), "\"" + longest + "\"");
  const size_t sent = Sent();
  EXPECT_EQ(Text(&PepKivo::USBOpenPresetFile, {I(4), I(1), S((longest + "q").c_str())}), "false");
  EXPECT_EQ(Sent(), sent);
}

TEST_F(PepKivoPresetRows, AClosedInstrumentSendsNothingAndAnswersItsFixedValues) {
  // Never opened.
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1), I(0), I(0), I(0)}), "null");
  EXPECT_EQ(Text(&PepKivo::USBGetPerformanceSnapshot), "null");
  // Set preset answers null on an open instrument too, so only the unchanged count of sent
  // commands shows that it did nothing.
  EXPECT_EQ(Text(&PepKivo::USBSetPreset, {I(1), I(0), I(0), I(0), S("P")}), "null");
  EXPECT_EQ(Text(&PepKivo::USBCreatePreset, {I(1), I(0), I(0), I(0), S("P")}), "false");
  EXPECT_EQ(Text(&PepKivo::USBCreateBank, {I(1), I(0)}), "false");
  EXPECT_EQ(Text(&PepKivo::USBOpenPresetFile, {I(1), I(0), S("/IF/a.kpl")}), "false");
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(1), I(0)}), "\"\"");
  EXPECT_EQ(Sent(), 0u);
  // A channel whose connection went: alike.
  OpenConnected();
  Sim().Disconnect();
  Deliver();
  // Counted after the disconnect has been delivered, so that what opening sent does not matter.
  const size_t sent = Sent();
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1), I(0), I(0), I(0)}), "null");
  EXPECT_EQ(Text(&PepKivo::USBSetPreset, {I(1), I(0), I(0), I(0), S("P")}), "null");
  EXPECT_EQ(Text(&PepKivo::USBRenameBank, {I(1), I(0), I(0), S("B")}), "false");
  EXPECT_EQ(Text(&PepKivo::USBClosePresetFile, {I(1), I(0)}), "\"\"");
  EXPECT_EQ(Sent(), sent);
  // The arguments are checked first, in position order.
  EXPECT_EQ(Text(&PepKivo::USBGetPreset, {I(1)}), "error: PepArgTypeException PepKivo::USBGetPreset PLIdx 1 2");
  // An optional argument is still checked when it is given. The error ends with the type that was
  // wanted, 1 for an integer, and the position, 6.
  EXPECT_EQ(Text(&PepKivo::USBSetPreset, {I(1), I(0), I(0), I(0), S("P"), S("x")}),
            "error: PepArgTypeException PepKivo::USBSetPreset PresetFlags 1 6");
  EXPECT_EQ(Text(&PepKivo::USBDeleteBank, {I(1), I(0), I(0), I(3)}),
            "error: PepArgTypeException PepKivo::USBDeleteBank PresetName 5 4");
}

}  // namespace
