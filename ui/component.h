#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler: a method of a form, called with the component that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object in an ownership tree: an owner frees the components it owns,
// last created first, when it goes.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner) : owner_(AOwner) {}
  ~TComponent() override { DestroyComponents(); }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Takes ownership of a component that was constructed with this as owner.
  template <class T>
  T& InsertComponent(std::unique_ptr<T> component) {
    T& inserted = *component;
    Adopt(std::move(component));
    return inserted;
  }

  std::size_t ComponentCount() const { return components_.size(); }
  TComponent& Component(std::size_t index) const { return *components_.at(index); }
  TComponent* FindComponent(std::string_view name) const;

 protected:
  void DestroyComponents();

 private:
  void Adopt(std::unique_ptr<TComponent> component);

  TComponent* owner_;
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace ui
