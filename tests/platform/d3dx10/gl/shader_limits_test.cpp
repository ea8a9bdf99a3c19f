// Shader model 4's limits at their edges: 64 nested flow-control blocks, 4096 registers of
// arrays and 4096 elements of a constant buffer pass, one more is refused with a line that names the entry
// point and the limit, and what the model does not count (a choice of values with ?:, blocks one after
// another, arrays in separate functions) is not counted.
#include "platform/d3dx10/gl/glslang.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::fx {
namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Openers and closers are equal in number, so the braces balance at any depth. The condition reads
// the shader's input, so it cannot be settled at compile time.
std::string nestedIfs(int depth) {
    return "float4 PS(float4 c : COLOR0) : SV_Target { float s = 0;" + repeat("if (c.x > 0.5) {", depth) +
           " s += 1; " + repeat("}", depth) + " return s; }\n";
}

// Each loop declares its own i, which hides the one outside it, so the same text can be nested to
// any depth without renaming counters.
std::string nestedLoops(int depth) {
    return "float4 PS(float4 c : COLOR0) : SV_Target { float s = 0;" +
           repeat("for (int i = 0; i < 2; ++i) {", depth) + " s += c.x; " + repeat("}", depth) +
           " return s; }\n";
}

// The indices come from the shader's input, so the array has to be indexable at run time. The
// trailing [0] takes a component of a float4 or a row of a float4x4, and the cast to float4
// accepts either; a plain scalar type would not take that second subscript.
std::string localArray(const std::string& type, int elements) {
    return "float4 PS(float4 c : COLOR0) : SV_Target { " + type + " a[" + std::to_string(elements) +
           "]; a[(int)c.x] = (" + type + ")c.y; return (float4)a[(int)c.z][0]; }\n";
}

// `count` constants `declaration`0, 1, ... (each with `array` after its name) in $Global, and a
// shader that reads the first.
std::string constants(const std::string& declaration, int count, const std::string& array = "") {
    // The number is glued to the end of `declaration`: "float4 c" with a count of 2 gives float4
    // c0 and float4 c1. The return statement names c0 itself, so `declaration` must end in c and
    // the count must be at least 1.
    std::string text;
    for (int i = 0; i < count; ++i) text += declaration + std::to_string(i) + array + ";\n";
    // With an array suffix the shader reads element 1, so the suffix must declare at least two
    // elements.
    return text + "float4 PS() : SV_Target { return (float4)c0" + (array.empty() ? "" : "[1]") + "; }\n";
}

TEST(ShaderModelLimits, RefuseOnlyPastTheModelsLimits) {
    // The figures follow from the layout. 1025 float4x4s take 4 registers each, 4100 in all.
    // 16,000 floats pack four to an element into 4000, while 4097 array elements take one each and
    // go over. Two functions with 3000 floats would make 6000 if their arrays were added together,
    // and a switch inside 64 ifs is the 65th level.
    const struct {
        const char* what;
        std::string hlsl;
        const char* refusal;  // null: compiled
    } cases[] = {
        {"64 nested ifs", nestedIfs(64), nullptr},
        {"65 nested ifs", nestedIfs(65), "'PS' nests flow control 65 deep: shader model 4 allows 64"},
        {"65 nested loops", nestedLoops(65), "'PS' nests flow control 65 deep: shader model 4 allows 64"},
        {"a switch in 64 ifs",
         "float4 PS(float4 c : COLOR0) : SV_Target { float s = 0;" + repeat("if (c.x > 0.5) {", 64) +
             " switch ((int)c.y) { case 1: s = 1; break; default: s = 2; break; } " + repeat("}", 64) +
             " return s; }\n",
         "'PS' nests flow control 65 deep: shader model 4 allows 64"},
        {"200 ifs one after another",
         "float4 PS(float4 c : COLOR0) : SV_Target { float s = 0;" +
             repeat("if (c.x > 0.5) { s += 1; }", 200) + " return s; }\n",
         nullptr},
        {"100 nested ?: choices",
         "float4 PS(float4 c : COLOR0) : SV_Target { return " + repeat("c.x > 0.5 ? c.y : (", 100) + "c.z" +
             repeat(")", 100) + "; }\n",
         nullptr},
        {"4096 float4s", localArray("float4", 4096), nullptr},
        {"4097 float4s", localArray("float4", 4097),
         "'PS' needs 4097 temporary registers for its arrays: shader model 4 allows 4096"},
        {"1025 float4x4s", localArray("float4x4", 1025),
         "'PS' needs 4100 temporary registers for its arrays: shader model 4 allows 4096"},
        {"3000 floats in each of two functions",
         "float f(float x) { float a[3000]; a[(int)x] = x; return a[1]; }\n"
         "float g(float x) { float b[3000]; b[(int)x] = x; return b[2]; }\n"
         "float4 PS(float4 c : COLOR0) : SV_Target { return f(c.x) + g(c.y); }\n",
         nullptr},
        {"a constant buffer of 4096 float4s", constants("float4 c", 4096), nullptr},
        {"a constant buffer of 4097 float4s", constants("float4 c", 4097),
         "'PS' reads the constant buffer '$Global' of 4097 or more 16-byte elements: shader model 4 allows 4096"},
        {"an array of 4097 floats, one element each", constants("float c", 1, "[4097]"),
         "'PS' reads the constant buffer '$Global' of 4097 or more 16-byte elements: shader model 4 allows 4096"},
        {"16,000 floats, four to an element", constants("float c", 16000), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlslangJob job;
        job.shaders.push_back(ShaderRequest{false, "PS"});
        job.text = c.hlsl;
        job.cbuffers = {"$Global"};
        const GlslangAnswer answer = runGlslangJob(job);
        // Guards the index below. A failure here leaves the test and skips the remaining rows,
        // whereas the EXPECTs let the loop go on.
        ASSERT_EQ(answer.shaders.size(), 1u);
        const ShaderResult& result = answer.shaders[0];
        if (c.refusal == nullptr) {
            EXPECT_EQ(result.outcome, ShaderResult::Outcome::compiled) << result.log;
        } else {
            EXPECT_EQ(result.outcome, ShaderResult::Outcome::notTranslated);
            // The whole log is compared, so the table fixes the wording as well as the counted
            // figure.
            EXPECT_EQ(result.log, c.refusal);
        }
    }
}

}  // namespace
}  // namespace platform::fx
