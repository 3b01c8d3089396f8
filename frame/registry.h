// The per-library table of indicator instances, keyed by the identifier the
// calling script chose.
//
// Strategy scripts and optimisers create many instances, and every export
// call looks its instance up, so the table is a hash map: a lookup costs the
// same whether one instance lives or a hundred thousand, and INIT is
// amortised constant time. The last instance found is remembered, since a
// script calls DATA, CALC and the getters for one identifier in a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace frame {

template <class Instance>
class Registry {
public:
    // The instance registered under id; nullptr when the identifier is unknown.
    Instance* find(std::int32_t id) const {
        if (recent_ != nullptr && recentId_ == id) return recent_;
        const auto it = instances_.find(id);
        if (it == instances_.end()) return nullptr;
        recentId_ = id;
        recent_ = it->second.get();
        return recent_;
    }

    // Files a freshly built instance under its identifier, destroying the
    // instance registered with it before, if any. The new instance is built
    // by the caller before anything is removed, and the slot for a new
    // identifier is made before the old instance goes, so a failed allocation
    // leaves the registry as it was.
    void replace(std::unique_ptr<Instance> fresh) {
        const std::int32_t id = fresh->id;
        auto slot = instances_.try_emplace(id).first;
        recent_ = nullptr;
        slot->second = std::move(fresh);
    }

    std::size_t size() const { return instances_.size(); }

private:
    std::unordered_map<std::int32_t, std::unique_ptr<Instance>> instances_;
    mutable std::int32_t recentId_ = 0;
    mutable Instance* recent_ = nullptr;
};

}  // namespace frame
