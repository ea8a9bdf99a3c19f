// The effect file's tokenizer; see lexer.h.
#include "platform/d3dx10/frontend/lexer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::fx {
namespace {

enum class NonToken { Token, Space, Directive, Comment };

// Where the tokenizer stands in the text.
struct Cursor {
    size_t i = 0;
    int line = 1;
    size_t lineStart = 0;
    bool atLineStart = true;
    SourcePos pos() const { return {line, static_cast<int>(i - lineStart) + 1}; }
};

// Skips one run of what is no token: a line break, white space, a directive the preprocessor
// left (#pragma, #line: the shader compiler's) or a comment, and says which it was. Token where
// a token starts (nothing skipped).
NonToken skipNonToken(const std::string& s, Cursor& at) {
    const char c = s[at.i];
    if (c == '\n') {
        ++at.i;
        ++at.line;
        at.lineStart = at.i;
        at.atLineStart = true;
        return NonToken::Space;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
        ++at.i;
        return NonToken::Space;
    }
    if (c == '#' && at.atLineStart) {
        while (at.i < s.size() && s[at.i] != '\n') ++at.i;
        return NonToken::Directive;
    }
    at.atLineStart = false;
    if (c == '/' && at.i + 1 < s.size() && s[at.i + 1] == '/') {
        while (at.i < s.size() && s[at.i] != '\n') ++at.i;
        return NonToken::Comment;
    }
    if (c == '/' && at.i + 1 < s.size() && s[at.i + 1] == '*') {
        at.i += 2;
        while (at.i + 1 < s.size() && !(s[at.i] == '*' && s[at.i + 1] == '/')) {
            if (s[at.i] == '\n') {
                ++at.line;
                at.lineStart = at.i + 1;
            }
            ++at.i;
        }
        at.i = std::min(s.size(), at.i + 2);
        return NonToken::Comment;
    }
    return NonToken::Token;
}

// The end of the number that starts at `begin`: letters and digits (hex digits, suffixes),
// points, and the sign of a decimal exponent.
size_t numberEnd(const std::string& s, size_t begin) {
    const bool hex = s[begin] == '0' && begin + 1 < s.size() && (s[begin + 1] == 'x' || s[begin + 1] == 'X');
    size_t i = begin;
    while (i < s.size()) {
        char d = s[i];
        bool exponentSign = (d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E') && !hex;
        if (std::isalnum(static_cast<unsigned char>(d)) || d == '.' || exponentSign) ++i;
        else break;
    }
    return i;
}

// The token that starts at t.begin: its kind and end.
void scanToken(const std::string& s, Token& t) {
    const char c = s[t.begin];
    size_t i = t.begin;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.kind = TokenKind::Identifier;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
        t.kind = TokenKind::Number;
        i = numberEnd(s, t.begin);
    } else if (c == '"') {
        t.kind = TokenKind::String;
        ++i;
        while (i < s.size() && s[i] != '"' && s[i] != '\n') ++i;
        if (i < s.size() && s[i] == '"') ++i;
    } else {
        t.kind = TokenKind::Punct;
        ++i;
    }
    t.end = i;
    t.text = s.substr(t.begin, t.end - t.begin);
}

}  // namespace

bool equalsIgnoreCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    Cursor at;
    while (at.i < s.size()) {
        if (skipNonToken(s, at) != NonToken::Token) continue;
        Token t;
        t.begin = at.i;
        t.pos = at.pos();
        scanToken(s, t);
        at.i = t.end;
        tokens.push_back(t);
    }
    Token end;
    end.kind = TokenKind::End;
    end.begin = end.end = s.size();
    end.pos = at.pos();
    tokens.push_back(end);
    return tokens;
}

std::vector<Skipped> commentsAndDirectives(const std::string& s) {
    std::vector<Skipped> skipped;
    Cursor at;
    while (at.i < s.size()) {
        const SourcePos pos = at.pos();
        const size_t begin = at.i;
        Token t;
        switch (skipNonToken(s, at)) {
        case NonToken::Token:
            t.begin = at.i;
            scanToken(s, t);
            at.i = t.end;
            break;
        case NonToken::Space: break;
        case NonToken::Directive: skipped.push_back(Skipped{false, begin, at.i, pos}); break;
        case NonToken::Comment: skipped.push_back(Skipped{true, begin, at.i, pos}); break;
        }
    }
    return skipped;
}

}  // namespace platform::fx
