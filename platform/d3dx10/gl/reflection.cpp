// Reflection of one shader's SPIR-V through SPIRV-Cross; see reflection.h.
#include "platform/d3dx10/gl/reflection.h"

#include <spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace platform::fx {
namespace {

// Gives the resources of one SPIR-V shader the effect's own numbers and prints the shader as GLSL.
// translateToGlsl runs the steps: uniform blocks, then texture and sampler pairs, then the stage's
// inputs and outputs. Each step records what it finds for the caller and writes decorations into
// the SPIRV-Cross compiler, so all of them must come before the final compile call. The location
// and unit tables belong to the caller and carry over between shaders, which is how separately
// built stages fit together. The first thing that is not supported ends the work with a one-line
// problem.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// glslang keeps each stage variable's HLSL semantic as a decoration.
std::string semanticOf(const spirv_cross::CompilerGLSL& glsl, const spirv_cross::Resource& r) {
    return glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE);
}

bool reflectUniformBlock(spirv_cross::CompilerGLSL& glsl, const spirv_cross::Resource& ubo,
                         const std::vector<std::string>& cbuffers, const std::string& entryPoint,
                         UniformBlock& block, std::string& problem) {
    // The block's type normally carries the name of the cbuffer; the resource's own name is used
    // when the type has none.
    block.name = glsl.get_name(ubo.base_type_id);
    if (block.name.empty()) block.name = ubo.name;
    auto found = std::find(cbuffers.begin(), cbuffers.end(), block.name);
    if (found == cbuffers.end()) {
        problem = "constant buffer '" + block.name + "' of '" + entryPoint + "' is not supported";
        return false;
    }
    // The binding is the position in the effect's buffer list, not the number glslang chose. With
    // the list "$Global", "PerFrame", the block PerFrame gets binding 1 in each shader that reads
    // it.
    block.binding = static_cast<UINT>(found - cbuffers.begin());
    const spirv_cross::SPIRType& type = glsl.get_type(ubo.base_type_id);
    block.size = static_cast<UINT>(glsl.get_declared_struct_size(type));
    for (uint32_t i = 0; i < type.member_types.size(); ++i) {
        UniformMember member;
        member.name = glsl.get_member_name(ubo.base_type_id, i);
        member.offset = glsl.type_struct_member_offset(type, i);
        const spirv_cross::SPIRType& memberType = glsl.get_type(type.member_types[i]);
        if (!memberType.array.empty()) {
            problem = "array member '" + member.name + "' of a constant buffer is not supported";
            return false;
        }
        // Only matrices have a stride, and SPIRV-Cross throws when asked for the stride of a
        // member without one. Scalars and vectors have a single column and skip this.
        if (memberType.columns > 1) {
            member.matrixStride = glsl.type_struct_member_matrix_stride(type, i);
            member.spirvRowMajor = glsl.has_member_decoration(ubo.base_type_id, i, spv::DecorationRowMajor);
        }
        block.members.push_back(member);
    }
    // These edits reach the GLSL as layout qualifiers. OpenGL has no descriptor sets, so that
    // decoration is removed and the binding alone identifies the block.
    glsl.set_decoration(ubo.id, spv::DecorationBinding, block.binding);
    glsl.unset_decoration(ubo.id, spv::DecorationDescriptorSet);
    return true;
}

// A varying's location from its semantic.
bool locateVarying(spirv_cross::CompilerGLSL& glsl, const spirv_cross::Resource& r,
                   SemanticLocations& locations, std::string& problem) {
    std::string semantic = semanticOf(glsl, r);
    UINT location = 0;
    // An empty semantic is refused before the lookup, which would otherwise give it a location of
    // its own under an empty key.
    if (semantic.empty() || !locations.locationOf(semantic, location)) {
        problem = "no varying location for '" + r.name + "' (semantic '" + semantic + "')";
        return false;
    }
    glsl.set_decoration(r.id, spv::DecorationLocation, location);
    return true;
}

