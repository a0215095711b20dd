#pragma once
#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "console/message.h"

namespace brv {

// What a fallible operation gives: its value, or the Message that says why
// there is none (its kind, errno where the host gave one, and the fields its
// words name). The words themselves are made in console/texts only.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Message error) : state_(std::in_place_index<1>, std::move(error)) {}
  // A value of another type that becomes a T: a unique_ptr to a derived class.
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, Message> &&
           std::is_convertible_v<U&&, T>) Result(U&& value)
      : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Message& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Message> state_;
};

// An operation that gives nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Message error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Message& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  std::optional<Message> error_;
};

}  // namespace brv
