/*
 * Keeps the one table as a function-local static, built on first use, so early callers still find
 * it.
 */
#include "core/services.h"

namespace orv {
namespace {

Services& Table() {
    static Services table;
    return table;
}

}  // namespace

const Services& EngineServices() {
    return Table();
}

Services InstallServices(const Services& services) {
    const Services previous = Table();
    Table() = services;
    return previous;
}

}  // namespace orv
