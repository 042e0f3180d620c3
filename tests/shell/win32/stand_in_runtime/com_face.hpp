#pragma once

// COM objects for the stand-in runtime, built on the SDK's C vtables (CINTERFACE): each
// interface an object offers is a "face", a vtable pointer followed by its owner. A vtable
// starts with every slot a stub that records a fault naming the interface and slot, so a
// method the stand-in does not implement fails the test that reached it; the implemented
// slots are then filled in by name, with the SDK's own function types.

#define CINTERFACE
#define COBJMACROS
#include <windows.h>

#include <WebView2.h>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace stand_in {

class Object;

// One interface of an object. `vtable` must stay the first member: it is what the caller
// holds a pointer to.
struct Face {
    const void* vtable;
    Object* owner;
    const char* name;
};

// Records a line of the journal; lines starting with "fault " fail the test.
void journal(const std::string& line);
// Checks that the caller is on the loop thread, recording a fault naming `what` if not.
void check_thread(const char* what);

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG add_ref();
    ULONG release();
    // The face for `iid`, or nullptr; the default knows only IUnknown (the first face).
    virtual Face* face_for(REFIID iid);
    HRESULT query(REFIID iid, void** out);

protected:
    virtual ~Object() = default;
    // Registers a face; the first one answers for IUnknown.
    void add_face(Face& face, const void* vtable, const char* name, std::initializer_list<const IID*> iids);

private:
    static constexpr std::size_t max_faces = 4;
    struct Entry {
        Face* face;
        std::array<const IID*, 6> iids;
        std::size_t count;
    };
    std::array<Entry, max_faces> faces_{};
    std::size_t face_count_ = 0;
    LONG references_ = 1;
};

// The owner of a face an interface pointer points at.
template <typename Owner, typename Interface>
Owner& owner(Interface* self) {
    return static_cast<Owner&>(*reinterpret_cast<Face*>(self)->owner);
}

HRESULT STDMETHODCALLTYPE face_query(void* self, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE face_add_ref(void* self);
ULONG STDMETHODCALLTYPE face_release(void* self);
void unexpected_slot(void* self, std::size_t slot);

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE stub_slot(void* self) {
    unexpected_slot(self, Slot);
    return E_NOTIMPL;
}

template <std::size_t... Slots>
constexpr std::array<void*, sizeof...(Slots)> make_stubs(std::index_sequence<Slots...>) {
    return {reinterpret_cast<void*>(&stub_slot<Slots>)...};
}

inline constexpr std::size_t max_slots = 128;

// A vtable whose every slot is a stub, except IUnknown's three.
template <typename Vtbl>
Vtbl stub_vtable() {
    static_assert(sizeof(Vtbl) % sizeof(void*) == 0 && sizeof(Vtbl) / sizeof(void*) <= max_slots);
    static const auto stubs = make_stubs(std::make_index_sequence<max_slots>());
    Vtbl vtable;
    auto** slots = reinterpret_cast<void**>(&vtable);
    for (std::size_t i = 0; i < sizeof(Vtbl) / sizeof(void*); ++i) slots[i] = stubs[i];
    slots[0] = reinterpret_cast<void*>(&face_query);
    slots[1] = reinterpret_cast<void*>(&face_add_ref);
    slots[2] = reinterpret_cast<void*>(&face_release);
    return vtable;
}

// Calls `body` with a COM object's interface pointer held for the call.
template <typename Interface>
class Held {
public:
    Held() = default;
    explicit Held(Interface* pointer) : pointer_(pointer) {
        if (pointer_ != nullptr) pointer_->lpVtbl->AddRef(pointer_);
    }
    Held(const Held& other) : Held(other.pointer_) {}
    Held& operator=(Held other) {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~Held() {
        if (pointer_ != nullptr) pointer_->lpVtbl->Release(pointer_);
    }
    Interface* get() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace stand_in
