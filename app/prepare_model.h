// The model as the viewer draws it: read from its STL file, measured, welded.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/stl_mesh.h"

struct PreparedModel {
    StlMesh mesh;                       // as read; kept for the run, not used again
    ModelBounds bounds = {};            // of the model as read
    std::vector<ModelVertex> vertices;  // welded
    std::vector<uint32_t> indices;      // welded, one per corner read
};

// Reads the binary STL file at path, then takes the bounds of the model as read and welds it.
// False when the file cannot be read, or when memory runs out on the way: a model too large for
// this machine is treated like an unreadable one, and the debugger output says which it was.
// On false, model holds nothing.
bool prepareModel(const char* path, PreparedModel& model);
