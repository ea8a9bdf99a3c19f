#include "mesh/stl_mesh.h"

#include "mesh/large_pages.h"
#include "mesh/parallel.h"
#include "mesh/regular_file.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the STL reader decodes little-endian fields in place"
#endif

namespace {

constexpr uint64_t kHeaderSize = 84;   // 80 header bytes + the 32-bit triangle count
constexpr uint64_t kRecordSize = 50;   // facet normal, three corners, attribute byte count
constexpr size_t kCornersOffset = 12;  // the corners follow the (ignored) stored normal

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

// Decodes count records into their three vertices each, in file order. Records are 50 bytes
// apart, so odd records are unaligned: the floats are copied out first, then the record's
// three vertices written, which may lie over bytes of this record already copied.
void decodeRecords(const char* record, uint32_t count, ModelVertex* out) {
    for (uint32_t i = 0; i < count; ++i, record += kRecordSize, out += 3) {
        // Float by float: copied as one block through memory, the floats came back in pieces
        // that straddled the block's stores, which stalls every record.
        float p[9];
        for (int k = 0; k < 9; ++k)
            std::memcpy(&p[k], record + kCornersOffset + sizeof(float) * k, sizeof(float));
        float normal[3];
        faceNormal(p, p + 3, p + 6, normal);
        for (int c = 0; c < 3; ++c) {
            std::memcpy(out[c].position, p + 3 * c, sizeof out[c].position);
            std::memcpy(out[c].normal, normal, sizeof out[c].normal);
        }
    }
}

// Indices first .. first + count - 1.
void countFrom(uint32_t first, size_t count, uint32_t* index) {
    for (size_t i = 0; i < count; ++i) index[i] = first + static_cast<uint32_t>(i);
}

// Records per part of a threaded read, at the least: below that a thread costs more than it
// saves, and a small model (the scan-like benchmark model, 69k triangles) reads on one thread.
constexpr size_t kRecordsPerPart = 65536;
// Records per block that a part reads and decodes at a time: 200 KB, which stays in the core's
// own cache between the read and the decode.
constexpr uint32_t kRecordsPerBlock = 4096;

// Vertex storage for the records read into its tail: each record's 50 bytes are decoded into
// 72 bytes (three vertices) at the front, in file order. With n records the reading position
// starts 22n bytes ahead of the writing position and gains 50 - 72 = -22 bytes per record,
// so the writes of record i (bytes 72i .. 72i + 72) end exactly where record i + 1 begins
// (22n + 50(i + 1) >= 72(i + 1) for i < n): decoding never overwrites a record not yet read.
static_assert(sizeof(ModelVertex) == 24, "three vertices must take 72 bytes");
constexpr size_t kDecodedSize = 3 * sizeof(ModelVertex);

// One thread: the records read with one read into the tail of the new vertices, and decoded
// forward from there. A short read (the file shrank meanwhile) is a failure.
bool readInPlace(RegularFile& file, uint32_t count, ModelVertex* out) {
    char* const decoded = reinterpret_cast<char*>(out);
    char* const records = decoded + (kDecodedSize - kRecordSize) * count;
    if (!file.read(records, kRecordSize * count)) return false;
    decodeRecords(records, count, out);
    return true;
}

// Several threads: each part reads its own records, block by block, into a buffer of its own
// and decodes them straight into their vertices. Records never share storage with vertices
// here, since parts would overwrite each other's records. Throws bad_alloc when a part gets no
// buffer.
bool readInParts(RegularFile& file, uint32_t count, unsigned parts, ModelVertex* out) {
    std::atomic<bool> failed{false};
    runParts(parts, [&](unsigned part) {
        const PartRange range = partRange(count, parts, part);
        std::unique_ptr<char[]> block(new char[kRecordSize * kRecordsPerBlock]);
        for (size_t first = range.begin; first < range.end && !failed.load(); first += kRecordsPerBlock) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kRecordsPerBlock, range.end - first));
            if (!file.readAt(kHeaderSize + kRecordSize * first, block.get(), kRecordSize * n)) {
                failed.store(true);
                return;
            }
            decodeRecords(block.get(), n, out + 3 * first);
        }
    });
    return !failed.load();
}

}  // namespace

