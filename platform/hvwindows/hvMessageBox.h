#pragma once
// Message boxes of the maker's library. Here a box never waits for a user: it
// hands its title and text to a replaceable sink (by default the standard
// error stream) and answers at once.

#include <functional>

// Shows text under title; flags choose buttons and icon (unused here).
// Answers 1, as a box closed with its first button.
int hvMessageBox(const char* text, const char* title, unsigned flags);

// Replaces the sink; an empty sink restores the default. Answers the
// previous sink. The sink is called under one lock.
using MessageBoxSink = std::function<void(const char* title, const char* text)>;
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
