// The GL state cache on a real context (the device's): the first call after `invalidate` makes
// its GL calls, a repeated one is compared away (so GL changed behind the cache's back stays as
// it was changed), and `invalidate` makes the next call apply again. Forgetting an object
// unbinds it wherever it is bound and nowhere else.
#include <epoxy/gl.h>

#include <functional>
#include <string>

#include "device_fixture.h"
#include "platform/d3d10/default_states.h"
#include "platform/d3d10/gl_state_cache.h"

namespace d3d10test {
namespace {

using namespace platform::gl;

// GL objects to bind, made on the test's context.
struct Objects {
    // Zero is the GL name of no object, and the glDelete calls skip it, so a name that was not
    // made costs TearDown nothing.
    GLuint buffer = 0;
    GLuint sampler = 0;
    GLuint pipeline = 0;
};

// Asks GL itself and not the cache's record, which is how a test can tell a call that was made
// from one that was compared away. The value starts at zero and stays so if GL rejects the name.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// For state that GL keeps per index: GL_UNIFORM_BUFFER_BINDING with index 3, for example, gives
// the buffer bound at slot 3 alone.
GLint indexed(GLenum name, GLuint index) {
    GLint value = 0;
    glGetIntegeri_v(name, index, &value);
    return value;
}

// GL reports a sampler binding for the active texture unit only, so the unit is selected first and
// unit 0 is made active again afterwards. Callers must not count on an active unit they chose
// before.
GLint samplerAt(GLuint unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint value = integer(GL_SAMPLER_BINDING);
    glActiveTexture(GL_TEXTURE0);
    return value;
}

// One row of the table, run three times through `apply` by AppliesOnceUntilInvalidated. `behind`
// has to differ from what `expected` gives; if they were equal, a skipped call and a repeated one
// would look the same.
struct StateCase {
    const char* name;
    std::function<void(GlStateCache&, const Objects&)> apply;
    std::function<GLint()> query;
    // A function and not a plain value, because the rows are built before SetUp has made the
    // objects whose names some of them expect.
    std::function<GLint(const Objects&)> expected;
    std::function<void()> changeBehind;  // a GL call around the cache
    GLint behind;                        // what the query gives after it
};

class GlStateCacheTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The GL calls below act on whichever context is current on this thread. The assertion
        // leaves SetUp when that fails, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(makeContextCurrent(device.get()));
        glCreateBuffers(1, &objects.buffer);
        // Gives the buffer a store of 256 bytes without contents. The tests only bind it and read
        // the binding back, so nothing needs to write to it.
        glNamedBufferStorage(objects.buffer, 256, nullptr, 0);
        glCreateSamplers(1, &objects.sampler);
        glCreateProgramPipelines(1, &objects.pipeline);
        // Comes before any other use of the cache. The record it leaves holds nothing as known,
        // which WhatWasUnknownStaysUnknownAfterTheRestore relies on when it stores the state
        // straight after SetUp.
        initialise(cache, 16, 16);
    }
    // Uses `device` to make its context current again, so the base class's TearDown has to come
    // last.
    void TearDown() override {
        makeContextCurrent(device.get());
        glDeleteBuffers(1, &objects.buffer);
        glDeleteSamplers(1, &objects.sampler);
        glDeleteProgramPipelines(1, &objects.pipeline);
        // What the test bound is left to the device's own record of it.
        glBindProgramPipeline(0);
        DeviceTest::TearDown();
    }

    Objects objects;
    // GoogleTest constructs the fixture anew for each test, so no record is carried from one test
    // or table row to the next.
    GlStateCache cache;
};

class GlStateCacheCaseTest : public GlStateCacheTest, public ::testing::WithParamInterface<StateCase> {};

// Traced for depth_function: the first call gives GL_GREATER, the change behind the cache GL_LESS,
// the repeated call leaves GL_LESS, and after `invalidate` the same call gives GL_GREATER again.
TEST_P(GlStateCacheCaseTest, AppliesOnceUntilInvalidated) {
    const StateCase& c = GetParam();
    c.apply(cache, objects);
    EXPECT_EQ(c.query(), c.expected(objects)) << "first call";
    c.changeBehind();
    // An ASSERT, since the next check proves something only if the change really took: were the
    // expected value still in GL, a skipped call could not be seen.
    ASSERT_EQ(c.query(), c.behind) << "the change behind the cache";
    c.apply(cache, objects);
    EXPECT_EQ(c.query(), c.behind) << "a repeated call is compared away";
    invalidate(cache);
    c.apply(cache, objects);
    EXPECT_EQ(c.query(), c.expected(objects)) << "after invalidate";
}

