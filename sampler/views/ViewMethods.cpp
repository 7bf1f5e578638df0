// Script methods that fill the host's list views from the loaded program and
// draw and colour its keyboards.
#include <cstdio>
#include <string>

#include "platform/akai/akaiProgram.h"
#include "platform/base/services/ListViews.h"
#include "platform/base/objects/PepExceptions.h"
#include "platform/base/objects/PepHandleException.h"
#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/script/ScriptArgs.h"
#include "sampler/samples/CSample.h"
#include "sampler/views/KeyboardView.h"
#include "sampler/PepSamplerProgram.h"
#include "sampler/SamplerMethodLabel.h"

using namespace ScriptArgs;
using namespace SamplerMethod;

// The templates of a list module's view, found by name.
struct ViewTemplates {
    // A pointer stays null when the view has no child of that name; cells of that kind are then
    // left blank.
    GOContainer* text = nullptr;
    GOContainer* back = nullptr;
    GOContainer* off = nullptr;
    GOContainer* on = nullptr;
    GOContainer* keyboard = nullptr;
};

namespace {

// Bit in a template's flags: when set, ListFillZones gives the cell its column's width; otherwise
// the cell sizes itself.
constexpr uint32_t kColumnWidthFlag = 1u << 16;

int32_t KeyOf(akaiProgram* p, int32_t kg, unsigned field) {
    akaiKeyGroup* g = p->keyGroup(kg);
    // 0 for a keygroup that is not there, so callers can compare and draw without a null check.
    return g ? g->u8(field) : 0;
}

}  // namespace

// The list of the list module's "GetList"; none with *failed set when the call failed.
int PepSamplerProgram::ListOfModule(ROCParams* args, uint32_t position, ROCParam** result, List** list,
                                    GOContainer** view) {
    *list = nullptr;
    ROCParam* module = Present(args, position);
    auto* algo = module ? static_cast<ROCAlgo*>(module->Object()) : nullptr;
    *view = algo ? algo->view : nullptr;
    PepDispatch* script = algo ? algo->GetDispatch(false) : nullptr;
    ROCParams none;
    ROCParam* answer = nullptr;
    const int rc = PepCallVirtualMethodIfExists(script, "GetList", &none, &answer);
    if (rc != 0) {
        // On failure the script's answer takes the place of *result before PepHandleException sees
        // it, and the earlier value is freed; without a result slot the answer is freed here.
        if (result) {
            deleteROCParam(*result);
            *result = answer;
        } else {
            deleteROCParam(answer);
        }
        return PepHandleException(rc, result);
    }
    // An answer that is no List leaves *list null, which the callers treat as nothing to fill and
    // not as an error.
    if (answer && answer->Type() == ROC_OBJECT) *list = dynamic_cast<List*>(answer->Object());
    deleteROCParam(answer);
    return 0;
}

namespace {

ViewTemplates FindTemplates(GOContainer* view) {
    ViewTemplates t;
    if (!view) return t;
    t.text = view->GetChild("TextTemplate");
    t.back = view->GetChild("Back");
    t.off = view->GetChild("BtOff");
    t.on = view->GetChild("BtOn");
    t.keyboard = view->GetChild("KBBack");
    return t;
}

const GOContainer* TemplateOf(const ViewTemplates& t, int32_t kind, int32_t value) {
    switch (kind) {
        case 1:
        case 2: return t.back;
        // The value picks the button here, when the cell is made, which is why FillCell has
        // nothing left to do for kind 3.
        case 3: return value == 0 ? t.off : t.on;
        case 4: case 5: case 6: case 7: case 8: case 9: return t.text;
        case 10: return t.keyboard;
        default: return nullptr;
    }
}

int32_t Scaled(int32_t span, int32_t value, int32_t low, int32_t high) {
    if (low == high) return 0;  // no range: the bar stays at its start
    // The value is held within the range first. With span 100, value 64 and the range 0 to 127 the
    // result is 6400 / 127 = 50; the product is formed in 64 bits so a wide span cannot overflow
    // it.
    const int64_t v = value > high ? high : value < low ? low : value;
    return static_cast<int32_t>(int64_t(span) * (v - low) / (int64_t(high) - low));
}

}  // namespace

