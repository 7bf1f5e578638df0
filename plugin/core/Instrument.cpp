/*
 * Defines the members that need CPipeClient complete, which the header only forward-declares.
 */
#include "plugin/core/Instrument.h"

#include "plugin/core/PipeClient.h"

CInstrument::CInstrument() = default;

CInstrument::~CInstrument() = default;

void CInstrument::SetPipeClient(std::unique_ptr<CPipeClient> client) { pipe_ = std::move(client); }
