// The same-size copy to the window: a texel fetch per window pixel, the rows flipped (texture
// row 0 is the top row, the window's row 0 the bottom).
#include "platform/d3d10/window_copy.h"

#include "platform/d3d10/default_states.h"

namespace platform::gl {
namespace {

// One triangle over the whole viewport; each window pixel takes the back buffer's texel of its
// row counted from the top.
const char* const kCopyVertexShader = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
}
)";
// gl_FragCoord lies at pixel centres, so the cast turns 0.5 into 0. In a texture 600 rows high,
// window row 0 fetches row 599 and row 599 fetches row 0. The viewport has to match the texture's
// size, or fetches miss it.
const char* const kCopyFragmentShader = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 color;
void main() {
    ivec2 size = textureSize(image, 0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    color = texelFetch(image, ivec2(pixel.x, size.y - 1 - pixel.y), 0);
}
)";

}  // namespace

// Needs a current GL context. glCreateShaderProgramv makes separable programs, which a pipeline
// requires; a failed build shows only in ready_, and the pipeline exists either way.
WindowCopy::WindowCopy() {
    vertex_ = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &kCopyVertexShader);
    fragment_ = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &kCopyFragmentShader);
    glCreateProgramPipelines(1, &pipeline_);
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertex_);
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, fragment_);
    ready_ = linked(vertex_) && linked(fragment_);
    // Prepared once for use in draw. With culling off, the triangle's winding does not matter.
    depthStencil_ = defaultDepthStencilDesc();
    depthStencil_.DepthEnable = FALSE;
    depthStencil_.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
    rasterizer_ = defaultRasterizerDesc();
    rasterizer_.CullMode = D3D10_CULL_NONE;
}

// GL may hand out a deleted name again, so the cache forgets the pipeline before the name is
// freed.
void WindowCopy::destroy(GlStateCache& cache) {
    forgetProgramPipeline(cache, pipeline_);
    glDeleteProgramPipelines(1, &pipeline_);
    glDeleteProgram(vertex_);
    glDeleteProgram(fragment_);
}

void WindowCopy::draw(GlStateCache& cache, GLuint emptyVertexArray, GLuint texture, GLint width,
                      GLint height) {
    // Taken before the first bind below, or it would record the copy's own state. The viewport is
    // saved and put back separately.
    const GlStoredState before = storeState(cache, 0);
    GLfloat viewport[4] = {};
    glGetFloati_v(GL_VIEWPORT, 0, viewport);

    bindProgramPipeline(cache, pipeline_);
    bindVertexArray(cache, emptyVertexArray);
    bindTextureUnit(cache, 0, texture);
    bindSampler(cache, 0, 0);
    applyBlendState(cache, defaultBlendDesc(), kDefaultBlendFactor, D3D10_DEFAULT_SAMPLE_MASK);
    applyDepthStencilState(cache, depthStencil_, 0);
    applyRasterizerState(cache, rasterizer_);
    glViewportIndexedf(0, 0.0f, 0.0f, static_cast<GLfloat>(width), static_cast<GLfloat>(height));
    // The shader derives its corners from gl_VertexID, so the vertex array needs no attributes.
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glViewportIndexedf(0, viewport[0], viewport[1], viewport[2], viewport[3]);
    restoreState(cache, before);
}

// Program 0, from a failed creation, is not queried and counts as not linked.
bool WindowCopy::linked(GLuint program) {
    GLint status = GL_FALSE;
    if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

}  // namespace platform::gl
