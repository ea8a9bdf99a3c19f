// Inside the layer: the input layout, the vertex attributes a pass reads and the input slots
// they come from.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/validation.h"

namespace platform::gl {

// A vertex array object with the attribute formats of the layout, at the locations the pass's
// input signature names. Vertex buffers are attached at draw time.
class InputLayout final
    : public DeviceChild<ID3D10InputLayout, IID_ID3D10InputLayout, IID_ID3D10DeviceChild> {
public:
    InputLayout(Device* device, const std::vector<VertexAttribute>& attributes);
    ~InputLayout() override;

    GLuint vertexArray() const { return vertexArray_; }
    // Input slots the attributes read from, one bit per slot.
    UINT slotMask() const { return slotMask_; }

private:
    GLuint vertexArray_ = 0;
    UINT slotMask_ = 0;
};

}  // namespace platform::gl
