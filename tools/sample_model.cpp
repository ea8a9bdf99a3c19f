#include "tools/sample_model.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFlutes = 6;
constexpr double kKnotRadius = 8.0;     // radius of the torus the knot winds around
constexpr double kKnotWinding = 3.5;    // radius of the winding about that torus
constexpr double kTubeRadius = 2.6;     // at the ridges; strands pass 7 units apart
constexpr double kFluteDepth = 0.18;    // flute bottom at (1 - depth) of the ridge radius
constexpr double kRidgeCrowding = 0.8;  // how much finer the sides get near a ridge

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec normalized(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// The (2, 3) torus knot in its own plane and its tangent direction.
Vec knotPoint(double t) {
    const double r = kKnotRadius + kKnotWinding * std::cos(3 * t);
    return {r * std::cos(2 * t), r * std::sin(2 * t), -kKnotWinding * std::sin(3 * t)};
}
Vec knotTangent(double t) {
    const double r = kKnotRadius + kKnotWinding * std::cos(3 * t);
    const double dr = -3 * kKnotWinding * std::sin(3 * t);
    return normalized({dr * std::cos(2 * t) - 2 * r * std::sin(2 * t),
                       dr * std::sin(2 * t) + 2 * r * std::cos(2 * t), -3 * kKnotWinding * std::cos(3 * t)});
}

// Rotation-minimising frame along the closed knot (double reflection), with the small twist
// that remains after one lap spread evenly over the rings so the tube closes seamlessly.
void knotFrames(int rings, std::vector<Vec>& centers, std::vector<Vec>& tangents, std::vector<Vec>& normals) {
    centers.resize(rings + 1);
    tangents.resize(rings + 1);
    normals.resize(rings + 1);
    for (int i = 0; i <= rings; ++i) {
        const double t = 2 * kPi * (i % rings) / rings;
        centers[i] = knotPoint(t);
        tangents[i] = knotTangent(t);
    }
    normals[0] = normalized(cross(tangents[0], {0, 0, 1}));
    for (int i = 0; i < rings; ++i) {
        const Vec v1 = centers[i + 1] - centers[i];
        const double c1 = dot(v1, v1);
        const Vec rL = normals[i] - (2 / c1 * dot(v1, normals[i])) * v1;
        const Vec tL = tangents[i] - (2 / c1 * dot(v1, tangents[i])) * v1;
        const Vec v2 = tangents[i + 1] - tL;
        const double c2 = dot(v2, v2);
        normals[i + 1] = c2 > 0 ? rL - (2 / c2 * dot(v2, rL)) * v2 : rL;
    }
    const Vec& t0 = tangents[0];
    const double lapTwist =
        std::atan2(dot(t0, cross(normals[rings], normals[0])), dot(normals[rings], normals[0]));
    for (int i = 0; i < rings; ++i) {
        const double a = lapTwist * i / rings;
        normals[i] = normalized(std::cos(a) * normals[i] + std::sin(a) * cross(tangents[i], normals[i]));
    }
}

// Angle and radius of side j of the cross-section: ridges at multiples of 60 degrees, each a
// cusp of the radius, with the flutes rounded between them.
void crossSection(int j, int sidesPerFlute, double& angle, double& radius) {
    const int flute = j / sidesPerFlute;
    const double u = double(j % sidesPerFlute) / sidesPerFlute;
    const double warped = u - kRidgeCrowding * std::sin(2 * kPi * u) / (2 * kPi);
    angle = 2 * kPi * (flute + warped) / kFlutes;
    const double crest = 1 - std::fabs(std::sin(kFlutes * angle / 2));
    radius = kTubeRadius * (1 - kFluteDepth + kFluteDepth * crest * crest);
}

struct Corner {
    float p[3];
};

void appendRecord(std::vector<char>& out, const Corner& a, const Corner& b, const Corner& c) {
    const double e1[3] = {double(b.p[0]) - a.p[0], double(b.p[1]) - a.p[1], double(b.p[2]) - a.p[2]};
    const double e2[3] = {double(c.p[0]) - a.p[0], double(c.p[1]) - a.p[1], double(c.p[2]) - a.p[2]};
    Vec n = cross({e1[0], e1[1], e1[2]}, {e2[0], e2[1], e2[2]});
    const double length = std::sqrt(dot(n, n));
    if (length > 0) n = (1 / length) * n;
    float record[12] = {float(n.x), float(n.y), float(n.z)};
    std::memcpy(record + 3, a.p, 12);
    std::memcpy(record + 6, b.p, 12);
    std::memcpy(record + 9, c.p, 12);
    const size_t at = out.size();
    out.resize(at + 50);
    std::memcpy(out.data() + at, record, 48);
    out[at + 48] = out[at + 49] = 0;
}

}  // namespace

