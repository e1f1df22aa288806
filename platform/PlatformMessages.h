#pragma once

#include <functional>
#include <string>

// Messages the platform layer must show the user. This layer has no windows, so
// the text goes to a sink that the window layer replaces with a message box
// (OK button, no icon). Until then it goes to stderr.

using MessageSink = std::function<void(const std::string&)>;

// Replaces the sink; an empty sink restores the one that writes to stderr.
void SetMessageSink(MessageSink sink);
void ShowPlatformMessage(const std::string& text);
