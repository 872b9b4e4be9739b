// RAII owners for GLib/GObject references and GLib-allocated memory.
#pragma once

#include <glib-object.h>

#include <memory>

namespace brightfold::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

// An owned GObject reference: unreffed when the owner goes.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

// An owned g_malloc'ed string.
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Collects a GError out-parameter into an owner: call(…, err.out()).
class ErrorSlot {
public:
    GError** out() { return &raw_; }
    ~ErrorSlot() {
        if (raw_) g_error_free(raw_);
    }
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    explicit operator bool() const { return raw_ != nullptr; }
    const char* message() const { return raw_ ? raw_->message : ""; }
    const GError* get() const { return raw_; }

private:
    GError* raw_ = nullptr;
};

}  // namespace brightfold::gtk
