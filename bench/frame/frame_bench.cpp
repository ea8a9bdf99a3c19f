// The viewer's own frame (RenderResources::create and drawFrame, the start-up view of a
// 100k-triangle torus: model pass into two targets, two 40-tap blur passes and the composite
// within the glow's reach) through the Direct3D 10 layer and the D3DX10 effect, and the same
// work as plain OpenGL calls in a context of its own, side by side. (The effect file's
// compile time is bench/effect_compile_bench.cpp's.)
//
// The blur before and after folding: the same frame (drawFrameBlurringWith, on resources whose
// effect is the viewer's with tests/shaders/plain_blur.fx appended) with the plain blur (one
// fetch per tap, weights worked out per pixel) in place of the viewer's folded one, and each
// step of the frame alone (render_frame.h's clears, model pass, one blur pass either way,
// composite), all within the glow's reach of the start-up view. These also count the CPU time of the whole
// process, llvmpipe's drawing threads included: the work the frame costs the machine.
//
// The plain variant runs the very GL programs and sampler the effect built (shared with its
// context), uploads a uniform block of the same size as often, and sets the pass states the
// effect file names by hand, so the difference is what the layer and the effect add.
// Each frame ends with the device's Flush (which hands the recorded frame to GL) and glFinish,
// so the times include the rendering itself. Present is left
// out of both (it is one blit and a swap either way, and sync interval 1 waits).
//
// Needs a display: DISPLAY=:N ./frame_bench (./test.sh's Xvfb or any X server). llvmpipe's frame
// times drift by several per cent over a minute, more than the layer's share, so compare the
// medians of interleaved repetitions:
//   frame_bench --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <d3d10.h>
#include <d3dx10.h>
#include <epoxy/gl.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/view_state.h"
#include "platform/d3d10/effect_binding.h"
#include "render/glow_reach.h"
#include "render/render_frame.h"
#include "render/render_resources.h"
#include "tests/support/plain_blur_effect.h"
#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"

#ifndef EFFECT_FILE
#error "EFFECT_FILE must name multirendertarget.fx"
#endif
#ifndef PLAIN_BLUR_FILE
#error "PLAIN_BLUR_FILE must name the plain blur (tests/shaders/plain_blur.fx)"
#endif

namespace {

constexpr UINT kSize = 800;
constexpr int kModelIndices = 224 * 224 * 6;  // the torus below

const QuadVertex kQuad[4] = {
    {{-1, -1, 0}, {0, 1}}, {{-1, 1, 0}, {0, 0}}, {{1, -1, 0}, {1, 1}}, {{1, 1, 0}, {1, 0}}};

// The torus's bounds: radius 1.4 across x and z, 0.4 up.
const ModelBounds kTorusBounds = {{1.4f, 0.4f, 1.4f}, {0.0f, 0.0f, 0.0f}};

// The program's own frame: RenderResources made as the viewer makes them (the effect file
// "multirendertarget.fx" read from `directory` as the current directory), drawn by drawFrame
// with the settled start-up view. plainBlur is the effect's "plainBlur" technique when it has
// one.
struct ProgramFrame {
    HWND window = nullptr;
    RenderResources resources;
    ViewState view{kTorusBounds};
    ID3D10EffectTechnique* plainBlur = nullptr;

    bool create(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                const char* directory = EFFECT_DIRECTORY) {
        window = testsupport::createTestWindow("frame bench (program)", nullptr, kSize, kSize);
        if (!window) return false;
        char* previous = getcwd(nullptr, 0);
        bool made = chdir(directory) == 0 && resources.create(window, vertices, indices, kTorusBounds);
        if (previous) {
            if (chdir(previous) != 0) made = false;
            std::free(previous);
        }
        if (made) {
            ID3D10EffectTechnique* technique = resources.effect->GetTechniqueByName("plainBlur");
            if (technique && technique->IsValid()) plainBlur = technique;
        }
        return made;
    }
    void destroy() {
        resources.release();
        if (window) DestroyWindow(window);
    }
};

// A scratch directory holding the program's effect with the plain blur appended, as
// "multirendertarget.fx" for RenderResources::create to read; remove() deletes both.
struct PlainBlurEffectDirectory {
    std::string path;

