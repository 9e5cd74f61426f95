# The WebView2 SDK (the Microsoft.Web.WebView2 package): WebView2.h and the x64
# WebView2Loader.dll. scripts/bootstrap restores the package pinned in
# packaging/windows/webview2-sdk/ into build/webview2-sdk/; a user who unpacked
# the package by hand points TARVOX_WEBVIEW2_SDK (a cache or environment
# variable) at its folder instead.
# Provides the target webview2::sdk (the headers) and TARVOX_WEBVIEW2_LOADER_DLL.

set(_project ${CMAKE_SOURCE_DIR}/packaging/windows/webview2-sdk/webview2-sdk.csproj)
file(STRINGS ${_project} _reference REGEX "Include=\"Microsoft.Web.WebView2\"")
string(REGEX MATCH "Version=\"\\[([0-9.]+)\\]\"" _ "${_reference}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "No pinned Microsoft.Web.WebView2 version in ${_project}")
endif()
# Cached: the third-party notice names it.
set(TARVOX_WEBVIEW2_VERSION ${CMAKE_MATCH_1} CACHE INTERNAL "The pinned WebView2 SDK version")

set(_restored ${CMAKE_SOURCE_DIR}/build/webview2-sdk/packages/microsoft.web.webview2/${TARVOX_WEBVIEW2_VERSION})
if(DEFINED ENV{TARVOX_WEBVIEW2_SDK})
  set(_restored $ENV{TARVOX_WEBVIEW2_SDK})
endif()
set(TARVOX_WEBVIEW2_SDK ${_restored} CACHE PATH "Folder of the unpacked Microsoft.Web.WebView2 package (holds build/native/)")
set(_native ${TARVOX_WEBVIEW2_SDK}/build/native)
set(TARVOX_WEBVIEW2_LOADER_DLL ${_native}/x64/WebView2Loader.dll)
if(NOT EXISTS ${_native}/include/WebView2.h OR NOT EXISTS ${TARVOX_WEBVIEW2_LOADER_DLL})
  message(FATAL_ERROR
    "The WebView2 SDK ${TARVOX_WEBVIEW2_VERSION} is not in ${TARVOX_WEBVIEW2_SDK}: run scripts/bootstrap "
    "(it restores the package with dotnet; get the .NET SDK from https://dotnet.microsoft.com/download) "
    "or set TARVOX_WEBVIEW2_SDK to the folder of the unpacked Microsoft.Web.WebView2 package")
endif()

# WebView2.h includes "EventToken.h"; MinGW ships it as eventtoken.h, and the
# cross build runs on a file system that tells the two apart.
set(_shim ${PROJECT_BINARY_DIR}/webview2-shim)
file(MAKE_DIRECTORY ${_shim})
file(CONFIGURE OUTPUT ${_shim}/EventToken.h CONTENT "#include <eventtoken.h>\n")

add_library(webview2::sdk INTERFACE IMPORTED GLOBAL)
target_include_directories(webview2::sdk SYSTEM INTERFACE ${_native}/include ${_shim})
