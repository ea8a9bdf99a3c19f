// The start-up code of the program: Linux `main` hands the command line over to WinMain, as the
// Windows start-up code does: the text after the program name, here the arguments joined by
// single blanks.
#include "platform/common/hung_work.h"
#include "platform/d3dx10/gl/compiler_process.h"
#include "platform/win32/inherited_state.h"
#include "platform/win32/session_bus.h"
#include "platform/win32/win32_layer.h"

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // Before any descriptor is opened: closed standard streams are /dev/null, so that neither
    // the compiler process's socket nor the X connection becomes fd 1 or 2.
    platform::keepStandardStreamsOpen();
    // First of all, while this process has one thread and neither SDL nor Mesa has started:
    // the process the effect's shaders are compiled in (d3dx10/gl/compiler_process.h). It makes
    // glslang's tables while the program reads its model. Where it cannot be made, the effect
    // is compiled in this process.
    platform::fx::startCompilerProcess();
    // Before SDL starts: no session bus launched through PATH.
    platform::keepSessionBusFromLaunching();

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int exitCode = WinMain(platform::processInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    if (platform::driverWorkHung()) {
        // The driver's drawing threads are still on the hung frame, and its teardown (at the
        // display's close, or at exit) would wait for them: the process ends here.
        std::fflush(nullptr);
        ::_exit(exitCode);
    }
    platform::shutdownWindowing();
    platform::fx::stopCompilerProcess();
    return exitCode;
}
