// The compiler process: glslang runs in a process of its own, so that a crash of glslang's on
// some effect text is a failed effect build and not the end of the viewer.
//
// It is forked at the very start of main, while the process has one thread and neither SDL nor
// Mesa has done anything: a fork from a process with other threads or an X connection inherits
// locks held by threads that do not exist in the child (what once hung a message box). It stays
// single-threaded, makes glslang's tables at once (while the viewer reads its model) and then
// answers GlslangJobs over a socket, one at a time, until the socket closes.
//
// Where it was not started (the layer's tests, a fork refused), the effect build runs glslang
// in the calling process.
#pragma once

#include "platform/d3dx10/fx_glslang.h"

#include <string>

namespace platform::fx {

// Forks the compiler process; call it before any thread, window or GL context exists. False
// when it could not be made (the effect build then runs glslang in this process). Called again
// once the compiler process has stopped, it forks a new one (the fuzzer does, from a process
// with threads of its own; the viewer never does).
bool startCompilerProcess();

// Ends the compiler process and waits for it. Does nothing when none runs.
void stopCompilerProcess();

// Whether startCompilerProcess made a compiler process (running or stopped since).
bool compilerProcessStarted();

// How the compiler process ended: "signal 11", "out of memory", "exit status 1".
struct CompilerStop {
    bool onThisJob = false;  // it died while it ran this job (else it had died before)
    std::string how;
};

// Has the compiler process run the job. False when it is gone; `stop` then says when and how.
bool runInCompilerProcess(const GlslangJob& job, GlslangAnswer& answer, CompilerStop& stop);

}  // namespace platform::fx
