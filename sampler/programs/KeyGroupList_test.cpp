/*
 * Checks the keygroup sort on its own and then the script methods that select, move, sort, find,
 * create and delete keygroups. The sort tests run on a plain vector and record each move, so the
 * sequence of moves is pinned down as well as the final order. The method tests run on a real
 * program in an editor, where the tune field of each keygroup carries its starting index and so
 * shows where it went. Failures are compared by the last detail of the exception, which is a
 * message or the position of the wrong argument.
 */
#include "sampler/programs/KeyGroupSort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/akai/akaiProgram.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerTestCalls.h"

namespace {

using namespace sampler_test;
using Moves = std::vector<std::pair<int, int>>;

// Sorts keys as the library would move them, recording every move.
Moves Sort(std::vector<int>& keys, bool descending) {
    Moves moves;
    SortKeyGroups([&] { return static_cast<int>(keys.size()); },
                  [&](int i) { return static_cast<uint8_t>(keys[static_cast<size_t>(i)]); },
                  [&](int from, int to) {
                      moves.emplace_back(from, to);
                      int key = keys[static_cast<size_t>(from)];
                      // Erasing before inserting makes the target an index into the list without
                      // the moved key. In 60, 36, 48 the move from 2 to 0 gives 48, 60, 36, and
                      // the same move again gives 36, 48, 60.
                      keys.erase(keys.begin() + from);
                      keys.insert(keys.begin() + to, key);
                      return true;
                  },
                  descending);
    return moves;
}

TEST(KeyGroupSort, MovesTheLastKeyPastThePivotToTheFront) {
    struct {
        std::vector<int> keys;
        bool descending;
        std::vector<int> sorted;
        Moves moves;
    } cases[] = {
        {{60, 36, 48}, false, {36, 48, 60}, {{2, 0}, {2, 0}}},
        {{50, 40, 50, 30}, false, {30, 40, 50, 50}, {{3, 0}, {2, 1}}},
        {{10, 200, 90}, true, {200, 90, 10}, {{2, 0}, {2, 0}}},
        {{1, 2, 3}, false, {1, 2, 3}, {}},
        {{7, 7, 7}, true, {7, 7, 7}, {}},
        {{}, false, {}, {}},
        {{0, 255, 128}, false, {0, 128, 255}, {{2, 1}}},  // unsigned bytes
    };
    // The moves are compared too, because a different sequence could reach the same order. For 50,
    // 40, 50, 30 the move 3 to 0 gives 30, 50, 40, 50, and 2 to 1 then gives 30, 40, 50, 50.
    for (auto& c : cases) {
        std::vector<int> keys = c.keys;
        EXPECT_EQ(Sort(keys, c.descending), c.moves);
        EXPECT_EQ(keys, c.sorted);
    }
}

// The keys are 10 and 9, so an ascending sort needs a move. The callback counts the call and
// refuses it; a sort that tried again would raise the count above 1 or never end.
TEST(KeyGroupSort, AMoveThatFailsEndsTheSort) {
    int count = 2;
    int calls = 0;
    SortKeyGroups([&] { return count; }, [](int i) { return static_cast<uint8_t>(10 - i); },
                  [&](int, int) { return ++calls, false; }, false);
    EXPECT_EQ(calls, 1);
}

// A program whose keygroups cover the given ranges; each keygroup's tune
// records where it came from.
struct Program : EditorFixture {
    explicit Program(std::vector<std::pair<int, int>> ranges) {
        EXPECT_TRUE(BoolCall("Create", {Arg::Object(nullptr)}));
        akaiProgram* p = editor->Program();
        // Starts at 1 because Create already gives the program its first keygroup.
        for (size_t i = 1; i < ranges.size(); ++i) p->newKeyGroup(static_cast<int>(i), nullptr, 0);
        for (size_t i = 0; i < ranges.size(); ++i) {
            akaiKeyGroup* kg = p->keyGroup(static_cast<int>(i));
            kg->set8(akaiKg::LowKey, static_cast<uint32_t>(ranges[i].first));
            kg->set8(akaiKg::HighKey, static_cast<uint32_t>(ranges[i].second));
            // The tune serves as a label that moves along with the record. A keygroup made later
            // with the defaults reads 0 here, just like the first one.
            kg->set16(akaiKg::Tune, static_cast<uint32_t>(i));
        }
    }
    std::vector<int> Order() {
        std::vector<int> order;
        for (int i = 0; i < editor->Program()->keyGroupCount; ++i)
            order.push_back(editor->Program()->keyGroup(i)->u16(akaiKg::Tune));
        return order;
    }
    std::string Fails(const char* method, std::initializer_list<Arg> args) {
        // For a wrong argument type the last detail is the argument's position, such as "2"; for a
        // range error it is the whole message. A call that did not fail gives an empty text.
        std::vector<std::string> failure = FailureOf(editor, method, args);
        return failure.size() < 2 ? "" : failure.back();  // the last detail, after the kind
    }
};

TEST(KeyGroupList, SortByLowestOrHighestKeyInEitherDirection) {
    // By low key, 60, 36, 48 sorts to the labels 1, 2, 0. By high key descending, 100, 70, 50
    // gives 1, 0, 2, and the unknown number 102 then changes nothing.
    Program f({{60, 70}, {36, 100}, {48, 50}});
    f.IntCall("KGSort", {Arg(100), Arg(0)});
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 0}));
    f.IntCall("KGSort", {Arg(101), Arg(1)});
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 0, 2}));
    f.IntCall("KGSort", {Arg(102), Arg(0)});
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 0, 2}));
    Program equal({{50, 1}, {40, 1}, {50, 1}, {30, 1}});
    equal.IntCall("KGSort", {Arg(100), Arg(0)});
    EXPECT_EQ(equal.Order(), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_FALSE(f.editor->IsDirty());
}

