// How an effect's GL objects are made from its build: the separable programs, the constant
// buffers and variables, the samplers, and per pass a program pipeline with its input
// signature, buffers, textures and states.
#include "platform/d3dx10/effect.h"

#include <algorithm>
#include <cstring>

#include "platform/common/report.h"
#include "platform/d3d10/effect_binding.h"
#include "platform/d3d10/gl_enums.h"

namespace platform::fx {

// The order matters. Programs come first because only they can fail. Variables need the constant
// buffers, as they write their initial values into the images, and the upload follows so that it
// carries those values. Passes come last because they look up programs, buffers, texture variables
// and samplers.
bool Effect::initialize(std::vector<Diagnostic>& diagnostics) {
    if (!createPrograms(diagnostics)) return false;
    createConstantBuffers();
    createVariables();
    uploadConstantBuffers();
    createSamplers();
    createPasses();
    return true;
}

// Keeps programs_ parallel to build_.shaders, since createPipeline uses one index for both. A
// failed program is therefore stored too, and the loop goes on so that one run reports every
// shader that does not link.
bool Effect::createPrograms(std::vector<Diagnostic>& diagnostics) {
    bool ok = true;
    for (const CompiledShader& shader : build_.shaders) {
        const char* source = shader.glsl.c_str();
        // Compiles and links a separable program of one stage in a single call. A compile error
        // also shows up as a failed link, and 0 means that no program could be created.
        GLuint program = glCreateShaderProgramv(shader.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &source);
        programs_.push_back(program);
        GLint linked = GL_FALSE;
        if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            std::string log;
            if (program != 0) {
                GLint length = 0;
                glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
                // The length GL reports includes the terminating zero and is 0 when there is no
                // log. A log "error" gives length 6, and the strlen below trims the string to 5.
                // With length 0 the string still has one zero character to point at, and is
                // trimmed to empty.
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
            diagnostics.push_back(Diagnostic{pos, "X3000", "the GL program of '" + shader.entryPoint +
                                                                "' does not link: " + log});
            ok = false;
        }
    }
    return ok;
}

namespace {

// Position of the first element with this name, or -1. It serves any indexable list whose elements
// have a `name`.
template <class List>
int indexOf(const List& list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The member of a uniform block that a shader reflects for variable `name` of `cbuffer`; null
// when no shader reads it.
const UniformMember* reflectedMember(const std::vector<CompiledShader>& shaders,
                                     const std::string& cbuffer, const std::string& name) {
    // The first match settles the place of the variable, so all shaders have to lay out a shared
    // block alike. The pointer leads into the shader list and lasts as long as that list is
    // unchanged.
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

VariableKind numericKind(const NumericVariable& n) {
    return n.isMatrix ? VariableKind::Matrix : n.isVector ? VariableKind::Vector : VariableKind::Scalar;
}

}  // namespace

// Buffer sizes from what the shaders reflect.
void Effect::createConstantBuffers() {
    const ParsedEffect& parsed = build_.parsed;
    for (size_t i = 0; i < parsed.cbuffers.size(); ++i) {
        ConstantBuffer cb;
        cb.name = parsed.cbuffers[i];
        // The binding equals the position in cbuffers_; collectPassResources relies on this when
        // it uses a block's binding as an index.
        cb.binding = static_cast<UINT>(i);
        for (const CompiledShader& s : build_.shaders) {
            for (const UniformBlock& b : s.blocks) {
                // Shaders may reflect different sizes for one buffer: with 64 and 80 bytes the
                // result is 80, enough for both. It stays 0 when no shader has the block.
                if (b.name == cb.name) cb.glSize = std::max(cb.glSize, b.size);
            }
        }
        // Zero-filled, so a variable without an initial value starts at 0.
        cb.image.assign(cb.glSize, 0);
        cbuffers_.push_back(std::move(cb));
    }
}

// The variable points to the vector cbuffers_, not to an element, and finds its buffer by index.
// No facade is made here: the caller must add the one that fits `kind`, or facade() returns null.
std::unique_ptr<Variable> Effect::newVariable(const std::string& name, VariableKind kind) {
    auto v = std::make_unique<Variable>();
    v->cbuffers = &cbuffers_;
    v->name = name;
    v->kind = kind;
    return v;
}

// A numeric variable at the place the shaders reflect for it, with its initial value.
void Effect::addNumericVariable(const NumericVariable& n) {
    std::unique_ptr<Variable> v = newVariable(n.name, numericKind(n));
    v->decl = n;
    // n.cbuffer must name a buffer createConstantBuffers has made, since the index is used at
    // once.
    v->cbuffer = indexOf(cbuffers_, n.cbuffer);
    ConstantBuffer& cb = cbuffers_[static_cast<size_t>(v->cbuffer)];
    if (const UniformMember* m = reflectedMember(build_.shaders, n.cbuffer, n.name)) {
        v->offset = m->offset;
        if (n.isMatrix) {
            v->matrixStride = m->matrixStride;
            // The SPIR-V matrix is the transpose of the HLSL one, so row-major there means that
            // the HLSL matrix lies column by column. With stride 16, component (row 1, column 2)
            // is then at offset + 2 * 16 + 1 * 4 = offset + 36.
            v->columnWise = m->spirvRowMajor;
        }
    } else {
        // No shader reads it: it still keeps its value, past the end of what is uploaded.
        v->offset = static_cast<UINT>((cb.image.size() + 15) / 16 * 16);
        v->matrixStride = 16;
        // An image of 20 bytes gives offset (20 + 15) / 16 * 16 = 32 and grows to 96 bytes. The 64
        // bytes hold four rows of 16, enough for a 4x4 matrix. glSize is left alone, which keeps
        // this part out of the uploads.
        cb.image.resize(v->offset + 64, 0);
    }
    // Only the facade of the variable's own kind is made. It keeps a plain pointer to the
    // Variable, which stays valid when the unique_ptr moves into variables_.
    switch (v->kind) {
    case VariableKind::Scalar: v->scalar = std::make_unique<ScalarImpl>(v.get()); break;
    case VariableKind::Vector: v->vector = std::make_unique<VectorImpl>(v.get()); break;
    default: v->matrix = std::make_unique<MatrixImpl>(v.get()); break;
    }
    // Initial values are stored row by row, whatever the layout of the image: in a matrix with 3
    // columns, component (2, 1) comes from element 2 * 3 + 1 = 7. The list needs rows * columns
    // values.
    if (!n.initialValue.empty()) v->writeAll(n.initialValue.data(), n.rows, n.columns, 1);
    variables_.push_back(std::move(v));
}

// The order of creation is what GetVariableByIndex shows: numeric variables, textures, samplers,
// then blend, depth-stencil and rasterizer objects. A lookup by name takes the first match in that
// order.
void Effect::createVariables() {
    const ParsedEffect& parsed = build_.parsed;
    for (const NumericVariable& n : parsed.numerics) addNumericVariable(n);
    for (const TextureVariable& t : parsed.textures) {
        std::unique_ptr<Variable> v = newVariable(t.name, VariableKind::Texture);
        v->shaderResource = std::make_unique<ShaderResourceImpl>(v.get());
        variables_.push_back(std::move(v));
    }
    // Samplers and state objects are variables too; they answer none of the typed interfaces.
    auto addObject = [&](const std::string& name) {
        std::unique_ptr<Variable> v = newVariable(name, VariableKind::Object);
        v->object = std::make_unique<ObjectImpl>(v.get());
        variables_.push_back(std::move(v));
    };
    for (const SamplerObject& s : parsed.samplers) addObject(s.name);
    for (const BlendObject& s : parsed.blends) addObject(s.name);
    for (const DepthStencilObject& s : parsed.depthStencils) addObject(s.name);
    for (const RasterizerObject& s : parsed.rasterizers) addObject(s.name);
}

// The GL buffers of the constant buffers some shader reads, with their initial images.
void Effect::uploadConstantBuffers() {
    for (ConstantBuffer& cb : cbuffers_) {
        // The buffer name stays 0 here, which collectPassResources takes as the sign to leave the
        // buffer out of every pass.
        if (cb.glSize == 0) continue;
        glCreateBuffers(1, &cb.buffer);
        glNamedBufferData(cb.buffer, cb.glSize, cb.image.data(), GL_DYNAMIC_DRAW);
        // The initial values have just been sent, so the first Apply need not send them again.
        cb.dirty = false;
    }
}

// Makes one sampler per parsed SamplerState in the same order: a pass finds its index in
// parsed.samplers and uses it on samplers_.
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
        // GL joins the min and mip filters in one value. Filter 0x14 has the min and mag bits
        // without the mip bit and gives GL_LINEAR_MIPMAP_NEAREST; 0x15 gives
        // GL_LINEAR_MIPMAP_LINEAR.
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
        // Without this bit the compare mode keeps GL's default, GL_NONE, and ComparisonFunc has no
        // effect.
        if ((d.Filter & 0x80) != 0) {
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(gl::glCompare(d.ComparisonFunc)));
        }
        // D3D10_FILTER_ANISOTROPIC is 0x55 and so includes the three linear bits; where the
        // extension is absent, the sampler stays trilinear.
        if ((d.Filter & 0x40) != 0 && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(d.MaxAnisotropy));
        }
        samplers_.push_back(sampler);
    }
}

