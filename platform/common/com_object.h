// Reference-counted COM objects of the layer. Every object counts itself in a process-wide
// tally of live objects, so tests can prove that everything made was released.
#pragma once

#include <windows.h>

#include <atomic>

namespace platform {

void noteObjectCreated();
void noteObjectDestroyed();

// Implements IUnknown for one interface Iface. Iids are every interface the object answers
// QueryInterface for besides IUnknown (the interface itself and its bases).
template <class Iface, const IID&... Iids>
class ComObject : public Iface {
public:
    ComObject() { noteObjectCreated(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() { noteObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        if (!(riid == IID_IUnknown || ((riid == Iids) || ...))) return E_NOINTERFACE;
        *ppvObject = static_cast<Iface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace platform
