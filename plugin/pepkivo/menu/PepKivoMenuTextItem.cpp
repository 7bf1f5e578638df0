/*
 * Gives scripts a menu item's text as a whole, with more text added at its end, or as its first
 * character. Text and Character answer the text from before the call, because the old value is
 * read before the helper runs the setter; AppendText answers the text after it.
 */
#include "plugin/pepkivo/menu/PepKivoMenuTextItem.h"

#include <string>

#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuTextItem::" #method

namespace {

// The item's text; a text that is no string reads as empty.
std::string TextOf(const CMenuTextItem* item) {
  return item != nullptr && item->Text.IsString() ? std::string(item->Text.GetCString()) : std::string();
}

}  // namespace

void PepKivoMenuTextItem::SetUp() {
  static const ScriptMethod<PepKivoMenuTextItem> methods[] = {
      {"Text", &PepKivoMenuTextItem::Text},
      {"AppendText", &PepKivoMenuTextItem::AppendText},
      {"Character", &PepKivoMenuTextItem::Character},
  };
  SetUpScriptClass<PepKivoMenuTextItem>("PepKivoMenuTextItem", "PepKivoMenuItem", methods);
}

int PepKivoMenuTextItem::Text(ROCParams* args, ROCParam** result) {
  CMenuTextItem* item = TextItem();
  return ModelRows::TextField(args, result, LABEL(Text), "NewText", TextOf(item), [item](const char* text) {
    if (item != nullptr) item->SetText(text);
  });
}

int PepKivoMenuTextItem::AppendText(ROCParams* args, ROCParam** result) {
  ROCParam* text = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(AppendText), "NewText", ROC_STRING, 1, &text))
    return error;
  CMenuTextItem* item = TextItem();
  const std::string joined = TextOf(item) + text->String();
  if (item != nullptr) item->SetText(joined.c_str());
  // Read from the item again rather than answered from joined, so a wrapper without an item
  // answers the empty text.
  return Answer(result, newROCParam(TextOf(item).c_str()));
}

int PepKivoMenuTextItem::Character(ROCParams* args, ROCParam** result) {
  CMenuTextItem* item = TextItem();
  const std::string text = TextOf(item);
  // Through signed char, so bytes from 0x80 up answer as negative numbers: 0xE4 gives -28.
  const int32_t old = text.empty() ? 0 : static_cast<int32_t>(static_cast<signed char>(text[0]));
  return ModelRows::IntField(args, result, LABEL(Character), "NewChar", old, [item](int32_t character) {
    if (item == nullptr) return;
    // Keeps the low byte: 321 (0x141) stores 'A', and -28 stores 0xE4 again, so an answered number
    // can be handed back.
    const char one[2] = {static_cast<char>(character & 0xFF), 0};
    item->SetText(one);  // a zero character leaves the empty text
  });
}
