// The effect-construct reader; see parser.h for the accepted syntax.
#include "platform/d3dx10/frontend/parser.h"

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/frontend/lexer.h"
#include "platform/d3dx10/frontend/state_names.h"
#include "platform/d3dx10/frontend/type_names.h"

namespace platform::fx {
namespace {

// ---- errors ---------------------------------------------------------------------------------

struct ParseError {
    // The token is held by value, so the error carries its own text and position and does not
    // depend on the parser's token list while it travels up to parseEffect.
    Token at;
    std::string code;
    std::string message;
};

// Every syntax or semantic error in the parser leaves through here, so parsing stops at the first
// one. X3000 is the default code; callers pass another for redefinitions, undeclared names, wrong
// value counts and wrong profiles. Being noreturn, it lets value-returning functions such as
// enumValue end in a call to it.
[[noreturn]] void fail(const Token& at, const std::string& message, const char* code = "X3000") {
    throw ParseError{at, code, message};
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// ---- parser -----------------------------------------------------------------------------------

class Parser {
public:
    // Tokenizes the source once and keeps a second, editable copy of it in effect_.hlsl. Token
    // offsets index both texts alike, because later edits overwrite characters and do not insert
    // or remove them. "$Global" becomes the first constant buffer, the home of variables declared
    // outside any cbuffer.
    Parser(const std::string& source, ParsedEffect& effect) : tokens_(tokenize(source)), effect_(effect) {
        effect_.hlsl = source;
        effect_.cbuffers.push_back("$Global");
    }

    // Reads constructs one after another until the End token. A construct either stays in the HLSL
    // text for the shader compiler or is recorded in effect_ and blanked out of that text.
    void parseFile() {
        while (peek().kind != TokenKind::End) parseTopLevel();
        // Linking has to wait for the whole file: it needs the complete list of functions, since a
        // body may name one defined further down, and it tells effect constructs from shader code
        // by what has been blanked.
        linkFunctions();
    }

private:
    // Not modified after construction, so references returned by peek, next and the expect
    // functions stay valid while the parser moves on.
    std::vector<Token> tokens_;
    // Index of the current token. It stops at the End token, and tokens_[at_ - 1] is the token
    // consumed last, which is how the methods below find the end of a construct.
    size_t at_ = 0;
    // The caller's result, filled in while parsing; after an error it holds whatever was recorded
    // up to that point.
    ParsedEffect& effect_;
    // The names recorded so far, for the redefinition checks.
    std::unordered_set<std::string> names_;                    // variables, textures, samplers, states
    // Lets a pass refer to a state object by name and have its kind checked: a BlendState name
    // given to SetRasterizerState is refused.
    std::unordered_map<std::string, std::string> stateKinds_;  // state name -> its kind
    // Seeded with "$Global" to match the buffer the constructor adds. Buffer names are kept apart
    // from names_, so a cbuffer and a variable may share a name here.
    std::unordered_set<std::string> cbufferNames_{"$Global"};
    std::unordered_set<std::string> techniqueNames_;
    // Where the top-level construct being read starts (its attributes included), and the token
    // range of each function recorded.
    size_t constructBegin_ = 0;
    // Set after an attribute group has been read, so that the construct that follows keeps the
    // attribute's start. With "[a] [b] void f()", constructBegin_ stays at the first bracket.
    bool attributesPending_ = false;
    // Runs parallel to effect_.functions: the same index describes the same function. Each pair is
    // half open, from the first modifier or type token to one past the closing brace, and the
    // pairs rise in file order.
    std::vector<std::pair<size_t, size_t>> functionTokens_;

    // Which functions each function's text names, and which the rest of the HLSL names (not the
    // effect constructs cut out of it: a pass's CompileShader names its entry point).
    void linkFunctions() {
        // One name can map to several functions, because overloads are recorded separately. A use
        // of the name then links to all of them, as the match is by name and not by argument
        // types.
        std::unordered_map<std::string, std::vector<int>> byName;
        for (size_t i = 0; i < effect_.functions.size(); ++i)
            byName[effect_.functions[i].name].push_back(static_cast<int>(i));
        // With no functions recorded there is nothing to link to, and the callee lists stay empty.
        if (byName.empty()) return;
        // For each function, the owner that listed it last; SIZE_MAX means none yet. It drops
        // repeats within a token range without clearing a set for each owner: if function 2 names
        // function 0 three times, the first sets seen[0] to 2 and the other two are skipped.
        std::vector<size_t> seen(effect_.functions.size(), SIZE_MAX);
        // Scans tokens first up to, not including, last, and appends the functions they name to
        // callees. Any identifier that spells a function's name counts, whether or not it is a
        // call.
        auto collect = [&](size_t first, size_t last, size_t owner, std::vector<int>& callees) {
            for (size_t t = first; t < last; ++t) {
                const Token& token = tokens_[t];
                if (token.kind != TokenKind::Identifier) continue;
                // An identifier never starts with a space, so a space at its offset in the edited
                // text means blank() has removed it. This works because the edited text keeps the
                // length of the source.
                if (token.begin < effect_.hlsl.size() && effect_.hlsl[token.begin] == ' ')
                    continue;  // cut out
                auto found = byName.find(token.text);
                if (found == byName.end()) continue;
                for (int callee : found->second) {
                    if (seen[static_cast<size_t>(callee)] == owner) continue;
                    seen[static_cast<size_t>(callee)] = owner;
                    callees.push_back(callee);
                }
            }
        };
        // Walks the file as alternating stretches: the tokens before a function, then the
        // function, and so on. With functions at tokens 10 to 30 and 40 to 60, the outside
        // stretches are 0 to 10, 30 to 40 and 60 to the end.
        size_t outside = 0;  // the first token after the last function
        // The rest of the file needs an owner number that no function has; one past the last
        // function index serves.
        const size_t global = effect_.functions.size();
        for (size_t i = 0; i < effect_.functions.size(); ++i) {
            collect(outside, functionTokens_[i].first, global, effect_.globalCallees);
            // The range includes the function's own name, so a function appears among its own
            // callees even when it is not recursive.
            collect(functionTokens_[i].first, functionTokens_[i].second, i, effect_.functions[i].callees);
            outside = functionTokens_[i].second;
        }
        // The tail after the last function. Prototypes and bracketed attributes also lie outside
        // the recorded ranges, so names in them count as used by the rest of the file.
        collect(outside, tokens_.size(), global, effect_.globalCallees);
    }

    // Looking past the end yields the End token, so callers can test tokens ahead without checking
    // bounds. tokenize always appends End, hence the list is never empty.
    const Token& peek(size_t ahead = 0) const {
        size_t i = std::min(at_ + ahead, tokens_.size() - 1);
        return tokens_[i];
    }
    // Returns the current token and moves on, except at End, where it stays. Loops that consume
    // tokens must therefore test for End themselves or they would not finish.
    const Token& next() {
        const Token& t = tokens_[at_];
        if (at_ + 1 < tokens_.size()) ++at_;
        return t;
    }
    // Compares exact spelling, case included. End and string tokens never match, so quoted text
    // cannot pass for a keyword or a bracket.
    bool is(const char* text, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind != TokenKind::End && t.kind != TokenKind::String && t.text == text;
    }
    // Consumes the token if it has the given spelling and fails at it otherwise. The error is
    // reported at the offending token, not at the one before it.
    const Token& expect(const char* text) {
        if (!is(text)) {
            fail(peek(), "syntax error: unexpected " + describe(peek()) + ", expected " + quoted(text));
        }
        return next();
    }
    // `what` serves the message alone: any identifier is accepted, and a caller that needs a
    // particular word compares the returned token's text.
    const Token& expectIdentifier(const char* what) {
        if (peek().kind != TokenKind::Identifier) {
            fail(peek(), std::string("syntax error: unexpected ") + describe(peek()) + ", expected " + what);
        }
        return next();
    }
    static std::string describe(const Token& t) {
        if (t.kind == TokenKind::End) return "end of file";
        return "token " + quoted(t.text);
    }

    // Replaces a source range with spaces; line breaks stay so that lines keep their numbers.
    void blank(size_t begin, size_t end) {
        // Characters are overwritten, not erased. The shader compiler then reports the same lines
        // and columns, token offsets stay usable for later cuts, and linkFunctions can recognise
        // what was removed. Carriage returns are kept along with line feeds.
        for (size_t i = begin; i < end && i < effect_.hlsl.size(); ++i) {
            if (effect_.hlsl[i] != '\n' && effect_.hlsl[i] != '\r') effect_.hlsl[i] = ' ';
        }
    }

    // Skips a balanced bracket group starting at the current token (which is `open`).
    void skipGroup(const char* open, const char* close) {
        // The first pass through the loop consumes `open` and raises the depth to 1, which is why
        // the test comes at the end. For "(a(b)c)" the depth goes 1, 2, 1, 0 and the loop ends
        // just past the last bracket. Only the given pair is counted; other brackets inside are
        // passed over.
        int depth = 0;
        do {
            const Token& t = next();
            if (t.kind == TokenKind::End) fail(t, std::string("syntax error: missing ") + quoted(close));
            if (t.text == open) ++depth;
            else if (t.text == close) --depth;
        } while (depth > 0);
    }

    // Skips to the `;` that ends the current statement (outside brackets), and past it.
    void skipStatement() {
        // A semicolon inside brackets does not end the statement, so "static S s = { f(1; ) };"
        // style nesting cannot stop the skip early. The three bracket kinds share one depth count.
        int depth = 0;
        while (true) {
            const Token& t = peek();
            if (t.kind == TokenKind::End) fail(t, "syntax error: unexpected end of file, expected ';'");
            if (t.text == "(" || t.text == "{" || t.text == "[") ++depth;
            if (t.text == ")" || t.text == "}" || t.text == "]") --depth;
            // The reference t still names the token just passed, because next() moves the index
            // and leaves the list alone; the closing semicolon is thus consumed before the return.
            next();
            if (depth == 0 && t.text == ";") return;
        }
    }

    // True only if the name was declared earlier in the file as exactly this kind, the kind being
    // the keyword of its declaration, such as "BlendState".
    bool declaredState(const std::string& name, const char* kind) const {
        auto found = stateKinds_.find(name);
        return found != stateKinds_.end() && found->second == kind;
    }

    // The name of a variable, texture, sampler or state about to be recorded: one that is
    // already taken is an error (every name is recorded here, so the check does not grow with
    // the number of names).
    void checkNewName(const Token& name) {
        // insert both tests and records. Variables inside a cbuffer go through the same set as
        // global ones, so two buffers cannot hold members of the same name.
        if (!names_.insert(name.text).second) fail(name, "redefinition of " + quoted(name.text), "X3003");
    }

    // Reads one top-level construct by its first word. The order matters: stray semicolons go
    // first, then the start offset is fixed, then attributes, and what no keyword claims is taken
    // as a variable or function declaration.
    void parseTopLevel() {
        const Token& t = peek();
        if (t.text == ";" && t.kind == TokenKind::Punct) {
            next();
            return;
        }
        // Kept when attributes were just read, so that a function's recorded text begins at its
        // attribute and not at its return type.
        if (!attributesPending_) constructBegin_ = t.begin;
        attributesPending_ = false;
        if (t.text == "[" && t.kind == TokenKind::Punct) {  // attributes of the next function
            // The attribute is left in the HLSL, and the function it belongs to is read by the
            // next call.
            skipGroup("[", "]");
            attributesPending_ = true;
            return;
        }
        if (t.kind != TokenKind::Identifier) {
            fail(t, "syntax error: unexpected " + describe(t));
        }
        if (t.text == "technique10") return parseTechnique();
        if (t.text == "BlendState" || t.text == "DepthStencilState" || t.text == "RasterizerState")
            return parseStateObject();
        if (t.text == "SamplerState") return parseSampler();
        if (t.text == "Texture2D") return parseTexture();
        if (t.text == "cbuffer") return parseCbuffer();
        if (t.text == "struct") {
            next();
            // The name is optional, as in "struct { ... } s;". The whole statement stays in the
            // text and nothing is recorded from it.
            if (peek().kind == TokenKind::Identifier) next();
            if (is("{")) skipGroup("{", "}");
            // Passes the semicolon after the closing brace, along with any variable names placed
            // between the two.
            skipStatement();
            return;
        }
        if (t.text == "typedef") return skipStatement();
        parseDeclaration("$Global");
    }

    // Modifiers, a type and a name: a variable (recorded and its initialiser cut out) or a
    // function (left alone). Static variables are ordinary shader code and stay untouched.
    void parseDeclaration(const std::string& cbuffer) {
        // Remembered before the modifiers, so the token range of a function covers "static" or
        // "inline" too. Attributes lie before it.
        const size_t firstToken = at_;
        bool isStatic = false;
        MatrixPacking packing = MatrixPacking::Default;
        parseModifiers(isStatic, packing);
        // Copied together with its position, since the type is judged only after it is known
        // whether a function or a variable follows.
        const Token typeToken = expectIdentifier("a type");
        if (is("<")) skipGroup("<", ">");  // a template argument, as in vector<float, 4>
        // A name directly followed by "(" marks a function. The test precedes the static check, so
        // static functions are recorded like others while static variables are skipped.
        if (peek().kind == TokenKind::Identifier && is("(", 1)) {
            const Token name = peek();
            // skipFunction has to run in either case to move past the text; its result keeps
            // prototypes out of the list. Functions read inside a cbuffer are not recorded.
            if (skipFunction() && cbuffer == "$Global") {
                effect_.functions.push_back(
                    FunctionDef{name.text, constructBegin_, tokens_[at_ - 1].end, {}});
                // Must be added together with the entry in effect_.functions, as linkFunctions
                // pairs the two by index.
                functionTokens_.emplace_back(firstToken, at_);
            }
            return;
        }
        if (isStatic) return skipStatement();
        // One type and packing serve all the names of the statement: "float a = 1, b = 2;" records
        // two variables, and blanking both initializers leaves the commas and the semicolon in
        // place.
        const NumericType type = variableType(typeToken);
        while (true) {
            parseVariable(cbuffer, type, packing);
            if (is(",")) {
                next();
                continue;
            }
            expect(";");
            return;
        }
    }

    // Consumes modifiers in any order up to the first word that is none, which the caller takes as
    // the type. If both packing words occur, the later one wins. The const, uniform and similar
    // words are accepted without effect on what is recorded.
    void parseModifiers(bool& isStatic, MatrixPacking& packing) {
        while (peek().kind == TokenKind::Identifier) {
            const std::string& m = peek().text;
            if (m == "static") isStatic = true;
            else if (m == "row_major") packing = MatrixPacking::RowMajor;
            else if (m == "column_major") packing = MatrixPacking::ColumnMajor;
            else if (m == "uniform" || m == "const" || m == "extern" || m == "inline" || m == "precise" ||
                     m == "volatile") {
            } else if (m == "shared") {
                // Refused rather than ignored, because sharing a variable across effects would
                // change its meaning.
                fail(peek(), "shared variables (effect pools) are not supported");
            } else break;
            next();
        }
    }

    // name ( ... ) [: semantic] { ... } or ;  True when it has a body.
    bool skipFunction() {
        // Steps over the name; the caller has already seen that "(" follows.
        next();
        skipGroup("(", ")");
        // Passes whatever stands between the parameters and the body, such as ": SV_Target". A
        // semicolon reached first means a prototype.
        while (!is("{") && !is(";")) {
            if (peek().kind == TokenKind::End) fail(peek(), "syntax error: unexpected end of file");
            next();
        }
        if (is("{")) {
            skipGroup("{", "}");
            return true;
        }
        next();
        return false;
    }

    // The type of a global variable, which must be numeric.
    static NumericType variableType(const Token& typeToken) {
        NumericType type;
        if (!parseNumericTypeName(typeToken.text, type)) {
            // Tells object types the framework knows but does not support from other unknown
            // names, such as a struct, to give a more exact message. Both cases fail.
            if (isUnsupportedObjectType(typeToken.text)) {
                fail(typeToken, quoted(typeToken.text) + " is not supported by this effect framework");
            }
            fail(typeToken, "global variables of type " + quoted(typeToken.text) +
                                " are not supported (only float, int, uint and bool scalars, "
                                "vectors and matrices)");
        }
        return type;
    }

    // name [: semantic | register(...)] [<annotations>] [= initializer]: recorded, with the
    // annotations and the initializer cut out.
    void parseVariable(const std::string& cbuffer, const NumericType& type, MatrixPacking packing) {
        // Returns with the current token after the initializer, if any; the comma or semicolon is
        // the caller's. For "float4 c : register(c0) = {1,0,0,1};" the text left is the
        // declaration up to the register, spaces, and the semicolon.
        const Token name = expectIdentifier("a variable name");
        // The name is claimed before the rest is read, so a redefinition is reported ahead of
        // errors later in the declaration.
        checkNewName(name);
        NumericVariable v;
        v.name = name.text;
        v.cbuffer = cbuffer;
        v.type = type.type;
        v.rows = type.rows;
        v.columns = type.columns;
        v.isMatrix = type.isMatrix;
        v.isVector = type.isVector;
        v.packing = packing;
        v.pos = name.pos;
        if (is("[")) fail(peek(), "array variables (" + quoted(name.text) + ") are not supported");
        if (is(":")) {
            next();
            const Token& what = expectIdentifier("a semantic");
            if (what.text == "packoffset") {
                fail(what, "packoffset is not supported");
            }
            // The binding itself is not recorded; it stays in the HLSL for the shader compiler, as
            // a plain semantic does.
            if (what.text == "register") skipGroup("(", ")");
        }
        if (is("<")) {
            size_t begin = peek().begin;
            skipGroup("<", ">");
            // The last consumed token is the closing bracket, so its end bounds the cut. The cut
            // works on the text alone and leaves the tokens readable.
            blank(begin, tokens_[at_ - 1].end);
        }
        if (is("=")) {
            size_t begin = peek().begin;
            next();
            parseInitializer(v);
            // The initial value moves into the record, and the compiler sees the variable without
            // it.
            blank(begin, tokens_[at_ - 1].end);
        }
        effect_.numerics.push_back(v);
    }

    // Literal values: numbers, true/false, constructors and { } lists of them.
    void collectLiterals(std::vector<double>& values, const NumericVariable& v) {
        // Flattens nested values into one list in reading order and does not check how many a
        // constructor holds. "{ float2(1, 2), 3, -4 }" becomes 1, 2, 3, -4; parseInitializer
        // compares the total with the type.
        const Token& t = peek();
        // The tokenizer makes a leading sign a token of its own, so it is joined to the number
        // here. A sign before anything but a number, as in -float2(1, 2), is refused.
        if (is("-") || is("+")) {
            bool negative = is("-");
            next();
            const Token& number = peek();
            if (number.kind != TokenKind::Number) {
                fail(number, "initializer of " + quoted(v.name) + " must be made of literal values");
            }
            double value = parseNumber(number);
            next();
            values.push_back(negative ? -value : value);
            return;
        }
        if (t.kind == TokenKind::Number) {
            values.push_back(parseNumber(t));
            next();
            return;
        }
        if (t.kind == TokenKind::Identifier && (t.text == "true" || t.text == "false")) {
            values.push_back(t.text == "true" ? 1.0 : 0.0);
            next();
            return;
        }
        NumericType constructed;
        // The "(" must follow directly; a type name alone is no value and falls through to the
        // error at the end.
        if (t.kind == TokenKind::Identifier && parseNumericTypeName(t.text, constructed) && is("(", 1)) {
            next();
            next();
            while (true) {
                collectLiterals(values, v);
                if (is(",")) {
                    next();
                    continue;
                }
                expect(")");
                return;
            }
        }
        if (is("{")) {
            next();
            // The list may be empty or end in a comma, since the closing brace is tested again
            // after each comma. A constructor's parentheses allow neither.
            while (!is("}")) {
                collectLiterals(values, v);
                if (is(",")) next();
                else break;
            }
            expect("}");
            return;
        }
        fail(t, "initializer of " + quoted(v.name) + " must be made of literal values");
    }

    // Turns the spelling of a number into a double. The tokenizer is generous about what it calls
    // a number, so the text is checked here.
    static double parseNumber(const Token& t) {
        std::string text = t.text;
        // Suffixes: f, h, l, u (HLSL literals).
        while (!text.empty() && std::strchr("fFhHlLuU", text.back()) &&
               !(text.size() > 2 && (text[1] == 'x' || text[1] == 'X'))) {
            // Decimal suffixes go one at a time: "1.5f" becomes "1.5". Hex text is excluded,
            // because there F is a digit: "0x1F" must remain 31 and not turn into 1.
            text.pop_back();
        }
        char* end = nullptr;
        double value = 0;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            while (!text.empty() && std::strchr("uUlL", text.back())) text.pop_back();
            // strtoull accepts the 0x prefix in base 16. Only u and l suffixes were stripped
            // above, so "0xFFu" reads as 255.
            value = static_cast<double>(std::strtoull(text.c_str(), &end, 16));
        } else {
            value = std::strtod(text.c_str(), &end);
        }
        // Leftover characters mean the whole text was not a number: "1.2.3" stops at the second
        // point and is refused.
        if (end == nullptr || *end != '\0') fail(t, "invalid number " + quoted(t.text));
        return value;
    }

    void parseInitializer(NumericVariable& v) {
        // Kept so that a wrong count is reported where the initializer starts and not where it
        // ends.
        const Token first = peek();
        std::vector<double> values;
        collectLiterals(values, v);
        size_t count = static_cast<size_t>(v.rows * v.columns);
        // A single value fills every component: "float3 v = 2;" stores 2, 2, 2. Any other
        // mismatch, such as two values for a float3, is an error.
        if (values.size() == 1 && count > 1) values.assign(count, values[0]);  // scalar promotion
        if (values.size() != count) {
            fail(first,
                 "initializer of " + quoted(v.name) + " has " + std::to_string(values.size()) + " values, " +
                     std::to_string(count) + " expected",
                 "X3017");
        }
        v.initialValue = values;
    }

    // The block stays in the HLSL; its members are read as ordinary declarations under the
    // buffer's name, which cuts their annotations and initializers from inside it.
    void parseCbuffer() {
        size_t begin = peek().begin;
        next();
        const Token name = expectIdentifier("a constant buffer name");
        if (!cbufferNames_.insert(name.text).second)
            fail(name, "redefinition of " + quoted(name.text), "X3003");
        effect_.cbuffers.push_back(name.text);
        if (is(":")) {
            next();
            expectIdentifier("register");
            skipGroup("(", ")");
        }
        (void)begin;
        expect("{");
        while (!is("}")) {
            // Checked before each member so that an unclosed buffer is reported as a missing brace
            // and not as a missing type.
            if (peek().kind == TokenKind::End) fail(peek(), "syntax error: missing '}'");
            parseDeclaration(name.text);
        }
        expect("}");
        // The semicolon after the closing brace is optional.
        if (is(";")) next();
    }

    void parseTexture() {
        next();
        // The element type, as in Texture2D<float4>, is skipped and not recorded. It comes before
        // the name, whereas angle brackets after the name hold annotations.
        if (is("<")) skipGroup("<", ">");
        const Token name = expectIdentifier("a texture name");
        checkNewName(name);
        if (is("[")) fail(peek(), "texture arrays are not supported");
        if (is(":")) {
            next();
            expectIdentifier("register");
            skipGroup("(", ")");
        }
        if (is("<")) {
            size_t begin = peek().begin;
            skipGroup("<", ">");
            // Annotations go, while the declaration and its register binding stay for the shader
            // compiler.
            blank(begin, tokens_[at_ - 1].end);
        }
        expect(";");
        effect_.textures.push_back({name.text, name.pos});
    }

    // A state block's `member[index] = value;` lines, handed to `apply` one by one.
    template <class Apply>
    void parseStateMembers(Apply apply) {
        // Reads the whole block, braces included. The index is -1 when none is written, and the
        // value is passed as raw tokens, since its form depends on the member.
        expect("{");
        while (!is("}")) {
            const Token member = expectIdentifier("a state name");
            int index = -1;
            if (is("[")) {
                next();
                const Token& indexToken = peek();
                if (indexToken.kind != TokenKind::Number) fail(indexToken, "syntax error: expected an index");
                double value = parseNumber(indexToken);
                next();
                expect("]");
                // The range test comes first, so the conversion to int only sees values from 0 to
                // 7; comparing with the converted value then rejects fractions such as 1.5.
                if (value < 0 || value > 7 || value != static_cast<int>(value)) {
                    fail(indexToken, "index " + quoted(indexToken.text) + " of " + quoted(member.text) +
                                         " is out of range");
                }
                index = static_cast<int>(value);
            }
            expect("=");
            std::vector<Token> value;
            int depth = 0;
            // Collects up to a semicolon outside parentheses. "BorderColor = float4(0, 0, 0, 1);"
            // gives ten tokens, from float4 to the closing parenthesis.
            while (depth > 0 || !is(";")) {
                if (peek().kind == TokenKind::End) fail(peek(), "syntax error: missing ';'");
                if (is("(")) ++depth;
                if (is(")")) --depth;
                value.push_back(next());
            }
            // Guarantees at least one token to the value functions below, which read the first one
            // without looking.
            if (value.empty()) fail(peek(), "syntax error: missing value of " + quoted(member.text));
            next();
            apply(member, index, value);
        }
        expect("}");
    }

    // ---- values of state members ----

    static void noIndex(const Token& member, int index) {
        // Index 0 counts as given, so "SrcBlend[0]" is refused as well.
        if (index >= 0) fail(member, quoted(member.text) + " takes no index");
    }
    static const Token& single(const std::vector<Token>& value) {
        // Needs a value that is not empty: the error points at the second token, which exists only
        // if the count is above one.
        if (value.size() != 1) fail(value[1], "syntax error: unexpected token " + quoted(value[1].text));
        return value[0];
    }
    static int enumValue(const std::vector<Token>& value, const EnumName* table, const Token& member) {
        const Token& t = single(value);
        // The table ends with an entry whose name is null. Names compare without regard to case,
        // so "src_alpha" and "SRC_ALPHA" are the same.
        for (const EnumName* e = table; e->name; ++e) {
            if (equalsIgnoreCase(t.text, e->name)) return e->value;
        }
        fail(t, "invalid value " + quoted(t.text) + " for state " + quoted(member.text));
    }
    static BOOL boolValue(const std::vector<Token>& value, const Token& member) {
        const Token& t = single(value);
        if (equalsIgnoreCase(t.text, "TRUE")) return TRUE;
        if (equalsIgnoreCase(t.text, "FALSE")) return FALSE;
        // Any number other than zero is true, so 1 and 2 both give TRUE.
        if (t.kind == TokenKind::Number) return parseNumber(t) != 0 ? TRUE : FALSE;
        fail(t, "invalid value " + quoted(t.text) + " for state " + quoted(member.text));
    }
    static double numberValue(const std::vector<Token>& value, const Token& member) {
        bool negative = false;
        // A copy, so that a leading sign can be dropped: "-1.5" arrives as the two tokens "-" and
        // "1.5". Longer expressions are refused by single().
        std::vector<Token> rest = value;
        if (rest.size() == 2 && (rest[0].text == "-" || rest[0].text == "+")) {
            negative = rest[0].text == "-";
            rest.erase(rest.begin());
        }
        const Token& t = single(rest);
        if (t.kind != TokenKind::Number) {
            fail(t, "invalid value " + quoted(t.text) + " for state " + quoted(member.text));
        }
        double v = parseNumber(t);
        return negative ? -v : v;
    }
    static void float4Value(const std::vector<Token>& value, const Token& member, FLOAT out[4]) {
        // float4( a, b, c, d )
        if (value.size() < 3 || value[0].text != "float4" || value[1].text != "(" ||
            value.back().text != ")") {
            fail(value[0], "invalid value for state " + quoted(member.text) + ", expected float4(...)");
        }
        int n = 0;
        size_t i = 2;
        // Stops before that parenthesis. For the ten tokens of float4(0, 0, 0, 1), i starts at 2,
        // the items sit at 2, 4, 6 and 8, and i ends at 9.
        while (i + 1 < value.size()) {
            std::vector<Token> item;
            while (i + 1 < value.size() && value[i].text != ",") item.push_back(value[i++]);
            // The count is tested before the write, so a fifth item fails instead of going past
            // the end of out.
            if (item.empty() || n == 4) fail(value[i], "invalid value for state " + quoted(member.text));
            out[n++] = static_cast<FLOAT>(numberValue(item, member));
            if (i + 1 < value.size()) ++i;  // the comma
        }
        if (n != 4) fail(value[0], "invalid value for state " + quoted(member.text) + ", expected 4 values");
    }
    [[noreturn]] static void unknownMember(const Token& member, const char* block) {
        fail(member,
             quoted(member.text) + " is not a member of " + block + " supported by this effect framework");
    }

    // BlendState, DepthStencilState or RasterizerState name { member[i] = value; ... };
    void parseStateObject() {
        size_t begin = peek().begin;
        // Copied together with the name, because the kind is both recorded for later pass
        // references and used to pick the block's reader.
        const Token kind = next();
        const Token name = expectIdentifier("a state name");
        checkNewName(name);
        // Recorded before the members are read; parseStateRef looks it up when a later technique
        // names the object.
        stateKinds_.emplace(name.text, kind.text);
        if (is("[")) fail(peek(), "state arrays are not supported");
        if (kind.text == "BlendState") parseBlendState(name);
        else if (kind.text == "DepthStencilState") parseDepthStencilState(name);
        else parseRasterizerState(name);
        if (is(";")) next();
        // The whole object is effect syntax, so all of it is cut, from the keyword to the optional
        // semicolon.
        blank(begin, tokens_[at_ - 1].end);
    }

    // Reads the members of a block into `object`, which holds Direct3D 10's defaults for the
    // members the block leaves out, and records it.
    template <class Object, class Member>
    void recordState(Object object, std::vector<Object>& objects, Member member) {
        // Passes each member on with the description to fill. A member named twice is simply
        // assigned twice, so the last one holds.
        parseStateMembers([&](const Token& m, int index, const std::vector<Token>& v) {
            member(object.desc, m, index, v);
        });
        // Reached only if the whole block was read; an error leaves the list without the
        // half-filled object.
        objects.push_back(object);
    }

    void parseBlendState(const Token& name) {
        recordState(BlendObject{name.text, defaultBlendDesc()}, effect_.blends,
                    [&](D3D10_BLEND_DESC& d, const Token& m, int index, const std::vector<Token>& v) {
                        // BlendEnable and RenderTargetWriteMask are arrays with one element per
                        // render target. Written without an index they set element 0 alone;
                        // "BlendEnable[1] = TRUE;" sets the second.
                        int i = index < 0 ? 0 : index;
                        // In the branches below the comma operator runs noIndex first, so a
                        // misplaced index is reported before the value is looked at.
                        if (equalsIgnoreCase(m.text, "AlphaToCoverageEnable"))
                            noIndex(m, index), d.AlphaToCoverageEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "BlendEnable")) d.BlendEnable[i] = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "SrcBlend"))
                            noIndex(m, index), d.SrcBlend = D3D10_BLEND(enumValue(v, kBlendNames, m));
                        else if (equalsIgnoreCase(m.text, "DestBlend"))
                            noIndex(m, index), d.DestBlend = D3D10_BLEND(enumValue(v, kBlendNames, m));
                        else if (equalsIgnoreCase(m.text, "BlendOp"))
                            noIndex(m, index), d.BlendOp = D3D10_BLEND_OP(enumValue(v, kBlendOpNames, m));
                        else if (equalsIgnoreCase(m.text, "SrcBlendAlpha"))
                            noIndex(m, index), d.SrcBlendAlpha = D3D10_BLEND(enumValue(v, kBlendNames, m));
                        else if (equalsIgnoreCase(m.text, "DestBlendAlpha"))
                            noIndex(m, index), d.DestBlendAlpha = D3D10_BLEND(enumValue(v, kBlendNames, m));
                        else if (equalsIgnoreCase(m.text, "BlendOpAlpha"))
                            noIndex(m, index),
                                d.BlendOpAlpha = D3D10_BLEND_OP(enumValue(v, kBlendOpNames, m));
                        else if (equalsIgnoreCase(m.text, "RenderTargetWriteMask")) {
                            double mask = numberValue(v, m);
                            // Four bits, one for each colour channel: 15 writes all of them and 0
                            // none. The test precedes the narrowing to UINT8.
                            if (mask < 0 || mask > 15)
                                fail(v[0], "invalid value for state " + quoted(m.text));
                            d.RenderTargetWriteMask[i] = static_cast<UINT8>(mask);
                        } else unknownMember(m, "BlendState");
                    });
    }

    void parseDepthStencilState(const Token& name) {
        recordState(DepthStencilObject{name.text, defaultDepthStencilDesc()}, effect_.depthStencils,
                    [&](D3D10_DEPTH_STENCIL_DESC& d, const Token& m, int index, const std::vector<Token>& v) {
                        // No member of this block is an array, so one check ahead of the chain
                        // covers them all.
                        noIndex(m, index);
                        // Lambdas delay the table lookup until the member is known to need it.
                        // Evaluated up front, "DepthEnable = TRUE" would fail as an unknown
                        // stencil operation.
                        auto op = [&]() { return D3D10_STENCIL_OP(enumValue(v, kStencilOpNames, m)); };
                        auto func = [&]() {
                            return D3D10_COMPARISON_FUNC(enumValue(v, kComparisonNames, m));
                        };
                        if (equalsIgnoreCase(m.text, "DepthEnable")) d.DepthEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "DepthWriteMask"))
                            d.DepthWriteMask = D3D10_DEPTH_WRITE_MASK(enumValue(v, kDepthWriteMaskNames, m));
                        else if (equalsIgnoreCase(m.text, "DepthFunc")) d.DepthFunc = func();
                        else if (equalsIgnoreCase(m.text, "StencilEnable")) d.StencilEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "StencilReadMask"))
                            d.StencilReadMask = static_cast<UINT8>(numberValue(v, m));
                        else if (equalsIgnoreCase(m.text, "StencilWriteMask"))
                            d.StencilWriteMask = static_cast<UINT8>(numberValue(v, m));
                        else if (equalsIgnoreCase(m.text, "FrontFaceStencilFail"))
                            d.FrontFace.StencilFailOp = op();
                        else if (equalsIgnoreCase(m.text, "FrontFaceStencilDepthFail"))
                            d.FrontFace.StencilDepthFailOp = op();
                        else if (equalsIgnoreCase(m.text, "FrontFaceStencilPass"))
                            d.FrontFace.StencilPassOp = op();
                        else if (equalsIgnoreCase(m.text, "FrontFaceStencilFunc"))
                            d.FrontFace.StencilFunc = func();
                        else if (equalsIgnoreCase(m.text, "BackFaceStencilFail"))
                            d.BackFace.StencilFailOp = op();
                        else if (equalsIgnoreCase(m.text, "BackFaceStencilDepthFail"))
                            d.BackFace.StencilDepthFailOp = op();
                        else if (equalsIgnoreCase(m.text, "BackFaceStencilPass"))
                            d.BackFace.StencilPassOp = op();
                        else if (equalsIgnoreCase(m.text, "BackFaceStencilFunc"))
                            d.BackFace.StencilFunc = func();
                        else unknownMember(m, "DepthStencilState");
                    });
    }

    void parseRasterizerState(const Token& name) {
        recordState(RasterizerObject{name.text, defaultRasterizerDesc()}, effect_.rasterizers,
                    [&](D3D10_RASTERIZER_DESC& d, const Token& m, int index, const std::vector<Token>& v) {
                        // As with depth-stencil states, indices are refused for the whole block at
                        // once.
                        noIndex(m, index);
                        if (equalsIgnoreCase(m.text, "FillMode"))
                            d.FillMode = D3D10_FILL_MODE(enumValue(v, kFillNames, m));
                        else if (equalsIgnoreCase(m.text, "CullMode"))
                            d.CullMode = D3D10_CULL_MODE(enumValue(v, kCullNames, m));
                        else if (equalsIgnoreCase(m.text, "FrontCounterClockwise"))
                            d.FrontCounterClockwise = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "DepthBias"))
                            d.DepthBias = static_cast<INT>(numberValue(v, m));
                        else if (equalsIgnoreCase(m.text, "DepthBiasClamp"))
                            d.DepthBiasClamp = static_cast<FLOAT>(numberValue(v, m));
                        else if (equalsIgnoreCase(m.text, "SlopeScaledDepthBias"))
                            d.SlopeScaledDepthBias = static_cast<FLOAT>(numberValue(v, m));
                        else if (equalsIgnoreCase(m.text, "DepthClipEnable"))
                            d.DepthClipEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "ScissorEnable")) d.ScissorEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "MultisampleEnable"))
                            d.MultisampleEnable = boolValue(v, m);
                        else if (equalsIgnoreCase(m.text, "AntialiasedLineEnable"))
                            d.AntialiasedLineEnable = boolValue(v, m);
                        else unknownMember(m, "RasterizerState");
                    });
    }

    void parseSampler() {
        next();
        const Token name = expectIdentifier("a sampler name");
        checkNewName(name);
        if (is("[")) fail(peek(), "sampler arrays are not supported");
        if (is(":")) {
            next();
            expectIdentifier("register");
            skipGroup("(", ")");
        }
        // Starts from the defaults, so a sampler without a block, or with only some members, still
        // has a complete description.
        SamplerObject object{name.text, defaultSamplerDesc()};
        if (is("{")) {
            // The block goes; "SamplerState name;" stays for the shader compiler.
            size_t begin = peek().begin;
            D3D10_SAMPLER_DESC& d = object.desc;
            parseStateMembers([&](const Token& m, int index, const std::vector<Token>& v) {
                noIndex(m, index);
                if (equalsIgnoreCase(m.text, "Filter"))
                    d.Filter = D3D10_FILTER(enumValue(v, kFilterNames, m));
                else if (equalsIgnoreCase(m.text, "AddressU"))
                    d.AddressU = D3D10_TEXTURE_ADDRESS_MODE(enumValue(v, kAddressNames, m));
                else if (equalsIgnoreCase(m.text, "AddressV"))
                    d.AddressV = D3D10_TEXTURE_ADDRESS_MODE(enumValue(v, kAddressNames, m));
                else if (equalsIgnoreCase(m.text, "AddressW"))
                    d.AddressW = D3D10_TEXTURE_ADDRESS_MODE(enumValue(v, kAddressNames, m));
                else if (equalsIgnoreCase(m.text, "MipLODBias"))
                    d.MipLODBias = static_cast<FLOAT>(numberValue(v, m));
                else if (equalsIgnoreCase(m.text, "MaxAnisotropy"))
                    d.MaxAnisotropy = static_cast<UINT>(numberValue(v, m));
                else if (equalsIgnoreCase(m.text, "ComparisonFunc"))
                    d.ComparisonFunc = D3D10_COMPARISON_FUNC(enumValue(v, kComparisonNames, m));
                else if (equalsIgnoreCase(m.text, "BorderColor")) float4Value(v, m, d.BorderColor);
                else if (equalsIgnoreCase(m.text, "MinLOD")) d.MinLOD = static_cast<FLOAT>(numberValue(v, m));
                else if (equalsIgnoreCase(m.text, "MaxLOD")) d.MaxLOD = static_cast<FLOAT>(numberValue(v, m));
                else unknownMember(m, "SamplerState");
            });
            size_t end = tokens_[at_ - 1].end;
            // A semicolon after the block falls inside the cut, since one is written back at its
            // start.
            if (is(";")) end = next().end;
            blank(begin, end);
            // Ends the declaration where the brace stood: "SamplerState s { Filter = ...; };"
            // becomes "SamplerState s ;" followed by spaces. One character replaces another, so
            // the offsets hold.
            effect_.hlsl[begin] = ';';
        } else {
            expect(";");
        }
        effect_.samplers.push_back(object);
    }

    // ---- techniques ----

    void parseTechnique() {
        // The technique is read into a record and then cut whole, because technique10 is effect
        // syntax. Its passes can name only states declared above it.
        size_t begin = peek().begin;
        next();
        const Token name = expectIdentifier("a technique name");
        if (!techniqueNames_.insert(name.text).second)
            fail(name, "redefinition of technique " + quoted(name.text), "X3003");
        TechniqueDecl technique;
        technique.name = name.text;
        if (is("<")) skipGroup("<", ">");
        expect("{");
        // Lives as long as one technique: two techniques may each have a pass "P0", but one may
        // not have two.
        std::unordered_set<std::string> passNames;
        while (!is("}")) {
            const Token& t = peek();
            if (t.text != "pass") fail(t, "syntax error: unexpected " + describe(t) + ", expected 'pass'");
            technique.passes.push_back(parsePass(passNames));
        }
        expect("}");
        if (is(";")) next();
        blank(begin, tokens_[at_ - 1].end);
        effect_.techniques.push_back(technique);
    }

    // `passNames`: those of the technique's passes so far.
    PassDecl parsePass(std::unordered_set<std::string>& passNames) {
        // Steps over the word "pass", which the caller has checked. Each call inside sets its own
        // part of the pass, and what is not called keeps the defaults of PassDecl.
        next();
        const Token name = expectIdentifier("a pass name");
        if (!passNames.insert(name.text).second)
            fail(name, "redefinition of pass " + quoted(name.text), "X3003");
        PassDecl pass;
        pass.name = name.text;
        pass.pos = name.pos;
        if (is("<")) skipGroup("<", ">");
        expect("{");
        while (!is("}")) {
            const Token call = expectIdentifier("a pass state call");
            expect("(");
            if (call.text == "SetVertexShader") {
                pass.vertexShader = parseShader(call, "vs_4_0");
            } else if (call.text == "SetPixelShader") {
                pass.pixelShader = parseShader(call, "ps_4_0");
            } else if (call.text == "SetGeometryShader") {
                // Parsed like the other stages so that NULL is accepted; an empty entry point is
                // how parseShader reports NULL.
                ShaderBinding gs = parseShader(call, "gs_4_0");
                if (!gs.entryPoint.empty()) fail(call, "geometry shaders are not supported");
            } else if (call.text == "SetBlendState") {
                // The three arguments are read in the order of the call: state, blend factor,
                // sample mask.
                pass.blend = parseStateRef("BlendState");
                expect(",");
                parseFloat4(pass.blendFactor);
                expect(",");
                pass.sampleMask = static_cast<UINT>(parseUnsigned());
            } else if (call.text == "SetDepthStencilState") {
                pass.depthStencil = parseStateRef("DepthStencilState");
                expect(",");
                pass.stencilRef = static_cast<UINT>(parseUnsigned());
            } else if (call.text == "SetRasterizerState") {
                pass.rasterizer = parseStateRef("RasterizerState");
            } else {
                fail(call,
                     quoted(call.text) + " is not a pass state call supported by this effect framework");
            }
            expect(")");
            expect(";");
        }
        expect("}");
        return pass;
    }

    // Accepts the word NULL or the number spelled exactly "0"; "0x0" or "0.0" do not count.
    bool atNull() const { return is("NULL") || (peek().kind == TokenKind::Number && peek().text == "0"); }

    ShaderBinding parseShader(const Token& call, const char* profile) {
        ShaderBinding binding;
        // Set even for NULL, which keeps a stage explicitly set to nothing apart from one the pass
        // does not mention.
        binding.set = true;
        binding.pos = call.pos;
        if (atNull()) {
            next();
            return binding;
        }
        const Token& compile = expectIdentifier("CompileShader or NULL");
        if (compile.text == "ConstructGSWithSO") fail(compile, "stream output is not supported");
        if (compile.text != "CompileShader") {
            fail(compile, "shader variables (" + quoted(compile.text) +
                              ") are not supported; use CompileShader(" + profile + ", entry())");
        }
        expect("(");
        const Token profileToken = expectIdentifier("a shader profile");
        // The profile must be the one for the stage and is compared by exact spelling:
        // SetVertexShader takes vs_4_0 and nothing else.
        if (profileToken.text != profile) {
            fail(profileToken,
                 "invalid profile " + quoted(profileToken.text) + " for " + call.text + ", expected " +
                     profile,
                 "X3507");
        }
        expect(",");
        const Token entry = expectIdentifier("an entry point");
        expect("(");
        if (!is(")"))
            fail(peek(), "uniform arguments of entry point " + quoted(entry.text) + " are not supported");
        expect(")");
        // The first parenthesis closed the entry point's empty argument list and this one closes
        // CompileShader; the one ending the pass call is left to parsePass.
        expect(")");
        binding.profile = profileToken.text;
        binding.entryPoint = entry.text;
        // Moves the position from the call to the entry point's name. For NULL it stays at the
        // call.
        binding.pos = entry.pos;
        return binding;
    }

    // `kind` is both the word shown in the error and the kind looked up, so it must be spelled
    // like the declaring keyword. NULL gives a binding that is set but has no name.
    StateBinding parseStateRef(const char* kind) {
        StateBinding binding;
        binding.set = true;
        if (atNull()) {
            next();
            return binding;
        }
        const Token name = expectIdentifier(kind);
        if (!declaredState(name.text, kind)) {
            fail(name, "undeclared " + std::string(kind) + " " + quoted(name.text), "X3004");
        }
        binding.name = name.text;
        return binding;
    }

    double parseSignedNumber() {
        bool negative = false;
        // next() consumes either sign and only a minus is remembered, so "+2" and "2" read the
        // same.
        if (is("-") || is("+")) negative = next().text == "-";
        const Token& t = peek();
        if (t.kind != TokenKind::Number)
            fail(t, "syntax error: unexpected " + describe(t) + ", expected a number");
        next();
        double v = parseNumber(t);
        return negative ? -v : v;
    }
    double parseUnsigned() {
        const Token& t = peek();
        double v = parseSignedNumber();
        // 4294967295 is the largest 32-bit unsigned value and a double holds it exactly, so the
        // masks 0xffffffff and 4294967295 both pass. The callers convert to UINT after this check.
        if (v < 0 || v > 4294967295.0) fail(t, "value " + quoted(t.text) + " is out of range");
        return v;
    }
    void parseFloat4(float out[4]) {
        const Token& t = expectIdentifier("float4");
        if (t.text != "float4") fail(t, "syntax error: unexpected " + describe(t) + ", expected 'float4'");
        expect("(");
        for (int i = 0; i < 4; ++i) {
            // A comma is demanded before every component but the first, so exactly four numbers
            // are accepted.
            if (i > 0) expect(",");
            out[i] = static_cast<float>(parseSignedNumber());
        }
        expect(")");
    }
};

}  // namespace

