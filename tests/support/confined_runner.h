// A test whose engine runs confined jobs through the program's real runner (a helper process of
// the test program itself), installed for the length of each test.
#pragma once

#include <gtest/gtest.h>

#include "app/confined_helper.h"
#include "core/services.h"

namespace orv::test {

class WithConfinedRunner : public testing::Test {
  protected:
    WithConfinedRunner() : services_(WithRunner()) {}

  private:
    static Services WithRunner() {
        Services s;
        s.runConfined = RunConfinedJobInHelper;
        return s;
    }
    ScopedServices services_;
};

}  // namespace orv::test
