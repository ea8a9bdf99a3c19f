// The intervals between the returns of Present with sync interval 1 on the program's swap chain,
// over 10 s of frames that mostly cost next to nothing, with a late frame now and then (one of
// 2.5 periods every 30 frames, one of 1.1 periods every 45). Side by side, interleaved second by
// second on the same frames: Present with sync interval 0 followed by the deadline clock the
// swap chain used before, which "kept to the grid" after a late frame.
//
//   DISPLAY=:N present_interval_bench [seconds per variant, default 10]
//
// Prints, for each, the number of frames and the median, 5th and 95th percentile, smallest and
// largest interval, and how many came within half a period of the one before.
#include <d3d10.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::duration kPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));

// The swap chain's pacing before: a deadline every period, kept to the grid when a little late.
class GridPacer {
public:
    void wait() {
        const Clock::time_point now = Clock::now();
        if (have_ && now < deadline_) {
            std::this_thread::sleep_until(deadline_);
            deadline_ += kPeriod;
        } else if (have_ && now - deadline_ < kPeriod) {
            deadline_ += kPeriod;
        } else {
            deadline_ = now + kPeriod;
            have_ = true;
        }
    }

private:
    bool have_ = false;
    Clock::time_point deadline_{};
};

// The work of frame n before its present.
void work(long frame) {
    Clock::duration cost = std::chrono::milliseconds(1);
    if (frame % 30 == 29) cost = kPeriod * 5 / 2;
    else if (frame % 45 == 44) cost = kPeriod * 11 / 10;
    const Clock::time_point until = Clock::now() + cost;
    while (Clock::now() < until) {
    }
}

struct Variant {
    const char* name;
    std::vector<double> intervals;  // ms
    Clock::time_point last{};
};

void report(const Variant& v) {
    std::vector<double> sorted = v.intervals;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return;
    auto percentile = [&](double p) { return sorted[static_cast<size_t>(p * (sorted.size() - 1) + 0.5)]; };
    const double half = std::chrono::duration<double, std::milli>(kPeriod).count() / 2;
    const long below = std::count_if(sorted.begin(), sorted.end(), [&](double i) { return i < half; });
    std::printf(
        "%-44s %6zu intervals  median %6.2f  p5 %6.2f  p95 %6.2f  min %6.2f  max %7.2f ms  below half a period: %ld\n",
        v.name, sorted.size(), percentile(0.5), percentile(0.05), percentile(0.95), sorted.front(),
        sorted.back(), below);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const double seconds = commandLine && *commandLine ? std::atof(commandLine) : 10.0;
    HWND window = testsupport::createTestWindow("present interval bench");
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
    IDXGISwapChain* swapChain = nullptr;
    ID3D10Device* device = nullptr;
    if (FAILED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                             D3D10_SDK_VERSION, &desc, &swapChain, &device))) {
        std::fprintf(stderr, "present_interval_bench: no device (is DISPLAY set?)\n");
        return 1;
    }
    Variant paced{"Present(1, 0)", {}};
    Variant grid{"reference: Present(0, 0) + the former grid clock", {}};
    GridPacer gridPacer;
    long frame = 0;
    // One second of each in turn, so that both see the machine as it is.
    const int rounds = static_cast<int>(seconds + 0.5);
    for (int round = 0; round < rounds; ++round) {
        for (Variant* v : {&paced, &grid}) {
            const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
            bool first = true;
            while (Clock::now() < end) {
                work(frame++);
                if (v == &paced) {
                    swapChain->Present(1, 0);
                } else {
                    swapChain->Present(0, 0);
                    gridPacer.wait();
                }
                const Clock::time_point now = Clock::now();
                // The first return of each second follows the other variant's frames.
                if (!first)
                    v->intervals.push_back(std::chrono::duration<double, std::milli>(now - v->last).count());
                first = false;
                v->last = now;
                MSG message;
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
            }
        }
    }
    std::printf("%d s of each, interleaved by the second; period %.2f ms\n", rounds,
                std::chrono::duration<double, std::milli>(kPeriod).count());
    report(paced);
    report(grid);
    swapChain->Release();
    device->Release();
    DestroyWindow(window);
    return 0;
}
