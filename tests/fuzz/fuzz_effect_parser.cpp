// The effect parser on any text: preprocessed as the effect build does, then parsed. Whatever
// the text, both return, and a refusal comes with at least one diagnostic.
#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/frontend/parser.h"
#include "platform/d3dx10/gl/compiler.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::fx;
    const std::string original(reinterpret_cast<const char*>(data), size);
    std::string preprocessed;
    std::vector<Diagnostic> diagnostics;
    if (!preprocessEffect(original, nullptr, preprocessed, diagnostics)) {
        FUZZ_CHECK(!diagnostics.empty(), "the preprocessor refused without a diagnostic");
        (void)formatDiagnostics("fuzz.fx", diagnostics);
        return 0;
    }
    // The parser also reads texts the preprocessor never gives it: the raw bytes.
    for (const std::string* source : {static_cast<const std::string*>(&preprocessed), &original}) {
        ParsedEffect effect;
        std::vector<Diagnostic> parseDiagnostics;
        if (!parseEffect(*source, original, effect, parseDiagnostics))
            FUZZ_CHECK(!parseDiagnostics.empty(), "the parser refused without a diagnostic");
        (void)formatDiagnostics("fuzz.fx", parseDiagnostics);
    }
    return 0;
}