// Bound with std::bind to a fixed value, it serves as the `expected` of rows whose result does not
// depend on the objects made in SetUp.
GLint constant(GLint value, const Objects&) { return value; }

// The base of the blend cases. It sets the colour factors and the colour operation but leaves the
// alpha ones at their defaults, so that the cases changing DestBlendAlpha and BlendOpAlpha have
// something to change.
D3D10_BLEND_DESC alphaBlend() {
    D3D10_BLEND_DESC desc = defaultBlendDesc();
    // Target 0 only: blend_enable_of_target_3 switches on index 3 as its single change, so that
    // one must not be set here.
    desc.BlendEnable[0] = TRUE;
    desc.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    desc.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    // Reaches GL as GL_FUNC_REVERSE_SUBTRACT, which the blend_equation row can tell from the
    // GL_FUNC_ADD it sets behind the cache.
    desc.BlendOp = D3D10_BLEND_OP_REV_SUBTRACT;
    return desc;
}

// The base of the depth and stencil cases. Its values are unlike those the table sets behind the
// cache: GL_GREATER against GL_LESS, and a read mask of 0x0f against 0xff.
D3D10_DEPTH_STENCIL_DESC greaterWithStencil() {
    D3D10_DEPTH_STENCIL_DESC desc = defaultDepthStencilDesc();
    desc.DepthFunc = D3D10_COMPARISON_GREATER;
    desc.StencilEnable = TRUE;
    desc.StencilReadMask = 0x0f;
    return desc;
}

// The tests expect these two members in GL as GL_FRONT and GL_CCW, so the winding has to arrive
// there unflipped.
D3D10_RASTERIZER_DESC frontCulledCounterClockwise() {
    D3D10_RASTERIZER_DESC desc = defaultRasterizerDesc();
    desc.CullMode = D3D10_CULL_FRONT;
    desc.FrontCounterClockwise = TRUE;
    return desc;
}

const FLOAT kOnes[4] = {1, 1, 1, 1};
using std::placeholders::_1;

