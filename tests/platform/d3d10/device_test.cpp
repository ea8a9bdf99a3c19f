// Covers several files: device.cpp and create_device.cpp, with swap_chain.cpp (GetBuffer),
// texture_2d.cpp (Map) and the views (the references they hold).
// Device and swap-chain creation, resource validation, COM reference counting and the count
// of live objects.
#include <SDL.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "platform/common/window_handles.h"

namespace d3d10test {
namespace {

// One creation request that must be refused, with a fragment of the text expected on stderr.
struct CreationCase {
    const char* name;
    D3D10_DRIVER_TYPE driverType;
    UINT flags;
    UINT sdkVersion;
    bool realWindow;
    const char* message;
};

class DeviceCreationTest : public ::testing::TestWithParam<CreationCase> {};

// A refused request must do four things: return a failure code, null both out-pointers, name the
// cause on stderr and leave no live object behind.
TEST_P(DeviceCreationTest, UnsupportedRequestFailsWithAMessage) {
    const CreationCase& c = GetParam();
    HWND window = c.realWindow ? createTestWindow("d3d10 test", nullptr, 200, 200) : nullptr;
    DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
    // Both pointers start as a non-null dummy, so finding nullptr afterwards proves that the
    // failing call wrote to them.
    IDXGISwapChain* swapChain = reinterpret_cast<IDXGISwapChain*>(1);
    ID3D10Device* device = reinterpret_cast<ID3D10Device*>(1);
    testing::internal::CaptureStderr();
    HRESULT result = D3D10CreateDeviceAndSwapChain(nullptr, c.driverType, nullptr, c.flags, c.sdkVersion,
                                                   &desc, &swapChain, &device);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(swapChain, nullptr);
    EXPECT_EQ(device, nullptr);
    EXPECT_NE(said.find("D3D10CreateDeviceAndSwapChain: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
    if (window) DestroyWindow(window);
}

// Each case departs from the working call in a single argument, so the message can be tied to that
// argument. The driver type is expected as its enum value, for example 5 for WARP. The case names
// become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceCreationTest,
    ::testing::Values(
        CreationCase{"reference", D3D10_DRIVER_TYPE_REFERENCE, 0, D3D10_SDK_VERSION, true, "driver type 1"},
        CreationCase{"null_driver", D3D10_DRIVER_TYPE_NULL, 0, D3D10_SDK_VERSION, true, "driver type 2"},
        CreationCase{"software", D3D10_DRIVER_TYPE_SOFTWARE, 0, D3D10_SDK_VERSION, true, "driver type 3"},
        CreationCase{"warp", D3D10_DRIVER_TYPE_WARP, 0, D3D10_SDK_VERSION, true, "driver type 5"},
        CreationCase{"debug_flag", D3D10_DRIVER_TYPE_HARDWARE, D3D10_CREATE_DEVICE_DEBUG, D3D10_SDK_VERSION,
                     true, "creation flags 0x2"},
        CreationCase{"sdk_version", D3D10_DRIVER_TYPE_HARDWARE, 0, 28, true, "SDK version 28"},
        CreationCase{"no_window", D3D10_DRIVER_TYPE_HARDWARE, 0, D3D10_SDK_VERSION, false, "OutputWindow"}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return std::string(info.param.name); });

// What the program creates, in the order it creates it, with the handles it keeps.
struct ProgramObjects {
    // Members are destroyed in reverse order of declaration, so a scope that simply ends releases
    // the layout first and the device last. Keep the declarations in creation order.
    Ref<ID3D10Device> device;
    Ref<IDXGISwapChain> swapChain;
    Ref<ID3D10Texture2D> backBuffer;
    Ref<ID3D10RenderTargetView> backBufferView;
    Ref<ID3D10Texture2D> depthTexture;
    Ref<ID3D10DepthStencilView> depthView;
    Ref<ID3D10Texture2D> target;
    Ref<ID3D10RenderTargetView> targetView;
    Ref<ID3D10ShaderResourceView> targetShaderView;
    Ref<ID3D10Buffer> vertexBuffer;
    Ref<ID3D10InputLayout> layout;

    // A failed assertion leaves only this function; the calling test goes on with the objects made
    // so far.
    void create(HWND window) {
        DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
        ASSERT_EQ(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                D3D10_SDK_VERSION, &desc, &swapChain, &device),
                  S_OK);
        ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backBufferView), S_OK);
        // Depth texture and float target are both 800 x 800, because Direct3D 10 wants views that
        // are bound together to match in size.
        D3D10_TEXTURE2D_DESC depthDesc{
            800, 800, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_DEPTH_STENCIL,
            0,   0};
        ASSERT_EQ(device->CreateTexture2D(&depthDesc, nullptr, &depthTexture), S_OK);
        ASSERT_EQ(device->CreateDepthStencilView(depthTexture.get(), nullptr, &depthView), S_OK);
        D3D10_TEXTURE2D_DESC targetDesc{800,
                                        800,
                                        1,
                                        1,
                                        DXGI_FORMAT_R16G16B16A16_FLOAT,
                                        {1, 0},
                                        D3D10_USAGE_DEFAULT,
                                        D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE,
                                        0,
                                        0};
        ASSERT_EQ(device->CreateTexture2D(&targetDesc, nullptr, &target), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target.get(), nullptr, &targetView), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(target.get(), nullptr, &targetShaderView), S_OK);
        // Four vertices of five floats (position and uv), 80 bytes in all. The tests here never
        // draw them, so zeros will do.
        const float vertices[5 * 4] = {};
        D3D10_BUFFER_DESC bufferDesc{sizeof vertices, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA data{vertices, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&bufferDesc, &data, &vertexBuffer), S_OK);
        std::vector<unsigned char> signature = quadSignature();
        ASSERT_EQ(device->CreateInputLayout(quadLayout(), 2, signature.data(), signature.size(), &layout),
                  S_OK);
        // Bound as the frame leaves them.
        ID3D10RenderTargetView* views[] = {backBufferView.get(), targetView.get()};
        // The back buffer goes to slot 0 and the float target to slot 1. The reference-count test
        // below relies on the target view being bound here.
        device->OMSetRenderTargets(2, views, depthView.get());
        ID3D10Buffer* buffers[] = {vertexBuffer.get()};
        // 20 bytes is five floats, the size of one QuadVertex.
        UINT stride = 20;
        UINT offset = 0;
        device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        device->IASetInputLayout(layout.get());
    }
};

