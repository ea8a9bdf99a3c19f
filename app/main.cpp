// The program's entry: reads and prepares the model, opens the window, creates the render
// resources and runs the message pump, which renders a frame whenever no message is waiting.
#include <windows.h>

#include <new>
#include <string>

#include "app/main_window.h"
#include "app/message_pump.h"
#include "app/prepare_model.h"
#include "app/view_state.h"
#include "render/render_resources.h"

namespace {

// User-visible texts, code page 932 bytes for the ANSI calls.
// "STLファイルエラー"
const char kLoadErrorCaption[] = "STL\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x47\x83\x89\x81\x5b";
// "STLファイルが見つかりませんでした。"
const char kLoadErrorText[] =
    "STL\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
    "\x82\xc5\x82\xb5\x82\xbd\x81\x42";

const char kDefaultModelPath[] = "Saba2.stl";

// The render resources; memory running out while they are made fails like any other step.
bool createResources(RenderResources& resources, HWND window, const PreparedModel& model) {
    try {
        return resources.create(window, model.vertices, model.indices, model.bounds);
    } catch (const std::bad_alloc&) {
        OutputDebugStringA("out of memory while the render resources were made\n");
        return false;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    (void)hPrevInstance;

    // The whole command line is the path, blanks and quotes included; empty means the default.
    std::string modelPath = lpCmdLine[0] == '\0' ? kDefaultModelPath : lpCmdLine;

    // Read the model: the only failure the user is told about, before any window exists.
    PreparedModel model;
    if (!prepareModel(modelPath.c_str(), model)) {
        MessageBoxA(nullptr, kLoadErrorText, kLoadErrorCaption, MB_OK);
        return -1;
    }

    // The window, then the device on it, then the view and the loop. A failure here ends the
    // start-up with exit code 0; the step that failed says why in the debugger output.
    HWND window = createMainWindow(hInstance);
    if (window) {
        ShowWindow(window, nShowCmd);
        RenderResources resources;
        if (createResources(resources, window, model)) {
            ViewState view(model.bounds);
            runMessagePump(resources, view);
        }
        resources.release();
    }
    return 0;
}
