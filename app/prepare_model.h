// The model as the viewer draws it: read from its STL file, measured, welded.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/stl_mesh.h"

struct PreparedModel {
    ModelBounds bounds;                  // of the model as read
    std::vector<ModelVertex> vertices;   // welded
    std::vector<uint32_t> indices;       // welded, one per corner read
};

// Reads the binary STL file at path, then takes the bounds of the model as read and welds it.
// False when the file cannot be read (model is then left as it was).
bool prepareModel(const char* path, PreparedModel& model);
