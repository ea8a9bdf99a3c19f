// Small binary STL files written by the tests themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_file.h"

struct StlTriangle {
    float corners[9];
    float storedNormal[3] = {0.0f, 0.0f, 0.0f};
    uint16_t attributes = 0;
};

// The bytes of a binary STL file: 80-byte header, count, 50-byte records.
inline std::string stlBytes(const std::vector<StlTriangle>& triangles, uint32_t count,
                            const std::string& header = std::string()) {
    std::string bytes(80, '\0');
    bytes.replace(0, std::min<size_t>(header.size(), 80), header.substr(0, 80));
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const StlTriangle& t : triangles) {
        bytes.append(reinterpret_cast<const char*>(t.storedNormal), 12);
        bytes.append(reinterpret_cast<const char*>(t.corners), 36);
        bytes.append(reinterpret_cast<const char*>(&t.attributes), 2);
    }
    return bytes;
}

inline std::string stlBytes(const std::vector<StlTriangle>& triangles) {
    return stlBytes(triangles, static_cast<uint32_t>(triangles.size()));
}

// Writes a file into the test's temporary directory, removed when the holder goes.
inline testsupport::TempFile writeTempFile(const std::string& name, const std::string& bytes) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
    for (char& c : unique)
        if (c == '/') c = '_';
    return testsupport::TempFile("mesh_" + unique, bytes);
}
