// A file of the tests' own in their temporary folder (::testing::TempDir(): TMPDIR, or /tmp),
// removed when its holder goes, so that a test leaves nothing behind whether it passed or
// failed (a failed assertion returns from the test, and the holder goes with it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace testsupport {

class TempFile {
public:
    // The path TempDir() + name; nothing is made there yet.
    explicit TempFile(const std::string& name) : path_(::testing::TempDir() + name) {}
    // The same, holding `bytes`.
    TempFile(const std::string& name, const std::string& bytes) : TempFile(name) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace testsupport
