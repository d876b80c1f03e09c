#include "resources/confined_job.h"

#include <utility>

namespace orv {
namespace {

ConfinedRunner& Runner() {
    static ConfinedRunner runner;
    return runner;
}

}  // namespace

void SetConfinedRunner(ConfinedRunner runner) {
    Runner() = std::move(runner);
}
const ConfinedRunner& CurrentConfinedRunner() {
    return Runner();
}

}  // namespace orv
