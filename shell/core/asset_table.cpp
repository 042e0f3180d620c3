#include "lorvane/shell/asset_table.hpp"

#include <algorithm>

namespace lorvane::shell {

const PageAsset* AssetTable::find(std::string_view key) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const PageAsset& asset, std::string_view k) { return asset.key < k; });
    if (it == entries.end() || it->key != key) return nullptr;
    return &*it;
}

}  // namespace lorvane::shell