namespace {

// The vertex shader's input signature, in the layout effect_binding.h fixes.
std::vector<unsigned char> inputSignature(const std::vector<gl::InputSignatureElement>& inputs) {
    // The elements follow the header without a gap, so the size is the header plus count times
    // element size. A pass without inputs still gets a header, with count 0. The copy below is
    // skipped then, as an empty vector's data() may be null.
    gl::InputSignatureHeader header{gl::kInputSignatureMagic, static_cast<UINT>(inputs.size())};
    std::vector<unsigned char> signature(sizeof header + inputs.size() * sizeof(gl::InputSignatureElement));
    std::memcpy(signature.data(), &header, sizeof header);
    if (!inputs.empty()) {
        std::memcpy(signature.data() + sizeof header, inputs.data(),
                    inputs.size() * sizeof(gl::InputSignatureElement));
    }
    return signature;
}

}  // namespace

// The result indexes variables_, not parsed.textures. The kind is compared as well, so a variable
// of another kind with the same name is passed over.
int Effect::textureVariableIndex(const std::string& name) const {
    for (size_t i = 0; i < variables_.size(); ++i) {
        if (variables_[i]->kind == VariableKind::Texture && variables_[i]->name == name) return static_cast<int>(i);
    }
    return -1;
}

// The pass's program pipeline with its stages; the stages' compiled shaders, vertex first.
std::vector<const CompiledShader*> Effect::createPipeline(Pass& pass, const EffectBuild::PassShaders& shaders) {
    // These pointers lead into build_.shaders, which must not change while they are in use. A
    // negative shader index means that the pass has no such stage.
    std::vector<const CompiledShader*> stages;
    glCreateProgramPipelines(1, &pass.pipeline);
    if (shaders.vertexShader >= 0) {
        glUseProgramStages(pass.pipeline, GL_VERTEX_SHADER_BIT, programs_[static_cast<size_t>(shaders.vertexShader)]);
        stages.push_back(&build_.shaders[static_cast<size_t>(shaders.vertexShader)]);
    }
    if (shaders.pixelShader >= 0) {
        glUseProgramStages(pass.pipeline, GL_FRAGMENT_SHADER_BIT, programs_[static_cast<size_t>(shaders.pixelShader)]);
        stages.push_back(&build_.shaders[static_cast<size_t>(shaders.pixelShader)]);
    }
    return stages;
}

