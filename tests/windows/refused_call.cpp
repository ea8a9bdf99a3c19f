// Makes the project's D3DX10 refuse a call, so that the layer reports it: an effect asked for
// without a device. Exits with 0 when the call failed with E_INVALIDARG, as it must, else 1.
// tests/windows/debug_output_report.sh runs it under debug_output to see where the line went.
#include <windows.h>

#include <d3dx10.h>

int main() {
    ID3D10Effect* effect = nullptr;
    const HRESULT hr = D3DX10CreateEffectFromFileA("multirendertarget.fx", nullptr, nullptr, "fx_4_0", 0, 0,
                                                   nullptr, nullptr, nullptr, &effect, nullptr, nullptr);
    return hr == E_INVALIDARG && effect == nullptr ? 0 : 1;
}
