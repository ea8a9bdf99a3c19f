// Tests of mesh/stl_mesh.cpp: reading a model (StlMesh::load), the files that its opening
// through mesh/regular_file.cpp refuses included.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include "mesh/stl_mesh.h"
#include "stl_fixtures.h"
#include "track_allocations.h"

namespace {

bool loadBytes(StlMesh& mesh, const std::string& bytes) {
    return mesh.load(writeTempFile("model.stl", bytes).c_str());
}

void expectEmpty(const StlMesh& mesh) {
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

TEST(StlReader, MissingFileFails) {
    StlMesh mesh;
    EXPECT_FALSE(mesh.load((::testing::TempDir() + "no_such_model.stl").c_str()));
    expectEmpty(mesh);
}

TEST(StlReader, DirectoryFails) {
    // Refused as a directory, not because the length that a seek to its end reports
    // (2^63 - 1 on ext4) cannot be allocated.
    StlMesh mesh;
    AllocationTracker tracker;
    EXPECT_FALSE(mesh.load(::testing::TempDir().c_str()));
    EXPECT_LT(tracker.largest(), size_t(1) << 20);
    expectEmpty(mesh);
}

// Paths that name something other than a regular file: refused at once, whether or not
// anyone writes to them, with no allocation for their contents.
struct SpecialFileCase {
    const char* name;
    std::function<std::string()> make;  // the path; empty when it cannot be made here
};

#ifndef _WIN32
std::string tempPath(const char* name) {
    const std::string path =
        ::testing::TempDir() + "mesh_special_" + std::to_string(static_cast<long>(getpid())) + "_" + name;
    std::remove(path.c_str());
    return path;
}
#endif

class StlReaderSpecialFiles : public ::testing::TestWithParam<SpecialFileCase> {};

TEST_P(StlReaderSpecialFiles, FailAtOnceWithoutAllocating) {
    const std::string path = GetParam().make();
    if (path.empty()) GTEST_SKIP() << "cannot make one here";
    StlMesh mesh;
    AllocationTracker tracker;
    // On a thread, so that a reader that waits in open fails the test instead of hanging it.
    std::future<bool> loaded =
        std::async(std::launch::async, [&mesh, &path] { return mesh.load(path.c_str()); });
    if (loaded.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "load is still waiting after 5 s";
#ifndef _WIN32
        // A writer end lets a reader that waits for one go on.
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
#endif
    }
    EXPECT_FALSE(loaded.get());
    EXPECT_LT(tracker.largest(), size_t(1) << 20);
    expectEmpty(mesh);
    if (path.rfind("/dev/", 0) != 0) std::remove(path.c_str());
}

std::string specialFileCaseName(const ::testing::TestParamInfo<SpecialFileCase>& info) {
    return info.param.name;
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(NotRegular, StlReaderSpecialFiles,
                         ::testing::Values(
                             // A character device opens like a file.
                             SpecialFileCase{"NulDevice", [] { return std::string("NUL"); }},
                             // The client end of a pipe whose server never writes; the server end stays open
                             // for the rest of the process.
                             SpecialFileCase{"NamedPipe",
                                             [] {
                                                 const std::string path =
                                                     "\\\\.\\pipe\\mesh_special_" +
                                                     std::to_string(
                                                         static_cast<unsigned long>(GetCurrentProcessId()));
                                                 const HANDLE server =
                                                     CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND,
                                                                      PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
                                                 return server != INVALID_HANDLE_VALUE ? path : std::string();
                                             }}),
                         specialFileCaseName);
#else
INSTANTIATE_TEST_SUITE_P(
    NotRegular, StlReaderSpecialFiles,
    ::testing::Values(
        // With no writer: opening it for reading in the usual blocking way never returns.
        SpecialFileCase{"FifoWithoutWriter",
                        [] {
                            const std::string path = tempPath("fifo.stl");
                            return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                        }},
        // Reads of /dev/zero never end; /dev/null reports a length of 0.
        SpecialFileCase{"EndlessDevice", [] { return std::string("/dev/zero"); }},
        SpecialFileCase{"EmptyDevice", [] { return std::string("/dev/null"); }},
        // A bound socket stays in the file system after its descriptor is closed.
        SpecialFileCase{"Socket",
                        [] {
                            const std::string path = tempPath("socket.stl");
                            sockaddr_un address{};
                            address.sun_family = AF_UNIX;
                            if (path.size() >= sizeof address.sun_path) return std::string();
                            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
                            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                            const bool bound =
                                s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                            if (s >= 0) close(s);
                            return bound ? path : std::string();
                        }}),
    specialFileCaseName);
#endif

// Files that cannot hold what their header announces are rejected before anything is read
// from past their end, and the mesh stays empty.
struct RejectCase {
    const char* name;
    std::string bytes;
};

class StlReaderRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(StlReaderRejects, ReturnsFalseAndLeavesMeshEmpty) {
    StlMesh mesh;
    EXPECT_FALSE(loadBytes(mesh, GetParam().bytes));
    expectEmpty(mesh);
}

const StlTriangle kUnitTriangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}};

INSTANTIATE_TEST_SUITE_P(
    ShortAndForeignFiles, StlReaderRejects,
    ::testing::Values(RejectCase{"Empty", ""}, RejectCase{"HeaderOnlyPartly", std::string(83, '\0')},
                      // Two records announced, one and a half present.
                      RejectCase{"TruncatedRecord",
                                 stlBytes({kUnitTriangle, kUnitTriangle}, 2).substr(0, 84 + 75)},
                      RejectCase{"OneByteShort", stlBytes({kUnitTriangle}).substr(0, 84 + 49)},
                      RejectCase{"TextForm",
                                 "solid cube\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n"
                                 "      vertex 1 0 0\n      vertex 0 1 0\n    endloop\n  endfacet\n"
                                 "endsolid cube\n"}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(StlReader, ForgedCountFailsWithoutAllocatingForIt) {
    // One record present, fifty million announced (3.6 GB of vertices): rejected by the size
    // check, so no list is reserved for the announced count.
    StlMesh mesh;
    const testsupport::TempFile path = writeTempFile("forged.stl", stlBytes({kUnitTriangle}, 50000000u));
    AllocationTracker tracker;
    EXPECT_FALSE(mesh.load(path.c_str()));
    EXPECT_LT(tracker.largest(), size_t(1) << 20);
    expectEmpty(mesh);
}

TEST(StlReader, ZeroCountIsAnEmptyModel) {
    StlMesh mesh;
    EXPECT_TRUE(loadBytes(mesh, stlBytes({}, 0)));
    expectEmpty(mesh);
}

// Face normals come from the corners alone: the stored normal is never read.
struct NormalCase {
    const char* name;
    StlTriangle triangle;
    float normal[3];
};

class StlReaderNormals : public ::testing::TestWithParam<NormalCase> {};

TEST_P(StlReaderNormals, ComputesFaceNormalFromCorners) {
    const NormalCase& c = GetParam();
    StlMesh mesh;
    ASSERT_TRUE(loadBytes(mesh, stlBytes({c.triangle})));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.indices, (OwnerFilledList<uint32_t>{0, 1, 2}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0, std::memcmp(mesh.vertices[k].position, c.triangle.corners + 3 * k, 12));
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(mesh.vertices[k].normal[a], c.normal[a]) << "vertex " << k << " axis " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corners, StlReaderNormals,
    ::testing::Values(NormalCase{"CounterClockwiseUp", {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {9, 9, 9}}, {0, 0, 1}},
                      NormalCase{"ClockwiseDown", {{0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, 1}}, {0, 0, -1}},
                      NormalCase{"UnitLengthWhateverTheSize", {{0, 0, 0, 2, 0, 0, 0, 0, 3}}, {0, -1, 0}},
                      NormalCase{"RepeatedCorner", {{1, 2, 3, 1, 2, 3, 4, 5, 6}, {0, 0, 1}}, {0, 0, 0}},
                      NormalCase{"Collinear", {{0, 0, 0, 1, 1, 1, 2, 2, 2}}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

TEST(StlReader, DecodesOddRecordsAtUnalignedOffsetsAndSharesNothing) {
    // Record 1 starts at byte 134, so its floats sit at offsets 2 mod 4. Two triangles share
    // corners in the file; the reader still gives each its own three vertices.
    std::vector<StlTriangle> triangles = {
        {{0.1f, 0.2f, 0.3f, 1.5f, 0.2f, 0.3f, 0.1f, 2.5f, 0.3f}},
        {{1.5f, 0.2f, 0.3f, 0.1f, 2.5f, 0.3f, -7.25f, 1e-3f, 3e7f}},
        {{-1, -2, -3, -4, -5, -6, -7, -8, -10}},
    };
    StlMesh mesh;
    ASSERT_TRUE(loadBytes(mesh, stlBytes(triangles)));
    ASSERT_EQ(mesh.vertices.size(), 9u);
    OwnerFilledList<uint32_t> expected(9);
    for (uint32_t i = 0; i < 9; ++i) expected[i] = i;
    EXPECT_EQ(mesh.indices, expected);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, std::memcmp(mesh.vertices[3 * t + k].position, triangles[t].corners + 3 * k, 12))
                << "triangle " << t << " corner " << k;
    EXPECT_EQ(mesh.vertices.capacity(), 9u) << "the vertex list is reserved exactly";
    EXPECT_EQ(mesh.indices.capacity(), 9u) << "the index list is reserved exactly";
}

TEST(StlReader, IgnoresHeaderStoredNormalsAttributesAndTrailingBytes) {
    std::vector<StlTriangle> plain = {{{0, 0, 0, 1, 0, 0, 0, 1, 0}}, {{0, 0, 1, 0, 1, 1, 1, 0, 1}}};
    std::vector<StlTriangle> noisy = plain;
    noisy[0].storedNormal[0] = NAN;
    noisy[0].attributes = 0xBEEF;
    noisy[1].storedNormal[2] = -1.0f;
    noisy[1].attributes = 7;
    StlMesh a, b;
    ASSERT_TRUE(loadBytes(a, stlBytes(plain)));
    ASSERT_TRUE(
        loadBytes(b, stlBytes(noisy, 2, "solid but binary, with trailing bytes") + std::string(123, '\x7f')));
    ASSERT_EQ(a.vertices.size(), 6u);
    ASSERT_EQ(b.vertices.size(), 6u);
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), 6 * sizeof(ModelVertex)));
    EXPECT_EQ(a.indices, b.indices);
}

}  // namespace
