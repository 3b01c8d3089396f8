// The per-library table of indicator instances, keyed by the identifier the
// calling script chose.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace frame {

template <class Instance>
class Registry {
public:
    // First instance whose identifier equals id, scanning in order of
    // creation; nullptr when the identifier is unknown.
    Instance* find(std::int32_t id) const {
        for (const auto& instance : instances_) {
            if (instance->id == id) return instance.get();
        }
        return nullptr;
    }

    // Files a freshly built instance under its identifier: an instance already
    // registered with that identifier is destroyed and its slot closed, and the
    // new one goes to the end. The new instance is built by the caller before
    // anything is removed and room for it is reserved first, so a failed
    // allocation leaves the registry as it was.
    void replace(std::unique_ptr<Instance> fresh) {
        instances_.reserve(instances_.size() + 1);
        for (auto it = instances_.begin(); it != instances_.end(); ++it) {
            if ((*it)->id == fresh->id) {
                instances_.erase(it);
                break;
            }
        }
        instances_.push_back(std::move(fresh));
    }

    std::size_t size() const { return instances_.size(); }

private:
    std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace frame
