// The input layout: a vertex array with each attribute's format, location, slot and step rate.
#include "platform/d3d10/input_layout.h"

#include "platform/d3d10/device.h"

namespace platform::gl {

InputLayout::InputLayout(Device* device, const std::vector<VertexAttribute>& attributes)
    : DeviceChild(device) {
    glCreateVertexArrays(1, &vertexArray_);
    for (const VertexAttribute& attribute : attributes) {
        const VertexFormat& format = *attribute.format;
        glEnableVertexArrayAttrib(vertexArray_, attribute.location);
        if (format.integer) {
            glVertexArrayAttribIFormat(vertexArray_, attribute.location, format.components, format.type,
                                       attribute.offset);
        } else {
            glVertexArrayAttribFormat(vertexArray_, attribute.location, format.components, format.type,
                                      format.normalized, attribute.offset);
        }
        glVertexArrayAttribBinding(vertexArray_, attribute.location, attribute.slot);
        // GL's divisor belongs to the slot, so attributes that share a slot share its rate. A rate
        // of 0 keeps the default divisor, which advances per vertex.
        if (attribute.instanceStepRate != 0) {
            glVertexArrayBindingDivisor(vertexArray_, attribute.slot, attribute.instanceStepRate);
        }
        // One bit per slot in use: attributes in slots 0 and 2 give 0b101, or 5.
        slotMask_ |= 1u << attribute.slot;
    }
}

InputLayout::~InputLayout() {
    if (device_->prepareForChange()) glDeleteVertexArrays(1, &vertexArray_);
}

}  // namespace platform::gl
