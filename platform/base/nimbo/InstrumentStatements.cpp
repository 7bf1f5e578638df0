#include "platform/base/nimbo/InstrumentStatements.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pads/HostPad.h"
#include "platform/base/pads/HostSignals.h"
#include "platform/base/objects/ROCAtom.h"
#include "platform/base/objects/ScriptObject.h"
#include "platform/base/nimbo/NimboInterpreter.h"
#include "platform/kivodrv/SimBus.h"
#include "platform/kivodrv/SimInstrument.h"

namespace {

constexpr uint32_t kInstrumentEntry = 251;

int InstrumentEntries() {
    int count = 0;
    for (uint32_t type : ROCAtom::HardwareTable())
        if (type == kInstrumentEntry) ++count;
    return count;
}

// The pads scripts made; they live until the host ends, after every plug-in
// object that may still hold them.
std::vector<std::unique_ptr<HostPad>>& Pads() {
    static std::vector<std::unique_ptr<HostPad>> pads;
    return pads;
}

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
    std::shared_ptr<SimInstrument> instrument = SimBus::Instance().At(static_cast<int>(number));
    if (!instrument) {
        nimbo.Fail("no simulated instrument " + std::to_string(number));
        return false;
    }
    const ScriptToken& verb = cursor.Next();
    if (verb.kind != ScriptToken::Word) {
        nimbo.Fail("sim N takes connect, disconnect, message or log");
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
        if (words.empty() || !cursor.AtEnd()) {
            nimbo.Fail("sim N message takes a code and words");
            return false;
        }
        uint32_t code = words.front();
        words.erase(words.begin());
        instrument->SendMessage(code, words);
    } else if (verb.text == "log") {
        for (const SimInstrument::LoggedCommand& command : instrument->Log())
            nimbo.Out() << HexWords(command.words) << "\n";
        return true;
    } else {
        nimbo.Fail("sim N takes connect, disconnect, message or log, not " + verb.text);
        return false;
    }
    // What the instrument set off is printed before the next line runs.
    instrument->WaitDelivered();
    return true;
}

}  // namespace

void AddInstrumentStatements(NimboInterpreter& nimbo) {
    // One simulated instrument for each instrument entry of the host's table,
    // counted whenever a connection looks for its instrument.
    SimBus::Instance().SetCountProvider(&InstrumentEntries);
    std::ostream* out = &nimbo.Out();
    HostSetSignalEcho([out](const std::string& line) { *out << line << std::endl; });
    nimbo.AddStatement("sim", &RunSim);
    // A callback object that plug-in methods take as a host module.
    nimbo.AddAssignmentSource("module", [](NimboInterpreter&, ScriptCursor& cursor) -> ROCParam* {
        std::vector<std::string> methods;
        while (cursor.Peek().kind == ScriptToken::Word) methods.push_back(cursor.Next().text);
        PepScriptObject* object = PepScriptObject::NewModule(methods);
        return new ROCParam(object->Target(), object);
    });
    nimbo.AddAssignmentSource("pad", [](NimboInterpreter& interpreter, ScriptCursor&) -> ROCParam* {
        Pads().push_back(std::make_unique<HostPad>(interpreter.AssignmentTarget()));
        return new ROCParam(Pads().back().get(), nullptr);
    });
}
