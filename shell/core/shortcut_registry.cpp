#include "lorvane/shell/shortcut_registry.hpp"

#include <vector>

namespace lorvane::shell {

Result<nlohmann::json> ShortcutRegistry::run(Operation op, const nlohmann::json& args) {
    switch (op) {
    case Operation::ShortcutUnregisterAll:
        clear();
        return nlohmann::json(nullptr);
    case Operation::ShortcutRegisterAll: {
        auto texts = args.at("shortcuts").get<std::vector<std::string>>();
        if (auto registered = register_all(texts); !registered) return registered.error();
        return nlohmann::json(nullptr);
    }
    case Operation::ShortcutRegister: {
        if (auto registered = register_all({args.at("shortcut").get<std::string>()}); !registered) {
            return registered.error();
        }
        return nlohmann::json(nullptr);
    }
    case Operation::ShortcutUnregister:
    case Operation::ShortcutIsRegistered: {
        auto accelerator = parse_accelerator(args.at("shortcut").get<std::string>());
        if (!accelerator) return accelerator.error();
        if (op == Operation::ShortcutIsRegistered) return nlohmann::json(backend_.contains(*accelerator));
        if (auto removed = backend_.remove(*accelerator); !removed) return removed.error();
        page_texts_.erase(to_string(*accelerator));
        return nlohmann::json(nullptr);
    }
    default:
        return make_error("not a global shortcut operation");
    }
}

Result<void> ShortcutRegistry::register_all(const std::vector<std::string>& texts) {
    // Every text must parse, and be fit for a system-wide key, before anything is taken.
    std::vector<Accelerator> accelerators;
    for (const std::string& text : texts) {
        auto accelerator = parse_accelerator(text);
        if (!accelerator) return accelerator.error();
        // A system-wide plain letter would take that key from every other program.
        if (auto allowed = check_global_shortcut(*accelerator); !allowed) return allowed.error();
        accelerators.push_back(std::move(accelerator).value());
    }
    // All or nothing: when one cannot be taken, the ones this call took are given back;
    // those the page held before stay.
    std::vector<Accelerator> added;
    for (std::size_t i = 0; i < accelerators.size(); ++i) {
        const bool already = backend_.contains(accelerators[i]);
        if (auto taken = backend_.add(accelerators[i]); !taken) {
            for (const Accelerator& undo : added) {
                (void)backend_.remove(undo);
                page_texts_.erase(to_string(undo));
            }
            return taken.error();
        }
        if (!already) added.push_back(accelerators[i]);
        page_texts_[to_string(accelerators[i])] = texts[i];
    }
    return {};
}

const std::string* ShortcutRegistry::page_text(std::string_view canonical) const {
    const auto it = page_texts_.find(canonical);
    return it == page_texts_.end() ? nullptr : &it->second;
}

void ShortcutRegistry::clear() {
    backend_.remove_all();
    page_texts_.clear();
}

}  // namespace lorvane::shell
