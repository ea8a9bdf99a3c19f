// Reading the effect file: a regular file of at most kLargestEffectFile bytes is read whole;
// anything else is refused at once with the reason, and a file that cannot be opened is missing.
#include "platform/d3dx10/effect_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform::fx {
namespace {

namespace fs = std::filesystem;

class EffectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "effect_file_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::string write(const char* name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // A file of `size` bytes without writing them (sparse).
    std::string sized(const char* name, uint64_t size) const {
        const int fd = ::open(path(name).c_str(), O_CREAT | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        return path(name);
    }

    fs::path dir_;
};

TEST_F(EffectFileTest, ReadsRegularFilesAndRefusesTheRestAtOnce) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    fs::create_directory(path("directory"));
    const struct {
        std::string file;
        EffectFileRead result;
        std::string textOrWhy;  // the text read, or why it was refused
    } cases[] = {
        {write("plain.fx", "technique10 tech {}\n"), EffectFileRead::read, "technique10 tech {}\n"},
        {write("empty.fx", ""), EffectFileRead::read, ""},
        {sized("largest.fx", kLargestEffectFile), EffectFileRead::read, std::string(kLargestEffectFile, '\0')},
        {sized("too_large.fx", kLargestEffectFile + 1), EffectFileRead::refused, "it is larger than 16 MiB"},
        {path("fifo"), EffectFileRead::refused, "it is a FIFO, not a regular file"},
        {"/dev/zero", EffectFileRead::refused, "it is a device, not a regular file"},
        {path("directory"), EffectFileRead::refused, "it is a directory, not a regular file"},
        {path("missing.fx"), EffectFileRead::missing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text;
        std::string why;
        EXPECT_EQ(readEffectFile(c.file.c_str(), text, why), c.result);
        EXPECT_EQ(c.result == EffectFileRead::refused ? why : text, c.textOrWhy);
    }
}

}  // namespace
}  // namespace platform::fx
