/*
 * Keeps a stack of loading screens in a global pointer: each LoadingScreen becomes current on
 * construction and puts back the previous one when destroyed.
 */
#include "app/loading_screen.h"

#include <utility>

namespace orv {
namespace {
LoadingScreen* g_current = nullptr;
}

LoadingScreen::LoadingScreen(std::function<void()> show)
    : show_(std::move(show)), previous_(g_current) {
    g_current = this;
}

LoadingScreen::~LoadingScreen() {
    g_current = previous_;
}

void ShowLoadingProgress() {
    if (g_current && g_current->show_) g_current->show_();
}

}  // namespace orv
