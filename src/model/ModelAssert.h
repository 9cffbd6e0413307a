#pragma once
// Broken invariants of the site model (a wrapper used before it has its
// element, an index past the end of a list) raise this, with a fixed message.

#include <stdexcept>

namespace tavolin {

class EModelAssertion : public std::logic_error {
 public:
  EModelAssertion(const char* message, const char* unit)
      : std::logic_error(message), unit_(unit) {}
  // The unit that found the broken invariant ("dwWebPage" ...).
  const char* unit() const { return unit_; }

 private:
  const char* unit_;
};

[[noreturn]] inline void ModelAssert(const char* message, const char* unit) {
  throw EModelAssertion(message, unit);
}

}  // namespace tavolin