// Makes one cell. A column's params hold the value number, the kind, and the low and high limits,
// in that order; with fewer than four, or without a template for the kind, a blank element is
// still created so that the column positions in the row stay right.
void PepSamplerProgram::FillCell(ListItem* row, size_t column, const ListColumn& col, int32_t width, int32_t value,
                                 const std::string* text, bool keyAsValue, const ViewTemplates& t, List* list) {
    static const GOContainer blank;
    const bool described = col.params.size() >= 4;
    const int32_t kind = described ? col.params[1] : 0;
    const GOContainer* templ = described ? TemplateOf(t, kind, value) : nullptr;
    ListElement* element = row->CreateGO(column, templ ? *templ : blank);
    list->AddListElementToViewTree(element, column);
    GOContainer* go = element->GO();
    if (!templ || !go) return;
    const int32_t low = col.params[2], high = col.params[3];
    const int32_t rowHeight = list->GetListView()->rowHeight;
    char buffer[64];
    switch (kind) {
        case 1:
        case 2: {
            go->SetSize(width, rowHeight - 2);
            GOContainer* bar = go->Child(0);
            if (!bar) return;
            // Kind 1 is a bar whose length shows the value, with a margin of 2 on each side; kind
            // 2 is a mark 2 wide that moves along the same span.
            if (kind == 1) {
                bar->SetPosition(2, 2);
                bar->SetSize(Scaled(go->rect.width - 4, value, low, high), go->rect.height - 4);
            } else {
                bar->SetSize(2, rowHeight - 6);
                bar->SetPosition(go->rect.left + 2 + Scaled(go->rect.width - 4, value, low, high), go->rect.top + 2);
            }
            return;
        }
        case 3: return;
        case 10:
            // For kind 10 the value is a keygroup index, and one out of range leaves the cell's
            // keyboard as it is.
            if (value >= 0 && value < Program()->keyGroupCount)
                DrawKeyRange(*go, KeyOf(Program(), value, akaiKg::LowKey), KeyOf(Program(), value, akaiKg::HighKey));
            return;
        default: break;
    }
    switch (kind) {
        case 4:
        case 9: std::snprintf(buffer, sizeof buffer, "%d", value), go->text = buffer; break;
        case 5:
            if (keyAsValue)
                std::snprintf(buffer, sizeof buffer, "%d", value), go->text = buffer;
            else
                go->text = NoteName(value);
            break;
        // 256 units make one whole, so 384 shows as 1.50.
        case 6: std::snprintf(buffer, sizeof buffer, "%4.2f", value / 256.0), go->text = buffer; break;
        case 7:
        case 8:
            // ListFillKeygroups passes no text, so for its cells of these kinds go->text is left
            // untouched.
            if (text) go->text = *text;
            break;
    }
    // A negative width leaves the size to autoSize; from 0 up the width is set and autoSize is
    // switched off.
    if (width >= 0) {
        go->SetSize(width, go->rect.height);
        go->autoSize = false;
    } else {
        go->autoSize = true;
    }
}

