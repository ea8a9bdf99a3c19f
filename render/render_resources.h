// Every Direct3D object and fixed render value made once at start-up, read by the frame.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>
#include <d3d10.h>
#include <d3dx10.h>

#include "mesh/stl_mesh.h"
#include "render/com_holder.h"
#include "render/glow_reach.h"

// One vertex of the full-screen quad: 20 bytes.
struct QuadVertex {
    float position[3];
    float texcoord[2];
};

// An 800 x 800 DXGI_FORMAT_R16G16B16A16_FLOAT texture usable as render target and as shader
// resource, with both views.
struct OffscreenTarget {
    ComHolder<ID3D10Texture2D> texture;
    ComHolder<ID3D10RenderTargetView> renderView;
    ComHolder<ID3D10ShaderResourceView> shaderView;
};

// Fields in creation order; release() frees them in the reverse order.
struct RenderResources {
    ComHolder<ID3D10Device> device;
    ComHolder<IDXGISwapChain> swapChain;
    ComHolder<ID3D10Texture2D> backBuffer;
    ComHolder<ID3D10RenderTargetView> backBufferView;
    ComHolder<ID3D10Texture2D> depthTexture;
    ComHolder<ID3D10DepthStencilView> depthView;
    D3D10_VIEWPORT viewport = {};
    ComHolder<ID3D10Buffer> modelVertexBuffer;  // empty for a model without triangles
    ComHolder<ID3D10Buffer> modelIndexBuffer;   // empty for a model without triangles
    uint32_t modelIndexCount = 0;
    ComHolder<ID3D10Effect> effect;
    ID3D10EffectTechnique* technique = nullptr;  // "tech" of effect; belongs to the effect
    ComHolder<ID3D10InputLayout> modelLayout;
    D3DXMATRIX baseWorld;
    ModelHull modelHull;  // around the welded vertices: the frame keeps the glow passes near it
    OffscreenTarget targets[2];
    ComHolder<ID3D10Buffer> quadVertexBuffer;
    ComHolder<ID3D10InputLayout> quadLayout;

    // Creates everything on the shown 800 x 800 window from the welded model and the bounds
    // of the model as read, compiling "multirendertarget.fx" from the current directory.
    // Returns false at the first creating call that fails; what was made so far stays in the
    // holders for release(). A failed effect build sends its error text to the debugger
    // output.
    bool create(HWND window, const std::vector<ModelVertex>& weldedVertices,
                const std::vector<uint32_t>& weldedIndices, const ModelBounds& bounds);

    // Unbinds the pipeline (after a complete create) and releases every object in the reverse
    // order of creation. Called once, after the main loop or after a failed create.
    void release();

private:
    // The steps of create, in its order; each false at its first failing call.
    bool createDeviceAndSwapChain(HWND window);
    bool createBackBufferTarget();
    bool createDepthBuffer();
    void describeViewport();
    bool createModelBuffers(const std::vector<ModelVertex>& weldedVertices,
                            const std::vector<uint32_t>& weldedIndices);
    bool createEffect();
    bool findTechniqueAndModelLayout();
    void placeModel(const ModelBounds& bounds);
    bool createOffscreenTargets();
    bool createQuad();
};
