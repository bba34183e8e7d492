#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "cli/console/password_terminal.h"
#include "cli/console/password_prompt.h"
#include "cli/console/terminal.h"

namespace cloakwing::cli {
namespace {

std::atomic<bool> g_prompt_interrupted{false};

// Only noted: the read returns, the console gets its echo back, and then the process ends
// as Ctrl-C would have ended it.
BOOL WINAPI note_prompt_interruption(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_prompt_interrupted = true;
    return TRUE;
}

std::string last_error_text(std::string_view what) {
    return std::string(what) + ": system error " + std::to_string(GetLastError());
}

// Wide characters wiped before their memory goes.
class WideSecret {
  public:
    WideSecret() = default;
    WideSecret(const WideSecret&) = delete;
    WideSecret& operator=(const WideSecret&) = delete;
    ~WideSecret() { SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
    std::vector<wchar_t> text;
};

void write_text(HANDLE out, std::string_view utf8) {
    DWORD written = 0;
    WriteConsoleA(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// One line as the console gives it, in UTF-16 (the only form that keeps every letter), ended
// by Enter or cut short by Ctrl-C.
Result<SecretBytes> read_console_line(HANDLE in) {
    WideSecret line;
    wchar_t chunk[256];
    for (;;) {
        DWORD got = 0;
        const BOOL read =
            ReadConsoleW(in, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr);
        line.text.insert(line.text.end(), chunk, chunk + got);
        SecureZeroMemory(chunk, sizeof chunk);
        // Ctrl-C aborts the read; the handler that notes it runs on a thread of its own and
        // may not have run yet.
        if (!read && GetLastError() == ERROR_OPERATION_ABORTED) g_prompt_interrupted = true;
        if (g_prompt_interrupted) return SecretBytes{};
        if (!read) return Failure::io(last_error_text("cannot read the password"));
        if (got == 0 || (!line.text.empty() && line.text.back() == L'\n')) break;
        if (line.text.size() > kLongestPassword) break;  // read_line below refuses it
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, line.text.data(), static_cast<int>(line.text.size()),
                            nullptr, 0, nullptr, nullptr);
    SecretBytes utf8(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, line.text.data(), static_cast<int>(line.text.size()),
                        reinterpret_cast<char*>(utf8.data()), length, nullptr, nullptr);
    std::size_t next = 0;
    return read_line([&]() -> Result<int> {
        return next < utf8.size() ? static_cast<int>(utf8[next++]) : kNoMoreInput;
    });
}

}  // namespace

struct PasswordTerminal::Device {
    Device(HANDLE in, HANDLE out) : in(in), out(out) {}
    ~Device() {
        CloseHandle(in);
        CloseHandle(out);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    HANDLE in;
    HANDLE out;
};

PasswordTerminal::PasswordTerminal(std::unique_ptr<Device> device) : device_(std::move(device)) {}
PasswordTerminal::PasswordTerminal(PasswordTerminal&& other) noexcept = default;
PasswordTerminal::~PasswordTerminal() = default;

// The console itself, as /dev/tty is on POSIX, whatever standard input is.
std::optional<PasswordTerminal> PasswordTerminal::open() {
    const auto open_console = [](const wchar_t* name) {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    };
    const HANDLE in = open_console(L"CONIN$");
    if (in == INVALID_HANDLE_VALUE) return std::nullopt;
    const HANDLE out = open_console(L"CONOUT$");
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return std::nullopt;
    }
    auto device = std::make_unique<Device>(in, out);
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) return std::nullopt;
    return PasswordTerminal(std::move(device));
}

Result<SecretBytes> PasswordTerminal::ask(std::string_view prompt) {
    DWORD saved = 0;
    if (!GetConsoleMode(device_->in, &saved)) {
        return Failure::io(last_error_text("cannot use the console"));
    }
    g_prompt_interrupted = false;
    SetConsoleCtrlHandler(note_prompt_interruption, TRUE);
    const DWORD quiet = (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                        ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    if (!SetConsoleMode(device_->in, quiet)) {
        SetConsoleCtrlHandler(note_prompt_interruption, FALSE);
        return Failure::io(last_error_text("cannot turn off echo on the console"));
    }
    write_text(device_->out, prompt);
    Result<SecretBytes> line = read_console_line(device_->in);
    SetConsoleMode(device_->in, saved);
    // The Enter key was not echoed either.
    write_text(device_->out, "\r\n");
    SetConsoleCtrlHandler(note_prompt_interruption, FALSE);
    if (g_prompt_interrupted) ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return line;
}

}  // namespace cloakwing::cli
