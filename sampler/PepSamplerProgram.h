#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/PepDispatch.h"
#include "plugin/core/ScriptClass.h"
#include "sampler/SamplerEditor.h"

class RIOObject;

// The script class of the sampler editor: one persistent script object per
// editor, with the 295 methods of its table. The owner is the host object the
// factory made it for; its InitVars does nothing.
class PepSamplerProgram
    : public ScriptClass<PepSamplerProgram, PepDLLDispatch, WrapperKind::Persistent, InitVarsKind::Empty>,
      public SamplerEditor {
public:
    static constexpr size_t kMethodCount = 295;

    PepSamplerProgram() = default;
    ~PepSamplerProgram() override;

    // Pushes the class record, registers the release of the cached hash
    // table and fills the method table (295 rows and the end row) and the
    // second table (the end row).
    static void SetUp();

    RIOObject* Owner() const { return GetObject(); }

    // Fields of later parts of the editor.
    bool enableRegisterCall = true;
    int32_t maxIndyOut = 0;
    int32_t minPeriod = 2000;
    int32_t maxPeriod = 50;
    int32_t smoothLength = 0;
    int32_t findPitchLen = 10;
    double rmsThreshold = 1e-5;
    std::vector<ROCParam*> registeredModules;  // one reference each

    // Program lifecycle.
    int Dirty(ROCParams* args, ROCParam** result);
    int Read(ROCParams* args, ROCParam** result);
    int Write(ROCParams* args, ROCParam** result);
    int Find(ROCParams* args, ROCParam** result);
    int Create(ROCParams* args, ROCParam** result);
    int FileName(ROCParams* args, ROCParam** result);
    int SetUniqueFilePath(ROCParams* args, ROCParam** result);
    int IsValid(ROCParams* args, ROCParam** result);
    int IsLocked(ROCParams* args, ROCParam** result);
    // Play flags and the channel mask.
    int PRGmute(ROCParams* args, ROCParam** result);
    int PRGsolo(ROCParams* args, ROCParam** result);
    int PRGtmmute(ROCParams* args, ROCParam** result);
    int PRGtmMidiChannel(ROCParams* args, ROCParam** result);
    // A row whose work is still to come: it checks for a program, as every
    // method of the class does, and answers nothing.
    template <size_t Row>
    int Unbuilt(ROCParams* args, ROCParam** result);

private:
    int PlayFlag(const char* method, const char* argName, int which, ROCParams* args, ROCParam** result);
};

// The names of the rows, in row order.
extern const char* const kSamplerMethodNames[PepSamplerProgram::kMethodCount];
