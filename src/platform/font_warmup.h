#pragma once
// Reading the system's font configuration (dozens of XML files and the font caches) is the
// first thing the first line of text on screen waits for. Started on a worker thread at the
// top of the program, it runs while the window thread connects to the display.

#include <future>

// Starts the read on a worker thread. Wait for the result before the first widget that draws
// text is created, so that the window thread never reads the configuration a second time.
std::future<void> start_font_warmup();
