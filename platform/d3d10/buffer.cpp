// The buffer: GL storage of the description's size, filled once from the initial data.
#include "platform/d3d10/buffer.h"

#include "platform/d3d10/device.h"

namespace platform::gl {

Buffer::Buffer(Device* device, const D3D10_BUFFER_DESC& desc, const void* initialData)
    : DeviceChild(device), desc_(desc) {
    glCreateBuffers(1, &name_);
    // The contents never change from the processor after creation; copies on the GPU still may.
    glNamedBufferStorage(name_, desc.ByteWidth, initialData, 0);
}

Buffer::~Buffer() {
    if (device_->prepareForChange()) glDeleteBuffers(1, &name_);
}

void STDMETHODCALLTYPE Buffer::GetType(D3D10_RESOURCE_DIMENSION* rType) {
    if (rType) *rType = D3D10_RESOURCE_DIMENSION_BUFFER;
}

void STDMETHODCALLTYPE Buffer::GetDesc(D3D10_BUFFER_DESC* pDesc) {
    if (pDesc) *pDesc = desc_;
}

Buffer* asBuffer(ID3D10Resource* resource) { return dynamic_cast<Buffer*>(resource); }

}  // namespace platform::gl
