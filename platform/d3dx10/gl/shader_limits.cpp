// Shader model 4's limits on one parsed entry point; see shader_limits.h.
#include "platform/d3dx10/gl/shader_limits.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace platform::fx {

namespace {

// Registers that a value of `type` takes: one per vector or scalar, one per column or row of a
// matrix (the fewer of the two), the members' for a structure, times each array dimension.
long long registersOf(const glslang::TType& type) {
    long long each = 1;
    if (type.isStruct()) {
        each = 0;
        for (const glslang::TTypeLoc& member : *type.getStruct()) each += registersOf(*member.type);
    } else if (type.isMatrix()) {
        each = std::min(type.getMatrixCols(), type.getMatrixRows());
    }
    if (type.isArray() && type.getArraySizes() != nullptr) {
        const long long elements = type.getArraySizes()->getCumulativeSize();
        each *= std::max(elements, 1LL);
    }
    return std::max(each, 1LL);
}

// The fewest bytes that a member of `type` takes in a constant buffer: 4 per component, and
// 16 per element of an array (each starts a new 16-byte element; the last one's rest is not
// counted, to stay a lower bound).
long long leastConstantBytes(const glslang::TType& type) {
    long long bytes = 0;
    if (type.isStruct()) {
        for (const glslang::TTypeLoc& member : *type.getStruct()) bytes += leastConstantBytes(*member.type);
    } else if (type.isMatrix()) {
        bytes = 4LL * type.getMatrixCols() * type.getMatrixRows();
    } else {
        bytes = 4LL * std::max(type.getVectorSize(), 1);
    }
    if (type.isArray() && type.getArraySizes() != nullptr) {
        const long long elements =
            std::max(static_cast<long long>(type.getArraySizes()->getCumulativeSize()), 1LL);
        bytes = 16 * (elements - 1) + bytes;
    }
    return bytes;
}

class LimitCheck : public glslang::TIntermTraverser {
public:
    LimitCheck() : TIntermTraverser(true, false, true) {}

    int deepestNesting = 0;
    long long mostArrayRegisters = 0;    // of one function, with the static globals' arrays
    long long largestBlockElements = 0;  // the least of them, of the largest constant buffer
    std::string largestBlock;

    bool visitSelection(glslang::TVisit visit, glslang::TIntermSelection* node) override {
        // A ?: that yields a value is a choice of values, not flow control.
        if (node->getBasicType() == glslang::EbtVoid) nest(visit);
        return true;
    }
    bool visitLoop(glslang::TVisit visit, glslang::TIntermLoop*) override {
        nest(visit);
        return true;
    }
    bool visitSwitch(glslang::TVisit visit, glslang::TIntermSwitch*) override {
        nest(visit);
        return true;
    }
    bool visitAggregate(glslang::TVisit visit, glslang::TIntermAggregate* node) override {
        if (node->getOp() != glslang::EOpFunction) return true;
        if (visit == glslang::EvPreVisit) {
            locals_.clear();
            localRegisters_ = 0;
            nesting_ = 0;
        }
        return true;
    }
    void visitSymbol(glslang::TIntermSymbol* symbol) override {
        const glslang::TType& type = symbol->getType();
        const glslang::TStorageQualifier storage = type.getQualifier().storage;
        if (storage == glslang::EvqUniform && type.isStruct() && blocks_.insert(symbol->getId()).second) {
            const long long elements = (leastConstantBytes(type) + 15) / 16;
            if (elements > largestBlockElements) {
                largestBlockElements = elements;
                largestBlock = type.getTypeName().c_str();
            }
        }
        if (!type.isArray()) return;
        if (storage == glslang::EvqTemporary) {
            if (locals_.insert(symbol->getId()).second) localRegisters_ += registersOf(type);
        } else if (storage == glslang::EvqGlobal) {
            if (globals_.insert(symbol->getId()).second) globalRegisters_ += registersOf(type);
        }
        mostArrayRegisters = std::max(mostArrayRegisters, localRegisters_ + globalRegisters_);
    }

private:
    void nest(glslang::TVisit visit) {
        if (visit == glslang::EvPreVisit) {
            deepestNesting = std::max(deepestNesting, ++nesting_);
        } else if (visit == glslang::EvPostVisit) {
            --nesting_;
        }
    }

    int nesting_ = 0;
    std::unordered_set<long long> locals_;
    std::unordered_set<long long> globals_;
    std::unordered_set<long long> blocks_;
    long long localRegisters_ = 0;
    long long globalRegisters_ = 0;
};

}  // namespace

bool withinShaderModelLimits(const glslang::TIntermediate& program, const std::string& entryPoint,
                             std::string& problem) {
    TIntermNode* root = program.getTreeRoot();
    if (root == nullptr) return true;
    LimitCheck check;
    root->traverse(&check);
    if (check.deepestNesting > kFlowControlNestingLimit) {
        problem = "'" + entryPoint + "' nests flow control " + std::to_string(check.deepestNesting) +
                  " deep: shader model 4 allows " + std::to_string(kFlowControlNestingLimit);
        return false;
    }
    if (check.mostArrayRegisters > kTempRegisterLimit) {
        problem = "'" + entryPoint + "' needs " + std::to_string(check.mostArrayRegisters) +
                  " temporary registers for its arrays: shader model 4 allows " +
                  std::to_string(kTempRegisterLimit);
        return false;
    }
    if (check.largestBlockElements > kConstantBufferElementLimit) {
        problem = "'" + entryPoint + "' reads the constant buffer '" + check.largestBlock + "' of " +
                  std::to_string(check.largestBlockElements) +
                  " or more 16-byte elements: shader model 4 allows " +
                  std::to_string(kConstantBufferElementLimit);
        return false;
    }
    return true;
}

}  // namespace platform::fx
