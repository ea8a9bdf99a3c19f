// The error texts of the effect compiler, positioned in the file as written: their format, the
// parser's columns mapped back to the file, glslang's log turned into diagnostics, the
// characters its preprocessor cannot read named as the file holds them, and the repeats of
// errors that several entry points share dropped.
#pragma once

#include "platform/d3dx10/frontend/parser.h"

#include <string>
#include <vector>

namespace platform::fx {

// Formats diagnostics as the compiler prints them: "file(line,column): error X3000: message\n".
std::string formatDiagnostics(const std::string& fileName, const std::vector<Diagnostic>& list);

// Columns in `source` (preprocessed, whitespace re-flowed) are mapped back to `original` by
// finding the same token on the same line of the original text.
int originalColumn(const std::string& original, int line, int column, const std::string& source);

// The name glslang is given for the effect's one source string, and uses in its messages.
extern const char* const kGlslangSourceName;

// glslang writes "ERROR: effect:12: 'token' : message" (and summary lines, dropped). Appends
// each error as a diagnostic at its line, the column where the token sits in `original`;
// errors without a line are placed at `fallback`. At least one diagnostic is appended.
void appendGlslangLog(const std::string& log, const std::string& original, SourcePos fallback,
                      const std::string& entryPoint, std::vector<Diagnostic>& diagnostics);

// X3501 at `pos`, where a pass names an entry point the file does not define.
Diagnostic entryPointNotFound(SourcePos pos, const std::string& entryPoint);

// glslang's preprocessor writes "<bad token>" for every byte it cannot read ('@', '$', '`',
// control bytes, each byte of a non-ASCII character). Appends a syntax error naming each such
// character as `original` holds it, at its place; false when there is any.
bool appendUnreadableCharacters(const std::string& preprocessed, const std::string& original,
                                std::vector<Diagnostic>& diagnostics);

// Keeps the first of diagnostics with the same place and message.
void dropRepeatedDiagnostics(std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
