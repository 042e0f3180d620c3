#pragma once

// The application's view: WebView2, loaded through the loader library that sits beside the
// executable, with our page served from the embedded AssetTable.

#include "page_view.hpp"

namespace lorvane::shell::win32 {

// The origin the page is served under. ".localhost" names nothing on the network, and every
// request to it is answered from memory before it could leave the web view.
inline constexpr std::wstring_view page_origin = L"https://lorvane.localhost";

PageViewKind webview2_view_kind();

}  // namespace lorvane::shell::win32
