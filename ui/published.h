#pragma once

// What a form class publishes to the reader of its stored description: its
// class name, the description itself, and its fields and handler methods by
// name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/component.h"

namespace ui {

class TForm;

struct PublishedField {
  std::string name;
  std::string className;  // for messages
  // Stores the component in the field; false if it is of the wrong class.
  std::function<bool(TForm&, TComponent&)> assign;
  std::function<bool(const TForm&)> isAssigned;
};

struct PublishedMethod {
  std::string name;
  std::function<TNotifyEvent(TForm&)> bind;
};

struct FormClassInfo {
  std::string className;
  std::string_view description;
  std::string origin;  // where the description came from, for messages
  std::vector<PublishedField> fields;
  std::vector<PublishedMethod> methods;
};

template <class Form, class Component>
PublishedField Field(std::string name, std::string className, Component* Form::*member) {
  return PublishedField{
      std::move(name), std::move(className),
      [member](TForm& form, TComponent& component) {
        auto* typed = dynamic_cast<Component*>(&component);
        if (typed == nullptr) return false;
        static_cast<Form&>(form).*member = typed;
        return true;
      },
      [member](const TForm& form) { return static_cast<const Form&>(form).*member != nullptr; }};
}

template <class Form>
PublishedMethod Method(std::string name, void (Form::*method)(TObject*)) {
  return PublishedMethod{std::move(name), [method](TForm& form) -> TNotifyEvent {
                           auto* self = &static_cast<Form&>(form);
                           return [self, method](TObject* sender) { (self->*method)(sender); };
                         }};
}

}  // namespace ui