// The signature entry of a vertex input: its semantic, components and component type.
bool signatureElement(const spirv_cross::CompilerGLSL& glsl, const spirv_cross::Resource& input,
                      const std::string& entryPoint, gl::InputSignatureElement& element,
                      std::string& problem) {
    const spirv_cross::SPIRType& type = glsl.get_type(input.type_id);
    std::string name;
    splitSemantic(semanticOf(glsl, input), name, element.semanticIndex);
    // The >= leaves room for the terminating zero, so the strcpy below fits. Matrices and arrays
    // are refused because one signature element describes a single vector.
    if (name.empty() || name.size() >= sizeof(element.semanticName) || type.columns != 1 ||
        !type.array.empty()) {
        problem = "vertex input '" + input.name + "' of '" + entryPoint + "' is not supported";
        return false;
    }
    std::strcpy(element.semanticName, name.c_str());
    // For a float3 input this is 3, with the component type chosen below from the base type.
    element.componentCount = type.vecsize;
    switch (type.basetype) {
    case spirv_cross::SPIRType::Float: element.componentType = D3D10_REGISTER_COMPONENT_FLOAT32; return true;
    case spirv_cross::SPIRType::Int: element.componentType = D3D10_REGISTER_COMPONENT_SINT32; return true;
    case spirv_cross::SPIRType::UInt: element.componentType = D3D10_REGISTER_COMPONENT_UINT32; return true;
    default: problem = "vertex input '" + input.name + "' has an unsupported type"; return false;
    }
}

}  // namespace

// Walks back over the digits at the end. "TEXCOORD12" gives "TEXCOORD" and 12, and "POSITION"
// gives index 0. A semantic made only of digits leaves an empty name, which signatureElement
// refuses.
void splitSemantic(const std::string& semantic, std::string& name, UINT& index) {
    size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    name = semantic.substr(0, end);
    index = end < semantic.size() ? static_cast<UINT>(std::stoul(semantic.substr(end))) : 0;
}

// Common semantics have fixed locations and the rest get one when first seen, so any shader that
// shares this object gets the same answer for the same semantic. Semantics are compared in upper
// case, since HLSL ignores their case.
bool SemanticLocations::locationOf(const std::string& semantic, UINT& location) {
    std::string name;
    UINT index = 0;
    splitSemantic(upper(semantic), name, index);
    struct Range {
        const char* name;
        UINT first;
        UINT count;
    };
    // Each row holds a name, its first location and how many indices it covers. TEXCOORD3 is at 3
    // and COLOR1 at 16 + 1 = 17. The rows do not overlap and end at location 27.
    static const Range ranges[] = {{"TEXCOORD", 0, 16}, {"COLOR", 16, 4},   {"NORMAL", 20, 2},
                                   {"POSITION", 22, 2}, {"TANGENT", 24, 2}, {"BINORMAL", 26, 2}};
    for (const Range& r : ranges) {
        // An index beyond its row, such as TEXCOORD16, matches nothing here and is treated like an
        // unlisted semantic below.
        if (name == r.name && index < r.count) {
            location = r.first + index;
            return true;
        }
    }
    std::string key = upper(semantic);
    auto found = extra_.find(key);
    if (found == extra_.end()) {
        // Reached only for a new semantic, so those already placed are still found when the
        // locations have run out. On failure `location` is left as it was.
        if (nextExtra_ >= 32) return false;  // GL guarantees 32 varying locations at most
        found = extra_.emplace(key, nextExtra_++).first;
    }
    location = found->second;
    return true;
}

// Numbers pairs in the order they first appear, the map's size being the next free unit. A texture
// used with two samplers takes units 0 and 1, and asking for the first pair again gives 0.
bool SamplerUnits::unitOf(const std::string& texture, const std::string& sampler, UINT& unit) {
    auto key = std::make_pair(texture, sampler);
    auto found = units_.find(key);
    if (found == units_.end()) {
        UINT next = static_cast<UINT>(units_.size());
        // Units 0 to 15 are handed out. A 17th pair fails, while pairs already known still get
        // their unit.
        if (next >= 16) return false;
        found = units_.emplace(key, next).first;
    }
    unit = found->second;
    return true;
}

// Clip space stays Direct3D's: the device sets glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE).
static spirv_cross::CompilerGLSL::Options separableGlsl450() {
    spirv_cross::CompilerGLSL::Options options;
    options.version = 450;
    options.es = false;
    // The programs are linked one stage at a time, so the GLSL has to declare the built-in vertex
    // block itself.
    options.separate_shader_objects = true;
    options.vertex.fixup_clipspace = false;
    options.vertex.flip_vert_y = false;
    return options;
}

bool reflectUniformBlocks(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                          const std::vector<std::string>& cbuffers, const std::string& entryPoint,
                          std::vector<UniformBlock>& blocks, std::string& problem) {
    for (const spirv_cross::Resource& ubo : resources.uniform_buffers) {
        UniformBlock block;
        // Blocks reflected before a failure stay in `blocks`, so the caller must discard the
        // shader's data when this returns false.
        if (!reflectUniformBlock(glsl, ubo, cbuffers, entryPoint, block, problem)) return false;
        blocks.push_back(block);
    }
    return true;
}

