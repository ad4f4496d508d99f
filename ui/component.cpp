/*
 * Keeps an owner's components in the order they were inserted and frees them in reverse.
 */
#include "ui/component.h"

#include <stdexcept>

namespace ui {

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (const auto& component : components_) {
    if (component->Name() == name) return component.get();
  }
  return nullptr;
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  // The owner given at construction must be this one, or the tree's upward and downward links
  // would disagree.
  if (!component || component->Owner() != this) {
    throw std::logic_error("a component can only be inserted into its own owner");
  }
  components_.push_back(std::move(component));
}

// Popping one at a time fixes the order, which the vector's own destructor leaves unspecified.
void TComponent::DestroyComponents() {
  while (!components_.empty()) components_.pop_back();
}

}  // namespace ui
