// karvola-cli clip: one field of an entry on the desktop's clipboard for a few seconds.
//
// karvola-cli stays free of any toolkit, so it hands the text to the desktop's own command-line
// clipboard tool: wl-copy on Wayland, xclip on X11 (both in scripts/deps.sh). The tool runs as
// a child in the foreground, with fixed arguments and no shell; the text reaches it on its
// standard input, never in its arguments, where other users could read it. The tool holds the
// clipboard for as long as it runs and ends by itself when another program copies something,
// so the child tells us what the clipboard holds without our reading the clipboard back: still
// running when the time is up, it holds our text, and ending it clears the clipboard; already
// gone, something else was copied since, and that is left alone. The child is also ended when
// karvola-cli dies, so a killed command leaves no secret behind.
//
// Neither tool can offer a second type beside the text, so the hint desktop clipboard managers
// honour to keep a secret out of their history (which the window's clipboard carries) is not
// given here; karvola-cli warns about it on standard error.

#include "cli/CliCommandSets.h"
#include "cli/CliEntryName.h"
#include "core/Settings.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

namespace {

// The desktop's clipboard tool, as the session offers it.
struct ClipboardTool {
    const char* program;
    std::vector<const char*> arguments;  // in the foreground; argv[0] included, null-terminated
    std::vector<const char*> lingering;  // the same, serving on by itself after we end
    const char* package;
};

std::optional<ClipboardTool> ToolOfSession()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return ClipboardTool{"wl-copy",
                             {"wl-copy", "--foreground", "--type", "text/plain;charset=utf-8", nullptr},
                             {"wl-copy", "--type", "text/plain;charset=utf-8", nullptr},
                             "wl-clipboard"};
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11)
        return ClipboardTool{"xclip",
                             {"xclip", "-quiet", "-selection", "clipboard", "-in", nullptr},
                             {"xclip", "-selection", "clipboard", "-in", nullptr},
                             "xclip"};
    return std::nullopt;
}

// A running clipboard tool that holds our text.
class ClipboardHolder {
public:
    ~ClipboardHolder() { Stop(); }
    ClipboardHolder() = default;
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    // Starts the tool and hands it the text; false when it could not be started. A lingering
    // tool serves the text on by itself after we end; any other ends with us.
    bool Start(const ClipboardTool& tool, const std::string& text, bool lingering)
    {
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            close(input[0]);
            close(input[1]);
            return false;
        }
        if (m_pid == 0) {
            // The child: ended with its parent, the text on standard input, nothing else inherited.
            if (!lingering) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parent)
                    _exit(126);
            }
            dup2(input[0], STDIN_FILENO);
            const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (quiet >= 0)
                dup2(quiet, STDOUT_FILENO);
            const auto& arguments = lingering ? tool.lingering : tool.arguments;
            execvp(tool.program, const_cast<char* const*>(arguments.data()));
            _exit(127);
        }
        close(input[0]);
        // The tool may be gone before it reads: a write must then fail, not kill us.
        signal(SIGPIPE, SIG_IGN);
        bool written = true;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(input[1], text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        close(input[1]);
        return written;
    }

    // Whether the tool still runs (and so still holds the clipboard); `status` is its exit
    // status once it ended.
    bool Running(int& status)
    {
        if (m_pid <= 0)
            return false;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == 0)
            return true;
        m_pid = -1;
        return false;
    }

    // Ends the tool: the clipboard it held is empty.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// How long the tool gets to take the clipboard, or to say that it cannot.
constexpr std::chrono::milliseconds kStartPatience{500};
constexpr std::chrono::milliseconds kPoll{50};