// The slot and the unit used here are 3 and 2 and not 0, so a binding that ended up at index 0
// would be noticed. The function at the end makes each row's name part of its test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bindings, GlStateCacheCaseTest,
    ::testing::Values(
        StateCase{"uniform_buffer",
                  [](GlStateCache& c, const Objects& o) { bindUniformBuffer(c, 3, o.buffer); },
                  [] { return indexed(GL_UNIFORM_BUFFER_BINDING, 3); },
                  [](const Objects& o) { return static_cast<GLint>(o.buffer); },
                  [] { glBindBufferBase(GL_UNIFORM_BUFFER, 3, 0); }, 0},
        StateCase{"sampler", [](GlStateCache& c, const Objects& o) { bindSampler(c, 2, o.sampler); },
                  [] { return samplerAt(2); }, [](const Objects& o) { return static_cast<GLint>(o.sampler); },
                  [] { glBindSampler(2, 0); }, 0},
        StateCase{"program_pipeline",
                  [](GlStateCache& c, const Objects& o) { bindProgramPipeline(c, o.pipeline); },
                  [] { return integer(GL_PROGRAM_PIPELINE_BINDING); },
                  [](const Objects& o) { return static_cast<GLint>(o.pipeline); },
                  [] { glBindProgramPipeline(0); }, 0},
        StateCase{"primitive_restart", [](GlStateCache& c, const Objects&) { setPrimitiveRestart(c, true); },
                  [] { return static_cast<GLint>(glIsEnabled(GL_PRIMITIVE_RESTART_FIXED_INDEX)); },
                  std::bind(constant, GL_TRUE, _1), [] { glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX); },
                  GL_FALSE},
        StateCase{"blend_factors",
                  [](GlStateCache& c, const Objects&) {
                      // Same call as in the blend_equation row below. Each row reads one GL value,
                      // so a state with several values worth checking takes several rows.
                      applyBlendState(c, alphaBlend(), kOnes, D3D10_DEFAULT_SAMPLE_MASK);
                  },
                  [] { return integer(GL_BLEND_DST_RGB); }, std::bind(constant, GL_ONE_MINUS_SRC_ALPHA, _1),
                  [] { glBlendFunc(GL_ONE, GL_ZERO); }, GL_ZERO},
        StateCase{"blend_equation",
                  [](GlStateCache& c, const Objects&) {
                      applyBlendState(c, alphaBlend(), kOnes, D3D10_DEFAULT_SAMPLE_MASK);
                  },
                  [] { return integer(GL_BLEND_EQUATION_RGB); },
                  std::bind(constant, GL_FUNC_REVERSE_SUBTRACT, _1), [] { glBlendEquation(GL_FUNC_ADD); },
                  GL_FUNC_ADD},
        StateCase{"depth_function",
                  [](GlStateCache& c, const Objects&) { applyDepthStencilState(c, greaterWithStencil(), 5); },
                  [] { return integer(GL_DEPTH_FUNC); }, std::bind(constant, GL_GREATER, _1),
                  [] { glDepthFunc(GL_LESS); }, GL_LESS},
        StateCase{"stencil_read_mask",
                  [](GlStateCache& c, const Objects&) { applyDepthStencilState(c, greaterWithStencil(), 5); },
                  [] { return integer(GL_STENCIL_VALUE_MASK); }, std::bind(constant, 0x0f, _1),
                  [] { glStencilFunc(GL_ALWAYS, 0, 0xff); }, 0xff},
        StateCase{
            "cull_mode",
            [](GlStateCache& c, const Objects&) { applyRasterizerState(c, frontCulledCounterClockwise()); },
            [] { return integer(GL_CULL_FACE_MODE); }, std::bind(constant, GL_FRONT, _1),
            [] { glCullFace(GL_BACK); }, GL_BACK},
        StateCase{
            "front_face",
            [](GlStateCache& c, const Objects&) { applyRasterizerState(c, frontCulledCounterClockwise()); },
            [] { return integer(GL_FRONT_FACE); }, std::bind(constant, GL_CCW, _1),
            [] { glFrontFace(GL_CW); }, GL_CW}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A known state, then one that differs from it in a single compared member: the change must
// reach GL, so a member left out of the comparison shows here.
struct ChangeCase {
    const char* name;
    std::function<void(GlStateCache&)> first;
    // Repeats `first` with one thing changed, so that the comparison has nothing else to notice.
    std::function<void(GlStateCache&)> second;
    std::function<GLint()> query;
    // Has to differ from what `first` leaves in GL, or a second call that was wrongly skipped
    // would still pass.
    GLint expected;
};

class GlStateCacheChangeTest : public GlStateCacheTest, public ::testing::WithParamInterface<ChangeCase> {};

// There is no `invalidate` between the two calls, so the second reaches GL only if the comparison
// sees the difference. For sample_mask the first call applies the default mask and the second 0x1,
// and GL must then give 0x1.
TEST_P(GlStateCacheChangeTest, OneChangedMemberReachesGl) {
    const ChangeCase& c = GetParam();
    c.first(cache);
    c.second(cache);
    EXPECT_EQ(c.query(), c.expected);
}

// Starts from the same description as the first call and lets the callback edit the copy, so the
// members it does not touch are equal by construction.
D3D10_BLEND_DESC alphaBlendWith(const std::function<void(D3D10_BLEND_DESC&)>& change) {
    D3D10_BLEND_DESC desc = alphaBlend();
    change(desc);
    return desc;
}

// The counterpart of alphaBlendWith for depth and stencil, built on greaterWithStencil.
D3D10_DEPTH_STENCIL_DESC stencilWith(const std::function<void(D3D10_DEPTH_STENCIL_DESC&)>& change) {
    D3D10_DEPTH_STENCIL_DESC desc = greaterWithStencil();
    change(desc);
    return desc;
}

// The blend factor and the sample mask are arguments beside the description, yet part of the state
// that is compared. The defaults let a case name only the one it changes.
void blend(GlStateCache& c, const D3D10_BLEND_DESC& desc, const FLOAT factor[4] = kOnes,
           UINT mask = D3D10_DEFAULT_SAMPLE_MASK) {
    applyBlendState(c, desc, factor, mask);
}

