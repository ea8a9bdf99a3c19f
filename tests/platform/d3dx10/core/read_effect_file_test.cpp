// Covers two sources: core/read_effect_file, and core/create_from_file around the read.
// Reading the effect file: a regular file of at most kLargestEffectFile bytes is read whole;
// anything else is refused at once with the reason, and a file that cannot be opened is missing.
// Around the read, memory running out in either backend's build is a failed creation.
#include "platform/d3dx10/core/create_from_file.h"
#include "platform/d3dx10/core/read_effect_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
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
        {sized("largest.fx", kLargestEffectFile), EffectFileRead::read,
         std::string(kLargestEffectFile, '\0')},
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

// Either backend's build may run out of memory anywhere (std::bad_alloc): the call then fails
// with E_OUTOFMEMORY and one line that says so, and no effect, as Direct3D reports it.
TEST_F(EffectFileTest, MemoryRunningOutInTheBuildIsAFailedCreation) {
    const std::string file = write("plain.fx", "technique10 tech {}\n");
    int notADevice = 0;  // the build below never uses the device
    ID3D10Effect* effect = reinterpret_cast<ID3D10Effect*>(&notADevice);
    ID3D10Blob* errors = nullptr;
    HRESULT reported = S_OK;
    const EffectFromFileCall call{
        file.c_str(), nullptr, nullptr, "fx_4_0", 0,        0, reinterpret_cast<ID3D10Device*>(&notADevice),
        nullptr,      nullptr, &effect, &errors,  &reported};
    bool built = false;
    testing::internal::CaptureStderr();
    const HRESULT hr =
        createEffectFromFile(call, true, [&](const std::string& source, std::vector<Diagnostic>&) -> HRESULT {
            EXPECT_EQ(source, "technique10 tech {}\n");
            built = true;
            throw std::bad_alloc();
        });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(built);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(reported, E_OUTOFMEMORY);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(said, "D3DX10CreateEffectFromFileA: out of memory while the effect was built\n");
    if (errors) errors->Release();
}

}  // namespace
}  // namespace platform::fx
