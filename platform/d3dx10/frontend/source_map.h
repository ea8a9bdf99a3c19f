// Lines and columns of the effect's text, shared by the parser's and the shader compiler's error
// positions.
#pragma once

#include <string>
#include <vector>

namespace platform::fx {

// The lines of `text`, split at each '\n'. A '\r' stays part of its line (a CRLF file's lines
// end in one), as the tokenizer counts it too, so a column is a byte offset in its line plus
// one. A text that ends in '\n' has no empty line after it; an empty text has no lines.
std::vector<std::string> sourceLines(const std::string& text);

// The column (1-based) where `token` occurs on `line` for the `occurrence`-th time (0 is the
// first), or 0 where it does not.
int tokenColumn(const std::string& line, const std::string& token, int occurrence = 0);

}  // namespace platform::fx