// The constant buffers and textures (with their samplers) the pass's shaders read.
void Effect::collectPassResources(Pass& pass, const std::vector<const CompiledShader*>& stages) {
    for (const CompiledShader* s : stages) {
        for (const UniformBlock& b : s->blocks) {
            int index = static_cast<int>(b.binding);
            // A buffer read by both stages is listed once, so Apply binds it once.
            if (cbuffers_[static_cast<size_t>(index)].buffer != 0 &&
                std::find(pass.cbuffers.begin(), pass.cbuffers.end(), index) == pass.cbuffers.end())
                pass.cbuffers.push_back(index);
        }
        for (const CombinedSampler& c : s->samplers) {
            bool known = false;
            // One entry per texture unit: when both stages use a unit, the vertex shader's texture
            // and sampler stand, as its stage comes first.
            for (const PassTexture& pt : pass.textures) known = known || pt.unit == c.unit;
            if (known) continue;
            PassTexture pt;
            pt.unit = c.unit;
            pt.texture = textureVariableIndex(c.texture);
            // An empty name means a texture read without a sampler; the -1 makes Apply pass
            // sampler 0.
            pt.sampler = c.sampler.empty() ? -1 : indexOf(build_.parsed.samplers, c.sampler);
            if (pt.texture >= 0) pass.textures.push_back(pt);
        }
    }
}

