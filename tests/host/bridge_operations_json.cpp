// bridge_operations_json <out.json>
//
// Writes the bridge's operations table, with the access the host grants each one, for the
// page's test that holds the bridge script and the page's shell module to the table.

#include <fstream>
#include <iostream>
#include <string_view>

#include "host_config.hpp"
#include "lorvane/shell/bridge_operations.hpp"

namespace {

std::string_view access_of(std::string_view family, std::string_view op) {
    for (const lorvane::shell::FamilyRule& rule : lorvane::host::access::families) {
        if (rule.family != family) continue;
        for (std::string_view name : rule.honoured) {
            if (name == op) return "honoured";
        }
        return "refused";
    }
    return "not enabled";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bridge_operations_json <out.json>\n";
        return 2;
    }
    nlohmann::json table = lorvane::shell::describe_bridge_operations();
    for (nlohmann::json& op : table["operations"]) {
        op["page"] = access_of(op["family"].get<std::string>(), op["op"].get<std::string>());
    }
    std::ofstream out(argv[1]);
    out << table.dump(2) << '\n';
    if (!out) {
        std::cerr << "bridge_operations_json: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
