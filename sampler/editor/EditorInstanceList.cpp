/*
 * Takes editors off the list without deleting them, and swaps with an empty vector to free the
 * storage, since clear() may keep the capacity.
 */
#include "sampler/editor/EditorInstanceList.h"

#include <algorithm>

void EditorInstanceList::Remove(SamplerEditor* editor) {
    auto it = std::find(editors_.begin(), editors_.end(), editor);
    if (it != editors_.end()) editors_.erase(it);
    if (editors_.empty()) std::vector<SamplerEditor*>().swap(editors_);
}

void EditorInstanceList::Clear() { std::vector<SamplerEditor*>().swap(editors_); }

EditorInstanceList& TheEditorInstanceList() {
    static EditorInstanceList list;
    return list;
}
