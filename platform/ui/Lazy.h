#pragma once
// A part of the program made when it is first used instead of at start-up.
//
// Lazy<T> owns the part: the first access (->, *, get()) makes it with its
// maker and then runs its wiring once; made() tells whether that has
// happened without making it. While the maker runs, get() is nullptr (the
// part's own constructor sees no instance, as with a plain member).
//
// Global<T> is a program-wide instance pointer. It holds either a plain
// pointer (tests set their own instance) or a Lazy<T>; using it (->, *,
// conversion to T*) makes that part, so it is valid whenever anyone uses it.
// made() reads it without making anything (destructors comparing with
// `this`). A Lazy<T> bound to a Global<T> clears it when destroyed.
#include <functional>
#include <memory>

namespace ui {

template <class T>
class Lazy;

template <class T>
class Global {
public:
    constexpr Global() = default;
    Global(const Global &) = delete;
    Global &operator=(const Global &) = delete;

    Global &operator=(T *instance)
    {
        ptr_ = instance;
        lazy_ = nullptr;
        return *this;
    }
    Global &operator=(Lazy<T> &lazy)
    {
        ptr_ = nullptr;
        lazy_ = &lazy;
        return *this;
    }

    T *get() const { return lazy_ ? lazy_->get() : ptr_; }
    T *made() const { return lazy_ ? lazy_->made() : ptr_; }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }

private:
    friend class Lazy<T>;
    T *ptr_ = nullptr;
    Lazy<T> *lazy_ = nullptr;
};

template <class T>
class Lazy {
public:
    using Make = std::function<std::unique_ptr<T>()>;
    using Wire = std::function<void(T &)>;

    Lazy() = default;
    Lazy(const Lazy &) = delete;
    Lazy &operator=(const Lazy &) = delete;
    ~Lazy()
    {
        dying_ = true;
        if (global_ && global_->lazy_ == this) *global_ = nullptr;
        delete part_;
    }

    // make: builds the part; wire (optional): runs once on it right after.
    // global (optional): the instance pointer that stands for it from now on.
    void set(Make make, Wire wire = {}, Global<T> *global = nullptr)
    {
        make_ = std::move(make);
        wire_ = std::move(wire);
        global_ = global;
        if (global_) *global_ = *this;
    }

    T *get()
    {
        if (!part_ && !making_ && !dying_ && make_) {
            making_ = true;
            std::unique_ptr<T> made;
            try {
                made = make_();
            } catch (...) {
                making_ = false;  // tried again at the next use
                throw;
            }
            making_ = false;
            part_ = made.release();
            if (wire_) wire_(*part_);
        }
        return making_ || dying_ ? nullptr : part_;
    }
    T *made() const { return making_ || dying_ ? nullptr : part_; }
    T *operator->() { return get(); }
    T &operator*() { return *get(); }

private:
    Make make_;
    Wire wire_;
    Global<T> *global_ = nullptr;
    T *part_ = nullptr;
    bool making_ = false;
    bool dying_ = false;
};

}  // namespace ui
