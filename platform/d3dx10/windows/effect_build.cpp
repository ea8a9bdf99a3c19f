// The Direct3D 10 backend's effect build: parse, D3DCompile, D3DReflect; see effect_build.h.
#include "platform/d3dx10/windows/effect_build.h"

#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/frontend/lexer.h"

#include <d3dcompiler.h>
// The reflection interface's identifier is defined here, in its one user.
#include <initguid.h>
#include <d3d11shader.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "platform/common/com_ref.h"

namespace platform::fx {
namespace {

// The parser's name of a constant buffer: D3DReflect calls the file's globals "$Globals".
std::string bufferName(const char* reflected) {
    // Constructing a std::string from a null pointer is undefined, so a missing name becomes an
    // empty string first.
    const std::string name = reflected ? reflected : "";
    // Buffers and bound resources both get their names here, so they can be matched with each
    // other and with the parser's. "$Globals" becomes "$Global"; a declared cbuffer such as
    // "PerFrame" passes through unchanged.
    return name == "$Globals" ? "$Global" : name;
}

std::vector<ReflectedBuffer> reflectBuffers(ID3D11ShaderReflection* reflection, UINT count) {
    std::vector<ReflectedBuffer> buffers;
    for (UINT i = 0; i < count; ++i) {
        ID3D11ShaderReflectionConstantBuffer* cb = reflection->GetConstantBufferByIndex(i);
        D3D11_SHADER_BUFFER_DESC desc{};
        // Reflection also counts texture buffers among the constant buffers. They are skipped, so
        // a position in the result can be lower than the reflection index and lookups must go by
        // name.
        if (FAILED(cb->GetDesc(&desc)) || desc.Type != D3D_CT_CBUFFER) continue;
        ReflectedBuffer buffer;
        buffer.name = bufferName(desc.Name);
        buffer.size = desc.Size;
        for (UINT v = 0; v < desc.Variables; ++v) {
            ID3D11ShaderReflectionVariable* variable = cb->GetVariableByIndex(v);
            D3D11_SHADER_VARIABLE_DESC vd{};
            D3D11_SHADER_TYPE_DESC td{};
            // A variable that cannot be described is left out, so the layout lookup finds nothing
            // for it in this shader.
            if (FAILED(variable->GetDesc(&vd)) || FAILED(variable->GetType()->GetDesc(&td))) continue;
            MemberLayout m;
            // Offsets are bytes from the start of the buffer. A column-major float4x4 at offset 64
            // has its columns at 64, 80, 96 and 112 with the stride below.
            m.offset = vd.StartOffset;
            m.matrixStride = 16;  // a register per column (or row)
            // Only a row_major matrix clears the flag. Scalars and vectors also get true, though
            // they have no columns to step over.
            m.columnWise = td.Class != D3D_SVC_MATRIX_ROWS;
            buffer.members.emplace_back(vd.Name, m);
        }
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

std::vector<BoundResource> reflectResources(ID3D11ShaderReflection* reflection, UINT count) {
    std::vector<BoundResource> resources;
    for (UINT i = 0; i < count; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC desc{};
        if (FAILED(reflection->GetResourceBindingDesc(i, &desc))) continue;
        BoundResource r;
        r.slot = desc.BindPoint;
        // The renaming runs for textures and samplers too, but changes nothing except the name
        // "$Globals".
        r.name = bufferName(desc.Name);
        switch (desc.Type) {
        case D3D_SIT_CBUFFER: r.kind = BoundResource::Kind::ConstantBuffer; break;
        case D3D_SIT_TEXTURE: r.kind = BoundResource::Kind::Texture; break;
        case D3D_SIT_SAMPLER: r.kind = BoundResource::Kind::Sampler; break;
        // Inside this switch, continue moves the for loop on, so a resource of another type is
        // never pushed with the default kind.
        default: continue;
        }
        resources.push_back(r);
    }
    return resources;
}

// Reads the compiled shader's buffers and bound resources.
bool reflect(D3dShader& shader, SourcePos pos, std::vector<Diagnostic>& diagnostics) {
    ComRef<ID3D11ShaderReflection> reflection;
    HRESULT hr = D3DReflect(shader.bytecode.data(), shader.bytecode.size(), IID_ID3D11ShaderReflection,
                            reinterpret_cast<void**>(&reflection));
    D3D11_SHADER_DESC desc{};
    // The second test runs only when D3DReflect succeeded, so the interface is not used after a
    // failure.
    if (FAILED(hr) || FAILED(reflection->GetDesc(&desc))) {
        diagnostics.push_back(
            Diagnostic{pos, "X3000", "D3DReflect cannot read the shader of '" + shader.entryPoint + "'"});
        return false;
    }
    shader.buffers = reflectBuffers(reflection.get(), desc.ConstantBuffers);
    shader.resources = reflectResources(reflection.get(), desc.BoundResources);
    return true;
}

std::string blobText(ID3DBlob* blob) {
    if (!blob) return {};
    // The blob's size can include the terminating zero. Copying by size and then rereading through
    // c_str() ends the text at the first zero: the four bytes "abc\0" give a string of length 3.
    return std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize()).c_str();
}

// Compiles one entry point from the plain HLSL.
bool compile(const ParsedEffect& parsed, const char* fileName, UINT flags, bool vertex,
             const ShaderBinding& binding, D3dShader& out, std::vector<Diagnostic>& diagnostics) {
    ComRef<ID3DBlob> code;
    ComRef<ID3DBlob> errors;
    HRESULT hr = D3DCompile(parsed.hlsl.data(), parsed.hlsl.size(), fileName, nullptr, nullptr,
                            binding.entryPoint.c_str(), vertex ? "vs_4_0" : "ps_4_0",
                            flags | D3DCOMPILE_ENABLE_STRICTNESS, 0, &code, &errors);
    if (FAILED(hr) || !code) {
        // The count shows whether any compiler line was recognized as an error. If none was, the
        // fallback below reports the HRESULT, so a failed compile never returns without a
        // diagnostic.
        const size_t before = diagnostics.size();
        appendCompilerMessages(blobText(errors.get()), diagnostics);
        if (diagnostics.size() == before) {
            std::ostringstream text;
            text << "D3DCompile failed for '" << binding.entryPoint << "' (0x" << std::hex
                 << static_cast<unsigned long>(hr) << ")";
            diagnostics.push_back(Diagnostic{binding.pos, "X3000", text.str()});
        }
        return false;
    }
    out.vertex = vertex;
    out.entryPoint = binding.entryPoint;
    const auto* bytes = static_cast<const unsigned char*>(code->GetBufferPointer());
    // The bytes are copied because the blob belongs to this call, while the shader outlives it.
    out.bytecode.assign(bytes, bytes + code->GetBufferSize());
    return reflect(out, binding.pos, diagnostics);
}

// One line of a compiler message as a diagnostic; false when it is no error line.
bool parseMessage(const std::string& line, Diagnostic& d) {
    // Windows: "name(line,column[-column]): error X3004: text"
    size_t open = line.rfind('(', line.find("): "));
    // The first "): " ends the position, and the bracket is the last '(' before it. In "C:\a
    // (x86)\f.fx(12,5-9): error X3004: text" that is the one before 12, not the one in the path.
    size_t close = line.find("): ");
    if (open != std::string::npos && close != std::string::npos && open < close) {
        const std::string rest = line.substr(close + 3);
        if (rest.compare(0, 6, "error ") != 0) return false;
        d.pos.line = std::atoi(line.c_str() + open + 1);
        size_t comma = line.find(',', open);
        // A comma beyond the closing bracket belongs to the message text, so the column is then 0.
        d.pos.column = comma != std::string::npos && comma < close ? std::atoi(line.c_str() + comma + 1) : 0;
        size_t colon = rest.find(": ");
        // "error " takes six characters. In "error X3004: text" the colon is at 11, so the code is
        // the 5 characters from 6.
        d.code = rest.substr(6, colon == std::string::npos ? std::string::npos : colon - 6);
        d.message = colon == std::string::npos ? rest : rest.substr(colon + 2);
        return true;
    }
    // Wine: "name:line:column: Ennnn: text" (warnings are Wnnnn)
    size_t code = line.find(": E");
    if (code == std::string::npos) return false;
    size_t lineColon = line.rfind(':', code - 1);
    size_t nameColon =
        lineColon == std::string::npos || lineColon == 0 ? std::string::npos : line.rfind(':', lineColon - 1);
    if (nameColon != std::string::npos) {
        d.pos.line = std::atoi(line.c_str() + nameColon + 1);
        d.pos.column = std::atoi(line.c_str() + lineColon + 1);
    }
    size_t text = line.find(": ", code + 2);
    d.code = line.substr(code + 2, text == std::string::npos ? std::string::npos : text - code - 2);
    d.message = text == std::string::npos ? std::string() : line.substr(text + 2);
    return true;
}

}  // namespace

bool blankComments(const std::string& original, std::string& source, std::vector<Diagnostic>& diagnostics) {
    // The copy keeps the original's length, so ranges found in the original index it directly and
    // later positions still point into the file.
    source = original;
    bool ok = true;
    for (const Skipped& skipped : commentsAndDirectives(original)) {
        if (!skipped.comment) {
            diagnostics.push_back(
                Diagnostic{skipped.pos, "X1000", "preprocessor directives are not supported by this build"});
            ok = false;
            // The scan goes on after a directive, so one run reports every directive in the file.
            continue;
        }
        for (size_t i = skipped.begin; i < skipped.end; ++i)
            if (source[i] != '\n') source[i] = ' ';
    }
    return ok;
}

void appendCompilerMessages(const std::string& messages, std::vector<Diagnostic>& diagnostics) {
    std::istringstream lines(messages);
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at '\n' only, so a Windows line ending leaves a '\r' that would end up in
        // the message.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Diagnostic d;
        if (parseMessage(line, d)) diagnostics.push_back(d);
    }
}

bool buildD3dEffect(const std::string& original, const char* fileName, UINT flags, D3dEffectBuild& build,
                    std::vector<Diagnostic>& diagnostics) {
    std::string source;
    if (!blankComments(original, source, diagnostics)) return false;
    if (!parseEffect(source, original, build.parsed, diagnostics)) return false;
    // Each distinct entry point once, in the order the passes first name them.
    std::map<std::pair<bool, std::string>, int> compiled;
    // Returns the shader's index, compiling on first use. A failure is remembered as -1, so a
    // later pass naming the same entry point neither compiles it again nor repeats its errors.
    auto indexOf = [&](bool vertex, const ShaderBinding& binding) {
        // The stage is part of the key because one function name compiled as a vertex and as a
        // pixel shader gives two different shaders.
        auto key = std::make_pair(vertex, binding.entryPoint);
        auto found = compiled.find(key);
        if (found != compiled.end()) return found->second;
        D3dShader shader;
        int index = -1;
        if (compile(build.parsed, fileName, flags, vertex, binding, shader, diagnostics)) {
            index = static_cast<int>(build.shaders.size());
            build.shaders.push_back(std::move(shader));
        }
        compiled.emplace(key, index);
        return index;
    };
    bool ok = true;
    for (const TechniqueDecl& technique : build.parsed.techniques) {
        for (const PassDecl& pass : technique.passes) {
            D3dEffectBuild::PassShaders shaders;
            // A pixel shader set with an empty entry point is the NULL shader and is accepted; a
            // pass that never sets one is an error.
            if (!pass.vertexShader.set || pass.vertexShader.entryPoint.empty() || !pass.pixelShader.set) {
                diagnostics.push_back(
                    Diagnostic{pass.pos, "X3000",
                               "pass '" + pass.name + "' must set a vertex shader and call SetPixelShader"});
                ok = false;
            } else {
                shaders.vertexShader = indexOf(true, pass.vertexShader);
                if (!pass.pixelShader.entryPoint.empty())
                    shaders.pixelShader = indexOf(false, pass.pixelShader);
                ok = ok && shaders.vertexShader >= 0 &&
                     (pass.pixelShader.entryPoint.empty() || shaders.pixelShader >= 0);
            }
            // Pushed for a faulty pass too, so the list stays in step with the passes. Two passes
            // sharing one vertex shader but with different pixel shaders give {0, 1} and {0, 2}.
            build.passShaders.push_back(shaders);
        }
    }
    // The same error said once, though every entry point is compiled from the whole file.
    if (!ok) dropRepeatedDiagnostics(diagnostics);
    return ok;
}

// Both callbacks hold a reference to `shaders` and read it when called, so the vector must outlive
// the returned layout.
EffectLayout reflectedLayout(const std::vector<D3dShader>& shaders) {
    EffectLayout layout;
    layout.bufferSize = [&shaders](const std::string& cbuffer) {
        UINT size = 0;
        for (const D3dShader& s : shaders) {
            for (const ReflectedBuffer& b : s.buffers) {
                // Shaders may reflect one cbuffer with different sizes. The largest wins, 80 for
                // sizes 64 and 80, and 0 means that no shader has the buffer.
                if (b.name == cbuffer) size = std::max(size, b.size);
            }
        }
        return size;
    };
    layout.member = [&shaders](const std::string& cbuffer,
                               const std::string& name) -> std::optional<MemberLayout> {
        for (const D3dShader& s : shaders) {
            for (const ReflectedBuffer& b : s.buffers) {
                if (b.name != cbuffer) continue;
                for (const auto& m : b.members) {
                    // The first shader that lists the member decides its layout; later shaders are
                    // not compared with it.
                    if (m.first == name) return m.second;
                }
            }
        }
        return std::nullopt;
    };
    return layout;
}

}  // namespace platform::fx
