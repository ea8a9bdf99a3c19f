// The ID3D10Effect object of the layer: made from a compiled EffectBuild on a device.
#pragma once

#include "platform/d3dx10/fx_compiler.h"

#include <d3d10.h>

namespace platform::fx {

// Creates the GL programs, pipelines, uniform buffers and samplers of `build` on `device`
// (whose GL context is current) and the effect object over them. Program link errors go to
// `diagnostics`.
HRESULT createEffect(ID3D10Device* device, EffectBuild&& build, ID3D10Effect** ppEffect,
                     std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