    bool create() {
        char name[] = "/tmp/frame_bench_XXXXXX";
        if (!mkdtemp(name)) return false;
        path = name;
        const std::string written =
            testsupport::writeEffectWithPlainBlur(path + "/", EFFECT_FILE, PLAIN_BLUR_FILE);
        return std::rename(written.c_str(), effectPath().c_str()) == 0;
    }
    std::string effectPath() const { return path + "/multirendertarget.fx"; }
    void remove() {
        if (path.empty()) return;
        std::remove(effectPath().c_str());
        rmdir(path.c_str());
        path.clear();
    }
};

// A torus of 224 x 224 quads: 100,352 triangles, 50,176 welded vertices.
void makeTorus(std::vector<ModelVertex>& vertices, std::vector<uint32_t>& indices) {
    const int rings = 224;
    const int sides = 224;
    const float major = 1.0f;
    const float minor = 0.4f;
    for (int i = 0; i < rings; ++i) {
        float u = 2.0f * 3.14159265f * i / rings;
        for (int j = 0; j < sides; ++j) {
            float v = 2.0f * 3.14159265f * j / sides;
            float nx = std::cos(v) * std::cos(u), ny = std::sin(v), nz = std::cos(v) * std::sin(u);
            vertices.push_back({{(major + minor * std::cos(v)) * std::cos(u), minor * ny,
                                 (major + minor * std::cos(v)) * std::sin(u)},
                                {nx, ny, nz}});
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            uint32_t a = i * sides + j, b = ((i + 1) % rings) * sides + j;
            uint32_t c = ((i + 1) % rings) * sides + (j + 1) % sides, d = i * sides + (j + 1) % sides;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The same frame as plain GL in a context of its own.

// What one pass of the effect put into GL, read back after applying it.
struct CapturedPass {
    GLuint vertexProgram = 0;
    GLuint fragmentProgram = 0;
    GLuint uniformBinding = 0;
    GLint uniformSize = 0;
    std::vector<unsigned char> uniformData;
    // Each texture unit the pass samples through, with its sampler (the blur reads its one
    // texture through two).
    struct Unit {
        GLuint unit;
        GLuint sampler;
    };
    std::vector<Unit> units;
    std::vector<platform::gl::InputSignatureElement> inputs;
};

CapturedPass capturePass(ID3D10Device* device, ID3D10EffectTechnique* technique, const char* name) {
    CapturedPass pass;
    ID3D10EffectPass* effectPass = technique->GetPassByName(name);
    effectPass->Apply(0);
    device->Flush();  // the pass's bindings reach GL
    GLint pipeline = 0;
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
    GLint program = 0;
    glGetProgramPipelineiv(static_cast<GLuint>(pipeline), GL_VERTEX_SHADER, &program);
    pass.vertexProgram = static_cast<GLuint>(program);
    glGetProgramPipelineiv(static_cast<GLuint>(pipeline), GL_FRAGMENT_SHADER, &program);
    pass.fragmentProgram = static_cast<GLuint>(program);
    GLint bindings = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
    for (GLint i = 0; i < bindings; ++i) {
        GLint buffer = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(i), &buffer);
        if (buffer == 0) continue;
        pass.uniformBinding = static_cast<GLuint>(i);
        glGetNamedBufferParameteriv(static_cast<GLuint>(buffer), GL_BUFFER_SIZE, &pass.uniformSize);
        pass.uniformData.resize(static_cast<size_t>(pass.uniformSize));
        glGetNamedBufferSubData(static_cast<GLuint>(buffer), 0, pass.uniformSize, pass.uniformData.data());
        break;
    }
    for (GLint unit = 0; unit < 16; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint sampler = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        if (sampler == 0) continue;
        pass.units.push_back({static_cast<GLuint>(unit), static_cast<GLuint>(sampler)});
    }
    glActiveTexture(GL_TEXTURE0);
    D3D10_PASS_DESC desc{};
    effectPass->GetDesc(&desc);
    platform::gl::InputSignatureHeader header{};
    std::memcpy(&header, desc.pIAInputSignature, sizeof header);
    pass.inputs.resize(header.elementCount);
    std::memcpy(pass.inputs.data(), desc.pIAInputSignature + sizeof header,
                header.elementCount * sizeof(platform::gl::InputSignatureElement));
    return pass;
}

GLuint attributeLocation(const CapturedPass& pass, const char* semantic) {
    for (const auto& input : pass.inputs) {
        if (std::strcmp(input.semanticName, semantic) == 0) return input.location;
    }
    std::fprintf(stderr, "no input %s\n", semantic);
    return 0;
}

struct PlainFrame {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint colorTextures[3] = {};  // back buffer, target 0, target 1
    GLuint depthTexture = 0;
    GLuint modelFramebuffer = 0, target0Framebuffer = 0, target1Framebuffer = 0, backFramebuffer = 0;
    GLuint modelBuffer = 0, indexBuffer = 0, quadBuffer = 0;
    GLuint modelVao = 0, quadVao = 0;
    GLuint pipelines[3] = {};  // p0, p2, p1
    GLuint uniformBuffer = 0;
    CapturedPass passes[3];
    GLsizei indexCount = 0;

    GlowReach reach{};  // the program frame's scissor rectangles, kept to here too

    bool create(ProgramFrame& program, const std::vector<ModelVertex>& vertices,
                const std::vector<uint32_t>& indices);
    void frame(UINT indices);
    void destroy();
};

bool PlainFrame::create(ProgramFrame& program, const std::vector<ModelVertex>& vertices,
                        const std::vector<uint32_t>& indices) {
    // Read what the program's effect built, with its context current.
    // One whole frame first, so every variable holds its frame value.
    const RenderResources& resources = program.resources;
    platform::gl::makeContextCurrent(resources.device.get());
    drawFrame(resources, program.view);
    reach = frameGlowReach(resources, program.view);
    ID3D10Device* device = resources.device.get();
    passes[0] = capturePass(device, resources.technique, "p0");
    ID3D10RenderTargetView* views[] = {resources.targets[1].renderView.get()};
    resources.device->OMSetRenderTargets(1, views, nullptr);
    passes[1] = capturePass(device, resources.technique, "p2");
    passes[2] = capturePass(device, resources.technique, "p1");
    GLint bindings = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
    int bound = 0;
    for (GLint i = 0; i < bindings; ++i) {
        GLint buffer = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(i), &buffer);
        bound += buffer != 0;
    }
    if (bound != 1 || passes[1].units.empty() || passes[2].units.empty()) {
        std::fprintf(stderr, "the effect's GL bindings are not the ones this benchmark copies\n");
        return false;
    }

    // A context sharing the programs and samplers.
    window = SDL_CreateWindow("plain GL", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context) return false;
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

    glCreateTextures(GL_TEXTURE_2D, 3, colorTextures);
    for (GLuint texture : colorTextures) {
        glTextureStorage2D(texture, 1, GL_RGBA16F, kSize, kSize);
        glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glCreateTextures(GL_TEXTURE_2D, 1, &depthTexture);
    glTextureStorage2D(depthTexture, 1, GL_DEPTH_COMPONENT32F, kSize, kSize);
    auto makeFramebuffer = [](std::initializer_list<GLuint> colors, GLuint depth) {
        GLuint framebuffer = 0;
        glCreateFramebuffers(1, &framebuffer);
        GLenum buffers[2];
        GLsizei count = 0;
        for (GLuint color : colors) {
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + count, color, 0);
            buffers[count] = GL_COLOR_ATTACHMENT0 + count;
            ++count;
        }
        glNamedFramebufferDrawBuffers(framebuffer, count, buffers);
        if (depth) glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth, 0);
        return framebuffer;
    };
    modelFramebuffer = makeFramebuffer({colorTextures[0], colorTextures[1]}, depthTexture);
    backFramebuffer = makeFramebuffer({colorTextures[0]}, 0);
    target0Framebuffer = makeFramebuffer({colorTextures[1]}, 0);
    target1Framebuffer = makeFramebuffer({colorTextures[2]}, 0);

    glCreateBuffers(1, &modelBuffer);
    glNamedBufferStorage(modelBuffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(ModelVertex)),
                         vertices.data(), 0);
    glCreateBuffers(1, &indexBuffer);
    glNamedBufferStorage(indexBuffer, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), 0);
    indexCount = static_cast<GLsizei>(indices.size());
    glCreateBuffers(1, &quadBuffer);
    glNamedBufferStorage(quadBuffer, sizeof kQuad, kQuad, 0);

    auto makeVao = [](GLuint buffer, GLsizei stride, GLuint positionLocation, GLuint texcoordLocation,
                      GLint texcoordSize) {
        GLuint vao = 0;
        glCreateVertexArrays(1, &vao);
        glEnableVertexArrayAttrib(vao, positionLocation);
        glVertexArrayAttribFormat(vao, positionLocation, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao, positionLocation, 0);
        glEnableVertexArrayAttrib(vao, texcoordLocation);
        glVertexArrayAttribFormat(vao, texcoordLocation, texcoordSize, GL_FLOAT, GL_FALSE, 12);
        glVertexArrayAttribBinding(vao, texcoordLocation, 0);
        glVertexArrayVertexBuffer(vao, 0, buffer, 0, stride);
        return vao;
    };
    modelVao = makeVao(modelBuffer, sizeof(ModelVertex), attributeLocation(passes[0], "POSITION"),
                       attributeLocation(passes[0], "TEXCOORD"), 3);
    glVertexArrayElementBuffer(modelVao, indexBuffer);
    quadVao = makeVao(quadBuffer, sizeof(QuadVertex), attributeLocation(passes[1], "POSITION"),
                      attributeLocation(passes[1], "TEXCOORD"), 2);

    glCreateProgramPipelines(3, pipelines);
    for (int i = 0; i < 3; ++i) {
        glUseProgramStages(pipelines[i], GL_VERTEX_SHADER_BIT, passes[i].vertexProgram);
        glUseProgramStages(pipelines[i], GL_FRAGMENT_SHADER_BIT, passes[i].fragmentProgram);
    }
    glCreateBuffers(1, &uniformBuffer);
    glNamedBufferStorage(uniformBuffer, passes[0].uniformSize, passes[0].uniformData.data(),
                         GL_DYNAMIC_STORAGE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void PlainFrame::frame(UINT indices) {
    static const GLfloat gray[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    static const GLfloat black[4] = {0, 0, 0, 1};
    static const GLfloat one = 1.0f;
    glViewport(0, 0, kSize, kSize);
    glDepthRangef(0.0f, 1.0f);
    glClearNamedFramebufferfv(backFramebuffer, GL_COLOR, 0, gray);
    glClearNamedFramebufferfv(target0Framebuffer, GL_COLOR, 0, black);
    glClearNamedFramebufferfv(target1Framebuffer, GL_COLOR, 0, black);
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfv(modelFramebuffer, GL_DEPTH, 0, &one);

    // "p0": both targets, alpha blending, depth test, back faces culled.
    glBindFramebuffer(GL_FRAMEBUFFER, modelFramebuffer);
    glBindVertexArray(modelVao);
    glBindProgramPipeline(pipelines[0]);
    glNamedBufferSubData(uniformBuffer, 0, passes[0].uniformSize, passes[0].uniformData.data());
    glBindBufferBase(GL_UNIFORM_BUFFER, passes[0].uniformBinding, uniformBuffer);
    glEnablei(GL_BLEND, 0);
    glEnablei(GL_BLEND, 1);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices), GL_UNSIGNED_INT, nullptr);

    // "p2" twice: blur into target 1, then back into target 0; no blending, no depth, no culling.
    glBindVertexArray(quadVao);
    glDisablei(GL_BLEND, 0);
    glDisablei(GL_BLEND, 1);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // The quad passes within the program frame's rectangles (window rows from the top, as the
    // upper-left clip origin gives).
    auto scissor = [](const D3D10_RECT& r) {
        glScissor(r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0));
    };
    glEnable(GL_SCISSOR_TEST);
    scissor(reach.across);
    const CapturedPass& blur = passes[1];
    glBindProgramPipeline(pipelines[1]);
    for (const CapturedPass::Unit& unit : blur.units) glBindSampler(unit.unit, unit.sampler);
    glBindFramebuffer(GL_FRAMEBUFFER, target1Framebuffer);
    glNamedBufferSubData(uniformBuffer, 0, blur.uniformSize, blur.uniformData.data());
    glBindBufferBase(GL_UNIFORM_BUFFER, blur.uniformBinding, uniformBuffer);
    for (const CapturedPass::Unit& unit : blur.units) glBindTextureUnit(unit.unit, colorTextures[1]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    scissor(reach.around);
    glBindFramebuffer(GL_FRAMEBUFFER, target0Framebuffer);
    glNamedBufferSubData(uniformBuffer, 0, blur.uniformSize, blur.uniformData.data());
    for (const CapturedPass::Unit& unit : blur.units) glBindTextureUnit(unit.unit, colorTextures[2]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // "p1": the glow added to the back buffer.
    const CapturedPass& composite = passes[2];
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
    glBindProgramPipeline(pipelines[2]);
    glNamedBufferSubData(uniformBuffer, 0, composite.uniformSize, composite.uniformData.data());
    glBindBufferBase(GL_UNIFORM_BUFFER, composite.uniformBinding, uniformBuffer);
    for (const CapturedPass::Unit& unit : composite.units) {
        glBindTextureUnit(unit.unit, colorTextures[1]);
        glBindSampler(unit.unit, unit.sampler);
    }
    glEnablei(GL_BLEND, 0);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_SCISSOR_TEST);
}

