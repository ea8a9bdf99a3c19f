// The program's entry: reads and prepares the model, opens the window, creates the render
// resources and runs the message pump, which renders a frame whenever no message is waiting.
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "app/view_state.h"
#include "app/window_proc.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "render/render_frame.h"
#include "render/render_resources.h"

namespace {

// User-visible texts, code page 932 bytes for the ANSI calls.
// "マルチレンダーターゲットサンプルプログラム": the window class name and the window title.
const char kTitle[] =
    "\x83\x7d\x83\x8b\x83\x60\x83\x8c\x83\x93\x83\x5f\x81\x5b\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67"
    "\x83\x54\x83\x93\x83\x76\x83\x8b\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80";
// "STLファイルエラー"
const char kLoadErrorCaption[] = "STL\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x47\x83\x89\x81\x5b";
// "STLファイルが見つかりませんでした。"
const char kLoadErrorText[] =
    "STL\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
    "\x82\xc5\x82\xb5\x82\xbd\x81\x42";

const char kDefaultModelPath[] = "Saba2.stl";

// The client area every render resource is made for.
constexpr LONG kClientWidth = 800;
constexpr LONG kClientHeight = 800;

// Registers the window class and creates the main window; null when either fails.
HWND createMainWindow(HINSTANCE hInstance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kTitle;
    windowClass.hIconSm = nullptr;
    if (!RegisterClassExA(&windowClass)) return nullptr;

    // The outer size whose client area is exactly 800 x 800.
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, kTitle, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, hInstance, nullptr);
}

// Reads the model, takes its bounds and welds it. False when the model cannot be read, or when
// memory runs out on the way: a model too large for this machine is treated like an unreadable
// one, and the debugger output says which it was.
bool prepareModel(const std::string& modelPath, StlMesh& mesh, ModelBounds& bounds,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices)
{
    try {
        if (!mesh.load(modelPath.c_str())) {
            return false;
        }
        // Bounds of the model as read, then the welded model that is drawn from here on. A
        // model drawn in units so small that its neighbouring corners lie within the merging
        // distance would be crushed by the weld: it is welded again, merging only equal
        // positions.
        bounds = mesh.computeBounds();
        weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
        return true;
    } catch (const std::bad_alloc&) {
    }
    // What was made is given back before the message box needs memory of its own.
    mesh = StlMesh();
    std::vector<ModelVertex>().swap(weldedVertices);
    std::vector<uint32_t>().swap(weldedIndices);
    OutputDebugStringA("the model does not fit in the memory this process may use\n");
    return false;
}

// The render resources; memory running out while they are made fails like any other step.
bool createResources(RenderResources& resources, HWND window, const std::vector<ModelVertex>& weldedVertices,
                     const std::vector<uint32_t>& weldedIndices, const ModelBounds& bounds)
{
    try {
        return resources.create(window, weldedVertices, weldedIndices, bounds);
    } catch (const std::bad_alloc&) {
        OutputDebugStringA("out of memory while the render resources were made\n");
        return false;
    }
}

// One waiting message per turn; a frame whenever none is waiting. The record keeps the last
// message taken, so the pump ends only once WM_QUIT has been taken and dispatched.
void runMessagePump(const RenderResources& resources, ViewState& view) {
    MSG message = {};
    do {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            view.advance(inputState);
            renderFrame(resources, view);  // its present paces the loop
        }
    } while (message.message != WM_QUIT);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    (void)hPrevInstance;

    // The whole command line is the path, blanks and quotes included; empty means the default.
    std::string modelPath = lpCmdLine[0] == '\0' ? kDefaultModelPath : lpCmdLine;

    // Read and prepare the model: the only failure the user is told about, before any window
    // exists.
    StlMesh mesh;
    ModelBounds bounds = {};
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    if (!prepareModel(modelPath, mesh, bounds, weldedVertices, weldedIndices)) {
        MessageBoxA(nullptr, kLoadErrorText, kLoadErrorCaption, MB_OK);
        return -1;
    }

    // The window, then the device on it, then the view and the loop. A failure here ends the
    // start-up silently with exit code 0.
    HWND window = createMainWindow(hInstance);
    if (window) {
        ShowWindow(window, nShowCmd);
        RenderResources resources;
        if (createResources(resources, window, weldedVertices, weldedIndices, bounds)) {
            ViewState view(bounds);
            runMessagePump(resources, view);
        }
        resources.release();
    }
    return 0;
}
