// A display window that records what is asked of it, for code that sets vertical sync and the
// gamma ramp: no X server offers a ramp to test against, so the requests are checked here.
#pragma once

#include <vector>

#include "platform/display.h"

namespace orv::test {

class FakeWindow : public platform::Window {
public:
    std::vector<int> swapIntervals;               // every SetSwapInterval, in order
    std::vector<platform::GammaRamp> gammaRamps;  // every SetGammaRamp, in order
    bool acceptsGamma = true;
    int swaps = 0;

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
        if (!acceptsGamma || gammaRamps.empty()) return false;
        *ramp = gammaRamps.back();
        return true;
    }
    bool SetGammaRamp(const platform::GammaRamp& ramp) override {
        gammaRamps.push_back(ramp);
        return acceptsGamma;
    }
    void WarpCursor(int32_t, int32_t) override {}
};

}  // namespace orv::test
