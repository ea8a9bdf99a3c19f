// The viewer's effect with the plain blur (tests/shaders/plain_blur.fx, technique "plainBlur")
// after it, for the blur's test and the frame benchmark to hold the folded blur against.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/read_file.h"

namespace testsupport {

// Writes the effect file `effectPath` followed by `plainBlurPath` into a file of this process's
// own in `directory` (ending in '/') and returns its path; the caller removes it.
inline std::string writeEffectWithPlainBlur(const std::string& directory, const char* effectPath,
                                            const char* plainBlurPath) {
    const std::string path =
        directory + "effect_with_plain_blur_" + std::to_string(static_cast<long>(getpid())) + ".fx";
    std::ofstream(path, std::ios::binary) << readFile(effectPath) << "\n" << readFile(plainBlurPath);
    return path;
}

}  // namespace testsupport
