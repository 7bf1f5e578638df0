#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

class KivoUser;
class SimInstrument;

// The simulated instruments attached to this machine, numbered from 0, all
// plugged in when made. Two instruments are attached until a test or the host
// says otherwise.
class SimBus {
public:
    static SimBus& Instance();

    // Replaces the attached instruments with count fresh ones. Connections
    // already bound keep their old instrument until they are destroyed.
    void Reset(int count);
    int Count() const;
    // Adds fresh instruments until there are count; never removes any.
    void EnsureCount(int count);
    // Tells how many instruments the host's hardware lists; the bus grows to
    // that count whenever a connection looks for an instrument or Refresh runs.
    void SetCountProvider(int (*provider)());
    void Refresh();
    std::shared_ptr<SimInstrument> At(int number) const;

    // Where the instruments' drive directories are made ("sim<N>/IF", "sim<N>/CF").
    // By default a directory of this process under the temporary directory,
    // removed at exit.
    void SetDriveBase(const std::filesystem::path& base);
    std::filesystem::path DriveRootOf(int number);

    ~SimBus();

private:
    friend class KivoUser;
    SimBus();
    // Binds a connection to instrument `device`, or for -1 to the lowest-numbered
    // free one.
    std::shared_ptr<SimInstrument> ClaimFor(KivoUser* user, long device);

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<SimInstrument>> instruments_;
    std::filesystem::path base_;
    bool ownBase_ = false;
    int (*provider_)() = nullptr;
};
