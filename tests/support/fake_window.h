// A display window that records what is asked of it, for code that sets vertical sync and the
// gamma ramp: no X server offers a ramp to test against, so the requests are checked here.
// The display's ramp starts as `displayRamp` (a user's calibration, say); an accepted
// SetGammaRamp replaces it.
#pragma once

#include <vector>

#include "platform/display.h"

namespace orv::test {

class FakeWindow : public platform::Window {
public:
    std::vector<int> swapIntervals;               // every SetSwapInterval, in order
    std::vector<platform::GammaRamp> gammaRamps;  // every SetGammaRamp, in order
    platform::GammaRamp displayRamp = IdentityRamp();  // the ramp in force
    bool acceptsGamma = true;  // SetGammaRamp succeeds (and changes displayRamp)
    bool readsGamma = true;    // GetGammaRamp succeeds
    int gammaReads = 0;        // calls of GetGammaRamp
    int swaps = 0;

    static platform::GammaRamp IdentityRamp() {
        platform::GammaRamp ramp{};
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>(i % 256 * 256);
        return ramp;
    }

    uint32_t id() const override { return 1; }
    int32_t width() const override { return 64; }
    int32_t height() const override { return 48; }
    void Show(bool) override {}
    bool MakeCurrent() override { return true; }
    void Swap() override { ++swaps; }
    bool SetSwapInterval(int interval) override {
        swapIntervals.push_back(interval);
        return true;
    }
    bool GetGammaRamp(platform::GammaRamp* ramp) override {
        ++gammaReads;
        if (!readsGamma) return false;
        *ramp = displayRamp;
        return true;
    }
    bool SetGammaRamp(const platform::GammaRamp& ramp) override {
        gammaRamps.push_back(ramp);
        if (acceptsGamma) displayRamp = ramp;
        return acceptsGamma;
    }
    void WarpCursor(int32_t, int32_t) override {}
};

}  // namespace orv::test