bool combineSamplers(spirv_cross::CompilerGLSL& glsl, SamplerUnits& units,
                     std::vector<CombinedSampler>& samplers, std::string& problem) {
    uint32_t dummySampler = glsl.build_dummy_sampler_for_combined_images();
    glsl.build_combined_image_samplers();
    for (const spirv_cross::CombinedImageSampler& combined : glsl.get_combined_image_samplers()) {
        CombinedSampler entry;
        entry.texture = glsl.get_name(combined.image_id);
        if (combined.sampler_id != dummySampler) entry.sampler = glsl.get_name(combined.sampler_id);
        if (!units.unitOf(entry.texture, entry.sampler, entry.unit)) {
            problem = "more than 16 texture/sampler pairs are not supported";
            return false;
        }
        // The unit goes on the combined object, because that is what the GLSL declares in place of
        // the separate texture and sampler.
        glsl.set_decoration(combined.combined_id, spv::DecorationBinding, entry.unit);
        samplers.push_back(entry);
    }
    return true;
}

bool locateVertexStage(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                       SemanticLocations& locations, const std::string& entryPoint,
                       std::vector<gl::InputSignatureElement>& inputs, std::string& problem) {
    // Declaration order is the order of glslang's automatic locations.
    std::vector<spirv_cross::Resource> declared(resources.stage_inputs.begin(), resources.stage_inputs.end());
    // The sort finishes before the loop below overwrites the same decorations. Renumbering while
    // still comparing would mix old and new locations.
    std::stable_sort(declared.begin(), declared.end(), [&](const auto& a, const auto& b) {
        return glsl.get_decoration(a.id, spv::DecorationLocation) <
               glsl.get_decoration(b.id, spv::DecorationLocation);
    });
    for (size_t i = 0; i < declared.size(); ++i) {
        gl::InputSignatureElement element{};
        if (!signatureElement(glsl, declared[i], entryPoint, element, problem)) return false;
        // The signature and the GLSL get the same number, so an attribute set up from the
        // signature reaches the right input. The third input declared is at location 2 in both.
        element.location = static_cast<UINT>(i);
        glsl.set_decoration(declared[i].id, spv::DecorationLocation, element.location);
        inputs.push_back(element);
    }
    // The position is not in this list, as SPIRV-Cross keeps built-in outputs apart. What remains
    // are varyings that need a location from the shared table.
    for (const spirv_cross::Resource& r : resources.stage_outputs) {
        if (!locateVarying(glsl, r, locations, problem)) return false;
    }
    return true;
}

bool locatePixelStage(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                      SemanticLocations& locations, const std::string& entryPoint, std::string& problem) {
    // Uses the same table as the vertex outputs. Separable programs match varyings by location, so
    // a different number here would break the link between the stages.
    for (const spirv_cross::Resource& r : resources.stage_inputs) {
        if (!locateVarying(glsl, r, locations, problem)) return false;
    }
    for (const spirv_cross::Resource& r : resources.stage_outputs) {
        std::string name;
        UINT index = 0;
        splitSemantic(upper(semanticOf(glsl, r)), name, index);
        // The index becomes the output's location: SV_Target gives 0 and SV_Target3 gives 3. The
        // highest is 7, as Direct3D 10 has eight render targets.
        if (name != "SV_TARGET" || index > 7) {
            problem = "pixel shader output '" + r.name + "' of '" + entryPoint + "' is not supported";
            return false;
        }
        glsl.set_decoration(r.id, spv::DecorationLocation, index);
    }
    return true;
}

// SPIRV-Cross: reflect, give every block, sampler and varying the binding or location of the
// effect, and emit GLSL for a separable program.
bool translateToGlsl(std::vector<unsigned int> spirv, const std::vector<std::string>& cbuffers,
                     SemanticLocations& locations, SamplerUnits& units, CompiledShader& out,
                     std::string& problem) {
    // SPIRV-Cross reports what it cannot handle by throwing CompilerError, which becomes a
    // `problem` here. Other exceptions, such as std::bad_alloc, pass through to the caller.
    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        const spirv_cross::ShaderResources resources = glsl.get_shader_resources();
        if (!reflectUniformBlocks(glsl, resources, cbuffers, out.entryPoint, out.blocks, problem) ||
            !combineSamplers(glsl, units, out.samplers, problem)) {
            return false;
        }
        const bool located =
            out.vertex ? locateVertexStage(glsl, resources, locations, out.entryPoint, out.inputs, problem)
                       : locatePixelStage(glsl, resources, locations, out.entryPoint, problem);
        if (!located) return false;
        glsl.set_common_options(separableGlsl450());
        // Comes last because it prints the decorations as they stand at this moment.
        out.glsl = glsl.compile();
    } catch (const spirv_cross::CompilerError& e) {
        problem = "cannot translate '" + out.entryPoint + "' to GLSL: " + e.what();
        return false;
    }
    return true;
}

}  // namespace platform::fx
