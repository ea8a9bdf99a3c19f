// A regular file opened for one whole read, the reader's only door to the file system.
// Internal to mesh/: the system calls stay in regular_file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// Opening never waits: a FIFO without a writer or a device that has nothing to say cannot
// hold the program up. Anything but a regular file (a directory, a FIFO, a socket, a device)
// is refused at open, before its length is asked for or any memory is set aside for it.
class RegularFile {
public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile() { close(); }

    // Opens path for reading, with no sharing restriction; false when it cannot be opened or
    // is not a regular file.
    bool open(const char* path);

    // The length of the open file in bytes, as found when it was opened.
    uint64_t size() const { return size_; }

    // Reads exactly size bytes from the current position into buffer (several system reads
    // where one cannot take them all); false on an error or when the file ends first.
    bool read(void* buffer, size_t size);

    // Reads exactly size bytes at offset into buffer without moving the current position;
    // false on an error or when the file ends first. Threads may call it at once where
    // kPositionalReads holds; elsewhere it is one seek and read, for one thread at a time.
    bool readAt(uint64_t offset, void* buffer, size_t size);
    static const bool kPositionalReads;

    void close();

private:
    intptr_t handle_ = -1;  // a file descriptor, a HANDLE or a FILE*, by platform
    uint64_t size_ = 0;
};
