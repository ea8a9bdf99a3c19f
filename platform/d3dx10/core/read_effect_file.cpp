/*
 * Opens a path, checks that it leads to a regular file within the size limit, and reads its bytes
 * into a string. Both builds take the same steps: a failed open gives `missing`, and after that
 * the result stays `refused` until the read has succeeded, with `why` set on each refusal. The
 * type and length are asked of the open handle, not of the path, so the file that was checked is
 * the file that is read. The text is sized only after the length has passed the limit. Once open,
 * the handle is closed at the single exit.
 */
#include "platform/d3dx10/core/read_effect_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::fx {
namespace {

// The text refusing a file that is larger than kLargestEffectFile.
std::string tooLarge() { return "it is larger than " + std::to_string(kLargestEffectFile >> 20) + " MiB"; }

}  // namespace

#if defined(_WIN32)

EffectFileRead readEffectFile(const char* path, std::string& text, std::string& why) {
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes, consoles and
    // devices open and are refused by their type.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return EffectFileRead::missing;
    EffectFileRead result = EffectFileRead::refused;
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        why = "it is not a regular file";
    } else if (!GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        why = "its length cannot be found";
    } else if (static_cast<uint64_t>(length.QuadPart) > kLargestEffectFile) {
        why = tooLarge();
    } else {
        text.resize(static_cast<size_t>(length.QuadPart));
        DWORD got = 0;
        // An empty file succeeds without a ReadFile call, and got stays 0. The DWORD cast loses
        // nothing, as the length is at most 16 MiB by now.
        const BOOL ok =
            text.empty() || ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
        // The file may have become shorter since its length was taken, so the text is cut to the
        // bytes received.
        if (ok) text.resize(got);
        result = ok ? EffectFileRead::read : EffectFileRead::refused;
        if (!ok) why = "it cannot be read";
    }
    CloseHandle(file);
    return result;
}

#else

namespace {

// Called only for files that are not regular; the words complete a message such as "it is a FIFO,
// not a regular file".
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Reads up to text.size() bytes; the text ends where the file did.
bool readWhole(int fd, std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        // A signal interrupted the call before any byte arrived, so the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    text.resize(done);
    return true;
}

}  // namespace

EffectFileRead readEffectFile(const char* path, std::string& text, std::string& why) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer; it changes nothing for a
    // regular file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return EffectFileRead::missing;
    EffectFileRead result = EffectFileRead::refused;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        why = "its kind cannot be found";
    } else if (!S_ISREG(status.st_mode)) {
        why = std::string("it is ") + kindOf(status.st_mode) + ", not a regular file";
    } else if (static_cast<uint64_t>(status.st_size) > kLargestEffectFile) {
        why = tooLarge();
    } else {
        text.resize(static_cast<size_t>(status.st_size));
        result = readWhole(fd, text) ? EffectFileRead::read : EffectFileRead::refused;
        if (result != EffectFileRead::read) why = "it cannot be read";
    }
    ::close(fd);
    return result;
}

#endif

}  // namespace platform::fx
