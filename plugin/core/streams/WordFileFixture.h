#pragma once
// Test fixture: a temporary local mirror with helpers to lay out a file of
// 32-bit words, written word by word, and to read a file back as words.

#include <cstdio>
#include <string>
#include <vector>

#include "plugin/core/files/TempMirrorFixture.h"

class WordFileFixture : public TempMirrorFixture {
protected:
    void PutWords(const std::string& relative, const std::vector<uint32_t>& words) {
        Put(relative, std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
    }
    std::vector<uint32_t> FileWords(const std::string& relative) const {
        std::vector<uint32_t> words;
        FILE* f = std::fopen(Local(relative).c_str(), "rb");
        if (!f) return words;
        uint32_t w;
        while (std::fread(&w, 4, 1, f) == 1) words.push_back(w);
        std::fclose(f);
        return words;
    }
};
