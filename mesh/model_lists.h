// The model's lists as the reader makes them, and the view through which the weld reads them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Allocator of a list whose owner writes every new element itself, on every core: growing the
// list (resize) leaves the new elements default-initialized instead of value-initialized, so a
// list of plain values is not zeroed first, on one thread, only to be overwritten. Storage
// comes from std::allocator.
template <class T>
class OwnerFilled {
public:
    using value_type = T;

    OwnerFilled() noexcept = default;
    template <class U>
    OwnerFilled(const OwnerFilled<U>&) noexcept {}

    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

    // Without arguments only: std::allocator_traits constructs a copy or from arguments as
    // std::allocator does.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
};

template <class T, class U>
bool operator==(const OwnerFilled<T>&, const OwnerFilled<U>&) noexcept {
    return true;
}
template <class T, class U>
bool operator!=(const OwnerFilled<T>&, const OwnerFilled<U>&) noexcept {
    return false;
}

// A std::vector whose resize leaves plain values unwritten: every new element must be written
// before it is read.
template <class T>
using OwnerFilledList = std::vector<T, OwnerFilled<T>>;

// A list's elements, laid out one after another, read-only. The weld reads its input through
// it, so it takes the reader's lists and any std::vector of the same elements alike. The list
// must outlive the view and keep its storage meanwhile.
template <class T>
class ListView {
public:
    template <class List>
    ListView(const List& list) noexcept : data_(list.data()), size_(list.size()) {}

    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    const T* data_;
    size_t size_;
};
