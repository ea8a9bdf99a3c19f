// The compiler process and its socket; see compiler_process.h.
#include "platform/d3dx10/gl/compiler_process.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::fx {
namespace {

using Clock = std::chrono::steady_clock;

// The compiler process's exit status when a job ran out of memory.
constexpr int kOutOfMemoryStatus = 86;
// No field of a job or an answer is larger (the effect file itself is bounded far below it).
constexpr uint32_t kLargestField = 256u << 20;
// Nor has a job or an answer more items in a list.
constexpr uint32_t kLargestCount = 1u << 24;

struct Server {
    pid_t pid = -1;
    int socket = -1;
    std::string how;  // how it ended, once it has
};
Server server;

// --- the wire: each field is a 32-bit length (or value) followed by its bytes ---

// One end of the socket. With a deadline, no call waits past it (the viewer's end); without
// one, calls block (the compiler process's end).
struct Channel {
    int fd = -1;
    std::optional<Clock::time_point> deadline;
    bool pastDeadline = false;

    // Waits until the socket is ready for `events`; false past the deadline.
    bool wait(short events) {
        if (!deadline) return true;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() < 0) {
                pastDeadline = true;
                return false;
            }
            pollfd p{fd, events, 0};
            // Rounded up, so that a wait never ends just before the deadline.
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    bool writeAll(const void* data, size_t size) {
        const char* next = static_cast<const char*>(data);
        while (size > 0) {
            if (!wait(POLLOUT)) return false;
            // MSG_NOSIGNAL: a peer that has died is an error result, not a SIGPIPE.
            const ssize_t sent = ::send(fd, next, size, MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0));
            if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (sent <= 0) return false;
            next += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    bool readAll(void* data, size_t size) {
        char* next = static_cast<char*>(data);
        while (size > 0) {
            if (!wait(POLLIN)) return false;
            const ssize_t got = ::recv(fd, next, size, deadline ? MSG_DONTWAIT : 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (got <= 0) return false;
            next += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    bool writeNumber(uint32_t value) { return writeAll(&value, sizeof value); }
    bool readNumber(uint32_t& value) { return readAll(&value, sizeof value); }
    bool readCount(uint32_t& count) { return readNumber(count) && count <= kLargestCount; }

    bool writeBytes(const void* data, size_t size) {
        return size <= kLargestField && writeNumber(static_cast<uint32_t>(size)) && writeAll(data, size);
    }
    bool writeString(const std::string& text) { return writeBytes(text.data(), text.size()); }

    bool readString(std::string& text) {
        uint32_t size = 0;
        if (!readNumber(size) || size > kLargestField) return false;
        text.resize(size);
        return readAll(text.data(), size);
    }
};

bool sendJob(Channel& c, const GlslangJob& job) {
    if (!c.writeNumber(job.kind == GlslangJob::Kind::preprocess ? 0 : 1) || !c.writeString(job.text) ||
        !c.writeString(job.preamble) || !c.writeNumber(static_cast<uint32_t>(job.cbuffers.size()))) {
        return false;
    }
    for (const std::string& name : job.cbuffers)
        if (!c.writeString(name)) return false;
    if (!c.writeNumber(static_cast<uint32_t>(job.shaders.size()))) return false;
    for (const ShaderRequest& request : job.shaders)
        if (!c.writeNumber(request.vertex ? 1 : 0) || !c.writeString(request.entryPoint)) return false;
    if (!c.writeNumber(static_cast<uint32_t>(job.functions.size()))) return false;
    for (const FunctionDef& f : job.functions) {
        if (!c.writeString(f.name) || !c.writeNumber(static_cast<uint32_t>(f.begin)) ||
            !c.writeNumber(static_cast<uint32_t>(f.end)) ||
            !c.writeBytes(f.callees.data(), f.callees.size() * sizeof(int)))
            return false;
    }
    return c.writeBytes(job.globalCallees.data(), job.globalCallees.size() * sizeof(int));
}

bool readInts(Channel& c, std::vector<int>& values) {
    std::string bytes;
    if (!c.readString(bytes) || bytes.size() % sizeof(int) != 0) return false;
    values.resize(bytes.size() / sizeof(int));
    if (!bytes.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return true;
}

bool receiveJob(Channel& c, GlslangJob& job) {
    uint32_t kind = 0;
    uint32_t count = 0;
    if (!c.readNumber(kind) || !c.readString(job.text) || !c.readString(job.preamble) || !c.readCount(count))
        return false;
    job.kind = kind == 0 ? GlslangJob::Kind::preprocess : GlslangJob::Kind::compile;
    job.cbuffers.resize(count);
    for (std::string& name : job.cbuffers)
        if (!c.readString(name)) return false;
    if (!c.readCount(count)) return false;
    job.shaders.resize(count);
    for (ShaderRequest& request : job.shaders) {
        uint32_t vertex = 0;
        if (!c.readNumber(vertex) || !c.readString(request.entryPoint)) return false;
        request.vertex = vertex != 0;
    }
    if (!c.readCount(count)) return false;
    job.functions.resize(count);
    for (FunctionDef& f : job.functions) {
        uint32_t begin = 0;
        uint32_t end = 0;
        if (!c.readString(f.name) || !c.readNumber(begin) || !c.readNumber(end) || !readInts(c, f.callees))
            return false;
        f.begin = begin;
        f.end = end;
    }
    return readInts(c, job.globalCallees);
}

bool sendShader(Channel& c, const ShaderResult& result) {
    const CompiledShader& s = result.shader;
    if (!c.writeNumber(static_cast<uint32_t>(result.outcome)) || !c.writeString(result.log) ||
        !c.writeNumber(s.vertex ? 1 : 0) || !c.writeString(s.entryPoint) || !c.writeString(s.glsl) ||
        !c.writeNumber(static_cast<uint32_t>(s.blocks.size()))) {
        return false;
    }
    for (const UniformBlock& b : s.blocks) {
        if (!c.writeString(b.name) || !c.writeNumber(b.binding) || !c.writeNumber(b.size) ||
            !c.writeNumber(static_cast<uint32_t>(b.members.size())))
            return false;
        for (const UniformMember& m : b.members) {
            if (!c.writeString(m.name) || !c.writeNumber(m.offset) || !c.writeNumber(m.matrixStride) ||
                !c.writeNumber(m.spirvRowMajor ? 1 : 0))
                return false;
        }
    }
    if (!c.writeNumber(static_cast<uint32_t>(s.samplers.size()))) return false;
    for (const CombinedSampler& sampler : s.samplers) {
        if (!c.writeString(sampler.texture) || !c.writeString(sampler.sampler) ||
            !c.writeNumber(sampler.unit))
            return false;
    }
    return c.writeBytes(s.inputs.data(), s.inputs.size() * sizeof(gl::InputSignatureElement));
}

bool receiveShader(Channel& c, ShaderResult& result) {
    CompiledShader& s = result.shader;
    uint32_t outcome = 0;
    uint32_t vertex = 0;
    uint32_t count = 0;
    if (!c.readNumber(outcome) || outcome > static_cast<uint32_t>(ShaderResult::Outcome::notTranslated) ||
        !c.readString(result.log) || !c.readNumber(vertex) || !c.readString(s.entryPoint) ||
        !c.readString(s.glsl) || !c.readCount(count)) {
        return false;
    }
    result.outcome = static_cast<ShaderResult::Outcome>(outcome);
    s.vertex = vertex != 0;
    s.blocks.resize(count);
    for (UniformBlock& b : s.blocks) {
        if (!c.readString(b.name) || !c.readNumber(b.binding) || !c.readNumber(b.size) || !c.readCount(count))
            return false;
        b.members.resize(count);
        for (UniformMember& m : b.members) {
            uint32_t rowMajor = 0;
            if (!c.readString(m.name) || !c.readNumber(m.offset) || !c.readNumber(m.matrixStride) ||
                !c.readNumber(rowMajor))
                return false;
            m.spirvRowMajor = rowMajor != 0;
        }
    }
    if (!c.readCount(count)) return false;
    s.samplers.resize(count);
    for (CombinedSampler& sampler : s.samplers) {
        if (!c.readString(sampler.texture) || !c.readString(sampler.sampler) || !c.readNumber(sampler.unit))
            return false;
    }
    std::string inputs;
    if (!c.readString(inputs) || inputs.size() % sizeof(gl::InputSignatureElement) != 0) return false;
    s.inputs.resize(inputs.size() / sizeof(gl::InputSignatureElement));
    if (!inputs.empty()) std::memcpy(s.inputs.data(), inputs.data(), inputs.size());
    return true;
}

// After the shaders' results, each sent as it is made: what a preprocess job answers.
bool sendEnd(Channel& c, const GlslangAnswer& answer) {
    return c.writeNumber(answer.ok ? 1 : 0) && c.writeString(answer.log) &&
           c.writeString(answer.preprocessed);
}

bool receiveEnd(Channel& c, GlslangAnswer& answer) {
    uint32_t ok = 0;
    if (!c.readNumber(ok) || !c.readString(answer.log) || !c.readString(answer.preprocessed)) return false;
    answer.ok = ok != 0;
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

// The process's address space now (VmSize), in bytes; 0 when /proc does not say.
size_t addressSpaceNow() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
    }
    std::fclose(status);
    return static_cast<size_t>(kib) * 1024;
}

// What it inherited, its job thread's stack and kCompilerMemoryBytes: past that, allocations
// fail (std::bad_alloc, an out-of-memory exit). A lower limit the viewer was given stays.
void boundMemory() {
#if MRTVIEWER_ADDRESS_SANITIZER
    // AddressSanitizer's allocator reports a failed allocation as an error of its own and aborts
    // (its reserved shadow and heap make the address space meaningless anyway): the sanitizer
    // build has the deadline only.
    return;
#endif
    const size_t now = addressSpaceNow();
    if (now == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    const rlim_t bound = static_cast<rlim_t>(now + kCompilerStackBytes + kCompilerMemoryBytes);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= bound) return;
    limit.rlim_cur = bound;
    setrlimit(RLIMIT_AS, &limit);
}

// Killed when the viewer ends, however it ends; and if it has already ended (between the fork
// and here), ended now.
void dieWithViewer(pid_t viewer) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != viewer) _exit(0);
}

[[noreturn]] void serve(int fd, pid_t viewer) {
    dieWithViewer(viewer);
    dieByDefault();
    boundMemory();
    Channel channel{fd, std::nullopt, false};
    try {
        warmUpGlslang();
        for (;;) {
            GlslangJob job;
            if (!receiveJob(channel, job)) break;  // the viewer closed its end, or ended
            // Each shader goes back as soon as it is made: the viewer knows which one a crash
            // was on. A viewer that is gone ends this process.
            const GlslangAnswer answer = runGlslangJob(job, [&](const ShaderResult& result) {
                if (!sendShader(channel, result)) _exit(0);
            });
            if (!sendEnd(channel, answer)) break;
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

// The compiler process is gone, speaks nonsense or is late: it is ended for good and reaped.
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
    const pid_t viewer = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (pid == 0) {
        ::close(ends[0]);
        serve(ends[1], viewer);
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

pid_t compilerProcessId() { return server.socket >= 0 ? server.pid : -1; }

bool runInCompilerProcess(const GlslangJob& job, GlslangAnswer& answer, CompilerStop& stop,
                          Clock::time_point deadline) {
    stop = CompilerStop{};
    if (server.socket < 0) {
        stop.how = server.how;
        return false;
    }
    Channel channel{server.socket, deadline, false};
    answer = GlslangAnswer{};
    bool answered = sendJob(channel, job);
    for (size_t i = 0; answered && i < job.shaders.size(); ++i) {
        ShaderResult result;
        answered = receiveShader(channel, result);
        if (answered) answer.shaders.push_back(std::move(result));
    }
    if (answered && receiveEnd(channel, answer)) return true;
    // An answer cut short is a compiler that died; one that makes no sense or comes too late is
    // ended here.
    ::kill(server.pid, SIGKILL);
    endServer();
    stop.onThisJob = true;
    stop.pastDeadline = channel.pastDeadline;
    stop.shadersDone = answer.shaders.size();
    if (stop.pastDeadline) server.how = "killed at its deadline";
    stop.how = server.how;
    return false;
}

}  // namespace platform::fx