// The objects are still bound when their handles go, so this checks that the device's own bindings
// do not keep them, or the device itself, alive.
TEST(DeviceLifetimeTest, ReleasingInReverseOrderWithoutClearStateLeavesNothing) {
    HWND window = createTestWindow("d3d10 test");
    {
        ProgramObjects objects;
        objects.create(window);
        EXPECT_GT(PlatformLiveObjectCount(), 0);
        // Reverse order of creation, as the program releases a partial set.
        objects.layout.reset();
        objects.vertexBuffer.reset();
        objects.targetShaderView.reset();
        objects.targetView.reset();
        objects.target.reset();
        objects.depthView.reset();
        objects.depthTexture.reset();
        objects.backBufferView.reset();
        objects.backBuffer.reset();
        objects.swapChain.reset();
        // With the last outside reference gone, the device must drop whatever is still bound. The
        // handles are all empty by now, so the end of the scope releases nothing more.
        objects.device.reset();
    }
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
    DestroyWindow(window);
}

// Checks that a child keeps the device usable after the program has given up its own reference,
// and that the device goes once the last child does.
TEST(DeviceLifetimeTest, ReleasingTheDeviceFirstKeepsItsChildrenWorking) {
    HWND window = createTestWindow("d3d10 test");
    {
        ProgramObjects objects;
        objects.create(window);
        objects.swapChain.reset();
        // The program's count on the device reaches zero; the children still hold it.
        EXPECT_EQ(objects.device.detach()->Release(), 0u);
        ID3D10Device* owner = nullptr;
        // GetDevice adds a reference, taking the outside count from zero back to one; the Release
        // below balances it.
        objects.targetView->GetDevice(&owner);
        ASSERT_NE(owner, nullptr);
        const FLOAT color[4] = {1, 0, 0, 1};
        // The clear runs on a device that was reachable only through its children. Getting through
        // it is the check, as the pixels are not read back.
        owner->ClearRenderTargetView(objects.targetView.get(), color);
        owner->Release();
    }
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
    DestroyWindow(window);
}

