#pragma once

// Owning wrappers for GLib/GObject handles. A new reference is either adopted (the wrapper
// takes over a reference the caller already owns), added (the wrapper takes one of its own)
// or sunk (the wrapper takes over a floating reference, as widgets and variants are born
// with, or adds one when the object is not floating); the three ways in are named so that
// call sites say which one they mean.

#include <glib-object.h>
#include <memory>
#include <utility>

namespace lorvane::shell::gtk {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr add_ref(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }
    static GObjectPtr sink(T* object) {
        return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    void reset() {
        if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

struct GVariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

// Owns `variant` whether it came floating (from a g_variant_new* call or a builder) or as a
// full reference (from g_variant_get, a reply): a floating one is sunk, so neither kind leaks;
// functions that take a variant do not all sink a floating one.
inline GVariantPtr take_variant(GVariant* variant) {
    return GVariantPtr(variant ? g_variant_take_ref(variant) : nullptr);
}

struct GDirCloser {
    void operator()(GDir* dir) const { g_dir_close(dir); }
};
using GDirPtr = std::unique_ptr<GDir, GDirCloser>;

// Collects a GError out-parameter: `call(..., error.out())`.
class ErrorSlot {
public:
    GError** out() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    const char* message() const { return error_ ? error_->message : ""; }
    ~ErrorSlot() {
        if (error_) g_error_free(error_);
    }

private:
    GError* error_ = nullptr;
};

}  // namespace lorvane::shell::gtk
