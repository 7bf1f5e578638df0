#pragma once
#include <vector>

class SamplerEditor;

// Every live editor of the plug-in, in the order of construction. Touched
// only on the host's calling thread, so it takes no lock.
class EditorInstanceList {
public:
    void Append(SamplerEditor* editor) { editors_.push_back(editor); }
    // Removes the first entry of editor; the storage goes when the list empties.
    void Remove(SamplerEditor* editor);
    void Clear();
    const std::vector<SamplerEditor*>& Editors() const { return editors_; }

private:
    std::vector<SamplerEditor*> editors_;
};

// The plug-in's one list, set up at load.
EditorInstanceList& TheEditorInstanceList();