// The program releases its objects after the window has been destroyed.
TEST(DeviceLifetimeTest, ReleasingAfterTheWindowIsDestroyedWorks) {
    HWND window = createTestWindow("d3d10 test");
    // Capturing starts before creation and ends after the inner scope, so messages printed while
    // the objects are being released are included.
    testing::internal::CaptureStderr();
    {
        ProgramObjects objects;
        objects.create(window);
        // The window goes while the device, the swap chain and the bindings still exist, so the
        // calls below and the releases at the end of the scope run without it.
        DestroyWindow(window);
        objects.device->ClearState();
        // With no window left to show the image, Present has to return an error rather than crash
        // or report success.
        EXPECT_EQ(objects.swapChain->Present(1, 0), DXGI_ERROR_INVALID_CALL);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
    // Only this message is ruled out; other output, such as a complaint from Present, is allowed.
    EXPECT_EQ(said.find("cannot be made current"), std::string::npos) << said;
}

// Follows the live-object count while references are dropped one at a time, to show who keeps the
// target texture alive.
TEST(DeviceLifetimeTest, ViewsHoldTheirResourceAndGetBufferAddsAReference) {
    HWND window = createTestWindow("d3d10 test");
    {
        ProgramObjects objects;
        objects.create(window);
        ID3D10Texture2D* again = nullptr;
        ASSERT_EQ(objects.swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&again)),
                  S_OK);
        // GetBuffer hands out the same object again rather than a new wrapper. It adds a
        // reference, so the extra pointer must be released.
        EXPECT_EQ(again, objects.backBuffer.get());
        again->Release();
        ID3D10Resource* resource = nullptr;
        objects.targetShaderView->GetResource(&resource);
        // The cast brings both pointers to the same base interface before they are compared.
        EXPECT_EQ(resource, static_cast<ID3D10Resource*>(objects.target.get()));
        resource->Release();
        // Starts non-null so that the check below proves a failed QueryInterface clears the
        // pointer.
        void* wrong = reinterpret_cast<void*>(1);
        EXPECT_EQ(objects.target->QueryInterface(IID_ID3D10Buffer, &wrong), E_NOINTERFACE);
        EXPECT_EQ(wrong, nullptr);
        // Only buffer 0 can be fetched, so index 1 is refused.
        EXPECT_EQ(objects.swapChain->GetBuffer(1, IID_ID3D10Texture2D, &wrong), DXGI_ERROR_INVALID_CALL);
        // The texture outlives the program's reference while its views hold it.
        long before = PlatformLiveObjectCount();
        // Both views still refer to the texture, so nothing is freed yet. If the count was N
        // before, it stays N here.
        objects.target.reset();
        EXPECT_EQ(PlatformLiveObjectCount(), before);
        objects.targetView.reset();
        // The shader view is not bound, so this was its last reference and the count falls to N -
        // 1. The render-target view lives on through its binding.
        objects.targetShaderView.reset();
        EXPECT_EQ(PlatformLiveObjectCount(), before - 1);  // the target view is still bound (slot 1)
        // Unbinding frees the target view and with it the texture, giving N - 3. The other bound
        // objects survive because the struct still holds them.
        objects.device->ClearState();
        EXPECT_EQ(PlatformLiveObjectCount(), before - 3);  // the view, then the texture it held
    }
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
    DestroyWindow(window);
}

// One description that must be refused. kind selects the call to make and which of the two
// descriptions it uses; the unused one stays zeroed.
struct RejectCase {
    const char* name;
    int kind;  // 0 buffer, 1 texture, 2 render-target view of a shader-only texture
    D3D10_BUFFER_DESC buffer;
    D3D10_TEXTURE2D_DESC texture;
    const char* message;
};

// DeviceTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring in a second Test base.
class ResourceRejectTest : public DeviceTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(ResourceRejectTest, InvalidDescriptionFailsWithAMessage) {
    const RejectCase& c = GetParam();
    // The 2 x 2 RGBA8 texture of the cases: two rows of 8 bytes.
    const unsigned char bytes[2 * 2 * 4] = {};
    D3D10_SUBRESOURCE_DATA data{bytes, 2 * 4, 0};
    // SetUp has already run, so the captured text comes from the calls under test and not from
    // device creation.
    testing::internal::CaptureStderr();
    HRESULT result = S_OK;
    if (c.kind == 0) {
        Ref<ID3D10Buffer> buffer;
        result = device->CreateBuffer(&c.buffer, nullptr, &buffer);
        EXPECT_EQ(buffer.get(), nullptr);
    } else if (c.kind == 1) {
        Ref<ID3D10Texture2D> texture;
        result = device->CreateTexture2D(&c.texture, nullptr, &texture);
        EXPECT_EQ(texture.get(), nullptr);
    } else {
        Ref<ID3D10Texture2D> texture;
        // For this kind the texture itself is valid and must be created; only the view made from
        // it is expected to fail.
        ASSERT_EQ(device->CreateTexture2D(&c.texture, &data, &texture), S_OK);
        Ref<ID3D10RenderTargetView> view;
        result = device->CreateRenderTargetView(texture.get(), nullptr, &view);
        EXPECT_EQ(view.get(), nullptr);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_INVALIDARG);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
}

// A 2 x 2 texture with one mip level, one array slice and one sample, so that a case differs only
// in format, usage, bind flags and CPU access.
constexpr D3D10_TEXTURE2D_DESC texture(DXGI_FORMAT format, D3D10_USAGE usage, UINT bind, UINT cpu) {
    return {2, 2, 1, 1, format, {1, 0}, usage, bind, cpu, 0};
}

// Each case is meant to fail for the reason its message names. The dynamic buffer, for instance,
// has a valid size of 16 bytes, so its usage (enum value 2) is what gets refused. The last case
// uses a texture that is fine for shaders but lacks the render-target bind flag its view needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceRejectTest,
    ::testing::Values(
        // The program's empty mesh asks for this: its model buffers stay empty.
        RejectCase{"empty_buffer",
                   0,
                   {0, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0},
                   {},
                   "ByteWidth is 0"},
        RejectCase{"dynamic_buffer",
                   0,
                   {16, D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_WRITE, 0},
                   {},
                   "usage 2"},
        RejectCase{"sampled_depth",
                   1,
                   {},
                   texture(DXGI_FORMAT_D32_FLOAT, D3D10_USAGE_DEFAULT,
                           D3D10_BIND_DEPTH_STENCIL | D3D10_BIND_SHADER_RESOURCE, 0),
                   "do not fit format D32_FLOAT"},
        RejectCase{"bound_staging",
                   1,
                   {},
                   texture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, D3D10_BIND_SHADER_RESOURCE,
                           D3D10_CPU_ACCESS_READ),
                   "staging texture needs"},
        RejectCase{"unknown_format",
                   1,
                   {},
                   texture(DXGI_FORMAT_R32G32B32_FLOAT, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0),
                   "format R32G32B32_FLOAT is not supported"},
        RejectCase{"target_view_of_shader_only_texture",
                   2,
                   {},
                   texture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0),
                   "D3D10_BIND_RENDER_TARGET"}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// A null out-pointer only checks the arguments, as in Direct3D 10.
TEST_F(DeviceTest, NullOutPointerOnlyValidates) {
    D3D10_TEXTURE2D_DESC desc =
        texture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0);
    // Taken after SetUp, so it already includes the fixture's own objects; only a change from it
    // matters.
    long before = PlatformLiveObjectCount();
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(PlatformLiveObjectCount(), before);
}