void PlainFrame::destroy() {
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    glDeleteProgramPipelines(3, pipelines);
    glDeleteVertexArrays(1, &modelVao);
    glDeleteVertexArrays(1, &quadVao);
    GLuint buffers[] = {modelBuffer, indexBuffer, quadBuffer, uniformBuffer};
    glDeleteBuffers(4, buffers);
    GLuint framebuffers[] = {modelFramebuffer, target0Framebuffer, target1Framebuffer, backFramebuffer};
    glDeleteFramebuffers(4, framebuffers);
    glDeleteTextures(3, colorTextures);
    glDeleteTextures(1, &depthTexture);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

// The device's recorded work handed to GL, and GL's work done.
void finish(const RenderResources& resources) {
    resources.device->Flush();
    glFinish();
}

PlainFrame* plainFrame = nullptr;
ProgramFrame* programFrame = nullptr;     // the torus
ProgramFrame* programTriangle = nullptr;  // one triangle of it
// The same two with the plain blur appended to the effect.
ProgramFrame* blurFrame = nullptr;
ProgramFrame* blurTriangle = nullptr;

// The program's own frame (drawFrame: renderFrame without its present).
void BM_FrameThroughLayer(benchmark::State& state) {
    const ProgramFrame& program = state.range(0) == kModelIndices ? *programFrame : *programTriangle;
    platform::gl::makeContextCurrent(program.resources.device.get());
    for (auto _ : state) {
        drawFrame(program.resources, program.view);
        finish(program.resources);
    }
}
// The whole model, then a single triangle: with almost no GL work left, what remains is the
// cost of the calls themselves.
// Iterations are counted in real time: the calling thread's CPU time is a small part of a
// frame (llvmpipe's threads draw the pixels), and counted in it a 3 s run would take minutes.
// The warm-up lets llvmpipe compile its shader variants for the state first.
void frameBenchmarkSettings(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(kModelIndices)
        ->Arg(3)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0)
        ->MinWarmUpTime(1.0)
        ->UseRealTime();
}
BENCHMARK(BM_FrameThroughLayer)->Apply(frameBenchmarkSettings);

