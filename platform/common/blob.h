// ID3D10Blob: a block of bytes the layer hands out (D3D10CreateBlob, and the effect
// framework's error text).
#pragma once

#include <d3d10.h>

#include <string>
#include <vector>

#include "platform/common/com_object.h"

namespace platform {

class Blob final : public ComObject<ID3D10Blob, IID_ID3D10Blob> {
public:
    explicit Blob(SIZE_T size) : bytes_(size) {}
    // The text and a terminating zero.
    explicit Blob(const std::string& text);
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace platform
