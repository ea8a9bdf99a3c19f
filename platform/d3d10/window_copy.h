// Inside the layer: the swap chain's copy of the back buffer to the window when the window's
// drawable is the buffer's size (the usual case).
//
// The copy is one triangle drawn with a program of the swap chain's own that fetches each
// texel: the driver keeps that program's compiled form in its disk cache, where a framebuffer
// blit between formats has it build its own internal shaders again in every process (some
// 40 ms on the first Present with llvmpipe). A stretched copy is the swap chain's linear blit.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include "platform/d3d10/gl_state_cache.h"

namespace platform::gl {

// The same-size copy to the window: its program pipeline, and the states it draws with (no
// blending, depth or stencil test, culling or scissor; every channel written).
class WindowCopy {
public:
    WindowCopy();

    // Deletes the GL objects; the device's context must be current.
    void destroy(GlStateCache& cache);

    // False when the driver could not build the program (the caller blits instead).
    bool ready() const { return ready_; }

    // Draws `texture` over the bound window framebuffer of `width` x `height`, then puts back
    // every binding and state it changed, so that the device's record and GL agree as before.
    void draw(GlStateCache& cache, GLuint emptyVertexArray, GLuint texture, GLint width, GLint height);

private:
    static bool linked(GLuint program);

    GLuint vertex_ = 0;
    GLuint fragment_ = 0;
    GLuint pipeline_ = 0;
    bool ready_ = false;
    D3D10_DEPTH_STENCIL_DESC depthStencil_{};
    D3D10_RASTERIZER_DESC rasterizer_{};
};

}  // namespace platform::gl
