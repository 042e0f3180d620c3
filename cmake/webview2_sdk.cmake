# The WebView2 SDK (C++ headers and loader) from NuGet, restored by the .NET SDK's client into
# the build folder at configure time. The version is pinned; nothing of it is committed.
set(LORVANE_WEBVIEW2_VERSION 1.0.2903.40)
set(webview2_work ${CMAKE_BINARY_DIR}/webview2-sdk)
set(LORVANE_WEBVIEW2_DIR ${webview2_work}/packages/microsoft.web.webview2/${LORVANE_WEBVIEW2_VERSION})

if(NOT EXISTS ${LORVANE_WEBVIEW2_DIR}/build/native/include/WebView2.h)
  find_program(LORVANE_DOTNET dotnet REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  file(MAKE_DIRECTORY ${webview2_work})
  # A project that only names the package, so that `dotnet restore` fetches it.
  file(WRITE ${webview2_work}/restore.csproj
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>netstandard2.0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"[${LORVANE_WEBVIEW2_VERSION}]\" />
  </ItemGroup>
</Project>
")
  message(STATUS "Restoring Microsoft.Web.WebView2 ${LORVANE_WEBVIEW2_VERSION}")
  execute_process(
    COMMAND ${LORVANE_DOTNET} restore restore.csproj --packages packages --nologo -v quiet
    WORKING_DIRECTORY ${webview2_work}
    RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${LORVANE_WEBVIEW2_DIR}/build/native/include/WebView2.h)
    message(FATAL_ERROR "Could not restore Microsoft.Web.WebView2 ${LORVANE_WEBVIEW2_VERSION}")
  endif()
endif()

add_library(lorvane_webview2_sdk INTERFACE)
target_include_directories(lorvane_webview2_sdk SYSTEM INTERFACE ${LORVANE_WEBVIEW2_DIR}/build/native/include)
