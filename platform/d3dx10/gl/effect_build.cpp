// How an effect's GL objects are made from its build: the separable programs, the constant
// buffers and variables, the samplers, and per pass a program pipeline with its input
// signature, buffers, textures and states.
#include "platform/d3dx10/gl/effect.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/common/driver_deadline.h"
#include "platform/common/report.h"
#include "platform/d3d10/effect_binding.h"
#include "platform/d3d10/gl_enums.h"

namespace platform::fx {

// Builds an effect's GL objects in a fixed order: programs, variables, uniform buffers, samplers,
// then one pipeline per pass. createEffect makes the context current, and initialize runs the
// steps, going no further when a program fails. The steps share lists that match by position:
// programs_ follows build_.shaders, samplers_ the parsed samplers, buffers_ follows cbuffers_, and
// glPasses_ the passes technique by technique. An index found in one list is therefore used
// directly in its partner, and every step must append an entry even where it makes no object.
bool Effect::createPrograms(std::vector<Diagnostic>& diagnostics) {
    const DriverDeadline deadline("compiling the effect's shaders");
    bool ok = true;
    for (const CompiledShader& shader : build_.shaders) {
        const char* source = shader.glsl.c_str();
        GLuint program =
            glCreateShaderProgramv(shader.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &source);
        programs_.push_back(program);
        GLint linked = GL_FALSE;
        if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // Creating the program compiles and links in one call, so a compile error also ends up
        // here as a failed link. Program 0, where not even the object was made, leaves `linked` at
        // GL_FALSE and is reported with an empty log.
        if (linked != GL_TRUE) {
            std::string log;
            if (program != 0) {
                GLint length = 0;
                glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
                // The length GL gives counts the terminating zero and is 0 when there is no log.
                // At least one byte is kept so that &log[0] is a real buffer, and the second
                // resize drops the terminator: a three-letter log has length 4 and ends as a
                // string of 3.
                log.resize(static_cast<size_t>(std::max(length, 1)));
                glGetProgramInfoLog(program, length, nullptr, &log[0]);
                log.resize(std::strlen(log.c_str()));
            }
            SourcePos pos;
            for (const TechniqueDecl& t : build_.parsed.techniques) {
                for (const PassDecl& p : t.passes) {
                    const ShaderBinding& b = shader.vertex ? p.vertexShader : p.pixelShader;
                    if (b.entryPoint == shader.entryPoint && pos.line == 0) pos = b.pos;
                }
            }
            diagnostics.push_back(Diagnostic{
                pos, "X3000", "the GL program of '" + shader.entryPoint + "' does not link: " + log});
            // The loop goes on after a failure, so one run reports each program that does not
            // link.
            ok = false;
        }
    }
    return ok;
}

namespace {

// The member of a uniform block that a shader reflects for variable `name` of `cbuffer`; null
// when no shader reads it.
const UniformMember* reflectedMember(const std::vector<CompiledShader>& shaders, const std::string& cbuffer,
                                     const std::string& name) {
    // The first match answers for all shaders. The pointer leads into `shaders`, so it holds only
    // while that vector is unchanged.
    for (const CompiledShader& s : shaders) {
        for (const UniformBlock& b : s.blocks) {
            if (b.name != cbuffer) continue;
            for (const UniformMember& m : b.members) {
                if (m.name == name) return &m;
            }
        }
    }
    return nullptr;
}

// The layout SPIRV-Cross reflects: buffer sizes and member offsets as glslang laid them out.
// HLSL's column_major matrices appear as SPIR-V RowMajor members (see UniformMember).
EffectLayout glslLayout(const std::vector<CompiledShader>& shaders) {
    // Both functions capture `shaders` by reference, so the layout must not be used after the
    // vector is gone. initialize passes it build_.shaders, which lives as long as the effect.
    EffectLayout layout;
    layout.bufferSize = [&shaders](const std::string& cbuffer) {
        UINT size = 0;
        for (const CompiledShader& s : shaders) {
            for (const UniformBlock& b : s.blocks) {
                // Shaders may reflect different sizes for one buffer, and the largest wins: with
                // 64 bytes in one and 80 in another the result is 80. A buffer found in no shader
                // gives 0.
                if (b.name == cbuffer) size = std::max(size, b.size);
            }
        }
        return size;
    };
    layout.member = [&shaders](const std::string& cbuffer,
                               const std::string& name) -> std::optional<MemberLayout> {
        const UniformMember* m = reflectedMember(shaders, cbuffer, name);
        if (!m) return std::nullopt;
        return MemberLayout{m->offset, m->matrixStride, m->spirvRowMajor};
    };
    return layout;
}

}  // namespace

bool Effect::initialize(std::vector<Diagnostic>& diagnostics) {
    // A failed link stops the build before any variable or buffer exists. The order below matters
    // as well: the buffers are made from cbuffers_, and the passes look up buffers, samplers and
    // texture variables made before them.
    if (!createPrograms(diagnostics)) return false;
    createVariables(build_.parsed, glslLayout(build_.shaders));
    uploadConstantBuffers();
    createSamplers();
    createGlPasses();
    return true;
}

// The GL buffers of the constant buffers some shader reads, with their initial images.
void Effect::uploadConstantBuffers() {
    for (ConstantBuffer& cb : cbuffers_) {
        GLuint buffer = 0;
        if (cb.size != 0) {
            glCreateBuffers(1, &buffer);
            glNamedBufferData(buffer, cb.size, cb.image.data(), GL_DYNAMIC_DRAW);
            // The store was just filled from the image, so there is nothing left to upload until a
            // variable changes.
            cb.dirty = false;
        }
        // A buffer of size 0 still adds an entry, the name 0. Leaving it out would shift the later
        // entries away from their place in cbuffers_, which collectPassResources relies on.
        buffers_.push_back(buffer);
    }
}

void Effect::createSamplers() {
    for (const SamplerObject& s : build_.parsed.samplers) {
        const D3D10_SAMPLER_DESC& d = s.desc;
        GLuint sampler = 0;
        glCreateSamplers(1, &sampler);
        // D3D10_FILTER bits: 0x1 mip linear, 0x4 mag linear, 0x10 min linear, 0x40 anisotropic,
        // 0x80 comparison.
        bool mipLinear = (d.Filter & 0x1) != 0;
        bool magLinear = (d.Filter & 0x4) != 0;
        bool minLinear = (d.Filter & 0x10) != 0;
        // GL folds the min and mip filters into one value. For example 0x14 has the min and mag
        // bits but not the mip bit, which gives GL_LINEAR_MIPMAP_NEAREST here and GL_LINEAR for
        // magnification.
        GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl::glAddressMode(d.AddressU)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl::glAddressMode(d.AddressV)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl::glAddressMode(d.AddressW)));
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, d.MipLODBias);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, d.MinLOD);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, d.MaxLOD);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, d.BorderColor);
        // With the compare mode set, a lookup returns the result of comparing the reference value
        // with the texel instead of the texel itself.
        if ((d.Filter & 0x80) != 0) {
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC,
                                static_cast<GLint>(gl::glCompare(d.ComparisonFunc)));
        }
        // Direct3D's anisotropic filter is 0x55, which also carries the three linear bits. Without
        // the extension the sampler therefore stays trilinear.
        if ((d.Filter & 0x40) != 0 && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(d.MaxAnisotropy));
        }
        samplers_.push_back(sampler);
    }
}