// Differs from kOnes in each component, and 0.5 is exact in binary, so the checks that multiply by
// 100 get exactly 50.
const FLOAT kHalves[4] = {0.5f, 0.5f, 0.5f, 0.5f};

INSTANTIATE_TEST_SUITE_P(
    Members, GlStateCacheChangeTest,
    ::testing::Values(ChangeCase{"dest_blend_alpha", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) {
                                     blend(c, alphaBlendWith([](D3D10_BLEND_DESC& d) {
                                               // Changes the alpha factor and leaves the colour
                                               // factor alone, so a comparison of DestBlend only
                                               // would miss it. GL keeps the two apart, hence the
                                               // query for GL_BLEND_DST_ALPHA.
                                               d.DestBlendAlpha = D3D10_BLEND_ONE;
                                           }));
                                 },
                                 [] { return integer(GL_BLEND_DST_ALPHA); }, GL_ONE},
                      ChangeCase{"blend_op_alpha", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) {
                                     blend(c, alphaBlendWith([](D3D10_BLEND_DESC& d) {
                                               // The colour operation already has this value from
                                               // alphaBlend; only the alpha one changes, and
                                               // GL_BLEND_EQUATION_ALPHA reads that one.
                                               d.BlendOpAlpha = D3D10_BLEND_OP_REV_SUBTRACT;
                                           }));
                                 },
                                 [] { return integer(GL_BLEND_EQUATION_ALPHA); }, GL_FUNC_REVERSE_SUBTRACT},
                      ChangeCase{"write_mask_of_target_3", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) {
                                     blend(c, alphaBlendWith([](D3D10_BLEND_DESC& d) {
                                               // Index 3 and not 0, so a comparison or a loop that
                                               // stops at the first target shows.
                                               d.RenderTargetWriteMask[3] = D3D10_COLOR_WRITE_ENABLE_RED;
                                           }));
                                 },
                                 [] {
                                     // Packs the four flags into one number, red in bit 0 up to
                                     // alpha in bit 3. Red alone gives 1, where a mask with all
                                     // four channels on would give 15.
                                     GLboolean mask[4] = {};
                                     glGetBooleani_v(GL_COLOR_WRITEMASK, 3, mask);
                                     return GLint(mask[0]) | GLint(mask[1]) << 1 | GLint(mask[2]) << 2 |
                                            GLint(mask[3]) << 3;
                                 },
                                 1},
                      ChangeCase{"blend_enable_of_target_3", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) {
                                     blend(c, alphaBlendWith(
                                                  [](D3D10_BLEND_DESC& d) { d.BlendEnable[3] = TRUE; }));
                                 },
                                 [] { return static_cast<GLint>(glIsEnabledi(GL_BLEND, 3)); }, GL_TRUE},
                      ChangeCase{"blend_factor", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) { blend(c, alphaBlend(), kHalves); },
                                 [] {
                                     GLfloat colour[4] = {};
                                     glGetFloatv(GL_BLEND_COLOR, colour);
                                     // A blend colour of one half gives 50, where the first call's
                                     // ones would give 100. The cast cuts off fractions, which is
                                     // harmless only because the product is exact.
                                     return static_cast<GLint>(colour[3] * 100.0f);
                                 },
                                 50},
                      ChangeCase{"sample_mask", [](GlStateCache& c) { blend(c, alphaBlend()); },
                                 [](GlStateCache& c) { blend(c, alphaBlend(), kOnes, 0x1); },
                                 [] { return indexed(GL_SAMPLE_MASK_VALUE, 0); }, 0x1},
                      ChangeCase{"stencil_back_face",
                                 [](GlStateCache& c) { applyDepthStencilState(c, greaterWithStencil(), 5); },
                                 [](GlStateCache& c) {
                                     applyDepthStencilState(c, stencilWith([](D3D10_DEPTH_STENCIL_DESC& d) {
                                                                // The front face keeps its function, so this shows
                                                                // whether the back face is compared and also whether
                                                                // it is applied separately: GL holds a stencil
                                                                // function for each face.
                                                                d.BackFace.StencilFunc =
                                                                    D3D10_COMPARISON_LESS;
                                                            }),
                                                            5);
                                 },
                                 [] { return integer(GL_STENCIL_BACK_FUNC); }, GL_LESS}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(GlStateCacheTest, ForgettingAnObjectUnbindsItWhereverItIsBoundAndNowhereElse) {
    // A second sampler, bound at unit 2 between the two uses of the first, must survive when the
    // first is forgotten.
    GLuint other = 0;
    glCreateSamplers(1, &other);
    bindSampler(cache, 1, objects.sampler);
    bindSampler(cache, 2, other);
    // The same sampler at a second unit: a search that stopped at its first match, unit 1, would
    // leave this one bound.
    bindSampler(cache, 4, objects.sampler);
    bindUniformBuffer(cache, 0, objects.buffer);
    bindUniformBuffer(cache, 6, objects.buffer);
    bindProgramPipeline(cache, objects.pipeline);

    forgetSampler(cache, objects.sampler);
    forgetUniformBuffer(cache, objects.buffer);
    forgetProgramPipeline(cache, objects.pipeline + 1);  // not bound: stays
    EXPECT_EQ(samplerAt(1), 0);
    EXPECT_EQ(samplerAt(4), 0);
    EXPECT_EQ(samplerAt(2), static_cast<GLint>(other));
    // The record must say unbound as well as GL. If it still held the sampler's name, a later call
    // to bind that name at unit 1 would be compared away.
    EXPECT_EQ(cache.samplers[1], 0u);
    EXPECT_EQ(cache.samplers[2], other);
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 0), 0);
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 6), 0);
    EXPECT_EQ(integer(GL_PROGRAM_PIPELINE_BINDING), static_cast<GLint>(objects.pipeline));
    // Now the name that is bound: GL and the record must both go to zero, where the call with
    // another name changed nothing.
    forgetProgramPipeline(cache, objects.pipeline);
    EXPECT_EQ(integer(GL_PROGRAM_PIPELINE_BINDING), 0);
    EXPECT_EQ(cache.pipeline, 0u);
    // Still bound at unit 2. GL drops a deleted sampler from the units of the current context
    // itself; the cache's record keeps the name, but no further call uses it in this test.
    glDeleteSamplers(1, &other);
}