TEST(KeyGroupList, SelectFindAndTheirIndexes) {
    Program f({{0, 59}, {60, 127}, {60, 80}});
    EXPECT_FALSE(f.BoolCall("KGSelect", {Arg(1), Arg::Bool(true)}));
    EXPECT_TRUE(f.BoolCall("KGSelect", {Arg(1)}));
    EXPECT_FALSE(f.BoolCall("KGSelect", {Arg(-1)}));
    EXPECT_TRUE(f.BoolCall("KGSelect", {Arg(-1), Arg::Bool(true)}));
    for (int kg = 0; kg < 3; ++kg) EXPECT_TRUE(f.BoolCall("KGSelect", {Arg(kg)})) << kg;
    EXPECT_FALSE(f.BoolCall("KGSelect", {Arg(-5), Arg::Bool(false)}));
    EXPECT_FALSE(f.BoolCall("KGSelect", {Arg(2)}));
    // The 1 is also a wrong type for SelectFlag, yet the index is what gets reported. The next
    // call has a good index and so reaches the type check.
    EXPECT_EQ(f.Fails("KGSelect", {Arg(3), Arg(1)}), "PepSamplerProgram::KGSelect: Keygroup index out of range!");
    EXPECT_EQ(f.Fails("KGSelect", {Arg(0), Arg(1)}), "2");  // SelectFlag, after the index

    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(60)}), 1);
    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(60), Arg(2)}), 2);
    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(90), Arg(2)}), -1);
    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(10), Arg(-4)}), 0);
    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(10), Arg(3)}), -1);
    EXPECT_EQ(f.IntCall("KGFindByKey", {Arg(128)}), -1);
}

TEST(KeyGroupList, CreateDefaultsOrCopiesFromAnotherEditor) {
    Program f({{0, 59}, {60, 127}});
    EXPECT_EQ(f.IntCall("KGCreate", {Arg(1)}), 2);
    akaiProgram* p = f.editor->Program();
    EXPECT_EQ(p->keyGroup(1)->u8(akaiKg::LowKey), 21);  // the defaults
    // The new keygroup stands at 1 and pushes the old second one to 2. Its label is the default
    // tune 0.
    EXPECT_EQ(f.Order(), (std::vector<int>{0, 0, 1}));
    // An editor without a program is no source; KGToCopy is not even looked at.
    EditorFixture empty;
    EXPECT_EQ(f.IntCall("KGCreate", {Arg(0), Arg::Object(empty.owner), Arg("x")}), 3);
    EXPECT_EQ(p->keyGroup(0)->u8(akaiKg::HighKey), 127);
    Program source({{5, 6}, {7, 8}});
    // An index past the end appends: the copy of the source's keygroup 1 lands at 4, the last
    // place.
    EXPECT_EQ(f.IntCall("KGCreate", {Arg(99), Arg::Object(source.owner), Arg(1)}), 4);
    EXPECT_EQ(p->keyGroup(4)->u8(akaiKg::LowKey), 7);
    EXPECT_EQ(f.IntCall("KGCreate", {Arg(0), Arg::Object(source.owner)}), 5);
    EXPECT_EQ(p->keyGroup(0)->u8(akaiKg::LowKey), 5);
    EXPECT_EQ(f.Fails("KGCreate", {Arg(0), Arg::Object(source.owner), Arg("x")}), "3");
    RIOObject plain;
    EXPECT_EQ(f.Fails("KGCreate", {Arg(0), Arg::Object(&plain)}), "2");
    EXPECT_EQ(f.Fails("KGCreate", {Arg("0")}), "1");
    // Two keygroups at the start and four made. The failed calls added none, since the arguments
    // are checked before anything is created.
    EXPECT_EQ(p->keyGroupCount, 6);
}

TEST(KeyGroupList, MoveAndDeleteLeaveTheListAloneOutsideIt) {
    Program f({{0, 1}, {2, 3}, {4, 5}});
    f.IntCall("KGMove", {Arg(0), Arg(2)});
    // Keygroup 0 ends at index 2 of the finished list, so the target counts places after the
    // removal.
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 0}));
    for (auto move : {std::pair<int, int>{3, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        f.IntCall("KGMove", {Arg(move.first), Arg(move.second)});
        EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 0}));
    }
    EXPECT_EQ(f.Fails("KGDelete", {Arg(3)}), "PepSamplerProgram::KGDelete: Keygroup index out of range!");
    f.IntCall("KGDelete", {Arg(-1)});
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 0}));
    f.IntCall("KGDelete", {Arg(1)});
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 0}));
    EXPECT_EQ(f.Fails("KGMove", {Arg(0)}), "2");
    EXPECT_FALSE(f.editor->IsDirty());
}

// The argument is a text where each of these methods wants a number. Getting the program message
// instead of a type error shows that the program is checked first.
TEST(KeyGroupList, EveryMethodNeedsAProgramFirst) {
    EditorFixture f;
    for (const char* method : {"KGDelete", "KGCreate", "KGMove", "KGSort", "KGFindByKey", "KGSelect"}) {
        Reply r;
        Call(f.editor, method, {Arg("wrong")}, r);
        EXPECT_EQ(r.Details(), std::vector<std::string>{"PepSamplerProgram::" + std::string(method) +
                                                        ": No program loaded. Method can not execute!"});
    }
}

}  // namespace
