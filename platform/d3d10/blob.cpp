// ID3D10Blob: a block of bytes the layer hands out (the effect framework's error text).
#include <d3d10.h>

#include <vector>

#include "platform/common/com_object.h"

namespace platform::gl {
namespace {

class Blob final : public ComObject<ID3D10Blob, IID_ID3D10Blob> {
public:
    explicit Blob(SIZE_T size) : bytes_(size) {}
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace
}  // namespace platform::gl

HRESULT WINAPI D3D10CreateBlob(SIZE_T NumBytes, LPD3D10BLOB* ppBuffer) {
    if (ppBuffer == nullptr) return E_INVALIDARG;
    *ppBuffer = new platform::gl::Blob(NumBytes);
    return S_OK;
}
