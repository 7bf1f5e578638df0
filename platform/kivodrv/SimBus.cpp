/*
 * Keeps the process-wide list of simulated instruments and gives connections a claim on them. An
 * instrument's number is its index in the list, which grows on demand and is replaced as a whole
 * by Reset. Claims first ask the optional count provider how many instruments there should be. The
 * bus also names a drive directory for each instrument and removes the base directory only if it
 * chose it itself.
 */
#include "platform/kivodrv/SimBus.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/kivodrv/SimInstrument.h"

SimBus& SimBus::Instance() {
    static SimBus bus;
    return bus;
}

SimBus::SimBus() { Reset(2); }

SimBus::~SimBus() {
    std::error_code ignored;
    if (ownBase_ && !base_.empty()) std::filesystem::remove_all(base_, ignored);
}

void SimBus::Reset(int count) {
    std::vector<std::shared_ptr<SimInstrument>> fresh;
    for (int i = 0; i < count; ++i) fresh.push_back(std::make_shared<SimInstrument>(i));
    // fresh is declared before the guard, so after the swap the old instruments are let go once
    // the lock is released. One that a connection still shares lives on.
    std::lock_guard<std::mutex> guard(lock_);
    instruments_.swap(fresh);
}

int SimBus::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(instruments_.size());
}

void SimBus::EnsureCount(int count) {
    std::lock_guard<std::mutex> guard(lock_);
    // The list only grows here: from 2 to a count of 3 it adds number 2, and a smaller count
    // changes nothing.
    while (static_cast<int>(instruments_.size()) < count)
        instruments_.push_back(std::make_shared<SimInstrument>(static_cast<int>(instruments_.size())));
}

void SimBus::SetCountProvider(int (*provider)()) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        provider_ = provider;
    }
    Refresh();
}

void SimBus::Refresh() {
    int (*provider)();
    {
        std::lock_guard<std::mutex> guard(lock_);
        provider = provider_;
    }
    // Called without lock_, which EnsureCount takes itself and which is not recursive.
    if (provider) EnsureCount(provider());
}

std::shared_ptr<SimInstrument> SimBus::At(int number) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (number < 0 || number >= static_cast<int>(instruments_.size())) return nullptr;
    return instruments_[number];
}

void SimBus::SetDriveBase(const std::filesystem::path& base) {
    std::lock_guard<std::mutex> guard(lock_);
    std::error_code ignored;
    // A directory the bus chose itself is removed before its path is forgotten; one set by a
    // caller is left alone.
    if (ownBase_ && !base_.empty()) std::filesystem::remove_all(base_, ignored);
    base_ = base;
    ownBase_ = false;
}

std::filesystem::path SimBus::DriveRootOf(int number) {
    std::lock_guard<std::mutex> guard(lock_);
    if (base_.empty()) {
        std::error_code ec;
        base_ = std::filesystem::temp_directory_path(ec) /
                ("kivo-sim-" + std::to_string(static_cast<long>(getpid())));
        ownBase_ = true;
    }
    return base_ / ("sim" + std::to_string(number));
}

std::shared_ptr<SimInstrument> SimBus::ClaimFor(KivoUser* user, long device) {
    Refresh();
    std::vector<std::shared_ptr<SimInstrument>> candidates;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (device >= 0) {
            // A number past the end leaves no candidates, so the claim fails and no other
            // instrument is tried.
            if (device < static_cast<long>(instruments_.size())) candidates.push_back(instruments_[device]);
        } else {
            candidates = instruments_;
        }
    }
    // Candidates are tried in number order, so a request for any instrument gets the lowest one
    // that accepts the claim.
    for (auto& instrument : candidates)
        if (instrument->Claim(user)) return instrument;
    return nullptr;
}
