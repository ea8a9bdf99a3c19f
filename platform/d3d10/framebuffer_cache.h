// The framebuffers the device makes for the output merger's bindings: one per distinct set of
// attachments, kept for reuse and bounded. When the cache is full, the one used longest ago
// goes; a framebuffer goes too as soon as one of its textures does.
//
// The policy is plain C++; making and deleting a GL framebuffer are the two functions it is
// given, so it is tested without a context.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform::gl {

// The attachments: render-target slots 0 to 7, then the depth-stencil view (slot 8); a
// texture name of 0 is an empty slot.
struct FramebufferKey {
    static constexpr int kDepthSlot = D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT;
    GLuint textures[kDepthSlot + 1] = {};
    UINT mips[kDepthSlot + 1] = {};

    bool empty() const;
    bool uses(GLuint texture) const;
    bool operator==(const FramebufferKey& other) const;
};

struct FramebufferKeyHash {
    std::size_t operator()(const FramebufferKey& key) const;
};

class FramebufferCache {
public:
    using Make = std::function<GLuint(const FramebufferKey&)>;
    using Destroy = std::function<void(GLuint)>;
    static constexpr std::size_t kDefaultCapacity = 16;

    FramebufferCache(Make make, Destroy destroy, std::size_t capacity = kDefaultCapacity);

    // The framebuffer with these attachments, made if there is none yet.
    GLuint get(const FramebufferKey& key);
    // Every framebuffer with `texture` attached is destroyed.
    void forgetTexture(GLuint texture);
    // All are destroyed (with the context current).
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        GLuint framebuffer;
        std::uint64_t lastUse;
    };
    void evictOldest();

    Make make_;
    Destroy destroy_;
    std::size_t capacity_;
    std::uint64_t uses_ = 0;
    std::unordered_map<FramebufferKey, Entry, FramebufferKeyHash> entries_;
};

// The GL side: a framebuffer with the key's attachments, render-target slot i at draw buffer
// i (which the pixel shader's SV_Target i writes). Views that cannot be bound together are
// reported, with the call's name.
GLuint makeFramebuffer(const FramebufferKey& key, const char* call);

}  // namespace platform::gl