// Uploads a small texture, copies it to a staging texture and reads it through Map, so the source
// pitch, the copy and the mapped pitch are checked together.
TEST_F(DeviceTest, MapGivesTheCopiedRowsWithTheirPitch) {
    // 3 x 2 texels of R32_FLOAT whose value is 10 * row + column; a padded source pitch.
    const float texels[2][4] = {{0, 1, 2, -1}, {10, 11, 12, -1}};
    D3D10_TEXTURE2D_DESC desc =
        texture(DXGI_FORMAT_R32_FLOAT, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE, 0);
    desc.Width = 3;
    // The source pitch is 16 bytes for 12 bytes of texels. If it were ignored, the second row
    // would start at the padding and read -1 instead of 10.
    D3D10_SUBRESOURCE_DATA data{texels, sizeof texels[0], 0};
    Ref<ID3D10Texture2D> source;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &source), S_OK);
    // The same description is reused because CopyResource needs equal sizes and formats. A staging
    // texture takes no bind flags and needs CPU access.
    desc.Usage = D3D10_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    Ref<ID3D10Texture2D> staging;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
    device->CopyResource(staging.get(), source.get());
    D3D10_MAPPED_TEXTURE2D mapped{};
    ASSERT_EQ(staging->Map(0, D3D10_MAP_READ, 0, &mapped), S_OK);
    // Three floats need 12 bytes, but rows may be padded beyond that. The loop therefore steps by
    // RowPitch: row 1, column 2 must read 12 wherever that row starts.
    ASSERT_GE(mapped.RowPitch, 12u);
    for (int row = 0; row < 2; ++row) {
        const float* values = reinterpret_cast<const float*>(static_cast<const unsigned char*>(mapped.pData) +
                                                             row * mapped.RowPitch);
        for (int column = 0; column < 3; ++column) EXPECT_EQ(values[column], 10.0f * row + column);
    }
    staging->Unmap(0);
    // A default-usage texture cannot be mapped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(source->Map(0, D3D10_MAP_READ, 0, &mapped), E_INVALIDARG);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("STAGING"), std::string::npos);
}

// From the device on, heap memory that is freed stays with the process: llvmpipe takes each
// frame's binned triangles in 64 KB blocks and frees them after the frame, and the next frame
// takes them again. Given back to the system, they were faulted in anew by every frame (at a
// million triangles, tens of thousands of pages a frame). 100 MB of blocks is more than glibc
// keeps by itself (its trim threshold rises to 64 MB at the most). AddressSanitizer's
// allocator has a heap of its own.
TEST_F(DeviceTest, HeapFreedAfterAFrameStaysForTheNext) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps a heap of its own";
#endif
    // 1600 blocks of 64 KB make 100 MB, or 25,600 pages of 4 KB. A block is smaller than glibc's
    // default mmap threshold of 128 KB, so it comes from the heap and not from a mapping of its
    // own.
    constexpr size_t kBlock = 64 * 1024, kBlocks = 1600, kPage = 4096;
    const auto frame = [] {
        std::vector<void*> blocks(kBlocks);
        for (void*& block : blocks) {
            block = std::malloc(kBlock);
            ASSERT_NE(block, nullptr);
            // A page is faulted in only when it is touched, so one write per page is enough.
            // volatile keeps the compiler from dropping writes that nobody reads.
            for (size_t at = 0; at < kBlock; at += kPage) static_cast<volatile char*>(block)[at] = 1;
        }
        // The blocks are freed only after all have been taken, so the heap really reaches 100 MB
        // and then has all of it to give back.
        for (void* block : blocks) std::free(block);
    };
    // Counts page faults served without disk access, for the whole process. Other threads add to
    // it, so the limit below is not zero.
    const auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    frame();  // the heap grows to the frame's size
    const long before = minorFaults();
    // If the heap had been returned to the system, this second frame would fault in about 25,600
    // pages again, far above the limit of 100.
    frame();
    // The frame's 25,600 pages are in place; a few faults are other things.
    EXPECT_LT(minorFaults() - before, 100);
}

}  // namespace
}  // namespace d3d10test
