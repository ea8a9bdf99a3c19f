// The output views' framebuffer of their own, which their clears go through.
#include "platform/d3d10/output_view.h"

#include "platform/d3d10/framebuffer_cache.h"

namespace platform::gl {

GLuint makeAttachmentFramebuffer(GLenum attachment, GLuint texture, UINT mip) {
    FramebufferKey key;
    const int slot = attachment == GL_COLOR_ATTACHMENT0 ? 0 : FramebufferKey::kDepthSlot;
    key.textures[slot] = texture;
    key.mips[slot] = mip;
    return makeFramebuffer(key, "a clear of a view");
}

}  // namespace platform::gl