namespace {

// The vertex shader's input signature, in the layout effect_binding.h fixes.
std::vector<unsigned char> inputSignature(const std::vector<gl::InputSignatureElement>& inputs) {
    // The signature is a flat block of bytes: the header with the element count, then the elements
    // one after another without a gap.
    gl::InputSignatureHeader header{gl::kInputSignatureMagic, static_cast<UINT>(inputs.size())};
    std::vector<unsigned char> signature(sizeof header + inputs.size() * sizeof(gl::InputSignatureElement));
    std::memcpy(signature.data(), &header, sizeof header);
    // data() of an empty vector may be null, which memcpy must not be given even for a size of 0.
    if (!inputs.empty()) {
        std::memcpy(signature.data() + sizeof header, inputs.data(),
                    inputs.size() * sizeof(gl::InputSignatureElement));
    }
    return signature;
}

}  // namespace

// The pass's program pipeline with its stages; the stages' compiled shaders, vertex first.
std::vector<const CompiledShader*> Effect::createPipeline(GlPass& pass,
                                                          const EffectBuild::PassShaders& shaders) {
    // A negative shader index means that the pass has no shader for that stage. The returned
    // pointers lead into build_.shaders, which must not change while they are in use. The vertex
    // shader goes in first because createGlPasses looks only at stages[0] for the input signature.
    std::vector<const CompiledShader*> stages;
    glCreateProgramPipelines(1, &pass.pipeline);
    if (shaders.vertexShader >= 0) {
        glUseProgramStages(pass.pipeline, GL_VERTEX_SHADER_BIT,
                           programs_[static_cast<size_t>(shaders.vertexShader)]);
        stages.push_back(&build_.shaders[static_cast<size_t>(shaders.vertexShader)]);
    }
    if (shaders.pixelShader >= 0) {
        glUseProgramStages(pass.pipeline, GL_FRAGMENT_SHADER_BIT,
                           programs_[static_cast<size_t>(shaders.pixelShader)]);
        stages.push_back(&build_.shaders[static_cast<size_t>(shaders.pixelShader)]);
    }
    return stages;
}

