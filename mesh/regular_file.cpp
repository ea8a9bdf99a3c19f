#include "mesh/regular_file.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <climits>
#include <cstdio>
#endif

// The most one system read is asked for: Linux moves at most about 2 GB per call, and
// ReadFile takes a 32-bit count.
static constexpr size_t kChunk = 0x40000000u;

// One system read of at most kChunk bytes into next: the count read, 0 on an error or at the
// end of the file.
static size_t readChunk(intptr_t handle, char* next, size_t chunk);
static size_t readChunkAt(intptr_t handle, uint64_t offset, char* next, size_t chunk);

#if defined(_WIN32)

bool RegularFile::open(const char* path) {
    close();
    // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS; pipes, consoles and
    // devices open, and are refused by their type.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart < 0) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = static_cast<uint64_t>(length.QuadPart);
    return true;
}

static size_t readChunk(intptr_t handle, char* next, size_t chunk) {
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), next, static_cast<DWORD>(chunk), &got, nullptr)) return 0;
    return got;
}

// ReadFile with an offset in its OVERLAPPED record reads there on a synchronous handle too.
static size_t readChunkAt(intptr_t handle, uint64_t offset, char* next, size_t chunk) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), next, static_cast<DWORD>(chunk), &got, &at)) return 0;
    return got;
}

const bool RegularFile::kPositionalReads = true;

void RegularFile::close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    size_ = 0;
}

#elif defined(__unix__) || defined(__APPLE__)

bool RegularFile::open(const char* path) {
    close();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file, whose reads never wait.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<uint64_t>(status.st_size);
    return true;
}

static size_t readChunk(intptr_t handle, char* next, size_t chunk) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle), next, chunk);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return 0;
    }
}

static size_t readChunkAt(intptr_t handle, uint64_t offset, char* next, size_t chunk) {
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(handle), next, chunk, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return 0;
    }
}

const bool RegularFile::kPositionalReads = true;

void RegularFile::close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
    size_ = 0;
}

#else

// Plain C++ only: no way to ask what kind of file this is, so the length is where a seek to
// the end lands.
bool RegularFile::open(const char* path) {
    close();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = static_cast<uint64_t>(length);
    return true;
}

static size_t readChunk(intptr_t handle, char* next, size_t chunk) {
    return std::fread(next, 1, chunk, reinterpret_cast<std::FILE*>(handle));
}

// A seek and a read: the stream has one position, so one thread at a time.
static size_t readChunkAt(intptr_t handle, uint64_t offset, char* next, size_t chunk) {
    std::FILE* file = reinterpret_cast<std::FILE*>(handle);
    if (offset > uint64_t(LONG_MAX) || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return std::fread(next, 1, chunk, file);
}

const bool RegularFile::kPositionalReads = false;

void RegularFile::close() {
    if (handle_ != -1) std::fclose(reinterpret_cast<std::FILE*>(handle_));
    handle_ = -1;
    size_ = 0;
}

#endif

bool RegularFile::read(void* buffer, size_t size) {
    if (handle_ == -1) return false;
    char* next = static_cast<char*>(buffer);
    while (size > 0) {
        const size_t got = readChunk(handle_, next, size < kChunk ? size : kChunk);
        if (got == 0) return false;
        next += got;
        size -= got;
    }
    return true;
}

bool RegularFile::readAt(uint64_t offset, void* buffer, size_t size) {
    if (handle_ == -1) return false;
    char* next = static_cast<char*>(buffer);
    while (size > 0) {
        const size_t got = readChunkAt(handle_, offset, next, size < kChunk ? size : kChunk);
        if (got == 0) return false;
        next += got;
        offset += got;
        size -= got;
    }
    return true;
}