void BM_FramePlainGL(benchmark::State& state) {
    SDL_GL_MakeCurrent(plainFrame->window, plainFrame->context);
    for (auto _ : state) {
        plainFrame->frame(static_cast<UINT>(state.range(0)));
        glFinish();
    }
}
BENCHMARK(BM_FramePlainGL)->Apply(frameBenchmarkSettings);

// The program's frame with the blur passes from "plainBlur" in place of the folded ones from
// "tech" (drawFrameBlurringWith), against drawFrame itself, both on the effect that has both
// techniques: the frame before folding and after.
const ProgramFrame& blurComparisonFrame(const benchmark::State& state) {
    return state.range(0) == kModelIndices ? *blurFrame : *blurTriangle;
}

void BM_FrameThroughLayerPlainBlur(benchmark::State& state) {
    const ProgramFrame& program = blurComparisonFrame(state);
    platform::gl::makeContextCurrent(program.resources.device.get());
    for (auto _ : state) {
        drawFrameBlurringWith(program.resources, program.view, program.plainBlur);
        finish(program.resources);
    }
}
BENCHMARK(BM_FrameThroughLayerPlainBlur)->Apply(frameBenchmarkSettings)->MeasureProcessCPUTime();

// The same frame as drawFrame draws it, counted like the one above (the whole process's CPU time).
void BM_FrameThroughLayerFoldedBlur(benchmark::State& state) {
    const ProgramFrame& program = blurComparisonFrame(state);
    platform::gl::makeContextCurrent(program.resources.device.get());
    for (auto _ : state) {
        drawFrame(program.resources, program.view);
        finish(program.resources);
    }
}
BENCHMARK(BM_FrameThroughLayerFoldedBlur)->Apply(frameBenchmarkSettings)->MeasureProcessCPUTime();

