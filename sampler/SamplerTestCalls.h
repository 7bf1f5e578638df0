/*
 * Turns brace lists of C++ values into the argument lists that script methods take, calls a method
 * by name and keeps its code and result. Call does that work; the typed helpers of EditorFixture
 * wrap it and expect code 0, while FailureOf wraps it and expects any other code. Listener stands
 * on the receiving side: once registered with an editor, it lets a test read which notifications
 * arrived since the last look.
 */
#pragma once
// For the tests of PepSamplerProgram's script methods: argument lists built
// from C++ values, replies, and an editor with its owner host module.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"
#include "platform/base/objects/ScriptObject.h"
#include "sampler/PepSamplerProgram.h"

namespace sampler_test {

// An argument list built from C++ values.
struct Arg {
    // Tells Call which of the fields below to read. A bool has no field of its own and travels in
    // i.
    enum Kind { kNone, kInt, kBool, kText, kObject, kDouble, kValue } kind;
    int32_t i = 0;
    double d = 0;
    std::string text;
    RIOObject* object = nullptr;
    ROCParam* value = nullptr;  // shared with the call, so it sees what the method writes
    // Not explicit, so ints and string literals convert inside a brace list. A C++ bool would
    // convert to int here too and arrive as an integer, which is why Bool() exists.
    Arg(int32_t v) : kind(kInt), i(v) {}
    Arg(const char* t) : kind(kText), text(t) {}
    static Arg Bool(bool b) { Arg a(0); a.kind = kBool; a.i = b; return a; }
    static Arg Object(RIOObject* o) { Arg a(0); a.kind = kObject; a.object = o; return a; }
    static Arg None() { Arg a(0); a.kind = kNone; return a; }
    static Arg Double(double v) { Arg a(0); a.kind = kDouble; a.d = v; return a; }
    static Arg Value(ROCParam* v) { Arg a(0); a.kind = kValue; a.value = v; return a; }
};

struct Reply {
    int code = 0;
    ROCParam* value = nullptr;
    ~Reply() { deleteROCParam(value); }
    // Empty when there is no result or the result is no exception, so a test can compare it
    // without looking at value first.
    std::string Kind() const { return value && value->ExceptionKind() ? value->ExceptionKind() : ""; }
    std::vector<std::string> Details() const { return value ? value->ExceptionArgs() : std::vector<std::string>{}; }
};

inline void Call(PepDispatch* d, const char* method, std::initializer_list<Arg> list, Reply& reply) {
    ROCParams args;
    for (const Arg& a : list) {
        if (a.kind == Arg::kValue) {
            // The list gets a reference of its own; the caller's stays with the caller, who can
            // read the value after the call.
            a.value->AddRef();
            args.AddTail(a.value);
            continue;
        }
        ROCParam* p = new ROCParam();
        switch (a.kind) {
            case Arg::kInt: p->SetInt(a.i); break;
            case Arg::kBool: p->SetBool(a.i != 0); break;
            case Arg::kText: p->SetStr(a.text.c_str()); break;
            // A null object still makes an object argument, one that holds none. That differs from
            // None(), which leaves the argument empty.
            case Arg::kObject: p->SetRIOPtr(a.object, a.object ? a.object->GetDispatch(true) : nullptr); break;
            case Arg::kDouble: p->SetDouble(a.d); break;
            // None stays as constructed. Value never gets here, since the branch above has dealt
            // with it.
            case Arg::kNone:
            case Arg::kValue: break;
        }
        args.AddTail(p);
    }
    reply.code = d->CallFunctionIndirect(method, &args, &reply.value);
}

// Calls a method that must fail; answers the exception's kind, then its details.
inline std::vector<std::string> FailureOf(PepDispatch* d, const char* method, std::initializer_list<Arg> list) {
    // The details are copied out before r goes and gives back the exception. A wrong type for
    // Register answers {"PepArgTypeException", "PepSamplerProgram::Register", "RegisterModule",
    // "11", "1"}.
    Reply r;
    Call(d, method, list, r);
    EXPECT_NE(r.code, 0) << method;
    std::vector<std::string> details = r.Details();
    details.insert(details.begin(), r.Kind());
    return details;
}

// One editor with its owner host module; the fixture holds the host's reference.
struct EditorFixture {
    // Must stay declared before editor: members are initialised in this order, and Make needs the
    // finished owner.
    ROCAlgo* owner = new ROCAlgo;
    PepSamplerProgram* editor = Make(owner);
    static PepSamplerProgram* Make(RIOObject* owner) {
        auto* e = static_cast<PepSamplerProgram*>(PepSamplerProgram::Factory(owner));
        EXPECT_NE(e, nullptr);
        e->AddHostRef();
        return e;
    }
    ~EditorFixture() {
        // The editor's reference goes first, while the owner it was made with still exists.
        editor->DropHostRef();
        delete owner;
    }
    bool BoolCall(const char* method, std::initializer_list<Arg> list) {
        Reply r;
        Call(editor, method, list, r);
        EXPECT_EQ(r.code, 0) << method << " " << r.Kind();
        return r.value && r.value->Bool();
    }
    int IntCall(const char* method, std::initializer_list<Arg> list) {
        Reply r;
        Call(editor, method, list, r);
        EXPECT_EQ(r.code, 0) << method << " " << r.Kind();
        // -999 marks a call that left no result, so that it does not pass for an ordinary 0 or -1.
        return r.value ? r.value->Int() : -999;
    }
    std::string TextCall(const char* method, std::initializer_list<Arg> list) {
        Reply r;
        Call(editor, method, list, r);
        EXPECT_EQ(r.code, 0) << method << " " << r.Kind();
        return r.value ? r.value->String() : "";
    }
};

// A host module that records the notifications it hears.
struct Listener {
    PepScriptObject* module = PepScriptObject::NewModule({"OnProgramParameterChanged", "OnDeletingPrg"});
    size_t seen = 0;
    Listener() { module->AddHostRef(); }
    ~Listener() { module->DropHostRef(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    void RegisterWith(PepSamplerProgram* editor) {
        Reply r;
        Call(editor, "Register", {Arg::Object(module->Target())}, r);
        EXPECT_EQ(r.code, 0) << r.Kind();
    }
    // The calls heard since the last look.
    std::vector<std::string> Heard() {
        const std::vector<std::string>& calls = module->Calls();
        // With seen at 2 and three calls recorded, this answers the third alone and moves seen to
        // 3.
        std::vector<std::string> fresh(calls.begin() + static_cast<long>(seen), calls.end());
        seen = calls.size();
        return fresh;
    }
};

}  // namespace sampler_test
