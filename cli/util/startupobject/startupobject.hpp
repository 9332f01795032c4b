// Storage for a long-lived object of the program that start-up builds, in
// main, rather than a static initialiser: a static initialiser that runs out
// of memory ends the process with std::terminate (status 134, and a core
// file with whatever it held) before main can report anything. The storage
// is constant-initialised, so a reference to the object may be a global
// that is bound before any code runs:
//
//   constinit util::startupobject::StartUpObject<lib::command::Command> slot;
//   lib::command::Command& Command = slot.Object();   // bound at compile time
//   ... start-up: slot.Build({.use = "name", ...});
//
// The object is built once and never destroyed (the process ends with it);
// using it before Build is a programming error.
#pragma once

#include <memory>
#include <utility>

namespace orsolan::cli::util::startupobject {

template <class T>
class StartUpObject {
 public:
  constexpr StartUpObject() noexcept {}
  ~StartUpObject() {}
  StartUpObject(const StartUpObject&) = delete;
  StartUpObject& operator=(const StartUpObject&) = delete;

  [[nodiscard]] constexpr T& Object() noexcept { return storage_.object; }

  template <class... Args>
  T& Build(Args&&... args) {
    return *std::construct_at(&storage_.object, std::forward<Args>(args)...);
  }

 private:
  union Storage {
    constexpr Storage() noexcept : none() {}
    ~Storage() {}
    char none;
    T object;
  } storage_;
};

}  // namespace orsolan::cli::util::startupobject