uint64_t sampleModelTriangles(const SampleModelShape& shape) {
    return 2ull * uint64_t(shape.rings) * uint64_t(kFlutes * shape.sidesPerFlute);
}

bool writeSampleModel(const char* path, const SampleModelShape& shape) {
    const int rings = shape.rings;
    const int sides = kFlutes * shape.sidesPerFlute;
    const double outer = kKnotRadius + kKnotWinding + kTubeRadius;
    const double scale = shape.span > 0 ? shape.span / (2 * outer) : 1.0;

    std::vector<Vec> centers, tangents, normals;
    knotFrames(rings, centers, tangents, normals);

    // Every corner computed once and rounded to float once, so neighbours share its bits.
    // The knot's plane becomes the file's XZ plane: its axis lies along Y, Z is up.
    std::vector<Corner> grid(size_t(rings) * sides);
    for (int i = 0; i < rings; ++i) {
        const Vec binormal = cross(tangents[i], normals[i]);
        for (int j = 0; j < sides; ++j) {
            double angle, radius;
            crossSection(j, shape.sidesPerFlute, angle, radius);
            const Vec p =
                scale * (centers[i] + radius * (std::cos(angle) * normals[i] + std::sin(angle) * binormal));
            grid[size_t(i) * sides + j] = {{float(p.x), float(p.z), float(p.y)}};
        }
    }
    const auto at = [&](int i, int j) -> const Corner& {
        return grid[size_t(i % rings) * sides + (j % sides)];
    };

    // The winding that makes the enclosed volume positive is counter-clockwise from outside.
    double volume = 0;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const Corner* q[4] = {&at(i, j), &at(i + 1, j), &at(i + 1, j + 1), &at(i, j + 1)};
            Vec v[4];
            for (int k = 0; k < 4; ++k) v[k] = {q[k]->p[0], q[k]->p[1], q[k]->p[2]};
            volume += dot(v[0], cross(v[1], v[2])) + dot(v[0], cross(v[2], v[3]));
        }
    const bool flip = volume < 0;

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    char header[80] = {};
    std::strncpy(header, "mrtviewer sample model: fluted (2,3) torus knot", sizeof header - 1);
    const uint32_t count = uint32_t(sampleModelTriangles(shape));
    file.write(header, sizeof header);
    file.write(reinterpret_cast<const char*>(&count), 4);
    std::vector<char> out;
    out.reserve(size_t(sides) * 2 * 50);
    for (int i = 0; i < rings; ++i) {
        out.clear();
        for (int j = 0; j < sides; ++j) {
            const Corner &a = at(i, j), &b = at(i + 1, j), &c = at(i + 1, j + 1), &d = at(i, j + 1);
            if (flip) {
                appendRecord(out, a, c, b);
                appendRecord(out, a, d, c);
            } else {
                appendRecord(out, a, b, c);
                appendRecord(out, a, c, d);
            }
        }
        file.write(out.data(), std::streamsize(out.size()));
    }
    return bool(file.flush());
}