// GL's clears obey the colour mask, the depth mask and the scissor test, while those of Direct3D
// 10 do not. So the three are first applied in their most restrictive form, then the clears are
// run, and last both the texels and the GL state are checked.
TEST_F(GlStateCacheTest, ClearsWriteEveryPixelAndLeaveTheAppliedMasksAndScissorAsTheyWere) {
    D3D10_BLEND_DESC blend = defaultBlendDesc();
    blend.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_RED;
    applyBlendState(cache, blend, kOnes, D3D10_DEFAULT_SAMPLE_MASK);
    D3D10_DEPTH_STENCIL_DESC depth = defaultDepthStencilDesc();
    depth.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
    applyDepthStencilState(cache, depth, 0);
    D3D10_RASTERIZER_DESC raster = defaultRasterizerDesc();
    raster.ScissorEnable = TRUE;
    applyRasterizerState(cache, raster);

    // The device's scissor rectangle is empty and only red is written: a clear that kept
    // either would leave the blue texture black.
    GLuint colour = 0, depthTexture = 0, colourTarget = 0, depthTarget = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &colour);
    glTextureStorage2D(colour, 1, GL_RGBA8, 4, 4);
    glCreateTextures(GL_TEXTURE_2D, 1, &depthTexture);
    // A 32-bit float format holds the clear value 0.25 exactly.
    glTextureStorage2D(depthTexture, 1, GL_DEPTH_COMPONENT32F, 4, 4);
    glCreateFramebuffers(1, &colourTarget);
    glNamedFramebufferTexture(colourTarget, GL_COLOR_ATTACHMENT0, colour, 0);
    glCreateFramebuffers(1, &depthTarget);
    glNamedFramebufferTexture(depthTarget, GL_DEPTH_ATTACHMENT, depthTexture, 0);
    const FLOAT blue[4] = {0, 0, 1, 1};
    clearColor(cache, colourTarget, 0, blue);
    clearDepth(cache, depthTarget, 0.25f);
    unsigned char pixels[4 * 4 * 4] = {};
    glGetTextureImage(colour, 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof pixels, pixels);
    // Texel 15 is the last of the 4 x 4, at x 3 and y 3, and its four bytes start at 60. Red must
    // be 0 and blue and alpha 255, although the applied mask lets only red through.
    EXPECT_EQ(pixels[4 * 15 + 0], 0);
    EXPECT_EQ(pixels[4 * 15 + 2], 255);
    EXPECT_EQ(pixels[4 * 15 + 3], 255);
    float depths[16] = {};
    glGetTextureImage(depthTexture, 0, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof depths, depths);
    EXPECT_FLOAT_EQ(depths[15], 0.25f);
    glDeleteFramebuffers(1, &colourTarget);
    glDeleteFramebuffers(1, &depthTarget);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &depthTexture);

    // Read from GL and not from the record: a clear that opened the masks and did not put them
    // back would leave the record right and GL wrong.
    GLboolean mask[4] = {};
    glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[1] || mask[2] || mask[3]);
    // Starts as the opposite of what is expected, so a query that wrote nothing would fail the
    // check.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_FALSE(depthMask);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// Present's copy stores the record, draws with bindings and states of its own and restores:
