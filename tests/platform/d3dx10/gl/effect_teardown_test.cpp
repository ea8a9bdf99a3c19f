// Covers several sources: gl/effect's teardown against the device's record (d3d10/).
// An effect released while its pass is bound leaves nothing of its own bound, in GL or in the
// device's record of GL: it tells the device through the effect seam before it deletes its
// objects, so the next effect, which GL may give the same names, binds and draws afresh.
#include <d3dx10.h>
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d10/device.h"
#include "tests/platform/d3d10/device_fixture.h"

namespace {

using d3d10test::Ref;
using platform::gl::GlStateCache;

// The pass's pipeline, uniform buffers and samplers as GL and the device's cache have them.
struct Bound {
    GLint pipeline = 0;
    std::vector<GLint> uniformBuffers;
    std::vector<GLint> samplers;
};

Bound boundInGl(const GlStateCache& cache) {
    Bound bound;
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound.pipeline);
    for (GLuint i = 0; i < cache.uniformBuffers.size(); ++i) {
        GLint buffer = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, i, &buffer);
        bound.uniformBuffers.push_back(buffer);
    }
    for (GLuint unit = 0; unit < cache.samplers.size(); ++unit) {
        GLint sampler = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        bound.samplers.push_back(sampler);
    }
    glActiveTexture(GL_TEXTURE0);
    return bound;
}

int nonZero(const std::vector<GLint>& names) {
    int count = 0;
    for (GLint name : names) count += name != 0;
    return count;
}

class EffectTeardownTest : public d3d10test::DeviceTest {
protected:
    void applyProgramPass(Ref<ID3D10Effect>& effect) {
        ASSERT_EQ(D3DX10CreateEffectFromFileA(PROGRAM_EFFECT_PATH, nullptr, nullptr, "fx_4_0", 0, 0,
                                              device.get(), nullptr, nullptr, &effect, nullptr, nullptr),
                  S_OK);
        // The composite pass reads a texture through a sampler and a constant buffer.
        ASSERT_EQ(effect->GetTechniqueByName("tech")->GetPassByName("p1")->Apply(0), S_OK);
        // The device records its work; Flush hands it to GL.
        device->Flush();
    }
    GlStateCache& cache() { return platform::gl::toDevice(device.get())->glState(); }
};

TEST_F(EffectTeardownTest, ReleasingABoundEffectLeavesNoneOfItsObjectsBound) {
    Ref<ID3D10Effect> effect;
    applyProgramPass(effect);
    Bound before = boundInGl(cache());
    ASSERT_NE(before.pipeline, 0);
    ASSERT_GT(nonZero(before.uniformBuffers), 0);
    ASSERT_GT(nonZero(before.samplers), 0);

    effect.reset();
    Bound after = boundInGl(cache());
    EXPECT_EQ(after.pipeline, 0);
    EXPECT_EQ(nonZero(after.uniformBuffers), 0);
    EXPECT_EQ(nonZero(after.samplers), 0);
    // The device's record says the same as GL.
    EXPECT_EQ(cache().pipeline, 0u);
    for (GLuint name : cache().uniformBuffers) EXPECT_EQ(name, 0u);
    for (GLuint name : cache().samplers) EXPECT_EQ(name, 0u);

    // A new effect binds its own objects, whatever names GL hands out again.
    Ref<ID3D10Effect> next;
    applyProgramPass(next);
    Bound again = boundInGl(cache());
    EXPECT_NE(again.pipeline, 0);
    EXPECT_EQ(static_cast<GLuint>(again.pipeline), cache().pipeline);
    EXPECT_EQ(nonZero(again.uniformBuffers), nonZero(before.uniformBuffers));
    EXPECT_EQ(nonZero(again.samplers), nonZero(before.samplers));
}

}  // namespace
