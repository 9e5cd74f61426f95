#pragma once
// WebView2's completion and event handlers: COM objects with one Invoke
// method. One reference-counted class template serves every handler type, its
// Invoke forwarding to a C++ callable (no WRL under MinGW).

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "shell/windows/com_ptr.h"

namespace tarvox::shell::windows {

template <typename Interface, typename... Arguments>
class Handler final : public Interface {
 public:
  using Body = std::function<HRESULT(Arguments...)>;

  Handler(REFIID iid, Body body) : iid_(iid), body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, iid_)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
    return body_(arguments...);
  }

 private:
  ~Handler() = default;

  const IID iid_;
  Body body_;
  std::atomic<ULONG> references_{1};
};

namespace detail {
template <typename Interface, typename Method>
struct HandlerOf;
template <typename Interface, typename Owner, typename... Arguments>
struct HandlerOf<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Arguments...)> {
  using type = Handler<Interface, Arguments...>;
};
}  // namespace detail

// A handler of type `Interface` (whose IID is `iid`) running `body` with
// Invoke's own arguments.
template <typename Interface, typename Body>
ComPtr<Interface> make_handler(REFIID iid, Body&& body) {
  using Type = typename detail::HandlerOf<Interface, decltype(&Interface::Invoke)>::type;
  return ComPtr<Interface>::adopt(new Type(iid, std::forward<Body>(body)));
}

}  // namespace tarvox::shell::windows