// The state objects the pass names (-1 where it names none).
void Effect::resolvePassStates(Pass& pass) {
    const ParsedEffect& parsed = build_.parsed;
    // Only a named state is looked up; otherwise the index keeps -1. Whether Apply touches the
    // state at all depends on `set`, not on this index.
    if (!pass.decl.blend.name.empty()) pass.blend = indexOf(parsed.blends, pass.decl.blend.name);
    if (!pass.decl.depthStencil.name.empty())
        pass.depthStencil = indexOf(parsed.depthStencils, pass.decl.depthStencil.name);
    if (!pass.decl.rasterizer.name.empty())
        pass.rasterizer = indexOf(parsed.rasterizers, pass.decl.rasterizer.name);
}

void Effect::createPasses() {
    const ParsedEffect& parsed = build_.parsed;
    for (size_t t = 0; t < parsed.techniques.size(); ++t) {
        auto technique = std::make_unique<Technique>();
        technique->effect = this;
        technique->name = parsed.techniques[t].name;
        for (size_t p = 0; p < parsed.techniques[t].passes.size(); ++p) {
            auto pass = std::make_unique<Pass>();
            pass->effect = this;
            pass->decl = parsed.techniques[t].passes[p];
            // passShaders runs parallel to the parsed techniques and their passes, so the same t
            // and p address both.
            std::vector<const CompiledShader*> stages = createPipeline(*pass, build_.passShaders[t][p]);
            // createPipeline puts the vertex shader first, so stages[0] has the vertex inputs
            // whenever the pass has a vertex shader.
            pass->signature = inputSignature(stages.empty() ? std::vector<gl::InputSignatureElement>{}
                                                            : stages[0]->inputs);
            collectPassResources(*pass, stages);
            resolvePassStates(*pass);
            technique->passes.push_back(std::move(pass));
        }
        techniques_.push_back(std::move(technique));
    }
}

HRESULT createEffect(ID3D10Device* device, EffectBuild&& build, ID3D10Effect** ppEffect,
                     std::vector<Diagnostic>& diagnostics) {
    // Everything initialize does needs a current GL context, so this is checked before the effect
    // exists.
    if (!gl::makeContextCurrent(device)) {
        reportError("D3DX10CreateEffectFromFileA", "the device has no GL context");
        return E_FAIL;
    }
    auto* effect = new Effect(device, std::move(build));
    if (!effect->initialize(diagnostics)) {
        // Releasing the new object runs ~Effect, which deletes the programs created before the
        // failure. *ppEffect is not written on this path.
        effect->Release();
        return E_FAIL;
    }
    *ppEffect = effect;
    return S_OK;
}

}  // namespace platform::fx
