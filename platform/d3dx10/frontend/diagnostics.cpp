// Error texts of the effect compiler; see diagnostics.h.
#include "platform/d3dx10/frontend/diagnostics.h"

#include "platform/d3dx10/frontend/source_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace platform::fx {

// The extern declaration in the header gives this const external linkage. appendGlslangLog
// recognises located errors by this name and a colon, so glslang must be given the same string.
const char* const kGlslangSourceName = "effect";

namespace {

// "12: 'token' : message" after "ERROR: effect:", as a diagnostic on line 12.
Diagnostic locatedError(std::string rest, const std::vector<std::string>& originalLines) {
    // For "12: 'foo' : unknown variable", numberEnd is 2, the line is 12, the token is foo and the
    // message ends up as "undeclared identifier 'foo'".
    size_t numberEnd = 0;
    while (numberEnd < rest.size() && std::isdigit(static_cast<unsigned char>(rest[numberEnd]))) ++numberEnd;
    Diagnostic d;
    d.code = "X3000";
    d.pos = {std::atoi(rest.substr(0, numberEnd).c_str()), 1};
    // Skips the digits and the colon after them; the min keeps substr from throwing when the text
    // ends at the number.
    rest = rest.substr(std::min(rest.size(), numberEnd + 1));
    std::string token;
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    if (!rest.empty() && rest[0] == '\'') {
        // Looks for the whole "' : " separator rather than the next quote, so a token that
        // contains a quote is not cut short. An empty token, "'' : message", leaves just the
        // message.
        size_t close = rest.find("' : ");
        if (close != std::string::npos) {
            token = rest.substr(1, close - 1);
            rest = rest.substr(close + 4);
        }
    }
    // The line number comes from the log, so it is range-checked before indexing. Column 1 stays
    // when the token is not found on that line.
    if (!token.empty() && d.pos.line >= 1 && d.pos.line <= static_cast<int>(originalLines.size())) {
        const int column = tokenColumn(originalLines[static_cast<size_t>(d.pos.line) - 1], token);
        if (column > 0) d.pos.column = column;
    }
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    // glslang's wording for the error the HLSL compiler calls X3004.
    if (rest == "unknown variable") rest = "undeclared identifier";
    d.message = token.empty() ? rest : rest + " '" + token + "'";
    return d;
}

// A character of the file that glslang's preprocessor cannot read.
struct UnreadableCharacter {
    SourcePos pos;
    std::string spelling;  // as the file holds it, or \xNN for a byte that is no character
    int bytes = 1;         // "<bad token>"s it becomes: one a byte
};

bool unreadable(unsigned char c) {
    // Whitespace controls such as tab and newline are readable; 0x7f and above covers DEL and
    // every byte of a non-ASCII character.
    return c == '@' || c == '$' || c == '`' || c >= 0x7f || (c < 0x20 && !std::isspace(c));
}

// Bytes of the UTF-8 character that starts at `at`, or 1 where none does.
size_t utf8Length(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        // Continuation bytes have the top bits 10. A sequence broken or cut off by the end of the
        // text counts as a single stray byte.
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 1;
    }
    return length;
}

std::string spelling(const std::string& text, size_t at, size_t length) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    // A multi-byte character or printable ASCII is shown as it is; a lone byte such as 0x01
    // becomes \x01.
    if (length > 1 || (c > 0x20 && c < 0x7f)) return text.substr(at, length);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    return escaped;
}

