#include "app/prepare_model.h"

#include <utility>

#include "mesh/weld.h"

bool prepareModel(const char* path, PreparedModel& model) {
    StlMesh mesh;
    if (!mesh.load(path)) return false;

    // Bounds of the model as read, then the welded model that is drawn from here on.
    ModelBounds bounds = mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    // A model drawn in units so small that its neighbouring corners lie within the merging
    // distance would be crushed by the weld: it is welded again, merging only equal positions.
    weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);

    model.bounds = bounds;
    model.vertices = std::move(weldedVertices);
    model.indices = std::move(weldedIndices);
    return true;
}
