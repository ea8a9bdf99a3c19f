// The compiler process: glslang and SPIRV-Cross run in a process of their own, so that a crash
// of theirs on some effect text is a failed effect build and not the end of the viewer.
//
// It is forked at the very start of main, while the process has one thread and neither SDL nor
// Mesa has done anything: a fork from a process with other threads or an X connection inherits
// locks held by threads that do not exist in the child (what once hung a message box). It makes
// glslang's tables at once (while the viewer reads its model) and then answers GlslangJobs over
// a socket, one at a time, each on a thread of its own stack size (glslang.h), until the
// socket closes.
//
// It is held to the viewer: it has an address space of its own bound (kCompilerMemoryBytes
// above what it inherits, past which a job fails as out of memory; not in an AddressSanitizer
// build, whose allocator aborts instead), it is killed when the
// viewer ends however it ends, and the viewer waits for no answer past the job's deadline (it
// then kills the process).
//
// Where it was not started (the layer's tests, a fork refused), the effect build runs its jobs
// in the calling process, without a deadline.
#pragma once

#include "platform/d3dx10/gl/glslang.h"

#include <chrono>
#include <cstddef>
#include <string>

#include <sys/types.h>

// Whether this is an AddressSanitizer build (GCC's macro; clang's feature test).
#if defined(__SANITIZE_ADDRESS__)
#define MRTVIEWER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRTVIEWER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MRTVIEWER_ADDRESS_SANITIZER
#define MRTVIEWER_ADDRESS_SANITIZER 0
#endif

namespace platform::fx {

// What a job may take of the compiler process's address space, on top of what it has at the
// fork and of its job thread's stack. The program's effect takes a few tens of MiB.
constexpr size_t kCompilerMemoryBytes = size_t{1} << 30;

// Forks the compiler process; call it before any thread, window or GL context exists. False
// when it could not be made (the effect build then runs glslang in this process). Called again
// once the compiler process has stopped, it forks a new one (the fuzzer does, from a process
// with threads of its own; the viewer never does).
bool startCompilerProcess();

// Ends the compiler process and waits for it. Does nothing when none runs.
void stopCompilerProcess();

// Whether startCompilerProcess made a compiler process (running or stopped since).
bool compilerProcessStarted();

// The running compiler process's id, -1 when none runs (for the layer's tests).
pid_t compilerProcessId();

// How the compiler process ended: "signal 11", "out of memory", "exit status 1", or that it
// was killed at a deadline.
struct CompilerStop {
    bool onThisJob = false;     // it died while it ran this job (else it had died before)
    bool pastDeadline = false;  // this job: it had not answered by the deadline, and was killed
    size_t shadersDone = 0;     // this job: the shaders it had answered for before it stopped
    std::string how;
};

// Has the compiler process run the job, answering by `deadline`. False when it is gone or did
// not answer in time; `stop` then says when and how.
bool runInCompilerProcess(const GlslangJob& job, GlslangAnswer& answer, CompilerStop& stop,
                          std::chrono::steady_clock::time_point deadline);

}  // namespace platform::fx
