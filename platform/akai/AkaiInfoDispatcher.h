#pragma once

class genericSample;

// Told of every sample just before the library frees it, on the deleting thread.
class AkaiInfoDispatcher {
public:
    virtual void OnDeletingSample(genericSample* sample) = 0;

protected:
    ~AkaiInfoDispatcher() = default;
};

// Set by whoever needs the notice; none by default.
extern AkaiInfoDispatcher* g_pInfoDispatcher;
