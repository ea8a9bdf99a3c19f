#include "platform/win32/text_encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace platform {

namespace {

// One iconv conversion descriptor, opened once and reset before every use.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can. Returns false at the first byte sequence it cannot convert,
    // leaving `input` / `inputLeft` there so the caller can decide how to go on.
    bool convert(char*& input, size_t& inputLeft, std::string& output) {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        char buffer[256];
        while (inputLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof(buffer);
            size_t result = iconv(descriptor_, &input, &inputLeft, &out, &outLeft);
            output.append(buffer, out - buffer);
            if (result == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t descriptor_;
};

Converter& cp932Decoder() {
    static Converter converter("UTF-8", "CP932");
    return converter;
}

Converter& cp932Encoder() {
    static Converter converter("CP932", "UTF-8");
    return converter;
}

}  // namespace

bool cp932ToUtf8(const char* cp932, std::string& utf8) {
    utf8.clear();
    Converter& decoder = cp932Decoder();
    if (!decoder.valid()) return false;
    std::string source(cp932);
    char* input = source.data();
    size_t inputLeft = source.size();
    if (!decoder.convert(input, inputLeft, utf8)) {
        utf8.clear();
        return false;
    }
    return true;
}

std::string utf8ToCp932(const std::string& utf8) {
    std::string cp932;
    Converter& encoder = cp932Encoder();
    std::string source(utf8);
    char* input = source.data();
    size_t inputLeft = source.size();
    while (inputLeft > 0) {
        if (encoder.valid() && encoder.convert(input, inputLeft, cp932)) break;
        // Replace the character that did not convert, then skip its continuation bytes.
        cp932 += '?';
        ++input;
        --inputLeft;
        while (inputLeft > 0 && (static_cast<unsigned char>(*input) & 0xC0) == 0x80) {
            ++input;
            --inputLeft;
        }
    }
    return cp932;
}

}  // namespace platform
