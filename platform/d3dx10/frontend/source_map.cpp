// Lines and columns of the effect's text; see source_map.h.
#include "platform/d3dx10/frontend/source_map.h"

namespace platform::fx {

// Splits the effect's text into lines and finds a token's column by plain substring search, so a
// token also matches inside a longer word.
std::vector<std::string> sourceLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

int tokenColumn(const std::string& line, const std::string& token, int occurrence) {
    size_t p = line.find(token);
    // Each search restarts one byte on: in "f(f)", occurrence 1 of "f" passes 0 and yields column
    // 3.
    for (int i = 0; i < occurrence && p != std::string::npos; ++i) p = line.find(token, p + 1);
    if (p == std::string::npos) return 0;
    return static_cast<int>(p) + 1;
}

}  // namespace platform::fx
