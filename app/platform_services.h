// Connects the engine's seams to the platform's services at start-up: the archive's file stamps
// and the alert channel of the readers (shown as message boxes).
#pragma once

namespace orv {

// Every program that reads a data archive calls this once before loading anything.
void ConnectPlatformServices();

}  // namespace orv