int PepSamplerProgram::ListFillKeygroups(ROCParams* args, ROCParam** result) {
    const std::string label = Label("ListFillKeygroups");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckAlgo(args, 1, true, label.c_str(), "ListModule", result)) return f;
    if (int f = CheckType(args, 2, ROC_BOOL, false, label.c_str(), "KeyAsValue", result)) return f;
    const bool keyAsValue = Present(args, 2) && Present(args, 2)->Bool();
    List* list;
    GOContainer* view;
    if (int f = ListOfModule(args, 1, result, &list, &view)) return f;
    if (!list) return AnswerNothing(result);
    const ViewTemplates t = FindTemplates(view);
    const ListView& v = *list->GetListView();
    for (int32_t kg = 0; kg < Program()->keyGroupCount; ++kg) {
        // Rows are added behind those already in the list, which is not emptied here.
        ListItem* row = list->AddTail();
        for (size_t c = 0; c < v.columns.size(); ++c) {
            const ListColumn& col = v.columns[c];
            const int32_t value = col.params.empty() ? 0 : KeyGroupValue(col.params[0], kg, nullptr);
            FillCell(row, c, col, col.width, value, nullptr, keyAsValue, t, list);
            // UpdateKeyboardSelection later reads the keygroup of a row from this index.
            if (c == 0) row->Element(0)->index = kg;
        }
    }
    return AnswerNothing(result);
}

int PepSamplerProgram::ListFillZones(ROCParams* args, ROCParam** result) {
    const std::string label = Label("ListFillZones");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_INT, true, label.c_str(), "KeyGroupIndex", result)) return f;
    const int32_t kg = Present(args, 1)->Int();
    if (kg >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label.c_str());
    if (int f = CheckAlgo(args, 2, true, label.c_str(), "ListModule", result)) return f;
    if (int f = CheckType(args, 3, ROC_BOOL, false, label.c_str(), "KeyAsValue", result)) return f;
    const bool keyAsValue = Present(args, 3) && Present(args, 3)->Bool();
    // A negative index passes as nothing to show, after the arguments are checked, while one past
    // the last keygroup is an error above.
    if (kg < 0) return AnswerNothing(result);
    List* list;
    GOContainer* view;
    if (int f = ListOfModule(args, 2, result, &list, &view)) return f;
    if (!list) return AnswerNothing(result);
    const ViewTemplates t = FindTemplates(view);
    const ListView& v = *list->GetListView();
    for (int32_t z = 0; z < 4; ++z) {
        // An existing row is filled again, so a second call does not add four more.
        ListItem* row = list->Item(static_cast<size_t>(z));
        if (!row) row = list->AddTail();
        for (size_t c = 0; c < v.columns.size(); ++c) {
            const ListColumn& col = v.columns[c];
            int32_t value = 0;
            std::string text;
            if (!col.params.empty()) {
                // Numbers below 300 belong to the zone and the others to its sample; both value
                // and text are read, since the kind of the cell decides which one shows.
                if (col.params[0] < 300) {
                    value = ZoneValue(col.params[0], kg, z, nullptr);
                    ZoneText(col.params[0], kg, z, text, nullptr);
                } else {
                    value = ZoneSampleValue(col.params[0], kg, z, nullptr);
                    ZoneSampleText(col.params[0], kg, z, text, nullptr);
                }
            }
            const GOContainer* templ = col.params.size() >= 4 ? TemplateOf(t, col.params[1], value) : nullptr;
            // -1 lets FillCell size the cell itself; only a template with the flag takes the
            // column's width.
            const int32_t width = templ && (templ->flags & kColumnWidthFlag) ? col.width : -1;
            FillCell(row, c, col, width, value, &text, keyAsValue, t, list);
            if (c == 0) {
                ListElement* first = row->Element(0);
                // Here the index is the zone, not the keygroup as in ListFillKeygroups, and the
                // data set beside it is the zone's sample object.
                first->index = z;
                CSample* object = ZoneSampleObject(kg, z);
                first->SetData(newROCParam(static_cast<RIOObject*>(object)));
            }
        }
    }
    return AnswerNothing(result);
}

