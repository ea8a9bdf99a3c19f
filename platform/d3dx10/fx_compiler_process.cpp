// The compiler process and its socket; see fx_compiler_process.h.
#include "platform/d3dx10/fx_compiler_process.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>

#include <cerrno>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::fx {
namespace {

// The compiler process's exit status when glslang ran out of memory.
constexpr int kOutOfMemoryStatus = 86;
// No field of a job or an answer is larger (the effect file itself is bounded far below it).
constexpr uint32_t kLargestField = 256u << 20;

struct Server {
    pid_t pid = -1;
    int socket = -1;
    std::string how;  // how it ended, once it has
};
Server server;

// --- the wire: each field is a 32-bit length (or value) followed by its bytes ---

bool writeAll(int fd, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that has died is an error result, not a SIGPIPE.
        const ssize_t sent = ::send(fd, next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        next += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    char* next = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, next, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        next += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeNumber(int fd, uint32_t value) { return writeAll(fd, &value, sizeof value); }

bool readNumber(int fd, uint32_t& value) { return readAll(fd, &value, sizeof value); }

bool writeBytes(int fd, const void* data, size_t size) {
    return size <= kLargestField && writeNumber(fd, static_cast<uint32_t>(size)) && writeAll(fd, data, size);
}

bool readString(int fd, std::string& text) {
    uint32_t size = 0;
    if (!readNumber(fd, size) || size > kLargestField) return false;
    text.resize(size);
    return readAll(fd, text.data(), size);
}

bool sendJob(int fd, const GlslangJob& job) {
    return writeNumber(fd, job.kind == GlslangJob::Kind::preprocess ? 0 : 1) &&
           writeNumber(fd, job.vertex ? 1 : 0) &&
           writeBytes(fd, job.entryPoint.data(), job.entryPoint.size()) &&
           writeBytes(fd, job.text.data(), job.text.size()) &&
           writeBytes(fd, job.preamble.data(), job.preamble.size());
}

bool receiveJob(int fd, GlslangJob& job) {
    uint32_t kind = 0;
    uint32_t vertex = 0;
    if (!readNumber(fd, kind) || !readNumber(fd, vertex)) return false;
    job.kind = kind == 0 ? GlslangJob::Kind::preprocess : GlslangJob::Kind::compile;
    job.vertex = vertex != 0;
    return readString(fd, job.entryPoint) && readString(fd, job.text) && readString(fd, job.preamble);
}

bool sendAnswer(int fd, const GlslangAnswer& answer) {
    return writeNumber(fd, answer.ok ? 1 : 0) && writeNumber(fd, answer.entryPointMissing ? 1 : 0) &&
           writeBytes(fd, answer.log.data(), answer.log.size()) &&
           writeBytes(fd, answer.preprocessed.data(), answer.preprocessed.size()) &&
           writeBytes(fd, answer.spirv.data(), answer.spirv.size() * sizeof(unsigned int));
}

bool receiveAnswer(int fd, GlslangAnswer& answer) {
    uint32_t ok = 0;
    uint32_t missing = 0;
    std::string spirvBytes;
    if (!readNumber(fd, ok) || !readNumber(fd, missing) || !readString(fd, answer.log) ||
        !readString(fd, answer.preprocessed) || !readString(fd, spirvBytes) ||
        spirvBytes.size() % sizeof(unsigned int) != 0) {
        return false;
    }
    answer.ok = ok != 0;
    answer.entryPointMissing = missing != 0;
    answer.spirv.resize(spirvBytes.size() / sizeof(unsigned int));
    if (!spirvBytes.empty()) std::memcpy(answer.spirv.data(), spirvBytes.data(), spirvBytes.size());
    return true;
}

// --- the compiler process ---

// A crash of glslang's ends the compiler process by its signal, for the viewer to see: no
// handler inherited from the viewer (a sanitizer's, a fuzzer's) reports it as the viewer's own,
// and no core file is written.
void dieByDefault() {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) std::signal(sig, SIG_DFL);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

[[noreturn]] void serve(int fd) {
    dieByDefault();
    try {
        warmUpGlslang();
        for (;;) {
            GlslangJob job;
            if (!receiveJob(fd, job)) break;  // the viewer closed its end, or ended
            if (!sendAnswer(fd, runGlslangJob(job))) break;
        }
    } catch (const std::bad_alloc&) {
        _exit(kOutOfMemoryStatus);
    }
    // _exit: the viewer's static objects and exit handlers are the viewer's, not ours.
    _exit(0);
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus) return "out of memory";
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// The compiler process is gone or speaks nonsense: it is ended for good and reaped.
void endServer() {
    ::close(server.socket);
    server.socket = -1;
    int status = 0;
    while (::waitpid(server.pid, &status, 0) < 0 && errno == EINTR) {
    }
    server.how = describe(status);
}

}  // namespace

bool startCompilerProcess() {
    if (server.socket >= 0) return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (pid == 0) {
        ::close(ends[0]);
        serve(ends[1]);
    }
    ::close(ends[1]);
    server.pid = pid;
    server.socket = ends[0];
    return true;
}

void stopCompilerProcess() {
    if (server.socket < 0) return;
    // No job is under way; one still making its tables need not finish them.
    ::kill(server.pid, SIGKILL);
    endServer();
}

bool compilerProcessStarted() { return server.pid > 0; }

bool runInCompilerProcess(const GlslangJob& job, GlslangAnswer& answer, CompilerStop& stop) {
    stop = CompilerStop{};
    if (server.socket < 0) {
        stop.how = server.how;
        return false;
    }
    if (sendJob(server.socket, job) && receiveAnswer(server.socket, answer)) return true;
    // An answer cut short is a compiler that died; one that makes no sense is ended here.
    ::kill(server.pid, SIGKILL);
    endServer();
    stop.onThisJob = true;
    stop.how = server.how;
    return false;
}

}  // namespace platform::fx
