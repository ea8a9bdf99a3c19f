// Helpers of the rendering tests: a scratch working directory holding the effect file, a shown
// 800 x 800 window, small box meshes, and the back buffer read back through a staging texture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d10.h>

#include "mesh/stl_mesh.h"
#include "render/render_resources.h"

namespace render_test {

constexpr int kSize = 800;

// A fresh directory made current for the life of the object; the program reads
// "multirendertarget.fx" from the current directory.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Writes text as "multirendertarget.fx" here.
    void writeEffect(const std::string& text) const;
    // Copies the project's effect file here.
    void copyProjectEffect() const;

private:
    std::filesystem::path previous;
    std::filesystem::path path;
};

// The text of the project's effect file.
std::string projectEffectText();

// A test effect with the program's technique, passes and variables whose "p0" paints the model
// flat red (alpha "modelAlpha") and writes no glow, so that silhouettes can be checked exactly.
extern const char kFlatEffect[];

// A shown window whose client area is 800 x 800, destroyed with the object.
class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND handle() const { return window; }
    // Dispatches whatever messages are waiting.
    void pumpMessages() const;

private:
    HWND window = nullptr;
};

// A model as the program holds it after welding.
struct TestModel {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    ModelBounds bounds() const;
};

// Appends an axis-aligned box (file coordinates) with flat face normals and outward faces
// wound counter-clockwise, as STL files are.
void appendBox(TestModel& model, const float center[3], const float halfExtents[3]);

// RGBA pixels as floats, row 0 at the top.
struct Image {
    std::vector<float> rgba;
    const float* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * kSize + x) * 4]; }
};

// Copies texture (800 x 800 DXGI_FORMAT_R16G16B16A16_FLOAT) into a staging texture and decodes
// it. Returns an empty image when any step fails.
Image readTexture(ID3D10Device* device, ID3D10Texture2D* texture);

// Writes image as a binary PPM (colours clamped to 0..1) when RENDER_TEST_DUMP names a
// directory: for looking at what a failing test saw.
void dumpImage(const Image& image, const std::string& name);

// Pixels where some colour channel of a and b differ by more than tolerance.
int countDifferentPixels(const Image& a, const Image& b, float tolerance);

}  // namespace render_test
