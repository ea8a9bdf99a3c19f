#include "app/prepare_model.h"

#include <windows.h>

#include <new>

#include "mesh/weld.h"

bool prepareModel(const char* path, PreparedModel& model) {
    try {
        if (!model.mesh.load(path)) return false;

        // Bounds of the model as read, then the welded model that is drawn from here on. A
        // model drawn in units so small that its neighbouring corners lie within the merging
        // distance would be crushed by the weld: it is welded again, merging only equal
        // positions.
        model.bounds = model.mesh.computeBounds();
        weldModel(model.mesh.vertices, model.mesh.indices, model.vertices, model.indices);
        return true;
    } catch (const std::bad_alloc&) {
    }
    // What was made is given back before the message box needs memory of its own.
    model = PreparedModel();
    OutputDebugStringA("the model does not fit in the memory this process may use\n");
    return false;
}
