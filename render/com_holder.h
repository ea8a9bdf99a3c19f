// ComHolder: owns one COM interface pointer.
#pragma once

#include <windows.h>

// Starts empty; releases its object when destroyed. Taking its address (as the out-parameter
// of a creating call) first releases what it holds, so refilling a holder never loses an
// object.
template <class T>
class ComHolder {
public:
    ComHolder() = default;
    ~ComHolder() { reset(); }

    ComHolder(const ComHolder&) = delete;
    ComHolder& operator=(const ComHolder&) = delete;

    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    // For creating calls: the holder is emptied and its slot handed out.
    T** operator&() {
        reset();
        return &pointer;
    }

    // Releases the object, if any, and becomes empty.
    void reset() {
        if (pointer != nullptr) {
            T* object = pointer;
            pointer = nullptr;
            object->Release();
        }
    }

private:
    T* pointer = nullptr;
};
