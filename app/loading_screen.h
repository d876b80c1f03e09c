// Where the engine's load progress (core/progress.h) is shown. The program puts
// ShowLoadingProgress in the services table once, at start-up (app/platform_services.h); each
// load that has a loading screen names it with a LoadingScreen for as long as it runs, and
// progress reported while none is named shows nothing.
#pragma once

#include <functional>

namespace orv {

class LoadingScreen {
  public:
    // `show` draws and presents the loading screen once; it is called after each loaded texture
    // and scene object until this LoadingScreen ends.
    explicit LoadingScreen(std::function<void()> show);
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

  private:
    friend void ShowLoadingProgress();
    std::function<void()> show_;
    LoadingScreen* previous_;
};

// Shows the loading screen of the load in progress, if it has one.
void ShowLoadingProgress();

}  // namespace orv
