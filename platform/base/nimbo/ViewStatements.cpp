/*
 * Lets a script make list modules and keyboard graphics, and prints them as indented text. The
 * assignment sources wrap each new object in a ROCParam for the interpreter; later statements get
 * the object back from its variable and check its kind before casting. Keyboard graphics are owned
 * by a list in this code, so their parameters carry plain pointers. The list printer passes each
 * cell's graphic to the graphic printer, which calls itself for children.
 */
#include "platform/base/nimbo/ViewStatements.h"

#include <memory>
#include <vector>

#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/base/objects/ValueText.h"
#include "platform/base/services/ListModule.h"
#include "platform/base/services/ListViews.h"

namespace {

// The graphics scripts made; they live until the host ends.
std::vector<std::unique_ptr<GOContainer>>& Graphics() {
    // Holding unique_ptrs keeps each graphic at its address when the vector grows, so pointers
    // already handed to the script stay valid.
    static std::vector<std::unique_ptr<GOContainer>> graphics;
    return graphics;
}

// Reads count integers; false (after Fail) when one is missing.
bool ReadIntegers(NimboInterpreter& nimbo, ScriptCursor& cursor, int32_t* values, int count, const char* usage) {
    for (int i = 0; i < count; ++i) {
        if (cursor.Peek().kind != ScriptToken::Integer) {
            nimbo.Fail(usage);
            return false;
        }
        // Keeps the low 32 bits, so 0xFFFFFFFF arrives as -1. On failure the values read so far
        // stay in the array, which callers then ignore.
        values[i] = static_cast<int32_t>(cursor.Next().integer);
    }
    if (!cursor.AtEnd()) {
        nimbo.Fail(usage);
        return false;
    }
    return true;
}

// The object of "$NAME"; null after Fail.
RIOObject* ObjectOf(NimboInterpreter& nimbo, ScriptCursor& cursor, const char* usage) {
    RIOObject* object = nullptr;
    if (!nimbo.EvaluateVariableObject(cursor, usage, &object)) return nullptr;
    // The variable could be evaluated but holds no object.
    if (!object) nimbo.Fail(usage);
    return object;
}

// Null covers a null object, one that is not a ROCAlgo and a dispatch of another class, so callers
// need a single test.
HostListModule* ListModuleOf(RIOObject* object) {
    return object && object->isROCAlgo() ? dynamic_cast<HostListModule*>(object->GetDispatch(false)) : nullptr;
}

bool RunColumn(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const char* usage = "column takes $LISTMODULE NUMBER KIND LOW HIGH WIDTH";
    RIOObject* object = ObjectOf(nimbo, cursor, usage);
    if (!object) return false;
    HostListModule* module = ListModuleOf(object);
    if (!module) {
        nimbo.Fail("column needs a list module (made with listmodule)");
        return false;
    }
    int32_t v[5];
    // All five numbers are read before the list is touched, so a bad line adds no column.
    if (!ReadIntegers(nimbo, cursor, v, 5, usage)) return false;
    module->AddColumn(v[0], v[1], v[2], v[3], v[4]);
    return true;
}

bool RunShow(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const char* usage = "show takes a graphic or a list module";
    RIOObject* object = ObjectOf(nimbo, cursor, usage);
    if (!object) return false;
    if (!cursor.AtEnd()) {
        nimbo.Fail(usage);
        return false;
    }
    // This check is what the static_cast below rests on.
    if (object->isGOContainer()) {
        ShowGraphic(nimbo.Out(), *static_cast<GOContainer*>(object), "");
        return true;
    }
    if (HostListModule* module = ListModuleOf(object)) {
        ShowList(nimbo.Out(), module->GetList());
        return true;
    }
    nimbo.Fail(usage);
    return false;
}

}  // namespace

void ShowGraphic(std::ostream& out, const GOContainer& graphic, const std::string& indent) {
    const GORect r = graphic.AbsoluteRect();
    out << indent << (graphic.Name().empty() ? "(blank)" : graphic.Name()) << " " << r.left << "," << r.top << " "
        << r.width << "x" << r.height;
    if (!graphic.text.empty()) out << " \"" << graphic.text << "\"";
    if (graphic.isSolidColor()) out << " color " << graphic.color;
    if (graphic.redraws > 0) out << " redraws " << graphic.redraws;
    out << "\n";
    // Each level adds two spaces to the indent it was given, so a grandchild of an unindented
    // graphic starts at four.
    for (size_t i = 0; i < graphic.ChildCount(); ++i) ShowGraphic(out, *graphic.Child(i), indent + "  ");
}

void ShowList(std::ostream& out, const List& list) {
    for (size_t r = 0; r < list.ItemCount(); ++r) {
        out << "row " << r << "\n";
        const ListItem* row = list.Item(r);
        // A null row prints its "row" line and no cells.
        for (size_t c = 0; row && c < row->ElementCount(); ++c) {
            const ListElement* element = row->Element(c);
            out << "  cell " << c << " index " << element->index;
            if (element->Data()) out << " data " << ValueText(element->Data());
            out << "\n";
            if (element->GO()) ShowGraphic(out, *element->GO(), "    ");
        }
    }
}

void AddViewStatements(NimboInterpreter& nimbo) {
    nimbo.AddAssignmentSource("listmodule", [](NimboInterpreter& n, ScriptCursor& cursor) -> ROCParam* {
        if (!cursor.AtEnd()) {
            n.Fail("listmodule takes nothing");
            return nullptr;
        }
        auto* module = new HostListModule;
        return new ROCParam(module->Target(), module);
    });
    nimbo.AddStatement("column", &RunColumn);
    nimbo.AddAssignmentSource("keyboard", [](NimboInterpreter& n, ScriptCursor& cursor) -> ROCParam* {
        int32_t v[4];
        // Fails before anything is made, so a bad line leaves Graphics() as it was.
        if (!ReadIntegers(n, cursor, v, 4, "keyboard takes LEFT TOP WIDTH HEIGHT")) return nullptr;
        Graphics().push_back(MakeKeyboardGraphic(v[0], v[1], v[2], v[3]));
        // The vector keeps ownership; the parameter only points at the graphic just added.
        return new ROCParam(Graphics().back().get(), nullptr);
    });
    nimbo.AddStatement("show", &RunShow);
}
