#pragma once
#include <cstdint>
#include <vector>

#include "platform/akai/akaiKeyGroup.h"
#include "platform/akai/akaiProgramHdr.h"
#include "platform/akai/genericSample.h"
#include "platform/akai/nimboKeyGroup.h"

// A sampler program: header block, keygroup records, extended records, the
// zone sample table (entry keygroup x 4 + zone) and the fields the library
// keeps beside them. Programs are shared: findAkaiProgram adds a reference,
// deleteAkaiProgram drops one, and the last drop frees the program and gives
// back its zone samples.
class akaiProgram {
public:
    static constexpr unsigned kPathSize = 256;  // the file path field, with its zero

    akaiProgramHdr hdr;
    int32_t keyGroupCount = 0;  // never above keyGroups.size()
    std::vector<akaiKeyGroup> keyGroups;
    std::vector<nimboKeyGroup> extKeyGroups;  // empty, or one per keygroup record
    std::vector<genericSample*> sampleTable;  // 4 per keygroup record, or empty
    char filePath[kPathSize] = {};
    uint8_t mute = 0, solo = 0, tmMute = 0;
    uint32_t channelMask = 0;
    uint8_t locked = 0;
    uint32_t lockCount = 0;  // holders that locked it; the last unlock frees the lock
    int32_t refCount = 1;
    uint32_t dravoUpdates = 0;  // hand-overs of the partner block to the player

    akaiProgram();
    akaiProgram(const akaiProgram&) = delete;
    akaiProgram& operator=(const akaiProgram&) = delete;

    bool hasExtended() const { return !extKeyGroups.empty(); }
    nimboKeyGroup* ext(int kg);
    akaiKeyGroup* keyGroup(int kg);
    genericSample* zoneSample(int kg, int zone) const;

    // Copies records and settings of src; zone samples are shared, or
    // duplicated with copySamples. Copying a program onto itself does nothing.
    void copyFrom(const akaiProgram* src, bool copySamples);
    // Default header, one default keygroup, no samples.
    void setDefault();
    // A new file path in the temporary directory that names no file yet.
    void setUniqueTempName();
    // Copies path into the path field, cut to fit.
    void setFilePath(const char* path);

    // Inserts a keygroup at index (limited to 0..count), copied from keygroup
    // srcKg of src when src is given; answers it, or none.
    akaiKeyGroup* newKeyGroup(int index, const akaiProgram* src, int srcKg);
    // Both indexes must name keygroups; anything else changes nothing.
    bool moveKeyGroup(int from, int to);
    bool deleteKeyGroup(int index);
    // Sets the 32-bit count (limited to the records) and its 8-bit copy.
    void setKeyGroupCount(int32_t count);
    bool setByteResonance(int kg, uint8_t value);
    bool setUShortResonance(int kg, uint16_t value);

    // Enters channel of the sample file at path in the zone.
    bool setSample(const char* path, int kg, int zone, int fileChannel, int flag);
    // Enters sample (taking over one reference of the caller), or empties the zone.
    bool setSample(genericSample* sample, int kg, int zone);
    bool lockSample(int kg, int zone);
    bool unlockSample(int kg, int zone);

    void updateLockedDravo() { ++dravoUpdates; }

    // Bytes the program takes, with or without its samples; capped at 0x7FFFFFFF.
    int32_t getTotalMem(bool withSamples) const;
    // The same for a locked program, 0 for one that is not locked.
    int32_t getTotalLockedMem(bool withSamples) const;

private:
    friend void deleteAkaiProgram(akaiProgram*);
    ~akaiProgram();
    void clearRecords();
    // Gives back the program's reference (and, when locked, its lock) on s.
    void dropZoneSample(genericSample*& s);
    bool validZone(int kg, int zone) const;
};

// Programs.
akaiProgram* readAkaiProgram(void* unused, const char* path, int loadSamples);
akaiProgram* findAkaiProgram(void* unused, const char* name);
akaiProgram* newAkaiProgram();
// Modes: 51 the whole program with its extension chunk, 50 without it.
int writeAkaiProgram(akaiProgram* program, void* unused, const char* path, int mode);
void lockAkaiProgram(akaiProgram* program);
void unlockAkaiProgram(akaiProgram* program);
void deleteAkaiProgram(akaiProgram* program);
// Over all live programs; capped at 0x7FFFFFFF.
int32_t getTotalMem();
int32_t getTotalLockedMem();

// Samples.
genericSample* newSample();
// Reads a sample file (by its extension) presenting channel (-1 the whole
// file). With share set the library finds it again by path and channel.
genericSample* loadSample(const char* path, int share, int reserved, int channel);
genericSample* findSampleFN(const char* path, int reserved, int channel);
// The first zone sample of program whose name, path or file name is name
// (ignoring case) and whose channel is channel (-1: any channel).
genericSample* findSampleInPrgFN(akaiProgram* program, const char* name, int channel);
// The zone entries of live programs that hold sample.
int32_t getSampleUseCount(const genericSample* sample);
int getTypeFromExtension(const char* extension);
// Locks are counted: each lockSample adds one and answers the sample's lock
// value (the count, 0 only on failure); each unlockSample takes one, never
// below 0. A sample stays locked while any holder keeps its lock.
uint32_t lockSample(genericSample* sample);
void unlockSample(genericSample* sample);
// channelMask 0 writes every channel, else the channels whose bits are set.
bool writeSample(genericSample* sample, const char* path, int channelMask);
// Reads the file again; the samples read from it before lose their path.
bool reloadSample(const char* path);