// The unreadable characters of `original` outside comments and string and character literals
// (where the preprocessor leaves them alone), in file order.
std::vector<UnreadableCharacter> unreadableCharacters(const std::string& original) {
    // A small scanner that tracks just enough lexical state to tell code from comments and
    // literals.
    enum class In { Code, LineComment, BlockComment, Literal };
    In in = In::Code;
    char quote = 0;
    std::vector<UnreadableCharacter> found;
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        const char c = original[i];
        const char next = i + 1 < original.size() ? original[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
            // A newline ends a line comment and also an unterminated literal, so one stray quote
            // cannot hide the rest of the file. Block comments carry on.
            if (in != In::BlockComment) in = In::Code;
            continue;
        }
        if (in == In::LineComment) continue;
        if (in == In::BlockComment) {
            if (c == '*' && next == '/') {
                in = In::Code;
                ++i;
            }
            continue;
        }
        if (in == In::Literal) {
            // Steps over an escaped character so that \" does not close the literal. A backslash
            // before a newline is not skipped with it, or the line count would fall behind.
            if (c == '\\' && next != '\n') ++i;
            else if (c == quote) in = In::Code;
            continue;
        }
        if (c == '/' && (next == '/' || next == '*')) {
            in = next == '/' ? In::LineComment : In::BlockComment;
            ++i;
        } else if (c == '"' || c == '\'') {
            in = In::Literal;
            quote = c;
        } else if (unreadable(static_cast<unsigned char>(c))) {
            size_t length = utf8Length(original, i);
            // Columns are 1-based and counted in bytes, not characters.
            found.push_back({{line, static_cast<int>(i - lineStart) + 1},
                             spelling(original, i, length),
                             static_cast<int>(length)});
            // Moves past the remaining bytes of the character, which would otherwise each be
            // reported again.
            i += length - 1;
        }
    }
    return found;
}

}  // namespace

void appendGlslangLog(const std::string& log, const std::string& original, SourcePos fallback,
                      const std::string& entryPoint, std::vector<Diagnostic>& diagnostics) {
    const std::string errorPrefix = "ERROR: ";
    const std::string located = std::string(kGlslangSourceName) + ":";
    std::vector<std::string> originalLines = sourceLines(original);
    bool any = false;
    for (const std::string& line : sourceLines(log)) {
        if (line.compare(0, errorPrefix.size(), errorPrefix) != 0) continue;
        std::string rest = line.substr(errorPrefix.size());
        // Summary lines carry the same "ERROR: " prefix, so without these two tests they would
        // become extra diagnostics.
        if (rest.find("compilation errors.") != std::string::npos) continue;
        if (rest.find("No code generated") != std::string::npos) continue;
        Diagnostic d;
        if (rest.compare(0, located.size(), located) == 0) {
            // The column lookup relies on glslang's line numbers agreeing with those of the
            // original text.
            d = locatedError(rest.substr(located.size()), originalLines);
        } else if (rest.find("Entry point not found") != std::string::npos) {
            d = entryPointNotFound(fallback, entryPoint);
        } else {
            d = Diagnostic{fallback, "X3000", rest};
        }
        // Tested on the finished message, which covers both glslang's own wording and the text
        // locatedError substitutes for "unknown variable".
        if (d.message.find("undeclared identifier") != std::string::npos) d.code = "X3004";
        diagnostics.push_back(d);
        any = true;
    }
    // Reached with an empty log or one holding nothing but summaries and other text, so a failure
    // still leaves the user something to read.
    if (!any)
        diagnostics.push_back(Diagnostic{fallback, "X3000", "compilation of '" + entryPoint + "' failed"});
}

Diagnostic entryPointNotFound(SourcePos pos, const std::string& entryPoint) {
    return Diagnostic{pos, "X3501", "'" + entryPoint + "': entrypoint not found"};
}

