// Any accelerator text: parsing never fails loudly, and an accepted accelerator's canonical
// text parses back to the same accelerator.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lorvane/shell/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lorvane::shell;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_accelerator(text);
    if (!parsed) return 0;
    auto again = parse_accelerator(to_string(*parsed));
    if (!again || !(*again == *parsed)) std::abort();
    (void)check_global_shortcut(*parsed);
    return 0;
}
