// The per-library table of indicator instances, keyed by the identifier the
// calling script chose.
//
// Strategy scripts and optimisers create many instances, and every export
// call looks its instance up, so the table is a hash map: a lookup costs the
// same whether one instance lives or a hundred thousand, and INIT is
// amortised constant time. The last instance found is remembered, since a
// script calls DATA, CALC and the getters for one identifier in a row.
#pragma once

#include <climits>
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
    // The instance found last is answered with one compare: the remembered
    // key is 64 bits wide, so "none remembered" is a value no identifier has.
    Instance* find(std::int32_t id) const {
        if (recentId_ == id) return recent_;
        return findAndRemember(id);
    }

    // Whether id names the instance found last, which recent() then is.
    bool isRecent(std::int32_t id) const { return recentId_ == id; }
    Instance& recent() const { return *recent_; }

    // Files a freshly built instance under its identifier, destroying the
    // instance registered with it before, if any. The new instance is built
    // by the caller before anything is removed, and the slot for a new
    // identifier is made before the old instance goes, so a failed allocation
    // leaves the registry as it was.
    void replace(std::unique_ptr<Instance> fresh) {
        const std::int32_t id = fresh->id;
        auto slot = instances_.try_emplace(id).first;
        forget();
        slot->second = std::move(fresh);
    }

    std::size_t size() const { return instances_.size(); }

private:
    static constexpr std::int64_t kNoneRemembered = std::int64_t{INT32_MIN} - 1;

    void forget() {
        recentId_ = kNoneRemembered;
        recent_ = nullptr;
    }

#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    Instance* findAndRemember(std::int32_t id) const {
        const auto it = instances_.find(id);
        if (it == instances_.end()) return nullptr;
        recentId_ = id;
        recent_ = it->second.get();
        return recent_;
    }

    std::unordered_map<std::int32_t, std::unique_ptr<Instance>> instances_;
    mutable std::int64_t recentId_ = kNoneRemembered;
    mutable Instance* recent_ = nullptr;
};

}  // namespace frame