// GL and the record must then hold again what was applied before, on the stored unit.
TEST_F(GlStateCacheTest, RestoreBringsBackWhatWasStoredInGlAndInTheRecord) {
    GLuint vertexArrays[2] = {}, textures[2] = {}, otherSampler = 0, otherPipeline = 0;
    glCreateVertexArrays(2, vertexArrays);
    glCreateTextures(GL_TEXTURE_2D, 2, textures);
    glCreateSamplers(1, &otherSampler);
    glCreateProgramPipelines(1, &otherPipeline);
    // Not unit 0, so a restore that went to a fixed unit instead of the stored one would show.
    const GLuint unit = 3;
    bindProgramPipeline(cache, objects.pipeline);
    bindVertexArray(cache, vertexArrays[0]);
    bindTextureUnit(cache, unit, textures[0]);
    bindSampler(cache, unit, objects.sampler);
    // Half factors and mask 0x3, both unlike what the second set below applies, so neither can
    // look right without having been restored.
    applyBlendState(cache, alphaBlend(), kHalves, 0x3);
    applyDepthStencilState(cache, greaterWithStencil(), 5);
    applyRasterizerState(cache, frontCulledCounterClockwise());

    const GlStoredState stored = storeState(cache, unit);
    // Each call from here to the restore replaces something applied above. What was left equal
    // would pass the checks even if the restore skipped it.
    bindProgramPipeline(cache, otherPipeline);
    bindVertexArray(cache, vertexArrays[1]);
    bindTextureUnit(cache, unit, textures[1]);
    bindSampler(cache, unit, otherSampler);
    applyBlendState(cache, defaultBlendDesc(), kOnes, D3D10_DEFAULT_SAMPLE_MASK);
    applyDepthStencilState(cache, defaultDepthStencilDesc(), 0);
    applyRasterizerState(cache, defaultRasterizerDesc());
    restoreState(cache, stored);

    struct Expected {
        const char* what;
        GLint gl;
        GLint want;
    };
    // As in samplerAt, the texture binding is reported for the active unit, so the stored unit is
    // selected for the query and unit 0 afterwards.
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint texture = integer(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GL_TEXTURE0);
    GLfloat factor[4] = {};
    glGetFloatv(GL_BLEND_COLOR, factor);
    const Expected table[] = {
        {"pipeline", integer(GL_PROGRAM_PIPELINE_BINDING), static_cast<GLint>(objects.pipeline)},
        {"vertex array", integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vertexArrays[0])},
        {"texture", texture, static_cast<GLint>(textures[0])},
        {"sampler", samplerAt(unit), static_cast<GLint>(objects.sampler)},
        {"blend enable", glIsEnabledi(GL_BLEND, 0), GL_TRUE},
        {"blend equation", integer(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT},
        {"blend factor", static_cast<GLint>(factor[0] * 100.0f), 50},
        {"sample mask", indexed(GL_SAMPLE_MASK_VALUE, 0), 0x3},
        {"depth function", integer(GL_DEPTH_FUNC), GL_GREATER},
        {"stencil test", glIsEnabled(GL_STENCIL_TEST), GL_TRUE},
        {"stencil read mask", integer(GL_STENCIL_VALUE_MASK), 0x0f},
        {"cull mode", integer(GL_CULL_FACE_MODE), GL_FRONT},
        {"front face", integer(GL_FRONT_FACE), GL_CCW},
    };
    // EXPECT and not ASSERT, so one wrong value does not hide the others; `what` tells which row
    // failed.
    for (const Expected& e : table) EXPECT_EQ(e.gl, e.want) << e.what;
    // If GL were restored but the record still held the second set, the next call asking for that
    // set would be compared away and GL would keep the first.
    EXPECT_EQ(cache.pipeline, objects.pipeline);
    EXPECT_EQ(cache.vertexArray, vertexArrays[0]);
    EXPECT_EQ(cache.textures[unit], textures[0]);
    EXPECT_EQ(cache.samplers[unit], objects.sampler);
    EXPECT_TRUE(cache.blendKnown && cache.depthStencilKnown && cache.rasterizerKnown);
    EXPECT_EQ(cache.blend.BlendOp, D3D10_BLEND_OP_REV_SUBTRACT);
    // The stencil reference is passed beside the description, so it is stored and restored as a
    // value of its own.
    EXPECT_EQ(cache.stencilRef, 5u);
    EXPECT_EQ(cache.rasterizer.CullMode, D3D10_CULL_FRONT);

    // Unbound through the cache before the deletes, because GL may give a deleted name to a new
    // object: a record still holding that name would take the new object for one already bound.
    bindVertexArray(cache, 0);
    glDeleteVertexArrays(2, vertexArrays);
    bindTextureUnit(cache, unit, 0);
    glDeleteTextures(2, textures);
    forgetSampler(cache, otherSampler);
    glDeleteSamplers(1, &otherSampler);
    forgetProgramPipeline(cache, otherPipeline);
    glDeleteProgramPipelines(1, &otherPipeline);
}

