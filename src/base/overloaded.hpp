#pragma once
// `Overloaded{f, g, ...}`: one callable made of several lambdas, for
// `std::visit` over a variant.

namespace base {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// C++20 deduces an aggregate's arguments by itself, but clang 16 (which
// builds the fuzz targets) does not yet: the guide keeps both compiling.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace base
