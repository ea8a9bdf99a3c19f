// Inside the layer: the buffer (vertex, index or constant data), a GL buffer whose contents the
// processor gives once, at creation.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include "platform/d3d10/device_child.h"

namespace platform::gl {

class Buffer final
    : public DeviceChild<ID3D10Buffer, IID_ID3D10Buffer, IID_ID3D10Resource, IID_ID3D10DeviceChild> {
public:
    Buffer(Device* device, const D3D10_BUFFER_DESC& desc, const void* initialData);
    ~Buffer() override;

    void STDMETHODCALLTYPE GetType(D3D10_RESOURCE_DIMENSION* rType) override;
    void STDMETHODCALLTYPE GetDesc(D3D10_BUFFER_DESC* pDesc) override;

    GLuint name() const { return name_; }
    const D3D10_BUFFER_DESC& desc() const { return desc_; }

private:
    D3D10_BUFFER_DESC desc_;
    GLuint name_ = 0;
};

// The layer's buffer behind a resource pointer (all made by this layer); null stays null, and
// so does a resource that is not a buffer.
Buffer* asBuffer(ID3D10Resource* resource);

}  // namespace platform::gl
