// The start-up code of the program: Linux `main` hands the command line over to WinMain, as the
// Windows start-up code does: the text after the program name, here the arguments joined by
// single blanks.
#include "platform/common/window_work.h"
#include "platform/win32/win32_layer.h"

#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    int exitCode = WinMain(platform::processInstance(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    // The layer's own thread, if it still runs (a start-up that ended before the effect), ends
    // before anything of the process goes.
    platform::finishWindowWork();
    platform::shutdownWindowing();
    return exitCode;
}
