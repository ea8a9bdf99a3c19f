/*
 * Counts presents in a small text file that another process can read while this one runs. The
 * constructor maps the file once, and later counts are stored straight into that mapping. A null
 * line_ is the off state: count and the destructor test it, while write relies on its callers
 * having done so.
 */
#include "platform/d3d10/present_stats.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/report.h"

namespace platform::gl {
namespace {

// "presents " + 10 digits + " drawn " + 10 + " shown " + 10 + newline: the file's whole size,
// so that it reads as one line of text (ten digits at 60 presents a second last five years).
constexpr int kDigits = 10;
constexpr std::size_t kLineSize = 9 + kDigits + 7 + kDigits + 7 + kDigits + 1;

}  // namespace

PresentStats::PresentStats() {
    const char* path = std::getenv("MRTVIEWER_PRESENT_STATS");
    if (path == nullptr || *path == '\0') return;
    int file = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The file gets its 54 bytes before it is mapped: a store to a page beyond the end of a file
    // raises SIGBUS.
    if (file < 0 || ftruncate(file, kLineSize) != 0) {
        reportError("IDXGISwapChain", "MRTVIEWER_PRESENT_STATS: %s cannot be written", path);
        if (file >= 0) close(file);
        return;
    }
    void* mapped = mmap(nullptr, kLineSize, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    // The mapping outlives the descriptor.
    close(file);
    if (mapped == MAP_FAILED) {
        reportError("IDXGISwapChain", "MRTVIEWER_PRESENT_STATS: %s cannot be mapped", path);
        return;
    }
    line_ = static_cast<char*>(mapped);
    write();
}

PresentStats::~PresentStats() {
    if (line_) munmap(line_, kLineSize);
}

void PresentStats::count(bool drawn, bool shown) {
    if (line_ == nullptr) return;
    ++presents_;
    drawn_ += drawn ? 1 : 0;
    shown_ += shown ? 1 : 0;
    write();
}

void PresentStats::write() {
    char text[kLineSize + 1] = {};
    int length = std::snprintf(text, sizeof text, "presents %*lu drawn %*lu shown %*lu\n", kDigits, presents_,
                               kDigits, drawn_, kDigits, shown_);
    // A counter of eleven digits widens the text past 54 characters; the file then keeps the last
    // line that fitted.
    if (length == static_cast<int>(kLineSize)) std::memcpy(line_, text, kLineSize);
}

}  // namespace platform::gl
