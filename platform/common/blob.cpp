/*
 * Creates byte buffers, either zero-filled to a requested size or copied from text.
 */
#include "platform/common/blob.h"

namespace platform {

// GetBufferSize counts the terminator, so "abc" reports 4.
Blob::Blob(const std::string& text) : bytes_(text.begin(), text.end()) { bytes_.push_back('\0'); }

}  // namespace platform

HRESULT WINAPI D3D10CreateBlob(SIZE_T NumBytes, LPD3D10BLOB* ppBuffer) {
    if (ppBuffer == nullptr) return E_INVALIDARG;
    *ppBuffer = new platform::Blob(NumBytes);
    return S_OK;
}
