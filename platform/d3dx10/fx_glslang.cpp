// glslang's part of the effect build; see fx_glslang.h.
#include "platform/d3dx10/fx_glslang.h"

#include "platform/d3dx10/fx_diagnostics.h"

// Debian's glslang headers declare the HLSL front end only with ENABLE_HLSL defined.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstring>
#include <mutex>

namespace platform::fx {
namespace {

const EShMessages kMessages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules);

// glslang's process-wide tables are made once and kept for the life of the process.
void initializeGlslang() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// HLSL for OpenGL 4.5 through SPIR-V 1.0. `textPointer` and `length` must outlive `shader`.
void setupShader(glslang::TShader& shader, EShLanguage stage, const std::string& text,
                 const char*& textPointer, int& length) {
    textPointer = text.c_str();
    length = static_cast<int>(text.size());
    static const char* const names[] = {kGlslangSourceName};
    shader.setStringsWithLengthsAndNames(&textPointer, &length, names, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each stage variable's HLSL semantic as a UserSemantic decoration.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// glslang accepts an HLSL source without the entry point and makes an empty shader of it; its
// linker only warns ("WARNING: Linking fragment stage: Entry point not found").
bool entryPointMissing(const char* linkLog) {
    return std::strstr(linkLog, "Entry point not found") != nullptr;
}

GlslangAnswer preprocess(const GlslangJob& job) {
    GlslangAnswer answer;
    glslang::TShader shader(EShLangVertex);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, EShLangVertex, job.text, text, length);
    if (!job.preamble.empty()) shader.setPreamble(job.preamble.c_str());
    glslang::TShader::ForbidIncluder includer;
    answer.ok = shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages,
                                  &answer.preprocessed, includer);
    if (!answer.ok) answer.log = shader.getInfoLog();
    return answer;
}

// Parses the entry point from the plain HLSL, links it alone and emits SPIR-V.
GlslangAnswer compile(const GlslangJob& job) {
    GlslangAnswer answer;
    const EShLanguage stage = job.vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, stage, job.text, text, length);
    shader.setEntryPoint(job.entryPoint.c_str());
    shader.setSourceEntryPoint(job.entryPoint.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, kMessages)) {
        answer.log = shader.getInfoLog();
        return answer;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(kMessages)) {
        answer.log = program.getInfoLog();
        return answer;
    }
    if (entryPointMissing(program.getInfoLog())) {
        answer.entryPointMissing = true;
        return answer;
    }
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(stage), answer.spirv, &spvOptions);
    answer.ok = true;
    return answer;
}

}  // namespace

GlslangAnswer runGlslangJob(const GlslangJob& job) {
    initializeGlslang();
    return job.kind == GlslangJob::Kind::preprocess ? preprocess(job) : compile(job);
}

void warmUpGlslang() {
    GlslangJob job;
    job.entryPoint = "main";
    job.text = "float4 main() : SV_Position { return 0; }\n";
    (void)runGlslangJob(job);
}

}  // namespace platform::fx