bool StlMesh::load(const char* path) {
    // A regular file only: a directory, FIFO, socket or device is a file that cannot be read,
    // refused before its length is taken. Opening never waits.
    RegularFile file;
    if (!file.open(path)) return false;

    // The header: an empty file, one shorter than the header, or one whose length cannot
    // hold the records that its count announces (a truncated file, a text-form STL whose
    // count is four text characters) fails here, before anything is reserved, so a forged
    // count cannot ask for a huge allocation.
    const uint64_t length = file.size();
    char header[kHeaderSize];
    if (length < kHeaderSize || !file.read(header, kHeaderSize)) return false;
    uint32_t count;
    std::memcpy(&count, header + 80, sizeof count);
    if (length < kHeaderSize + kRecordSize * count) return false;
    // Every corner needs a 32-bit index.
    if (3 * static_cast<uint64_t>(count) > std::numeric_limits<uint32_t>::max()) return false;

    // Room for every vertex and index; the lists stay as they were when it cannot be had.
    const size_t first = vertices.size();
    const size_t firstIndex = indices.size();
    const size_t corners = 3 * static_cast<size_t>(count);
    const unsigned parts = RegularFile::kPositionalReads ? partsFor(count, kRecordsPerPart) : 1;
    try {
        vertices.reserve(first + corners);
        adviseLargePages(vertices.data() + first, corners * sizeof(ModelVertex));
        indices.reserve(firstIndex + corners);
        adviseLargePages(indices.data() + firstIndex, corners * sizeof(uint32_t));
        if (parts > 1) {
            populateInParts(vertices.data() + first, corners * sizeof(ModelVertex));
            populateInParts(indices.data() + firstIndex, corners * sizeof(uint32_t));
        }
        vertices.resize(first + corners);
        indices.resize(firstIndex + corners);
        // The records, decoded into the new vertices; the bytes after the last record are
        // never needed. Indices 0 .. 3 * count - 1 beside them: nothing is shared yet.
        const bool read = parts == 1 ? readInPlace(file, count, vertices.data() + first)
                                     : readInParts(file, count, parts, vertices.data() + first);
        if (!read) {
            vertices.resize(first);
            indices.resize(firstIndex);
            return false;
        }
    } catch (const std::exception&) {  // bad_alloc or length_error
        vertices.resize(first);
        indices.resize(firstIndex);
        return false;
    }
    file.close();
    const unsigned indexParts = partsFor(corners, 3 * kRecordsPerPart);
    runParts(indexParts, [&](unsigned part) {
        const PartRange range = partRange(corners, indexParts, part);
        countFrom(static_cast<uint32_t>(range.begin), range.end - range.begin,
                  indices.data() + firstIndex + range.begin);
    });
    return true;
}

