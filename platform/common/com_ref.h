// ComRef: one counted reference to a COM object, for the layer's own bindings and for its
// tests. (The program has its own holder, render/com_holder.h.)
#pragma once

namespace platform {

template <class T>
class ComRef {
public:
    ComRef() = default;
    // Takes a reference of its own to `object`.
    explicit ComRef(T* object) { assign(object); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For creating calls: the reference held is released first and the slot handed out.
    T** operator&() {
        reset();
        return &p_;
    }

    // Holds `object` (null empties): the new one is counted before the old one is released,
    // so assigning the object already held never lets it go.
    void assign(T* object) {
        if (object) object->AddRef();
        T* old = p_;
        p_ = object;
        if (old) old->Release();
    }
    void reset() { assign(nullptr); }
    // Takes over a reference the caller owns (a creating call's result).
    void attach(T* object) {
        reset();
        p_ = object;
    }

    // Gives up the reference without releasing it.
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

}  // namespace platform
