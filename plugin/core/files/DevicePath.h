#pragma once
// An instrument path taken apart: drive, directory components, and the last
// component split into name and extension. Every field is a word-packed
// string (character i in bits (i mod 4) * 8 of word i / 4) of fixed size, as
// the instrument keeps them; texts that do not fit are cut, never overflow.

#include <cstdint>
#include <string>

class DevicePath {
 public:
  enum Drive : uint32_t {
    kRelative = 0,
    kInternalFlash = 1,  // /IF
    kCompactFlash = 2,   // /CF
    kOther = 3,          // any other absolute path, or components too long
  };

  static constexpr size_t kComponentBytes = 256;
  static constexpr size_t kNameBytes = 80;
  static constexpr size_t kExtensionBytes = 40;
  static constexpr size_t kNameWithExtensionBytes = 120;

  // Parses a word-packed path (null reads as empty).
  explicit DevicePath(const uint32_t* wordPackedPath);
  // Parses a byte string (null reads as empty).
  explicit DevicePath(const char* path);

  uint32_t GetDrive() const { return drive_; }
  // Number of directory components kept.
  uint32_t GetComponentCount() const { return componentCount_; }

  // The index-th directory component, from 0 (an index below 1 gives the
  // first). Empty components ("//") take no place of their own in this
  // count. Empty when there is no such component.
  std::string GetComponent(int index) const;

  std::string GetName() const { return ReadField(name_, kNameBytes); }
  std::string GetExtension() const { return ReadField(extension_, kExtensionBytes); }
  std::string GetNameWithExtension() const {
    return ReadField(nameWithExtension_, kNameWithExtensionBytes);
  }

  // The raw fields, in their stored form.
  const uint32_t* ComponentWords() const { return components_; }
  const uint32_t* NameWords() const { return name_; }
  const uint32_t* ExtensionWords() const { return extension_; }
  const uint32_t* NameWithExtensionWords() const { return nameWithExtension_; }

 private:
  void Parse(const std::string& path);
  static std::string ReadField(const uint32_t* words, size_t bytes);
  static uint8_t ByteAt(const uint32_t* words, size_t index);
  static void PutByte(uint32_t* words, size_t index, uint8_t value);
  // Stores text from byte offset into a field of the given size, cut so that
  // at least one zero byte ends it.
  static void PutText(uint32_t* words, size_t bytes, size_t offset, const std::string& text);

  uint32_t componentCount_;
  uint32_t components_[kComponentBytes / 4];
  uint32_t name_[kNameBytes / 4];
  uint32_t extension_[kExtensionBytes / 4];
  uint32_t nameWithExtension_[kNameWithExtensionBytes / 4];
  uint32_t drive_;
};

static_assert(sizeof(DevicePath) == 4 + 256 + 80 + 40 + 120 + 4,
              "a device path keeps the instrument's field sizes");