namespace {

// The box as min and max, derived from the record the way every step of the computation
// derives them.
struct BoxLimits {
    float low[3], high[3];
};

BoxLimits limitsOf(const ModelBounds& bounds) {
    BoxLimits limits;
    for (int a = 0; a < 3; ++a) {
        limits.low[a] = bounds.center[a] - bounds.halfExtents[a];
        limits.high[a] = bounds.center[a] + bounds.halfExtents[a];
    }
    return limits;
}

// True when no coordinate of the vertices lies below low or above high on its axis, so that
// none of them changes the box (NaN compares neither less nor greater). No early exit: the
// loop runs branch-free over the block.
bool allInside(const ModelVertex* vertices, size_t count, const BoxLimits& box) {
    bool outside = false;
    for (size_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const float p = vertices[i].position[a];
            outside |= (p < box.low[a]) | (p > box.high[a]);
        }
    return !outside;
}

// The same test for a block of kWideBlock vertices, four floats at a time. Two vertices are
// twelve floats (position, normal, position, normal), three vectors, so the limits are laid out
// in that pattern, with limits that nothing passes where the normals lie.
constexpr size_t kWideBlock = 8;
static_assert(sizeof(ModelVertex) == 24 && kWideBlock % 2 == 0, "pairs of vertices are 3 vectors");
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Lanes __attribute__((vector_size(16)));

struct PairLimits {
    Floats low[3], high[3];
};

PairLimits pairLimitsOf(const BoxLimits& box) {
    const float inf = std::numeric_limits<float>::infinity();
    const float* l = box.low;
    const float* h = box.high;
    PairLimits limits;
    limits.low[0] = Floats{l[0], l[1], l[2], -inf};
    limits.low[1] = Floats{-inf, -inf, l[0], l[1]};
    limits.low[2] = Floats{l[2], -inf, -inf, -inf};
    limits.high[0] = Floats{h[0], h[1], h[2], inf};
    limits.high[1] = Floats{inf, inf, h[0], h[1]};
    limits.high[2] = Floats{h[2], inf, inf, inf};
    return limits;
}

bool allInsideWide(const ModelVertex* vertices, const PairLimits& box) {
    const char* bytes = reinterpret_cast<const char*>(vertices);
    Lanes outside = {0, 0, 0, 0};
    for (size_t q = 0; q < kWideBlock / 2 * 3; ++q) {
        Floats f;
        std::memcpy(&f, bytes + q * sizeof f, sizeof f);
        outside |= (f < box.low[q % 3]) | (f > box.high[q % 3]);
    }
    return (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
}

// The running record of the bounds, with the limits derived from it.
struct RunningBounds {
    ModelBounds bounds{};
    BoxLimits box = limitsOf(bounds);
    PairLimits wide = pairLimitsOf(box);
};

// The bounds grown vertex by vertex over begin .. end, in order. A vertex inside the box leaves
// the record and so its min and max as they are: blocks of vertices all inside are passed over
// whole, and only a block with a vertex outside is stepped through.
void stepThrough(const ModelVertex* vertex, const ModelVertex* end, RunningBounds& running) {
    constexpr size_t kBlock = kWideBlock;
    ModelBounds& bounds = running.bounds;
    BoxLimits& box = running.box;
    while (vertex != end) {
        const size_t block = std::min<size_t>(kBlock, size_t(end - vertex));
        if (block == kBlock ? allInsideWide(vertex, running.wide) : allInside(vertex, block, box)) {
            vertex += block;
            continue;
        }
        for (const ModelVertex* last = vertex + block; vertex != last; ++vertex) {
            float low[3], high[3];
            for (int a = 0; a < 3; ++a) {
                low[a] = box.low[a];
                high[a] = box.high[a];
            }
            bool changed = false;
            for (int a = 0; a < 3; ++a) {
                const float p = vertex->position[a];
                if (p < low[a]) {  // NaN compares neither less nor greater
                    low[a] = p;
                    changed = true;
                } else if (p > high[a]) {
                    high[a] = p;
                    changed = true;
                }
            }
            if (!changed) continue;
            for (int a = 0; a < 3; ++a) {
                bounds.halfExtents[a] = (high[a] - low[a]) * 0.5f;
                bounds.center[a] = (high[a] + low[a]) * 0.5f;
            }
            box = limitsOf(bounds);
            running.wide = pairLimitsOf(box);
        }
    }
}

// The plain extremes of a run of vertices, NaN left out: low above high on an axis where every
// coordinate is NaN (or the run is empty).
BoxLimits extremesOf(const ModelVertex* vertex, const ModelVertex* end) {
    const float inf = std::numeric_limits<float>::infinity();
    BoxLimits extremes = {{inf, inf, inf}, {-inf, -inf, -inf}};
    for (; vertex != end; ++vertex)
        for (int a = 0; a < 3; ++a) {
            const float p = vertex->position[a];
            extremes.low[a] = p < extremes.low[a] ? p : extremes.low[a];
            extremes.high[a] = p > extremes.high[a] ? p : extremes.high[a];
        }
    return extremes;
}

// True when no coordinate within the extremes lies below box.low or above box.high: then no
// vertex of the run changes the record. (A NaN limit fails the test, and the run is stepped.)
bool extremesInside(const BoxLimits& extremes, const BoxLimits& box) {
    bool inside = true;
    for (int a = 0; a < 3; ++a) inside &= extremes.low[a] >= box.low[a] && extremes.high[a] <= box.high[a];
    return inside;
}

// Vertices per run whose extremes are found ahead, and the least per part of that search.
constexpr size_t kRunVertices = 16384;
constexpr size_t kVerticesPerPart = 8 * kRunVertices;

}  // namespace

ModelBounds StlMesh::computeBounds() const {
    // The box starts as the single point at the origin and lives only as center and half
    // extents: min and max are derived again for every vertex, and the record is rebuilt from
    // them only when an axis grew. The exact float results depend on this, and on the order
    // of the vertices, so the steps run on one thread. What the other cores do first is find
    // each run's plain extremes: a run whose extremes lie inside the box as it stands when the
    // steps reach the run leaves the record untouched and is passed over whole. Once the box
    // has grown to nearly its final size, almost every run is.
    RunningBounds running;
    const ModelVertex* const begin = vertices.data();
    const size_t count = vertices.size();
    const unsigned parts = partsFor(count, kVerticesPerPart);
    if (parts == 1) {
        stepThrough(begin, begin + count, running);
        return running.bounds;
    }
    const size_t runs = (count + kRunVertices - 1) / kRunVertices;
    std::vector<BoxLimits> extremes;
    try {
        extremes.resize(runs);
    } catch (const std::bad_alloc&) {
        // No room for the extremes (about a byte per 700 vertices): the steps alone.
        stepThrough(begin, begin + count, running);
        return running.bounds;
    }
    runParts(parts, [&](unsigned part) {
        const PartRange range = partRange(runs, parts, part);
        for (size_t r = range.begin; r < range.end; ++r)
            extremes[r] =
                extremesOf(begin + r * kRunVertices, begin + std::min(count, (r + 1) * kRunVertices));
    });
    for (size_t r = 0; r < runs; ++r)
        if (!extremesInside(extremes[r], running.box))
            stepThrough(begin + r * kRunVertices, begin + std::min(count, (r + 1) * kRunVertices), running);
    return running.bounds;
}
