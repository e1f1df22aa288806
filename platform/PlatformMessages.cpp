/*
 * Routes platform messages to one replaceable sink kept in a function-local static. Until the
 * window layer sets another, each message goes to stderr with a newline and is flushed at once.
 */
#include "platform/PlatformMessages.h"

#include <cstdio>
#include <utility>

namespace {

void WriteToStderr(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

MessageSink& CurrentSink()
{
    static MessageSink sink = WriteToStderr;
    return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink)
{
    CurrentSink() = sink ? std::move(sink) : MessageSink(WriteToStderr);
}

void ShowPlatformMessage(const std::string& text)
{
    CurrentSink()(text);
}
