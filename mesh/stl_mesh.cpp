#include "mesh/stl_mesh.h"

#include "mesh/regular_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the STL reader decodes little-endian fields in place"
#endif

namespace {

constexpr uint64_t kHeaderSize = 84;  // 80 header bytes + the 32-bit triangle count
constexpr uint64_t kRecordSize = 50;  // facet normal, three corners, attribute byte count
constexpr size_t kCornersOffset = 12; // the corners follow the (ignored) stored normal

// Face normal of the corners p1, p2, p3 (counter-clockwise by the right-hand rule), all in
// single precision; (0, 0, 0) when the cross product has length exactly 0.
void faceNormal(const float* p1, const float* p2, const float* p3, float* n) {
    const float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0.0f) {
        n[0] = n[1] = n[2] = 0.0f;
        return;
    }
    n[0] /= length;
    n[1] /= length;
    n[2] /= length;
}

} // namespace

bool StlMesh::load(const char* path) {
    // A regular file only: a directory, FIFO, socket or device is a file that cannot be read,
    // refused before its length is taken. Opening never waits.
    RegularFile file;
    if (!file.open(path))
        return false;

    // The file length, as the file system gives it.
    const uint64_t length = file.size();
    if (length == 0)
        return false;
    if (length > std::numeric_limits<size_t>::max())
        return false;

    // One buffer, filled by one read; a short read (the file shrank meanwhile) is a failure.
    const size_t size = static_cast<size_t>(length);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer)
        return false;
    if (!file.read(buffer.get(), size))
        return false;
    file.close();

    // A header, then as many whole records as the count announces. A truncated file or a
    // text-form STL (whose count is four text characters) fails here, before anything is
    // reserved, so a forged count cannot ask for a huge allocation.
    if (size < kHeaderSize)
        return false;
    uint32_t count;
    std::memcpy(&count, buffer.get() + 80, sizeof count);
    if (static_cast<uint64_t>(size) < kHeaderSize + kRecordSize * count)
        return false;
    // Every corner needs a 32-bit index.
    if (3 * static_cast<uint64_t>(count) > std::numeric_limits<uint32_t>::max())
        return false;

    const size_t corners = 3 * static_cast<size_t>(count);
    try {
        vertices.reserve(vertices.size() + corners);
        indices.reserve(indices.size() + corners);
    } catch (const std::exception&) { // bad_alloc or length_error: the lists stay as they were
        return false;
    }

    // Records are 50 bytes apart, so odd records are unaligned: copy the floats out.
    uint32_t base = 0;
    const char* record = buffer.get() + kHeaderSize;
    for (uint32_t i = 0; i < count; ++i, record += kRecordSize) {
        float p[9];
        std::memcpy(p, record + kCornersOffset, sizeof p);
        ModelVertex corner[3];
        faceNormal(p, p + 3, p + 6, corner[0].normal);
        for (int c = 0; c < 3; ++c) {
            std::memcpy(corner[c].position, p + 3 * c, sizeof corner[c].position);
            std::memcpy(corner[c].normal, corner[0].normal, sizeof corner[c].normal);
            vertices.push_back(corner[c]);
        }
        indices.push_back(base);
        indices.push_back(base + 1);
        indices.push_back(base + 2);
        base += 3;
    }
    return true;
}

ModelBounds StlMesh::computeBounds() const {
    // The box starts as the single point at the origin and lives only as center and half
    // extents: min and max are derived again for every vertex, and the record is rebuilt from
    // them only when an axis grew. The exact float results depend on this.
    ModelBounds bounds{};
    for (const ModelVertex& vertex : vertices) {
        float low[3], high[3];
        for (int a = 0; a < 3; ++a) {
            low[a] = bounds.center[a] - bounds.halfExtents[a];
            high[a] = bounds.center[a] + bounds.halfExtents[a];
        }
        bool changed = false;
        for (int a = 0; a < 3; ++a) {
            const float p = vertex.position[a];
            if (p < low[a]) { // NaN compares neither less nor greater
                low[a] = p;
                changed = true;
            } else if (p > high[a]) {
                high[a] = p;
                changed = true;
            }
        }
        if (!changed)
            continue;
        for (int a = 0; a < 3; ++a) {
            bounds.halfExtents[a] = (high[a] - low[a]) * 0.5f;
            bounds.center[a] = (high[a] + low[a]) * 0.5f;
        }
    }
    return bounds;
}