int CommandClip(CommandContext& ctx)
{
    if (ctx.call.words.size() != 2) {
        ctx.err << "usage: karvola-cli clip VAULT ENTRY [--field user|password|url] [--seconds N]\n";
        return kExitUsage;
    }
    std::string field = "password";
    if (const auto given = ctx.call.options.find("--field"); given != ctx.call.options.end())
        field = given->second;
    if (field != "user" && field != "password" && field != "url") {
        ctx.err << "karvola-cli clip: --field is user, password or url, not '" << field << "'\n";
        return kExitUsage;
    }
    std::uint32_t seconds =
        ReadSettingDword(Setting::ClearClipboardTimeSecs.name, Setting::ClearClipboardTimeSecs.defaultValue);
    if (const auto given = ctx.call.options.find("--seconds"); given != ctx.call.options.end()) {
        const std::string& text = given->second;
        if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
            ctx.err << "karvola-cli clip: --seconds takes a whole number of seconds, not '" << text << "'\n";
            return kExitUsage;
        }
        seconds = static_cast<std::uint32_t>(std::stoul(text));
    }
    // Before any password is asked for: without a desktop there is no clipboard.
    const std::optional<ClipboardTool> tool = ToolOfSession();
    if (!tool) {
        ctx.err << "karvola-cli clip: no display to copy to: neither WAYLAND_DISPLAY nor DISPLAY is set. "
                   "'show --show-secrets' prints the field instead.\n";
        return kExitIo;
    }

    auto text = OpenVault(ctx, ctx.call.words[0]);
    if (!text)
        return ctx.failure;
    const VaultTextEncoding encoding = VaultEncodingOf(*text);
    const std::optional<RecordList> list = BuildRecordListConsuming(std::move(*text));
    const std::optional<std::size_t> index = ResolveEntry(ctx, list->records, ctx.call.words[1], encoding, true);
    if (!index)
        return ctx.failure;
    const std::string& record = list->records[*index];
    const bool card = IsCreditCardRecord(record);
    std::string_view tag = field == "user" ? Tag::UserID : field == "url" ? Tag::URL : Tag::Password;
    if (card && field != "password") {
        ctx.err << "karvola-cli clip: " << EntryPathOf(record, encoding) << " is a credit card: it has no " << field
                << "; --field password copies its card number\n";
        return kExitUsage;
    }
    if (card)
        tag = Tag::CardNumber;
    std::string value = ToUtf8(FindTagValue(record, tag), encoding);
    if (value.empty()) {
        ctx.err << "karvola-cli clip: the " << field << " of " << EntryPathOf(record, encoding)
                << " is empty; the clipboard was left as it was\n";
        return kExitNotFound;
    }

    ClipboardHolder holder;
    const bool lingering = seconds == 0;
    const bool started = holder.Start(*tool, value, lingering);
    SecureWipe(value);
    int status = 0;
    const auto startedAt = std::chrono::steady_clock::now();
    bool running = started;
    // A lingering tool hands the clipboard to a copy of itself and ends; it gets longer.
    while (running && std::chrono::steady_clock::now() - startedAt < kStartPatience * (lingering ? 10 : 1)) {
        std::this_thread::sleep_for(kPoll);
        running = holder.Running(status);
    }
    if (!started || (!running && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))) {
        holder.Stop();
        ctx.err << "karvola-cli clip: " << tool->program << " could not put the text on the clipboard"
                << (started && WIFEXITED(status) && WEXITSTATUS(status) == 127
                        ? std::string(" (is it installed? it comes with the package ") + tool->package + ")"
                        : std::string())
                << "\n";
        return kExitIo;
    }
    ctx.err << "Copied the " << field << " of " << EntryPathOf(record, encoding) << " to the clipboard";
    if (lingering) {
        // Left there, as the window's setting of 0 leaves it.
        ctx.err << ". Note: clipboard managers may keep it in their history.\n";
        return kExitOk;
    }
    ctx.err << "; it is cleared in " << seconds << " seconds. Note: clipboard managers may keep it in their history.\n";
    const auto clearAt = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running && std::chrono::steady_clock::now() < clearAt) {
        std::this_thread::sleep_for(kPoll);
        running = holder.Running(status);
    }
    if (running) {
        holder.Stop();
        ctx.err << "The clipboard was cleared.\n";
    } else {
        ctx.err << "Something else was copied since; the clipboard was left as it is.\n";
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> ClipCommands()
{
    return {
        {"clip",
         CommandClip,
         {{"--field", true}, {"--seconds", true}},
         "usage: karvola-cli clip VAULT ENTRY [--field user|password|url] [--seconds N]\n\n"
         "Puts one field of an entry (the password unless --field says otherwise; a credit card's\n"
         "card number) on the clipboard of the desktop session, Wayland (wl-copy) or X11 (xclip),\n"
         "and waits. After N seconds (10 unless --seconds says otherwise) it takes the text off again,\n"
         "unless something else was copied since, which it leaves alone; then it ends. --seconds 0\n"
         "leaves the text on the clipboard. Without a display it fails at once. ENTRY is named as for\n"
         "'edit', or by its description alone as for 'show'.\n"
         "Example: karvola-cli clip v.kvf 'Web sites/Forum' --seconds 15\n"},
    };
}
