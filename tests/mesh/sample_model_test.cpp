// Tests of tools/sample_model.cpp, read by mesh/stl_mesh.cpp and welded by mesh/weld.cpp.
// The generated sample model: size, closedness, orientation, and that welding treats it as a
// model at the scale the viewer expects.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

#include "mesh/stl_mesh.h"
#include "mesh/weld.h"

namespace {

class SampleModel : public ::testing::Test {
protected:
    // CTest runs each case in a process of its own, several at once: every process writes
    // its own file. A failure here leaves mesh_ null, which fails each case (a fatal failure
    // in SetUpTestSuite would only mark them skipped).
    static void SetUpTestSuite() {
        path_ = new std::string(::testing::TempDir() + "mesh_sample_model_" +
                                std::to_string(static_cast<long>(getpid())) + ".stl");
        const std::string command = std::string(SAMPLE_MODEL_GENERATOR) + " " + *path_;
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return;
        }
        StlMesh* mesh = new StlMesh;
        if (mesh->load(path_->c_str())) {
            mesh_ = mesh;
        } else {
            std::fprintf(stderr, "cannot read %s\n", path_->c_str());
            delete mesh;
        }
    }
    static void TearDownTestSuite() {
        std::remove(path_->c_str());
        delete mesh_;
        delete path_;
        mesh_ = nullptr;
        path_ = nullptr;
    }
    static std::string* path_;
    static StlMesh* mesh_;
};
std::string* SampleModel::path_ = nullptr;
StlMesh* SampleModel::mesh_ = nullptr;

TEST_F(SampleModel, SizeAndExtentAsTheViewerExpects) {
    ASSERT_NE(mesh_, nullptr);
    const size_t triangles = mesh_->indices.size() / 3;
    EXPECT_GE(triangles, 50000u);
    EXPECT_LE(triangles, 200000u);
    const ModelBounds b = mesh_->computeBounds();
    // Several unit cells on every axis, 10 to 30 units at most, taller than deep (Z up,
    // the knot's plane facing the viewer).
    float largest = 0;
    for (int a = 0; a < 3; ++a) {
        EXPECT_GT(2 * b.halfExtents[a], 4.0f) << "axis " << a;
        largest = std::max(largest, 2 * b.halfExtents[a]);
    }
    EXPECT_GE(largest, 10.0f);
    EXPECT_LE(largest, 30.0f);
    EXPECT_GT(b.halfExtents[2], b.halfExtents[1]);
}

TEST_F(SampleModel, ClosedSurfaceWoundCounterClockwiseFromOutside) {
    ASSERT_NE(mesh_, nullptr);
    std::vector<ModelVertex> welded;
    std::vector<uint32_t> indices;
    weldVerticesExact(mesh_->vertices, mesh_->indices, welded, indices);
    // Closed and consistently wound: every directed edge once, its reverse once.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double volume = 0;
    for (size_t t = 0; t < indices.size(); t += 3) {
        for (int e = 0; e < 3; ++e) ++edges[{indices[t + e], indices[t + (e + 1) % 3]}];
        const float* a = welded[indices[t]].position;
        const float* b = welded[indices[t + 1]].position;
        const float* c = welded[indices[t + 2]].position;
        volume += a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
                  a[1] * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
                  a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    size_t unmatched = 0;
    for (const auto& edge : edges)
        if (edge.second != 1 || edges.count({edge.first.second, edge.first.first}) != 1) ++unmatched;
    EXPECT_EQ(unmatched, 0u);
    EXPECT_GT(volume, 0.0) << "outward normals enclose a positive volume";
    EXPECT_EQ(welded.size(), indices.size() / 6) << "a closed torus has V = T / 2";
}

TEST_F(SampleModel, WeldsLikeExactSharingAndDoesNotCollapse) {
    ASSERT_NE(mesh_, nullptr);
    std::vector<ModelVertex> welded, exact;
    std::vector<uint32_t> indices, exactIndices;
    weldVertices(mesh_->vertices, mesh_->indices, welded, indices);
    weldVerticesExact(mesh_->vertices, mesh_->indices, exact, exactIndices);
    EXPECT_FALSE(weldCollapsedModel(mesh_->vertices, mesh_->indices, indices));
    EXPECT_EQ(indices, exactIndices);
    ASSERT_EQ(welded.size(), exact.size());
    EXPECT_EQ(0, std::memcmp(welded.data(), exact.data(), welded.size() * sizeof(ModelVertex)));
}

}  // namespace