// Each step of the program's frame alone (render_frame.h), the whole model drawn in the start-up
// view: what the frame's time is made of.
enum Part { kClears, kModelPass, kFoldedBlurPass, kPlainBlurPass, kCompositePass, kPartCount };
const char* const kPartNames[kPartCount] = {"clears", "depth clear + model pass", "one folded blur pass",
                                            "one plain blur pass", "composite"};

void BM_FramePart(benchmark::State& state) {
    const RenderResources& resources = blurFrame->resources;
    const ViewState& view = blurFrame->view;
    platform::gl::makeContextCurrent(resources.device.get());
    const Part part = static_cast<Part>(state.range(0));
    state.SetLabel(kPartNames[part]);
    const FrameMatrices matrices = frameMatrices(resources, view);
    const GlowReach reach = frameGlowReach(resources, view);
    // Every target holds a frame's picture, so each part reads what it would read in the frame.
    drawFrame(resources, view);
    finish(resources);
    for (auto _ : state) {
        switch (part) {
        case kClears: clearTargets(resources); break;
        case kModelPass:
            // With the depth of the last draw left in place every fragment would fail the test.
            resources.device->ClearDepthStencilView(resources.depthView.get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
            drawModel(resources, view, matrices);
            break;
        case kFoldedBlurPass:
            bindQuad(resources);
            blurGlowPass(resources, resources.technique, BlurDirection::kAcross, reach);
            break;
        case kPlainBlurPass:
            bindQuad(resources);
            blurGlowPass(resources, blurFrame->plainBlur, BlurDirection::kAcross, reach);
            break;
        case kCompositePass:
            bindQuad(resources);
            composeGlow(resources, reach);
            break;
        case kPartCount: break;
        }
        finish(resources);
    }
}
BENCHMARK(BM_FramePart)
    ->DenseRange(0, kPartCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MinWarmUpTime(0.5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Prints the layer's share of the frame time after the table.
class OverheadReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // One run, or with --benchmark_repetitions the median of them.
        for (const Run& run : runs) {
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!single && !median) continue;
            std::string name = run.run_name.function_name;
            bool whole = run.run_name.args == std::to_string(kModelIndices);
            if (name == "BM_FrameThroughLayer") {
                (whole ? layer_ : layerSmall_) = run.GetAdjustedRealTime();
                if (whole) layerCpu_ = run.GetAdjustedCPUTime();
            }
            if (name == "BM_FramePlainGL") {
                (whole ? plain_ : plainSmall_) = run.GetAdjustedRealTime();
                if (whole) plainCpu_ = run.GetAdjustedCPUTime();
            }
            if (name == "BM_FrameThroughLayerPlainBlur" || name == "BM_FrameThroughLayerFoldedBlur" ||
                name == "BM_FramePart") {
                figures_[name + "/" + run.run_name.args] = {run.GetAdjustedRealTime(),
                                                            run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (layer_ > 0 && plain_ > 0) {
            std::printf("layer + effect overhead on the frame (real time): %+.1f %% (%.3f ms vs %.3f ms)\n",
                        100.0 * (layer_ - plain_) / plain_, layer_, plain_);
            // The calling thread's CPU time: the API work plus GL's vertex stage, which llvmpipe
            // runs on the calling thread (the pixels are done by its worker threads).
            std::printf("calling thread CPU time: %+.1f %% (%.3f ms vs %.3f ms)\n",
                        100.0 * (layerCpu_ - plainCpu_) / plainCpu_, layerCpu_, plainCpu_);
        }
        if (layerSmall_ > 0 && plainSmall_ > 0) {
            std::printf("one-triangle frame (the calls themselves): %.3f ms vs %.3f ms\n", layerSmall_,
                        plainSmall_);
        }
        // Folded against plain blur: real time and the whole process's CPU time.
        auto ratio = [&](const char* what, const std::string& after, const std::string& before) {
            auto a = figures_.find(after);
            auto b = figures_.find(before);
            if (a == figures_.end() || b == figures_.end() || b->second.real <= 0 || b->second.cpu <= 0)
                return;
            std::printf(
                "%s, folded / plain blur: %.2fx real (%.2f vs %.2f ms), %.2fx process CPU (%.2f vs %.2f ms)\n",
                what, a->second.real / b->second.real, a->second.real, b->second.real,
                a->second.cpu / b->second.cpu, a->second.cpu, b->second.cpu);
        };
        const std::string model = std::to_string(kModelIndices);
        ratio("frame, whole model", "BM_FrameThroughLayerFoldedBlur/" + model,
              "BM_FrameThroughLayerPlainBlur/" + model);
        ratio("frame, one triangle", "BM_FrameThroughLayerFoldedBlur/3", "BM_FrameThroughLayerPlainBlur/3");
        ratio("one blur pass", "BM_FramePart/" + std::to_string(kFoldedBlurPass),
              "BM_FramePart/" + std::to_string(kPlainBlurPass));
        // What the folded frame is made of.
        auto folded = figures_.find("BM_FrameThroughLayerFoldedBlur/" + model);
        if (folded != figures_.end() && folded->second.cpu > 0) {
            for (int part : {kClears, kModelPass, kFoldedBlurPass, kCompositePass}) {
                auto f = figures_.find("BM_FramePart/" + std::to_string(part));
                if (f == figures_.end()) continue;
                const int times = part == kFoldedBlurPass ? 2 : 1;
                std::printf("  %-26s x%d: %5.1f %% of the frame's process CPU, %5.1f %% of its real time\n",
                            kPartNames[part], times, 100.0 * times * f->second.cpu / folded->second.cpu,
                            100.0 * times * f->second.real / folded->second.real);
            }
        }
    }

private:
    double layer_ = 0;
    double plain_ = 0;
    double layerCpu_ = 0;
    double plainCpu_ = 0;
    double layerSmall_ = 0;
    double plainSmall_ = 0;
    struct Figure {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    makeTorus(vertices, indices);
    std::printf("model: %zu vertices, %zu triangles\n", vertices.size(), indices.size() / 3);
    ProgramFrame program;
    ProgramFrame triangle;
    const std::vector<uint32_t> oneTriangle(indices.begin(), indices.begin() + 3);
    ProgramFrame blurred;
    ProgramFrame blurredTriangle;
    PlainFrame plain;
    // The effect with the plain blur is read at create; its scratch directory goes right after.
    PlainBlurEffectDirectory scratch;
    const bool made = scratch.create() && blurred.create(vertices, indices, scratch.path.c_str()) &&
                      blurredTriangle.create(vertices, oneTriangle, scratch.path.c_str());
    scratch.remove();
    if (!made || !blurred.plainBlur || !blurredTriangle.plainBlur) {
        std::fprintf(stderr, "frame_bench: setup of the plain blur frames failed\n");
        return 1;
    }
    if (!program.create(vertices, indices) || !triangle.create(vertices, oneTriangle) ||
        !plain.create(program, vertices, indices)) {
        std::fprintf(stderr, "frame_bench: setup failed (is DISPLAY set?)\n");
        return 1;
    }
    blurFrame = &blurred;
    blurTriangle = &blurredTriangle;
    plainFrame = &plain;
    programFrame = &program;
    programTriangle = &triangle;
    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    plain.destroy();
    blurredTriangle.destroy();
    blurred.destroy();
    triangle.destroy();
    program.destroy();
    benchmark::Shutdown();
    return 0;
}
