// Connects the engine's seams to the platform's services at start-up: the archive's file stamps,
// the confined process that unpacks compressed archive entries, and the alert channel of the
// readers (shown as message boxes).
#pragma once

namespace orv {

// Every program that reads a data archive calls this once before loading anything (and
// ServeConfinedJobIfAsked, app/confined_helper.h, first thing in main).
void ConnectPlatformServices();

// Only the confined unpacker (part of the above), for tests and tools that read compressed
// archive entries and want nothing else from the platform.
void ConnectConfinedUnpacker();

}  // namespace orv
