// Counts the load progress the engine reports (core/progress.h) while it lives, through the
// services table's loadProgress entry; the table before it is put back at its end.
#pragma once

#include "core/services.h"

namespace orv::test {

class ProgressCounter {
  public:
    ProgressCounter() : previous_(Install()) { Count() = 0; }
    ~ProgressCounter() { InstallServices(previous_); }
    ProgressCounter(const ProgressCounter&) = delete;
    ProgressCounter& operator=(const ProgressCounter&) = delete;

    int count() const { return Count(); }
    void Reset() { Count() = 0; }

  private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    static Services Install() {
        Services services = EngineServices();
        services.loadProgress = [] { ++Count(); };
        return InstallServices(services);
    }

    Services previous_;
};

}  // namespace orv::test
