#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tv {

// A value or an error (as a rule its text): what a command or an argument read answers.
template <class T, class E = std::string>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // From anything a value can be made of, such as another JSON type for a JSON value.
  template <class U>
  requires(!std::same_as<std::remove_cvref_t<U>, Expected> && !std::same_as<std::remove_cvref_t<U>, T> &&
           std::constructible_from<T, U&&>) Expected(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  static Expected failure(E error) { return Expected(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I>
  Expected(std::in_place_index_t<I> tag, auto&& arg) : state_(tag, std::forward<decltype(arg)>(arg)) {}
  std::variant<T, E> state_;
};

struct Unit {};
using Status = Expected<Unit>;
inline Status success() {
  return Unit{};
}

}  // namespace tv
