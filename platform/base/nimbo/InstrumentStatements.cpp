/*
 * Drives simulated instruments from scripts, and gives scripts pads and callback modules to use
 * with plug-in code. Registration tells the bus how to count its instruments and routes signal
 * lines to the interpreter; sim then looks its instrument up by number at each run. Pads are owned
 * by a process-wide list, and attach and wait accept only pads found there. Verbs that make an
 * instrument act wait for delivery before the next line runs, while wait blocks until a pad has
 * sent enough values.
 */
#include "platform/base/nimbo/InstrumentStatements.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/pads/DataPads.h"
#include "platform/base/pads/HostPad.h"
#include "platform/base/pads/HostSignals.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimInstrument.h"

namespace {

constexpr uint32_t kInstrumentEntry = 251;

// Walks the table at each call and caches nothing, so a later change to the table shows in the
// next count.
int InstrumentEntries() {
    int count = 0;
    for (uint32_t type : ROCAtom::HardwareTable())
        if (type == kInstrumentEntry) ++count;
    return count;
}

// The pads scripts made; they live until the host ends, after every plug-in
// object that may still hold them.
std::vector<std::unique_ptr<HostPad>>& Pads() {
    // The unique_ptr keeps a pad's address the same when the vector grows. Pads are only ever
    // added, so a bare pointer handed out earlier stays good until exit.
    static std::vector<std::unique_ptr<HostPad>> pads;
    return pads;
}

// The separator is part of each formatted word and is empty for the first: {1, 255} gives "0x1
// 0xFF", with no zero padding. The longest piece, a blank, 0x and eight digits, fits the buffer
// with its terminator. No words give an empty string.
std::string HexWords(const std::vector<uint32_t>& words) {
    std::string line;
    char word[16];
    for (uint32_t w : words) {
        std::snprintf(word, sizeof word, "%s0x%X", line.empty() ? "" : " ", w);
        line += word;
    }
    return line;
}

bool RunSim(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    if (cursor.Peek().kind != ScriptToken::Integer) {
        nimbo.Fail("sim takes an instrument number");
        return false;
    }
    long number = static_cast<long>(cursor.Next().integer);
    SimBus::Instance().Refresh();
    // The shared_ptr keeps the instrument alive to the end of this statement, the wait for
    // delivery included, even if the bus lets go of it meanwhile.
    std::shared_ptr<SimInstrument> instrument = SimBus::Instance().At(static_cast<int>(number));
    if (!instrument) {
        nimbo.Fail("no simulated instrument " + std::to_string(number));
        return false;
    }
    const ScriptToken& verb = cursor.Next();
    if (verb.kind != ScriptToken::Word) {
        nimbo.Fail("sim N takes connect, disconnect, message, reply or log");
        return false;
    }
    if (verb.text == "connect" || verb.text == "disconnect") {
        if (verb.text == "connect")
            instrument->Connect();
        else
            instrument->Disconnect();
    } else if (verb.text == "message") {
        std::vector<uint32_t> words;
        while (cursor.Peek().kind == ScriptToken::Integer) words.push_back(static_cast<uint32_t>(cursor.Next().integer));
        // Collecting stops at the first token that is not an integer, and AtEnd turns such a
        // leftover into a usage error.
        if (words.empty() || !cursor.AtEnd()) {
            nimbo.Fail("sim N message takes a code and words");
            return false;
        }
        // The first integer is the code and the rest the payload: "message 5 1 2" sends code 5
        // with the words 1 and 2. A code alone is accepted and sends no words.
        uint32_t code = words.front();
        words.erase(words.begin());
        instrument->SendMessage(code, words);
    } else if (verb.text == "reply") {
        // "sim N reply CODE REPLY [WORD ...]": the next command CODE is
        // answered once with reply REPLY and those data words.
        std::vector<uint32_t> words;
        while (cursor.Peek().kind == ScriptToken::Integer) words.push_back(static_cast<uint32_t>(cursor.Next().integer));
        // CODE and REPLY are both required, the data words are not. This check also keeps begin()
        // + 2 below inside the vector.
        if (words.size() < 2 || !cursor.AtEnd()) {
            nimbo.Fail("sim N reply takes CODE REPLY [WORD ...]");
            return false;
        }
        SimInstrument::ScriptedReply reply;
        reply.code = words[1];
        // For "reply 7 0 9" the command is 7, the reply code 0 and the only data word 9.
        reply.words.assign(words.begin() + 2, words.end());
        instrument->ScriptNext(words[0], std::move(reply));
        // reply and log return early and do not reach WaitDelivered, which serves the verbs that
        // make the instrument act.
        return true;
    } else if (verb.text == "log") {
        for (const SimInstrument::LoggedCommand& command : instrument->Log())
            nimbo.Out() << HexWords(command.words) << "\n";
        return true;
    } else {
        nimbo.Fail("sim N takes connect, disconnect, message, reply or log, not " + verb.text);
        return false;
    }
    // What the instrument set off is printed before the next line runs.
    instrument->WaitDelivered();
    return true;
}

// "$p = pad [VALUE]": VALUE, an integer or string literal, is the data value
// the pad starts with.
ROCParam* MakePad(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    ROCParam initial;
    // Tells a pad without a VALUE from one that starts with 0 or an empty text; SetInitial is
    // called only for the latter two kinds.
    bool hasInitial = true;
    if (cursor.Peek().kind == ScriptToken::Integer)
        initial.SetInt(static_cast<int32_t>(cursor.Next().integer));
    else if (cursor.Peek().kind == ScriptToken::String)
        initial.SetStr(cursor.Next().text.c_str());
    else
        hasInitial = false;
    // Checked before the pad is stored, so a VALUE of another kind or a second argument adds no
    // pad.
    if (!cursor.AtEnd()) {
        nimbo.Fail("pad takes [VALUE] (an integer or a text)");
        return nullptr;
    }
    // The pad is named after the variable being assigned. Assigning the same variable again adds
    // another pad and keeps the earlier one, which other objects may still hold.
    Pads().push_back(std::make_unique<HostPad>(nimbo.AssignmentTarget()));
    if (hasInitial) Pads().back()->SetInitial(initial);
    return new ROCParam(Pads().back().get(), nullptr);
}

// The host pad behind "$NAME"; null after Fail.
HostPad* PadOf(NimboInterpreter& nimbo, ScriptCursor& cursor, const char* statement) {
    // One message serves both failures: an argument that yields no object, and an object that is
    // not in the list of pads.
    const std::string needs = std::string(statement) + " needs a pad made with pad";
    RIOObject* object = nullptr;
    if (!nimbo.EvaluateVariableObject(cursor, needs, &object)) return nullptr;
    HostPad* found = nullptr;
    // The object is recognised by its address in the list and never cast, so an object of another
    // kind is refused. A null object matches nothing either, as the list holds no null.
    for (const auto& pad : Pads())
        if (pad.get() == object) found = pad.get();
    if (!found) nimbo.Fail(needs);
    return found;
}

// "attach $module NAME $pad": the pad becomes the module's pad NAME.
bool RunAttach(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    const char* usage = "attach takes $MODULE NAME $PAD";
    RIOObject* object = nullptr;
    if (!nimbo.EvaluateVariableObject(cursor, usage, &object)) return false;
    // A successful evaluation can still leave object null; that case and an object without a
    // dispatch share the failure below.
    PepDispatch* owner = object ? object->GetDispatch(false) : nullptr;
    if (!owner) {
        nimbo.Fail("attach needs a module with a script object");
        return false;
    }
    const ScriptToken::Kind kind = cursor.Peek().kind;
    // The name may be quoted, which allows names that do not lex as a single word.
    if (kind != ScriptToken::Word && kind != ScriptToken::String) {
        nimbo.Fail(usage);
        return false;
    }
    const std::string name = cursor.Next().text;
    HostPad* pad = PadOf(nimbo, cursor, "attach");
    if (!pad) return false;
    if (!cursor.AtEnd()) {
        nimbo.Fail(usage);
        return false;
    }
    // Attaching comes last, once the whole line has been checked, so a failed line changes nothing
    // in the module. The module is handed a bare pointer, and the list goes on owning the pad.
    PepAttachPad(owner, name.c_str(), pad);
    return true;
}

// "wait $pad N [MS]": blocks until the pad has sent N values since it was
// made; fails after MS milliseconds (10000 when not given).
bool RunWait(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    HostPad* pad = PadOf(nimbo, cursor, "wait");
    if (!pad) return false;
    if (cursor.Peek().kind != ScriptToken::Integer || cursor.Peek().integer < 0) {
        nimbo.Fail("wait takes $PAD N [MS]");
        return false;
    }
    // The count runs from the pad's creation, not from this line: after "wait $p 2" has succeeded,
    // waiting for two more values takes "wait $p 4".
    const long long count = cursor.Next().integer;
    long long ms = 10000;
    if (cursor.Peek().kind == ScriptToken::Integer) ms = cursor.Next().integer;
    // An MS that is not an integer leaves ms at its default and is caught here as a leftover
    // token.
    if (ms < 0 || !cursor.AtEnd()) {
        nimbo.Fail("wait takes $PAD N [MS]");
        return false;
    }
    if (!pad->WaitSent(static_cast<unsigned>(count), static_cast<long>(ms))) {
        nimbo.Fail("pad " + pad->Name() + " did not send " + std::to_string(count) + " values in " + std::to_string(ms) + " ms");
        return false;
    }
    return true;
}

// Blocks the calling thread for the full time, whereas wait returns as soon as its count is
// reached. Use wait when the number of values is known.
bool RunSleep(NimboInterpreter& nimbo, ScriptCursor& cursor) {
    if (cursor.Peek().kind != ScriptToken::Integer || cursor.Peek().integer < 0) {
        nimbo.Fail("sleep takes MS");
        return false;
    }
    const long long ms = cursor.Next().integer;
    // Checked before sleeping, so a malformed line fails at once.
    if (!cursor.AtEnd()) {
        nimbo.Fail("sleep takes MS");
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

}  // namespace

void AddInstrumentStatements(NimboInterpreter& nimbo) {
    // One simulated instrument for each instrument entry of the host's table,
    // counted whenever a connection looks for its instrument.
    SimBus::Instance().SetCountProvider(&InstrumentEntries);
    // The echo keeps this pointer, so the interpreter must live for as long as signals can be
    // echoed.
    NimboInterpreter* host = &nimbo;
    HostSetSignalEcho([host](const std::string& line) { host->PrintLine(line); });
    nimbo.AddStatement("sim", &RunSim);
    // A callback object that plug-in methods take as a host module.
    nimbo.AddAssignmentSource("module", [](NimboInterpreter&, ScriptCursor& cursor) -> ROCParam* {
        std::vector<std::string> methods;
        while (cursor.Peek().kind == ScriptToken::Word) methods.push_back(cursor.Next().text);
        PepScriptObject* object = PepScriptObject::NewModule(methods);
        // Unlike a pad, the script object is not put in a list here; the parameter receives both
        // the object and its target.
        return new ROCParam(object->Target(), object);
    });
    nimbo.AddAssignmentSource("pad", &MakePad);
    nimbo.AddStatement("attach", &RunAttach);
    nimbo.AddStatement("wait", &RunWait);
    nimbo.AddStatement("sleep", &RunSleep);
}
