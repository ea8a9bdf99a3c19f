// Starts a program as its debugger and records what it passes to OutputDebugString: the way a
// developer on Windows sees the viewer's effect errors.
// Usage: debug_output OUTFILE PROGRAM [ARG...]
//   OUTFILE receives each debug string's bytes, each followed by one zero byte.
//   The program's command line is PROGRAM in quotes, then the ARGs joined by blanks.
//   Ends by writing "exit code 0xXXXXXXXX" (the program's whole exit code) to stdout, and exits
//   with its low byte, or with 125 when the program cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: debug_output OUTFILE PROGRAM [ARG...]\n");
        return 125;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "debug_output: cannot write %s\n", argv[1]);
        return 125;
    }
    std::string commandLine = std::string("\"") + argv[2] + "\"";
    for (int i = 3; i < argc; ++i) commandLine += std::string(" ") + argv[i];
    std::vector<char> commandBuffer(commandLine.begin(), commandLine.end());
    commandBuffer.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandBuffer.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "debug_output: cannot start %s (error %lu)\n", argv[2],
                     static_cast<unsigned long>(GetLastError()));
        return 125;
    }

    DWORD exitCode = 0;
    bool firstBreakpoint = true;
    for (;;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, INFINITE)) {
            std::fprintf(stderr, "debug_output: WaitForDebugEvent failed (error %lu)\n",
                         static_cast<unsigned long>(GetLastError()));
            return 125;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is the debugger's to take; everything else goes back to
            // the program.
            if (firstBreakpoint && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                firstBreakpoint = false;
            } else {
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            std::vector<char> bytes(info.nDebugStringLength);
            SIZE_T read = 0;
            if (info.fUnicode || bytes.empty() ||
                !ReadProcessMemory(process.hProcess, info.lpDebugStringData, bytes.data(), bytes.size(),
                                   &read)) {
                std::fprintf(stderr, "debug_output: a debug string could not be read\n");
                read = 0;
            }
            // The length counts the terminating zero; the text ends at the first zero.
            size_t length = 0;
            while (length < read && bytes[length] != '\0') ++length;
            std::fwrite(bytes.data(), 1, length, out);
            std::fputc('\0', out);
            std::fflush(out);
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            if (event.dwProcessId == process.dwProcessId) exitCode = event.u.ExitProcess.dwExitCode;
            break;
        default: break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT && event.dwProcessId == process.dwProcessId)
            break;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::fclose(out);
    std::printf("exit code 0x%08lx\n", static_cast<unsigned long>(exitCode));
    return static_cast<int>(exitCode & 0xff);
}
