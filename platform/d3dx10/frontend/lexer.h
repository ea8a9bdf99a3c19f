// The effect file's tokens: identifiers, numbers, strings and single punctuation characters,
// each with its place in the text. White space, comments and the directives the preprocessor
// leaves (#pragma, #line) are no tokens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    size_t begin = 0;  // byte range in the source
    size_t end = 0;
    SourcePos pos;
};

// Whether `a` spells `b`, ignoring case (the effect file's state names and values).
bool equalsIgnoreCase(const std::string& a, const char* b);

// Every token of the text, then an End token where the text ends.
std::vector<Token> tokenize(const std::string& s);

// A comment or a directive that the tokenizer passes over: its byte range and where it starts.
struct Skipped {
    bool comment;  // else a directive (a line starting with '#')
    size_t begin, end;
    SourcePos pos;
};

// The comments and directives of the text, in order, as tokenize passes over them (a comment
// mark inside a string is the string's).
std::vector<Skipped> commentsAndDirectives(const std::string& s);

}  // namespace platform::fx
