// Tests of mesh/parallel.cpp, and of mesh/stl_mesh.cpp, weld.cpp and weld_parts.cpp in parts.
// Mesh preparation in parts: the reader, the bounds and the welds give the bits of one part
// whatever the number of parts, also when threads cannot be started, and what a part throws
// reaches the caller.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/parallel.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "stl_fixtures.h"
#include "weld_reference.h"

namespace {

// Starters that fail as a process out of threads or address space does (EAGAIN).
std::atomic<int> starts{0};
std::thread neverStart(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}
std::thread everyOtherStart(std::function<void()> body) {
    if (starts.fetch_add(1) % 2 == 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
}

class Starter {
public:
    explicit Starter(ThreadStarter starter) : previous_(setThreadStarter(starter)) {}
    ~Starter() { setThreadStarter(previous_); }

private:
    ThreadStarter previous_;
};

// ---- Models --------------------------------------------------------------------------------

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A surface of rows x columns squares (two triangles each, corners repeated as the STL reader
// gives them) spanning `size` units from `origin`, its grid points moved by up to `jitter`
// and, every `nearEvery` corner, a copy moved by less than the merging distance, so that both
// exact sharing and merges by distance occur, across unit cells too.
std::vector<ModelVertex> surface(int rows, int columns, float size, const float origin[3], float jitter,
                                 int nearEvery, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> wobble(-jitter, jitter);
    std::vector<float> height((rows + 1) * (columns + 1));
    for (float& h : height) h = wobble(random);
    const auto point = [&](int r, int c) {
        return ModelVertex{
            {origin[0] + size * float(r) / float(rows), origin[1] + height[r * (columns + 1) + c],
             origin[2] + size * float(c) / float(columns)},
            {0, 1, 0}};
    };
    std::vector<ModelVertex> corners;
    std::uniform_real_distribution<float> nudge(-0.0008f, 0.0008f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ModelVertex square[6] = {point(r, c),     point(r + 1, c), point(r, c + 1),
                                           point(r, c + 1), point(r + 1, c), point(r + 1, c + 1)};
            for (ModelVertex v : square) {
                if (nearEvery > 0 && corners.size() % nearEvery == 0) v.position[0] += nudge(random);
                v.normal[0] = wobble(random);
                v.normal[2] = wobble(random);
                corners.push_back(v);
            }
        }
    return corners;
}

struct Soup {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
};

struct SoupCase {
    const char* name;
    Soup (*make)();
};

Soup sharedAcrossCells() {
    const float origin[3] = {-2.5f, 0.3f, -1.7f};
    Soup s{surface(60, 70, 5.0f, origin, 0.002f, 7, 1), {}};
    s.indices = identity(s.vertices.size());
    return s;
}

// 0.01 units across: the distance weld crushes it and the start-up takes the exact weld.
Soup crushed() {
    const float origin[3] = {0.2f, 0.2f, 0.2f};
    Soup s{surface(50, 50, 0.01f, origin, 0.0001f, 0, 2), {}};
    s.indices = identity(s.vertices.size());
    return s;
}

// NaN, infinite, huge and signed-zero coordinates among ordinary corners.
Soup specialValues() {
    const float origin[3] = {-1.0f, -0.5f, -1.0f};
    Soup s{surface(40, 40, 2.0f, origin, 0.001f, 5, 3), {}};
    const float specials[][3] = {{kNaN, 0, 0},  {0, kNaN, 1},      {kInf, 0, 0},   {kInf, 0, 0},
                                 {-kInf, 1, 2}, {3e38f, 0, 0},     {-3e38f, 0, 0}, {3e9f, 1, 0},
                                 {-0.0f, 0, 0}, {0, -0.0f, -0.0f}, {0, 0, 0},      {-0.0f, -0.0f, 0}};
    for (size_t i = 0; i < s.vertices.size(); i += 97) {
        const float* p = specials[(i / 97) % (sizeof specials / sizeof specials[0])];
        std::memcpy(s.vertices[i].position, p, sizeof s.vertices[i].position);
    }
    s.indices = identity(s.vertices.size());
    return s;
}

// An index list that shares and repeats corners in no particular order.
Soup sharedIndices() {
    const float origin[3] = {3.0f, -4.0f, 5.0f};
    Soup s{surface(30, 30, 3.0f, origin, 0.001f, 3, 4), {}};
    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> pick(0, uint32_t(s.vertices.size() - 1));
    for (size_t i = 0; i < 3 * s.vertices.size(); ++i) s.indices.push_back(pick(random));
    return s;
}

// Finite without NaN so far, then infinities late in the list: the start-up's weld learns of
// them only after its first pass.
Soup lateInfinity() {
    Soup s = sharedAcrossCells();
    s.vertices[s.vertices.size() - 5].position[1] = kInf;
    return s;
}

const SoupCase kSoups[] = {{"SharedAcrossCells", sharedAcrossCells},
                           {"Crushed", crushed},
                           {"SpecialValues", specialValues},
                           {"SharedIndices", sharedIndices},
                           {"LateInfinity", lateInfinity}};

// ---- Comparisons -------------------------------------------------------------------------

struct Welded {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    bool exact = false;
};

struct AllWelds {
    Welded near, exact, model;
};

AllWelds weldAll(const Soup& s) {
    AllWelds w;
    weldVertices(s.vertices, s.indices, w.near.vertices, w.near.indices);
    weldVerticesExact(s.vertices, s.indices, w.exact.vertices, w.exact.indices);
    w.model.exact = weldModel(s.vertices, s.indices, w.model.vertices, w.model.indices);
    return w;
}

void expectSameBits(const Welded& got, const Welded& want, const char* which) {
    EXPECT_EQ(got.exact, want.exact) << which;
    EXPECT_EQ(got.indices, want.indices) << which;
    ASSERT_EQ(got.vertices.size(), want.vertices.size()) << which;
    EXPECT_EQ(
        0, std::memcmp(got.vertices.data(), want.vertices.data(), got.vertices.size() * sizeof(ModelVertex)))
        << which << ": vertex bits differ";
}

void expectSameWelds(const AllWelds& got, const AllWelds& want) {
    expectSameBits(got.near, want.near, "weldVertices");
    expectSameBits(got.exact, want.exact, "weldVerticesExact");
    expectSameBits(got.model, want.model, "weldModel");
}

struct PartsCase {
    SoupCase soup;
    unsigned parts;
};

std::vector<PartsCase> partsCases() {
    std::vector<PartsCase> cases;
    for (const SoupCase& soup : kSoups)
        for (unsigned parts : {2u, 3u, 8u, 61u}) cases.push_back({soup, parts});
    return cases;
}

class WeldInParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(WeldInParts, GivesTheBitsOfOnePart) {
    const Soup soup = GetParam().soup.make();
    AllWelds one;
    {
        ForcedParts single(1);
        one = weldAll(soup);
    }
    // One part is the weld on one thread: the reference welder agrees with it.
    Welded reference;
    ::reference::weldVertices(soup.vertices, soup.indices, reference.vertices, reference.indices);
    EXPECT_EQ(one.near.indices, reference.indices);

    ForcedParts forced(GetParam().parts);
    expectSameWelds(weldAll(soup), one);
}

// Threads that cannot be started leave their parts to the calling thread.
TEST_P(WeldInParts, GivesTheSameBitsWhenThreadsCannotStart) {
    const Soup soup = GetParam().soup.make();
    AllWelds one;
    {
        ForcedParts single(1);
        one = weldAll(soup);
    }
    ForcedParts forced(GetParam().parts);
    {
        Starter none(neverStart);
        expectSameWelds(weldAll(soup), one);
    }
    Starter some(everyOtherStart);
    expectSameWelds(weldAll(soup), one);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeldInParts, ::testing::ValuesIn(partsCases()),
                         [](const ::testing::TestParamInfo<PartsCase>& info) {
                             return std::string(info.param.soup.name) + "_" +
                                    std::to_string(info.param.parts);
                         });

// The crushed model takes the exact weld, the others do not: the cases reach both choices.
TEST(WeldInParts, CasesReachBothChoicesOfTheStartUp) {
    ForcedParts forced(3);
    EXPECT_TRUE(weldAll(crushed()).model.exact);
    EXPECT_FALSE(weldAll(sharedAcrossCells()).model.exact);
}

// ---- Reader and bounds ---------------------------------------------------------------------

// Records with NaN, infinite, signed-zero and degenerate corners among ordinary ones.
std::vector<StlTriangle> records(size_t count) {
    std::mt19937 random(6);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<StlTriangle> triangles(count);
    for (size_t t = 0; t < count; ++t) {
        for (float& c : triangles[t].corners) c = coordinate(random);
        triangles[t].attributes = static_cast<uint16_t>(t);
    }
    triangles[3].corners[1] = kNaN;
    triangles[5].corners[4] = kInf;
    triangles[7].corners[0] = -0.0f;
    std::memcpy(triangles[9].corners + 3, triangles[9].corners, 12);  // repeated corner
    return triangles;
}

class LoadInParts : public ::testing::TestWithParam<unsigned> {};

TEST_P(LoadInParts, GivesTheBitsOfOnePart) {
    const testsupport::TempFile path = writeTempFile("records.stl", stlBytes(records(5000)) + "trailing");
    StlMesh one, many, starved;
    {
        ForcedParts single(1);
        ASSERT_TRUE(one.load(path.c_str()));
    }
    ForcedParts forced(GetParam());
    ASSERT_TRUE(many.load(path.c_str()));
    {
        Starter none(neverStart);
        ASSERT_TRUE(starved.load(path.c_str()));
    }
    for (const StlMesh* mesh : {&many, &starved}) {
        EXPECT_EQ(mesh->indices, one.indices);
        ASSERT_EQ(mesh->vertices.size(), one.vertices.size());
        EXPECT_EQ(0, std::memcmp(mesh->vertices.data(), one.vertices.data(),
                                 one.vertices.size() * sizeof(ModelVertex)));
    }
}

// A file shorter than its count announces fails whole, the lists untouched.
TEST_P(LoadInParts, TruncatedFileLeavesTheListsUnchanged) {
    const std::string bytes = stlBytes(records(5000));
    const testsupport::TempFile path = writeTempFile("short.stl", bytes.substr(0, bytes.size() - 1));
    ForcedParts forced(GetParam());
    StlMesh mesh;
    EXPECT_FALSE(mesh.load(path.c_str()));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, LoadInParts, ::testing::Values(2u, 3u, 16u));

struct BoundsCase {
    const char* name;
    std::vector<ModelVertex> (*make)();
};

StlMesh meshOf(std::vector<ModelVertex> vertices) {
    StlMesh mesh;
    mesh.vertices.assign(vertices.begin(), vertices.end());
    return mesh;
}

std::vector<ModelVertex> randomCloud() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 7.0f);
    std::vector<ModelVertex> v(100000);
    for (ModelVertex& m : v) m = {{coordinate(random), coordinate(random), coordinate(random)}, {0, 0, 1}};
    return v;
}

// Every run grows the box: none is passed over.
std::vector<ModelVertex> growingEverywhere() {
    std::vector<ModelVertex> v(100000);
    for (size_t i = 0; i < v.size(); ++i) {
        const float t = 0.37f * float(i);
        v[i] = {{t, -0.5f * t, i % 2 ? t : -t}, {0, 0, 1}};
    }
    return v;
}

// Whole runs of NaN, infinities, signed zeros, and coordinates whose box rounds inward when it
// is rebuilt from center and half extents, so that a corner inside the box a moment ago lies
// outside it afterwards.
std::vector<ModelVertex> specialRuns() {
    std::vector<ModelVertex> v = randomCloud();
    for (size_t i = 20000; i < 40000; ++i) v[i].position[1] = kNaN;
    v[50000].position[0] = -0.0f;
    v[60000].position[2] = 16777217.0f;
    v[60001].position[2] = -3.0000002f;
    v[70000].position[0] = 1e30f;
    v[80000].position[1] = -kInf;
    v[90000].position[0] = kInf;
    return v;
}

const BoundsCase kBoundsCases[] = {
    {"RandomCloud", randomCloud}, {"GrowingEverywhere", growingEverywhere}, {"SpecialRuns", specialRuns}};

class BoundsInParts : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsInParts, GivesTheBitsOfOnePart) {
    const StlMesh mesh = meshOf(GetParam().make());
    ModelBounds one;
    {
        ForcedParts single(1);
        one = mesh.computeBounds();
    }
    for (unsigned parts : {2u, 5u, 13u}) {
        ForcedParts forced(parts);
        const ModelBounds many = mesh.computeBounds();
        EXPECT_EQ(0, std::memcmp(&many, &one, sizeof one)) << parts << " parts";
        Starter none(neverStart);
        const ModelBounds starved = mesh.computeBounds();
        EXPECT_EQ(0, std::memcmp(&starved, &one, sizeof one)) << parts << " parts, no threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundsInParts, ::testing::ValuesIn(kBoundsCases),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

// ---- runParts ------------------------------------------------------------------------------

struct ThrowCase {
    const char* name;
    unsigned throwingPart;
    ThreadStarter starter;  // null: the library's threads
};

class RunPartsThrow : public ::testing::TestWithParam<ThrowCase> {};

// What a part throws reaches the caller after every part has run (no std::terminate from a
// thread left joinable or an exception leaving a thread), whether the part ran on a thread of
// its own or on the caller's.
TEST_P(RunPartsThrow, RethrowsOnTheCallerAfterEveryPart) {
    Starter starter(GetParam().starter);
    std::atomic<unsigned> ran{0};
    const auto job = [&](unsigned part) {
        ran.fetch_add(1);
        if (part == GetParam().throwingPart) throw std::bad_alloc();
    };
    EXPECT_THROW(runParts(5, job), std::bad_alloc);
    EXPECT_EQ(ran.load(), 5u);
}

// When several throw, the first in part order wins, as it would on one thread.
TEST(RunParts, FirstFailureInPartOrderWins) {
    const auto job = [](unsigned part) {
        if (part >= 2) throw std::runtime_error(std::to_string(part));
    };
    try {
        runParts(6, job);
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "2");
    }
}

// A part that starts a job of its own gets it done on its thread (the helpers are busy with
// the outer job), and neither job waits for the other.
TEST(RunParts, JobStartedFromAPartRunsWhole) {
    ForcedParts forced(4);
    std::atomic<unsigned> inner{0};
    runParts(4, [&](unsigned) { runParts(3, [&](unsigned) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 12u);
}

// The helpers of one job serve the next: jobs a moment apart start no threads of their own,
// and a new starter is used from the next job on.
std::atomic<int> counted{0};
std::thread countedStart(std::function<void()> body) {
    counted.fetch_add(1);
    return std::thread(std::move(body));
}
TEST(RunParts, HelpersServeTheNextJob) {
    ForcedParts forced(4);
    Starter starter(countedStart);  // ends the helpers that earlier tests left waiting
    counted = 0;
    std::atomic<unsigned> ran{0};
    runParts(4, [&](unsigned) { ran.fetch_add(1); });
    const int started = counted.load();
    EXPECT_GE(started, 1);
    EXPECT_LE(started, 3);
    for (int job = 0; job < 20; ++job) runParts(4, [&](unsigned) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 84u);
    EXPECT_EQ(counted.load(), started);
}

// Ending the helpers (a new starter, or the process's exit) waits until their threads have
// ended, not only until they have left their last job: a process that ends while one of its
// threads is still on its way out can crash (Wine's did, now and then).
std::atomic<int> slowStarted{0}, slowEnded{0};
std::thread slowToEnd(std::function<void()> body) {
    slowStarted.fetch_add(1);
    return std::thread([body = std::move(body)] {
        body();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slowEnded.fetch_add(1);
    });
}
TEST(RunParts, EndingTheHelpersWaitsForTheirThreads) {
    ForcedParts forced(4);
    {
        Starter slow(slowToEnd);
        runParts(4, [](unsigned) {});
    }  // the previous starter back: the helpers end
    EXPECT_GE(slowStarted.load(), 1);
    EXPECT_EQ(slowEnded.load(), slowStarted.load());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunPartsThrow,
                         ::testing::Values(ThrowCase{"CallersPart", 0, nullptr},
                                           ThrowCase{"ThreadsPart", 3, nullptr},
                                           ThrowCase{"UnstartedPart", 3, neverStart},
                                           ThrowCase{"SomeUnstarted", 4, everyOtherStart}),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) { return info.param.name; });

}  // namespace
