// Opens its one argument through the Windows opener under the application's URL-open scope.
// Exit code 0 when the shell took the address, 1 when it was refused or failed (the reason
// on stderr), 2 when called wrongly.
#include <cstdio>

#include "host_config.hpp"
#include "url_opener.hpp"
#include "wide_text.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const auto address = lorvane::shell::win32::to_utf8(argv[1]);
    auto scope = lorvane::shell::UrlScope::compile(lorvane::host::url_open_scope);
    if (!address || !scope) return 2;
    auto opened = lorvane::shell::win32::open_address(*scope, *address);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().message.c_str());
        return 1;
    }
    return 0;
}
