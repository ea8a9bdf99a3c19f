// The framebuffer cache's policy without GL: made once per set of attachments, bounded with
// the one used longest ago going first, and emptied of a texture's framebuffers when the
// texture goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/d3d10/framebuffer_cache.h"

namespace d3d10test {
namespace {

using platform::gl::FramebufferCache;
using platform::gl::FramebufferKey;

FramebufferKey colour(GLuint texture, UINT mip = 0) {
    FramebufferKey key;
    key.textures[0] = texture;
    key.mips[0] = mip;
    return key;
}

// A cache whose framebuffers are numbered 100, 101, ... in the order they are made.
struct Recorded {
    std::vector<GLuint> made;
    std::vector<GLuint> destroyed;
    FramebufferCache cache;

    explicit Recorded(size_t capacity)
        : cache(
              [this](const FramebufferKey&) {
                  made.push_back(100 + static_cast<GLuint>(made.size()));
                  return made.back();
              },
              [this](GLuint framebuffer) { destroyed.push_back(framebuffer); }, capacity) {}
};

TEST(FramebufferCache, MakesOneFramebufferPerSetOfAttachments) {
    Recorded r(4);
    FramebufferKey withDepth = colour(1);
    withDepth.textures[FramebufferKey::kDepthSlot] = 9;
    GLuint first = r.cache.get(colour(1));
    EXPECT_EQ(r.cache.get(colour(1)), first);
    EXPECT_NE(r.cache.get(colour(1, 1)), first);  // another mip
    EXPECT_NE(r.cache.get(withDepth), first);
    EXPECT_EQ(r.cache.get(colour(1)), first);
    EXPECT_EQ(r.made.size(), 3u);
    EXPECT_TRUE(r.destroyed.empty());
}

TEST(FramebufferCache, StaysWithinItsCapacityDroppingTheLeastRecentlyUsed) {
    Recorded r(3);
    GLuint one = r.cache.get(colour(1));
    GLuint two = r.cache.get(colour(2));
    r.cache.get(colour(3));
    r.cache.get(colour(1));  // 2 is now the one used longest ago
    r.cache.get(colour(4));
    EXPECT_EQ(r.cache.size(), 3u);
    EXPECT_EQ(r.destroyed, std::vector<GLuint>{two});
    EXPECT_EQ(r.cache.get(colour(1)), one);  // still there
    r.cache.get(colour(2));                  // made again
    EXPECT_EQ(r.made.size(), 5u);
    EXPECT_EQ(r.cache.size(), 3u);
    for (int i = 0; i < 100; ++i) r.cache.get(colour(10 + static_cast<GLuint>(i)));
    EXPECT_EQ(r.cache.size(), 3u);
    EXPECT_EQ(r.destroyed.size(), r.made.size() - 3);
}

TEST(FramebufferCache, ForgettingATextureDestroysEveryFramebufferWithIt) {
    Recorded r(8);
    FramebufferKey depthOnly;
    depthOnly.textures[FramebufferKey::kDepthSlot] = 7;
    FramebufferKey both = colour(5);
    both.textures[3] = 7;
    GLuint keep = r.cache.get(colour(5));
    GLuint depth = r.cache.get(depthOnly);
    GLuint mixed = r.cache.get(both);
    r.cache.forgetTexture(7);
    std::vector<GLuint> destroyed = r.destroyed;
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<GLuint>{depth, mixed}));
    EXPECT_EQ(r.cache.size(), 1u);
    EXPECT_EQ(r.cache.get(colour(5)), keep);
    r.cache.forgetTexture(0);  // no texture: nothing goes
    EXPECT_EQ(r.cache.size(), 1u);
    r.cache.clear();
    EXPECT_EQ(r.cache.size(), 0u);
    EXPECT_EQ(r.destroyed.size(), 3u);
}

}  // namespace
}  // namespace d3d10test
