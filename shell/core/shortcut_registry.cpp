#include "lorvane/shell/shortcut_registry.hpp"

#include <utility>

namespace lorvane::shell {

// One register call on its way through the backend, one accelerator at a time.
struct ShortcutRegistry::Registration {
    std::vector<std::string> texts;
    std::vector<Accelerator> accelerators;
    std::vector<Accelerator> added;  // taken by this call, given back if a later one fails
    std::size_t next = 0;
    unsigned generation = 0;
    Done done;
};

void ShortcutRegistry::run(Operation op, const nlohmann::json& args, Done done) {
    switch (op) {
    case Operation::ShortcutUnregisterAll:
        clear();
        return done(nlohmann::json(nullptr));
    case Operation::ShortcutRegisterAll:
        return register_all(args.at("shortcuts").get<std::vector<std::string>>(), std::move(done));
    case Operation::ShortcutRegister:
        return register_all({args.at("shortcut").get<std::string>()}, std::move(done));
    case Operation::ShortcutUnregister:
    case Operation::ShortcutIsRegistered: {
        auto accelerator = parse_accelerator(args.at("shortcut").get<std::string>());
        if (!accelerator) return done(accelerator.error());
        if (op == Operation::ShortcutIsRegistered) return done(nlohmann::json(backend_.contains(*accelerator)));
        if (auto removed = backend_.remove(*accelerator); !removed) return done(removed.error());
        const auto it = page_texts_.find(to_string(*accelerator));
        if (it != page_texts_.end()) {
            std::erase(asked_, it->second);
            page_texts_.erase(it);
        }
        return done(nlohmann::json(nullptr));
    }
    default:
        return done(make_error("not a global shortcut operation"));
    }
}

void ShortcutRegistry::register_all(const std::vector<std::string>& texts, Done done) {
    auto registration = std::make_shared<Registration>();
    // Every text must parse, and be fit for a system-wide key, before anything is taken.
    for (const std::string& text : texts) {
        auto accelerator = parse_accelerator(text);
        if (!accelerator) return done(accelerator.error());
        // A system-wide plain letter would take that key from every other program.
        if (auto allowed = check_global_shortcut(*accelerator); !allowed) return done(allowed.error());
        registration->accelerators.push_back(std::move(accelerator).value());
    }
    registration->texts = texts;
    // Asked for, the key is the page's to be pressed through a command even where the desktop
    // refuses it, which is where such a command is needed most.
    asked_ = texts;
    registration->generation = page_generation_;
    registration->done = std::move(done);
    register_next(std::move(registration));
}

void ShortcutRegistry::register_next(std::shared_ptr<Registration> registration) {
    // A new page came while this one was being taken: the old page's texts stay out, and what
    // this call took is given back.
    if (registration->generation != page_generation_) {
        for (const Accelerator& undo : registration->added) (void)backend_.remove(undo);
        return registration->done(make_error("the page changed while its hot keys were being registered"));
    }
    if (registration->next == registration->accelerators.size()) {
        for (std::size_t i = 0; i < registration->accelerators.size(); ++i) {
            page_texts_[to_string(registration->accelerators[i])] = registration->texts[i];
        }
        return registration->done(nlohmann::json(nullptr));
    }
    const Accelerator& accelerator = registration->accelerators[registration->next];
    const bool already = backend_.contains(accelerator);
    backend_.add(accelerator, [this, registration, already](Result<void> taken) {
        const Accelerator& accelerator = registration->accelerators[registration->next];
        if (!taken) {
            // All or nothing: what this call took is given back; what the page held before stays.
            for (const Accelerator& undo : registration->added) {
                (void)backend_.remove(undo);
                page_texts_.erase(to_string(undo));
            }
            return registration->done(taken.error());
        }
        if (!already) registration->added.push_back(accelerator);
        ++registration->next;
        register_next(registration);
    });
}

const std::string* ShortcutRegistry::page_text(std::string_view canonical) const {
    const auto it = page_texts_.find(canonical);
    return it == page_texts_.end() ? nullptr : &it->second;
}

const std::string* ShortcutRegistry::command_press_text() const { return asked_.empty() ? nullptr : &asked_.front(); }

void ShortcutRegistry::clear() {
    backend_.remove_all();
    page_texts_.clear();
    asked_.clear();
    ++page_generation_;
}

}  // namespace lorvane::shell
