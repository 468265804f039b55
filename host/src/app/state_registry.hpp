// Application state registered once at start-up and handed to command handlers by type.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "app/result.hpp"

namespace velmora {

class StateRegistry {
 public:
  // Start-up only. A second registration of the same type is a programming error reported as
  // a failure rather than silently replacing state that handlers may already share.
  template <typename T>
  Status manage(std::shared_ptr<T> state) {
    auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)), std::move(state));
    if (!inserted) return fail(std::string("state registered twice: ") + typeid(T).name());
    return {};
  }

  // Any thread once start-up is over (the registry no longer changes). nullptr when absent.
  template <typename T>
  std::shared_ptr<T> get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace velmora
