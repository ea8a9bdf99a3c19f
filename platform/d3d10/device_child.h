// Inside the layer: the base of everything a device makes (buffer.h, texture_2d.h,
// output_view.h, shader_resource_view.h, input_layout.h). It needs the device only by name: the
// device's side of a child is out of line (device.cpp), so the children's headers and the
// device's need not include each other.
#pragma once

#include <d3d10.h>

#include "platform/common/com_object.h"

namespace platform::gl {

class Device;

// A child's reference to its device, which the program never sees.
void holdDevice(Device* device);
void letGoOfDevice(Device* device);
// The device as the program sees it, with a reference for the caller.
ID3D10Device* deviceForCaller(Device* device);

// Everything a device makes. Each child keeps the device (and its context) alive through a
// reference the program never sees, so releasing the device first cannot leave a child
// without its GL objects' context.
template <class Iface, const IID&... Iids>
class DeviceChild : public ComObject<Iface, Iids...> {
public:
    explicit DeviceChild(Device* device) : device_(device) { holdDevice(device_); }
    ~DeviceChild() override { letGoOfDevice(device_); }
    void STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) override {
        if (ppDevice == nullptr) return;
        *ppDevice = deviceForCaller(device_);
    }

protected:
    Device* device_;
};

}  // namespace platform::gl
