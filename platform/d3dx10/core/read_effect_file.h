// Reading an effect file with the care the model file gets (mesh/regular_file.h): a regular file
// only, of bounded size, opened without waiting. A FIFO without a writer, a device that never
// ends (/dev/zero) or a directory is refused at once, before any memory is set aside for it.
// The one system-dependent part of the effect framework (POSIX here, Win32 for the Windows
// build); it knows nothing of effects.
#pragma once

#include <cstdint>
#include <string>

namespace platform::fx {

// No effect is near this size; a larger file is refused rather than read.
constexpr uint64_t kLargestEffectFile = 16u << 20;

enum class EffectFileRead {
    read,     // `text` holds the whole file
    missing,  // it cannot be opened (no such file, no access): an ordinary result, no text
    refused,  // it opened but is no effect file to read: `why` says why in a few words
};

EffectFileRead readEffectFile(const char* path, std::string& text, std::string& why);

}  // namespace platform::fx