// What the record did not know before the copy it does not know after it, so the program's
// next call applies it whatever the copy left in GL.
TEST_F(GlStateCacheTest, WhatWasUnknownStaysUnknownAfterTheRestore) {
    // Stored before anything has been applied, so what is saved here is a record that knows
    // nothing.
    const GlStoredState stored = storeState(cache, 0);
    bindProgramPipeline(cache, objects.pipeline);
    bindSampler(cache, 0, objects.sampler);
    applyBlendState(cache, alphaBlend(), kOnes, D3D10_DEFAULT_SAMPLE_MASK);
    applyDepthStencilState(cache, greaterWithStencil(), 5);
    applyRasterizerState(cache, frontCulledCounterClockwise());
    restoreState(cache, stored);
    // kUnknown is not the same as zero: zero records that nothing is bound, as after
    // forgetProgramPipeline, and would let a later call to bind zero be skipped.
    EXPECT_EQ(cache.pipeline, GlStateCache::kUnknown);
    // The vertex array and the texture were not bound in between, so for these two the restore
    // must not turn unknown into a known binding.
    EXPECT_EQ(cache.vertexArray, GlStateCache::kUnknown);
    EXPECT_EQ(cache.textures[0], GlStateCache::kUnknown);
    EXPECT_EQ(cache.samplers[0], GlStateCache::kUnknown);
    EXPECT_FALSE(cache.blendKnown || cache.depthStencilKnown || cache.rasterizerKnown);

    // The same states again reach GL even though GL already holds them: changed behind the
    // cache first, they must come back.
    glCullFace(GL_BACK);
    glBindSampler(0, 0);
    // Same arguments as before the restore. Had the restore left these states marked as known,
    // both calls would be skipped, and GL_BACK and an empty unit 0 would remain.
    applyRasterizerState(cache, frontCulledCounterClockwise());
    bindSampler(cache, 0, objects.sampler);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(samplerAt(0), static_cast<GLint>(objects.sampler));
    // The record holds the sampler again after the call above, so it is forgotten before TearDown
    // deletes it.
    forgetSampler(cache, objects.sampler);
}

}  // namespace
}  // namespace d3d10test
