/*
 * Maps a set of texture attachments to a GL framebuffer name and has one made only on a miss. A
 * lookup in get either stamps the entry it finds from a rising counter or, after making room,
 * calls the make function and stores the result. The cache owns the names it stores: eviction,
 * forgetTexture and clear each hand a name to the destroy function before its entry goes.
 * makeFramebuffer stands apart from the cache and builds the GL object that a key describes.
 */
#include "platform/d3d10/framebuffer_cache.h"

#include <algorithm>

#include "platform/common/report.h"

namespace platform::gl {

bool FramebufferKey::empty() const {
    return std::all_of(std::begin(textures), std::end(textures), [](GLuint t) { return t == 0; });
}

bool FramebufferKey::uses(GLuint texture) const {
    return std::find(std::begin(textures), std::end(textures), texture) != std::end(textures);
}

bool FramebufferKey::operator==(const FramebufferKey& other) const {
    return std::equal(std::begin(textures), std::end(textures), other.textures) &&
           std::equal(std::begin(mips), std::end(mips), other.mips);
}

std::size_t FramebufferKeyHash::operator()(const FramebufferKey& key) const {
    // FNV-1a over the names and mips.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (int slot = 0; slot <= FramebufferKey::kDepthSlot; ++slot) {
        mix(key.textures[slot]);
        mix(key.mips[slot]);
    }
    return static_cast<std::size_t>(hash);
}

// A capacity of 0 is raised to 1, because get would otherwise evict from an empty map and
// evictOldest would dereference end().
FramebufferCache::FramebufferCache(Make make, Destroy destroy, std::size_t capacity)
    : make_(std::move(make)), destroy_(std::move(destroy)), capacity_(std::max<std::size_t>(capacity, 1)) {}

GLuint FramebufferCache::get(const FramebufferKey& key) {
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        found->second.lastUse = ++uses_;
        return found->second.framebuffer;
    }
    // Evicting before the insertion keeps the size within capacity: at 16 of 16, one entry goes
    // and the new one brings it back to 16.
    if (entries_.size() >= capacity_) evictOldest();
    GLuint framebuffer = make_(key);
    entries_.emplace(key, Entry{framebuffer, ++uses_});
    return framebuffer;
}

void FramebufferCache::evictOldest() {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    });
    destroy_(oldest->second.framebuffer);
    entries_.erase(oldest);
}

void FramebufferCache::forgetTexture(GLuint texture) {
    // Name 0 marks an empty slot, so without this return every key with an unused slot would match
    // and lose its framebuffer.
    if (texture == 0) return;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->first.uses(texture)) {
            destroy_(entry->second.framebuffer);
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void FramebufferCache::clear() {
    for (const auto& entry : entries_) destroy_(entry.second.framebuffer);
    entries_.clear();
}

GLuint makeFramebuffer(const FramebufferKey& key, const char* call) {
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLenum drawBuffers[FramebufferKey::kDepthSlot];
    GLsizei drawBufferCount = 0;
    // Textures in slots 0 and 2 alone give the list attachment 0, GL_NONE, attachment 2 and a
    // count of 3. The gap keeps its place so that shader output 2 still reaches slot 2.
    for (GLuint slot = 0; slot < FramebufferKey::kDepthSlot; ++slot) {
        drawBuffers[slot] = GL_NONE;
        if (key.textures[slot] == 0) continue;
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + slot, key.textures[slot],
                                  static_cast<GLint>(key.mips[slot]));
        drawBuffers[slot] = GL_COLOR_ATTACHMENT0 + slot;
        drawBufferCount = static_cast<GLsizei>(slot + 1);
    }
    if (drawBufferCount > 0) {
        glNamedFramebufferDrawBuffers(framebuffer, drawBufferCount, drawBuffers);
    } else {
        // A new framebuffer draws to and reads from colour attachment 0 by default, which is empty
        // here, so both are turned off.
        glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    const int depth = FramebufferKey::kDepthSlot;
    if (key.textures[depth] != 0) {
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, key.textures[depth],
                                  static_cast<GLint>(key.mips[depth]));
    }
    GLenum status = glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        reportError(call, "these views cannot be bound together (sizes differ?); GL status 0x%x", status);
    }
    return framebuffer;
}

}  // namespace platform::gl
