#include "com_object.h"

#include <utility>

#include "page_script.h"

namespace tarvox::standin {
namespace {

// The interfaces a script may take away ("lacks <name>").
bool refused(REFIID iid) {
  static const std::pair<const char*, const IID*> kNamed[] = {
      {"ICoreWebView2_22", &IID_ICoreWebView2_22},
      {"ICoreWebView2Settings8", &IID_ICoreWebView2Settings8},
      {"ICoreWebView2Environment10", &IID_ICoreWebView2Environment10},
  };
  for (const std::string& lacking : page_script().lacking) {
    for (const auto& [name, named] : kNamed) {
      if (lacking == name && IsEqualIID(iid, *named)) return true;
    }
  }
  return false;
}

}  // namespace

HRESULT STDMETHODCALLTYPE not_implemented() { return E_NOTIMPL; }

HRESULT Object::query(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  bool known = IsEqualIID(iid, IID_IUnknown);
  for (const IID* mine : interfaces_) known = known || IsEqualIID(iid, *mine);
  if (!known || refused(iid)) return E_NOINTERFACE;
  *out = give<void>();
  return S_OK;
}

LPWSTR co_string(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

HRESULT give_string(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = co_string(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring wide_or_empty(LPCWSTR text) { return text == nullptr ? std::wstring() : text; }

}  // namespace tarvox::standin