D3D10_SAMPLER_DESC defaultSamplerDesc() {
    // Starts from zeroed memory. parseSampler overwrites only the members an effect names, so
    // these values are what the remaining ones end up with.
    D3D10_SAMPLER_DESC d{};
    d.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
    d.AddressU = d.AddressV = d.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
    d.MipLODBias = 0;
    d.MaxAnisotropy = 16;
    d.ComparisonFunc = D3D10_COMPARISON_NEVER;
    d.BorderColor[0] = d.BorderColor[1] = d.BorderColor[2] = d.BorderColor[3] = 0;
    // The level-of-detail range spans all finite floats, so by default it clamps nothing.
    d.MinLOD = -D3D10_FLOAT32_MAX;
    d.MaxLOD = D3D10_FLOAT32_MAX;
    return d;
}

bool parseEffect(const std::string& source, const std::string& original, ParsedEffect& effect,
                 std::vector<Diagnostic>& diagnostics) {
    // Drops anything a previous parse left in the caller's object. Diagnostics are not cleared; a
    // new one is added to those already there.
    effect = ParsedEffect{};
    Parser parser(source, effect);
    try {
        parser.parseFile();
    } catch (const ParseError& e) {
        Diagnostic d;
        // The token's position refers to the source that was parsed. The line is used as it is,
        // and the column is converted with the help of the original text.
        d.pos = {e.at.pos.line, originalColumn(original, e.at.pos.line, e.at.pos.column, source)};
        d.code = e.code;
        d.message = e.message;
        diagnostics.push_back(d);
        // At most one diagnostic is added per call, as the first error ends the parse. The effect
        // may be partly filled, so its contents count only when the result is true.
        return false;
    }
    return true;
}

}  // namespace platform::fx
