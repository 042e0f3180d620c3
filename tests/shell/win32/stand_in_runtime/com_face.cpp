/*
 * Keeps the reference count and interface lookup of objects whose interfaces are separate Face
 * records. A call through an interface pointer lands in a face_ function, which follows the face's
 * owner to the Object, so all faces share one count. Objects must register a face before their
 * first add_ref or release, since both take the name for the thread check from the first one.
 */
#include "com_face.hpp"

namespace stand_in {

ULONG Object::add_ref() {
    check_thread(faces_[0].face->name);
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG Object::release() {
    check_thread(faces_[0].face->name);
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

void Object::add_face(Face& face, const void* vtable, const char* name, std::initializer_list<const IID*> iids) {
    face.vtable = vtable;
    face.owner = this;
    face.name = name;
    Entry& entry = faces_.at(face_count_++);
    // Only the address is stored, so the face must live as long as the object. The at() calls
    // throw when a fifth face or a seventh identifier is registered.
    entry.face = &face;
    entry.count = 0;
    for (const IID* iid : iids) entry.iids.at(entry.count++) = iid;
}

Face* Object::face_for(REFIID iid) {
    // COM requires one fixed pointer for IUnknown, whichever face was asked.
    if (iid == IID_IUnknown && face_count_ > 0) return faces_[0].face;
    for (std::size_t i = 0; i < face_count_; ++i) {
        for (std::size_t j = 0; j < faces_[i].count; ++j) {
            if (iid == *faces_[i].iids[j]) return faces_[i].face;
        }
    }
    return nullptr;
}

HRESULT Object::query(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    Face* face = face_for(iid);
    if (face == nullptr) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    add_ref();
    *out = face;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE face_query(void* self, REFIID iid, void** out) {
    return static_cast<Face*>(self)->owner->query(iid, out);
}

ULONG STDMETHODCALLTYPE face_add_ref(void* self) { return static_cast<Face*>(self)->owner->add_ref(); }

ULONG STDMETHODCALLTYPE face_release(void* self) { return static_cast<Face*>(self)->owner->release(); }

void unexpected_slot(void* self, std::size_t slot) {
    journal(std::string("fault unimplemented ") + static_cast<Face*>(self)->name + " slot " + std::to_string(slot));
}

}  // namespace stand_in