bool appendUnreadableCharacters(const std::string& preprocessed, const std::string& original,
                                std::vector<Diagnostic>& diagnostics) {
    // Walks the "<bad token>"s and the original's unreadable characters side by side, pairing them
    // line by line. This requires the preprocessed text to keep the original's line numbering.
    const std::string badToken = "<bad token>";
    size_t at = preprocessed.find(badToken);
    if (at == std::string::npos) return true;
    const std::vector<UnreadableCharacter> characters = unreadableCharacters(original);
    size_t next = 0;  // the first character not yet matched with a "<bad token>"
    int owed = 0;     // "<bad token>"s still to come from the last character matched
    int line = 1;
    size_t counted = 0;  // preprocessed text up to here is counted in `line`
    std::vector<Diagnostic> found;
    for (; at != std::string::npos; at = preprocessed.find(badToken, at + badToken.size())) {
        const int previousLine = line;
        // Counts just the newlines since the previous match, so the text is scanned once however
        // many matches there are.
        line += static_cast<int>(std::count(preprocessed.begin() + static_cast<std::ptrdiff_t>(counted),
                                            preprocessed.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        counted = at;
        // Tokens owed by a character on an earlier line must not swallow a new one here.
        if (line != previousLine) owed = 0;
        // A two-byte character such as é yields two "<bad token>"s: the first reports it and sets
        // owed to 1, the second is absorbed here.
        if (owed > 0) {
            --owed;
            continue;
        }
        while (next < characters.size() && characters[next].pos.line < line) ++next;
        // Each character is used once, so two on the same line pair with their tokens from left to
        // right.
        if (next < characters.size() && characters[next].pos.line == line) {
            const UnreadableCharacter& c = characters[next++];
            owed = c.bytes - 1;
            found.push_back(
                Diagnostic{c.pos, "X3000", "syntax error: unexpected token '" + c.spelling + "'"});
        } else if (!characters.empty()) {
            // From a macro: the character stands where the macro is defined.
            const UnreadableCharacter& c = characters.front();
            // Which character the macro held is not known at this point, so the first one in the
            // file stands for it.
            found.push_back(
                Diagnostic{c.pos, "X3000", "syntax error: unexpected token '" + c.spelling + "'"});
        } else {
            // No candidate exists in the original, so the position is the line where the token
            // appeared, at column 1.
            found.push_back(
                Diagnostic{{line, 1}, "X3000", "syntax error: unexpected character from a macro definition"});
        }
    }
    // One macro used several times produces the same entry each time. Only this call's findings
    // are filtered; entries already in the caller's list are untouched.
    dropRepeatedDiagnostics(found);
    diagnostics.insert(diagnostics.end(), found.begin(), found.end());
    return false;
}

void dropRepeatedDiagnostics(std::vector<Diagnostic>& diagnostics) {
    std::vector<Diagnostic> unique;
    for (const Diagnostic& d : diagnostics) {
        bool seen = false;
        for (const Diagnostic& u : unique) {
            // The code is not compared, so two entries differing only in code count as repeats and
            // the earlier one stays. Order is preserved.
            seen =
                seen || (u.pos.line == d.pos.line && u.pos.column == d.pos.column && u.message == d.message);
        }
        if (!seen) unique.push_back(d);
    }
    diagnostics.swap(unique);
}

std::string formatDiagnostics(const std::string& fileName, const std::vector<Diagnostic>& list) {
    std::ostringstream out;
    // Each entry is labelled "error", and an empty list gives an empty string.
    for (const Diagnostic& d : list) {
        out << fileName << "(" << d.pos.line << "," << d.pos.column << "): error " << d.code << ": "
            << d.message << "\n";
    }
    return out.str();
}

int originalColumn(const std::string& original, int line, int column, const std::string& source) {
    std::vector<std::string> lines = sourceLines(source);
    std::vector<std::string> originalLines = sourceLines(original);
    // With no matching line in both texts there is nothing to map, and the caller's column is
    // returned unchanged.
    if (line < 1 || line > static_cast<int>(lines.size()) || line > static_cast<int>(originalLines.size()))
        return column;
    const std::string& s = lines[line - 1];
    const std::string& o = originalLines[line - 1];
    // Converts the 1-based column to an index; 0 or a negative column is treated as the start of
    // the line.
    size_t at = static_cast<size_t>(std::max(column - 1, 0));
    if (at >= s.size()) return column;
    // The token starting at `column`, and how many times it occurs before it on the line.
    size_t end = at + 1;
    // A name or number is taken whole, while any other character stands alone, so "+=" is looked
    // up by its "+".
    if (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_') {
        while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
    }
    std::string token = s.substr(at, end - at);
    int occurrence = 0;
    // Tells repeated tokens apart. With source "a = b + a ;" and column 9, one "a" comes before
    // it, so occurrence is 1 and the second "a" of "a=b+a;" is sought, at column 5.
    for (size_t p = s.find(token); p != std::string::npos && p < at; p = s.find(token, p + 1)) ++occurrence;
    const int found = tokenColumn(o, token, occurrence);
    // A token produced by a macro may not be on the original line at all; the preprocessed column
    // is then the best available.
    return found > 0 ? found : column;
}

}  // namespace platform::fx
