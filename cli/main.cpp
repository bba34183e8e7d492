// cloakwing-cli: the window's encryption and decryption for scripts and terminals.

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/commands/arguments.h"
#include "cli/commands/file_commands.h"
#include "cli/commands/output_folder.h"
#include "cli/commands/wildcards.h"
#include "cli/console/interruption.h"
#include "cli/console/password_prompt.h"
#include "cli/console/password_terminal.h"
#include "cli/console/terminal.h"
#include "core/base/secret_bytes.h"
#include "core/console.h"
#include "core/files/file_names.h"
#include "core/files/shown_name.h"
#include "core/messages.h"
#include "core/password_rules.h"
#include "core/process_safety.h"

namespace {

using namespace cloakwing;
using namespace cloakwing::cli;

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;  // also a refused password: nothing was touched either way

void print_error(std::string_view text) { print_line(stderr, text); }

int usage_error(std::string_view message) {
    print_error("cloakwing-cli: " + std::string(message));
    print_error("Try 'cloakwing-cli --help' for more information.");
    return kUsage;
}

// The password, or the exit status when there is none to use; the reason is already shown.
std::variant<SecretBytes, int> obtain_password(const Arguments& args) {
    const bool encrypting = args.command == Command::encrypt;
    const auto follows_rules = [&](const SecretBytes& password) {
        switch (check_password_text(as_text(password))) {
            case PasswordText::usable:
                break;
            case PasswordText::not_utf8:
                print_error("cloakwing-cli: " + std::string(kPasswordNotUtf8Text));
                return false;
            case PasswordText::holds_nul:
                print_error("cloakwing-cli: " + std::string(kPasswordHoldsNulText));
                return false;
        }
        if (encrypting ? is_password_strong(as_text(password))
                       : meets_decryption_minimum(as_text(password))) {
            return true;
        }
        print_error(encrypting ? kWeakPasswordText : kMissingPasswordText);
        return false;
    };

    if (args.password_from_stdin) {
        auto line = read_password_line(kStandardInput);
        if (!line) {
            print_error("cloakwing-cli: " + line.failure().text);
            return kUsage;
        }
        if (!follows_rules(line.value())) return kUsage;
        return std::move(line).value();
    }

    auto terminal = PasswordTerminal::open();
    if (!terminal) return usage_error("no terminal to ask for the password; use --password-stdin");
    auto password = terminal->ask("Password: ");
    if (!password) {
        print_error("cloakwing-cli: " + password.failure().text);
        return kUsage;
    }
    if (!follows_rules(password.value())) return kUsage;
    if (encrypting) {
        // A typing mistake here would lock the files away for good.
        auto repeated = terminal->ask("Repeat password: ");
        if (!repeated) {
            print_error("cloakwing-cli: " + repeated.failure().text);
            return kUsage;
        }
        if (as_text(repeated.value()) != as_text(password.value())) {
            print_error("Passwords do not match.");
            return kUsage;
        }
    }
    return std::move(password).value();
}

int run(const Arguments& args) {
    auto password = obtain_password(args);
    if (const int* status = std::get_if<int>(&password)) return *status;
    const std::string_view password_utf8 = as_text(std::get<SecretBytes>(password));

    const bool encrypting = args.command == Command::encrypt;
    const std::string folder_name = args.output_dir.value_or(
        std::string(encrypting ? kEncryptionFolderName : kDecryptionFolderName));
    catch_interruptions();
    // A folder the user named may be reached through a link; the default one may not.
    const FinalLink link = args.output_dir ? FinalLink::follow : FinalLink::refuse;
    auto folder = OutputFolder::prepare(path_from_utf8(folder_name), link);
    if (!folder) {
        print_error("Cannot create output folder " + printable(folder_name) + ": " +
                    printable(folder.failure().text));
        return kSomeFailed;
    }
    const std::filesystem::path& where = folder.value().path();
    const ReadBack read_back = args.verify ? ReadBack::verify : ReadBack::skip;
    const Outcome outcome =
        encrypting ? encrypt_files(args.files, password_utf8, where, args.path_ending, read_back)
                   : decrypt_files(args.files, password_utf8, where, args.path_ending, read_back);
    folder.value().remove_if_unused();
    return outcome == Outcome::all_done ? kAllDone : kSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    protect_process();
    const std::vector<std::string> arguments = console_arguments(argc, argv);
    const std::vector<std::string_view> words(arguments.begin() + 1, arguments.end());
    auto parsed = parse_arguments(words);
    if (const auto* error = std::get_if<UsageError>(&parsed)) return usage_error(error->message);
    const Arguments& args = std::get<Arguments>(parsed);

    if (args.command == Command::help) {
        std::fputs(std::string(usage_text()).c_str(), stdout);
        return kAllDone;
    }
    if (args.command == Command::version) {
        std::puts("cloakwing-cli " CLOAKWING_VERSION);
        return kAllDone;
    }

    // A pattern that matched nothing fails like a file that is missing, and the rest go on.
    const ExpandedFiles expanded = expand_wildcards(args.files);
    for (const std::string& pattern : expanded.unmatched) {
        print_error("cloakwing-cli: no file matches " + printable(pattern));
    }
    if (expanded.files.empty()) return kSomeFailed;
    Arguments with_files = args;
    with_files.files = expanded.files;
    int status = run(with_files);  // the password is wiped by the time it returns
    if (!expanded.unmatched.empty() && status == kAllDone) status = kSomeFailed;
    if (caught_interruption() != 0) end_by_interruption();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        print_error("cloakwing-cli: cannot write to standard output");
        return kSomeFailed;
    }
    return status;
}
