#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tv {

// A value or an error text: what a command or an argument read answers.
template <class T>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  static Expected failure(std::string error) { return Expected(std::in_place_index<1>, std::move(error)); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I>
  Expected(std::in_place_index_t<I> tag, auto&& arg) : state_(tag, std::forward<decltype(arg)>(arg)) {}
  std::variant<T, std::string> state_;
};

struct Unit {};
using Status = Expected<Unit>;
inline Status success() {
  return Unit{};
}

}  // namespace tv
