#pragma once
// The plumbing of the stand-in's COM objects. The host sees plain COM: a
// pointer whose first member is a table of methods. Each object here has one
// table, that of the newest interface version it answers for; the older
// versions are prefixes of it, so one pointer serves every version that
// QueryInterface admits. Every slot the stand-in does not fill answers
// E_NOTIMPL: a host that calls something unexpected sees it fail instead of
// crashing, and the log shows nothing was done.
//
// Built with CINTERFACE: the SDK's header then declares the C form of each
// interface (a struct of function pointers with named members), so a slot is
// filled by its name.

#include <windows.h>
// windows.h first: the headers below build on it.
#include <objbase.h>

#include <WebView2.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tarvox::standin {

// Every x64 COM method passes its arguments in registers or on the caller's
// stack and returns in RAX, so one function that ignores them can stand in
// for any HRESULT method in a table.
HRESULT STDMETHODCALLTYPE not_implemented();

class Object;

// What the host holds: the table, then the object behind it.
struct Face {
  const void* table;
  Object* owner;
};

class Object {
 public:
  Object(const void* table, std::vector<const IID*> interfaces)
      : face_{table, this}, interfaces_(std::move(interfaces)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The pointer handed to the host, with one reference for it.
  template <class Interface>
  Interface* give() {
    add_ref();
    return reinterpret_cast<Interface*>(&face_);
  }
  template <class Interface>
  Interface* as() {
    return reinterpret_cast<Interface*>(&face_);
  }

  ULONG add_ref() { return ++references_; }
  ULONG release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT query(REFIID iid, void** out);

 protected:
  virtual ~Object() = default;

 private:
  Face face_;
  std::vector<const IID*> interfaces_;  // IUnknown is always one
  std::atomic<ULONG> references_{0};
};

template <class Type, class Interface>
Type& self(Interface* face) {
  return *static_cast<Type*>(reinterpret_cast<Face*>(face)->owner);
}

// A table with every slot answering E_NOTIMPL but IUnknown's three.
template <class Table>
Table unimplemented_table() {
  Table table;
  using Slot = HRESULT(STDMETHODCALLTYPE*)();
  static_assert(sizeof(Table) % sizeof(Slot) == 0);
  const Slot slot = &not_implemented;
  for (std::size_t at = 0; at < sizeof(Table); at += sizeof(Slot)) {
    std::memcpy(reinterpret_cast<char*>(&table) + at, &slot, sizeof(Slot));
  }
  table.QueryInterface = [](auto* face, REFIID iid, void** out) -> HRESULT {
    return reinterpret_cast<Face*>(face)->owner->query(iid, out);
  };
  table.AddRef = [](auto* face) -> ULONG {
    return reinterpret_cast<Face*>(face)->owner->add_ref();
  };
  table.Release = [](auto* face) -> ULONG {
    return reinterpret_cast<Face*>(face)->owner->release();
  };
  return table;
}

// Out-parameters of text: the caller frees them with CoTaskMemFree.
LPWSTR co_string(const std::wstring& text);
HRESULT give_string(const std::wstring& text, LPWSTR* out);

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);
std::wstring wide_or_empty(LPCWSTR text);

}  // namespace tarvox::standin