// The constant buffers and textures (with their samplers) the pass's shaders read.
void Effect::collectPassResources(GlPass& pass, const std::vector<const CompiledShader*>& stages) {
    for (const CompiledShader* s : stages) {
        for (const UniformBlock& b : s->blocks) {
            // Reflection sets a block's binding to the buffer's position in the effect's list, so
            // it serves as the index into buffers_ too.
            int index = static_cast<int>(b.binding);
            // A buffer that both stages read is listed once, and one without a GL object is left
            // out.
            if (buffers_[static_cast<size_t>(index)] != 0 &&
                std::find(pass.cbuffers.begin(), pass.cbuffers.end(), index) == pass.cbuffers.end())
                pass.cbuffers.push_back(index);
        }
        for (const CombinedSampler& c : s->samplers) {
            bool known = false;
            // The unit alone identifies a texture and sampler pair, because one unit table serves
            // all shaders of the effect. If both stages read unit 2, the second finds it known and
            // adds nothing.
            for (const PassTexture& pt : pass.textures) known = known || pt.unit == c.unit;
            if (known) continue;
            PassTexture pt;
            pt.unit = c.unit;
            pt.texture = textureVariableIndex(c.texture);
            // An empty sampler name comes from a texture that is read without a sampler.
            pt.sampler = c.sampler.empty() ? -1 : indexByName(build_.parsed.samplers, c.sampler);
            if (pt.texture >= 0) pass.textures.push_back(pt);
        }
    }
}

// Per pass (technique by technique) its pipeline and what its shaders read; the passes
// themselves with their input signatures.
void Effect::createGlPasses() {
    // One flat list over all techniques: with two passes in the first technique, the first pass of
    // the second is entry 2. createPasses gets each signature through the callback by that same
    // number.
    std::vector<std::vector<unsigned char>> signatures;
    for (const auto& technique : build_.passShaders) {
        for (const EffectBuild::PassShaders& shaders : technique) {
            GlPass pass;
            std::vector<const CompiledShader*> stages = createPipeline(pass, shaders);
            // A pass without a vertex shader gets a signature with a header and no elements.
            signatures.push_back(inputSignature(stages.empty() || !stages[0]->vertex
                                                    ? std::vector<gl::InputSignatureElement>{}
                                                    : stages[0]->inputs));
            collectPassResources(pass, stages);
            glPasses_.push_back(std::move(pass));
        }
    }
    createPasses(build_.parsed, [&](size_t pass) { return signatures[pass]; });
}

HRESULT createEffect(ID3D10Device* device, EffectBuild&& build, ID3D10Effect** ppEffect,
                     std::vector<Diagnostic>& diagnostics) {
    // The GL calls in initialize act on the current context, so this comes first. Without a
    // context the failure goes to reportError, not to `diagnostics`.
    if (!gl::makeContextCurrent(device)) {
        reportError("D3DX10CreateEffectFromFileA", "the device has no GL context");
        return E_FAIL;
    }
    // `build` is moved from here on, even if initialize then fails. *ppEffect is written only on
    // success.
    auto* effect = new Effect(device, std::move(build));
    if (!effect->initialize(diagnostics)) {
        effect->Release();
        return E_FAIL;
    }
    *ppEffect = effect;
    return S_OK;
}

}  // namespace platform::fx