int PepSamplerProgram::DrawKeyGroupKB(ROCParams* args, ROCParam** result) {
    const std::string label = Label("DrawKeyGroupKB");
    if (!Program()) return NoProgram(label.c_str(), result);
    if (int f = CheckType(args, 1, ROC_INT, true, label.c_str(), "KeyGroupIndex", result)) return f;
    const int32_t kg = Present(args, 1)->Int();
    if (kg >= Program()->keyGroupCount) return PepException(result, "%s: Keygroup index out of range!", label.c_str());
    if (int f = CheckType(args, 2, ROC_OBJECT, true, label.c_str(), "GO", result)) return f;
    RIOObject* go = Present(args, 2)->Object();
    // Checked again only to build the error: the object is already known to be the wrong kind, so
    // out is not used.
    if (go && !go->isGOContainer()) {
        RIOObject* out;
        return CheckHostObjectKind(Present(args, 2), result, label.c_str(), "GO", 2, &RIOObject::isGOContainer,
                                   "GOContainer", &out);
    }
    if (int f = CheckAlgo(args, 3, true, label.c_str(), "ListModule", result)) return f;
    // No graphic or a negative index draws nothing and is not an error.
    if (go && kg >= 0)
        DrawKeyRange(*static_cast<GOContainer*>(go), KeyOf(Program(), kg, akaiKg::LowKey),
                     KeyOf(Program(), kg, akaiKg::HighKey));
    return AnswerNothing(result);
}

int PepSamplerProgram::UpdateKeyboardSelection(ROCParams* args, ROCParam** result) {
    const std::string label = Label("UpdateKeyboardSelection");
    if (!Program()) return NoProgram(label.c_str(), result);
    const char* names[] = {"SelKey", "Color", "ColorBK", "ColorSel", "ColorBKSel"};
    if (int f = CheckType(args, 1, ROC_INT, true, label.c_str(), names[0], result)) return f;
    for (uint32_t i = 2; i <= 5; ++i)
        if (int f = CheckType(args, i, ROC_DOUBLE, true, label.c_str(), names[i - 1], result)) return f;
    if (int f = CheckAlgo(args, 6, true, label.c_str(), "ListModule", result)) return f;
    const int32_t key = Present(args, 1)->Int();
    auto colour = [&](uint32_t i) { return static_cast<int32_t>(Present(args, i)->Double()); };
    List* list;
    GOContainer* view;
    if (int f = ListOfModule(args, 6, result, &list, &view)) return f;
    if (!list) return AnswerNothing(result);
    for (size_t r = 0; r < list->ItemCount(); ++r) {
        ListItem* row = list->Item(r);
        // A missing or empty row ends the walk, while a row with a bad index or fewer than four
        // elements is only passed over.
        if (!row || row->ElementCount() == 0) break;
        const int32_t kg = row->Element(0)->index;
        if (kg < 0 || kg >= Program()->keyGroupCount || row->ElementCount() < 4) continue;
        GOContainer* keyboard = row->Element(3)->GO();
        GOContainer* selector = keyboard ? keyboard->GetChild("KBSelector") : nullptr;
        GOContainer* back = keyboard ? keyboard->GetChild("KBBKSel") : nullptr;
        if (!selector || !back || !selector->isSolidColor() || !back->isSolidColor()) continue;
        // Both ends count: a keygroup from 60 to 72 is selected by 60 and by 72.
        const bool selected =
            key >= KeyOf(Program(), kg, akaiKg::LowKey) && key <= KeyOf(Program(), kg, akaiKg::HighKey);
        // Arguments 4 and 5 are the colours of a selected keygroup, 2 and 3 those of the others;
        // the first of each pair goes to KBSelector, the second to KBBKSel.
        const int32_t wanted[2] = {colour(selected ? 4 : 2), colour(selected ? 5 : 3)};
        GOContainer* fills[2] = {selector, back};
        // Only a fill whose colour differs is set and redrawn, so moving the key touches just the
        // rows whose state changed.
        for (int i = 0; i < 2; ++i)
            if (fills[i]->color != wanted[i]) {
                fills[i]->color = wanted[i];
                fills[i]->Refresh();
                fills[i]->Redraw();
            }
    }
    return AnswerNothing(result);
}
