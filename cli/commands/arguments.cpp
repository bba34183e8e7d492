/*
 * Turns the words of the command line into an Arguments value, or into a UsageError carrying the
 * message for the first mistake met. The first word settles the command; the rest are read once
 * from left to right, each being a file, an option or the value of an option. A request for help
 * ends the reading at once, so the check that files were given comes only after the loop. The help
 * text is a fixed string kept apart from the parser, so a new option has to be added to both.
 */
#include "cli/commands/arguments.h"

namespace cloakwing::cli {
namespace {

constexpr std::string_view kOutputDir = "--output-dir";

bool is_help(std::string_view word) { return word == "--help" || word == "-h"; }

}  // namespace

std::variant<Arguments, UsageError> parse_arguments(std::span<const std::string_view> args) {
    if (args.empty()) return UsageError{"missing command (encrypt or decrypt)"};

    Arguments parsed;
    const std::string_view first = args[0];
    // A fresh Arguments already holds Command::help, so it is returned unchanged. Words after a
    // leading --help or --version are not looked at.
    if (is_help(first)) return parsed;
    if (first == "--version") {
        parsed.command = Command::version;
        return parsed;
    }
    if (first == "encrypt") {
        parsed.command = Command::encrypt;
    } else if (first == "decrypt") {
        parsed.command = Command::decrypt;
    } else if (first.starts_with("-")) {
        return UsageError{"unknown option '" + std::string(first) + "'"};
    } else {
        return UsageError{"unknown command '" + std::string(first) + "'"};
    }

    // Once set, each later word is a file, whatever it looks like: `encrypt -- -0 --verify` gives
    // the files "-0" and "--verify".
    bool options_ended = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view word = args[i];
        // A lone "-" is an ordinary name; "--" lets names that start with "-" through.
        if (options_ended || word == "-" || !word.starts_with("-")) {
            parsed.files.emplace_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else if (is_help(word)) {
            // Help wins over anything that follows and over a missing file list, but a mistake
            // further left has already been returned by then.
            parsed.command = Command::help;
            return parsed;
        } else if (word == "--password-stdin") {
            parsed.password_from_stdin = true;
        } else if (word == "--verify") {
            parsed.verify = true;
        } else if (word == "-0" || word == "--null") {
            // Covers the whole run, wherever it stands among the files; giving it twice changes
            // nothing.
            parsed.path_ending = PathEnding::nul;
        } else if (word == kOutputDir || word.starts_with(std::string(kOutputDir) + "=")) {
            // The "=" is part of the prefix test, so a longer word such as "--output-dirs" falls
            // through to the unknown option error.
            std::string_view value;
            if (word == kOutputDir) {
                if (i + 1 == args.size()) return UsageError{"--output-dir needs a folder"};
                // The increment uses up the next word, so the loop does not take it for a file as
                // well. It is accepted as it stands, even when it starts with "-".
                value = args[++i];
            } else {
                // The name has 12 characters, so "--output-dir=out" is cut at 13, just past the
                // "=". A bare "--output-dir=" gives an empty value, which the next check refuses.
                value = word.substr(kOutputDir.size() + 1);
            }
            if (value.empty()) return UsageError{"--output-dir needs a folder"};
            // Two folders would leave it unclear where the files went.
            if (parsed.output_dir) return UsageError{"--output-dir given twice"};
            // Copied into a string, because `value` only points into the caller's words.
            parsed.output_dir = std::string(value);
        } else {
            return UsageError{"unknown option '" + std::string(word) + "'"};
        }
    }
    if (parsed.files.empty()) return UsageError{"no files given"};
    return parsed;
}

std::string_view usage_text() {
    return "Usage:\n"
           "  cloakwing-cli encrypt [--output-dir DIR] [--password-stdin] [--verify] [-0] FILE...\n"
           "  cloakwing-cli decrypt [--output-dir DIR] [--password-stdin] [--verify] [-0] FILE...\n"
           "  cloakwing-cli --help | --version\n"
           "\n"
           "Protects files with a password. Encrypting turns each FILE into FILE.enc in the\n"
           "output folder; decrypting brings each FILE.enc back as FILE in the output folder.\n"
           "Existing files are never overwritten: a numbered name such as \"report (2).pdf\"\n"
           "is taken instead.\n"
           "\n"
           "Options:\n"
           "  --output-dir DIR   where the results go, made with its parents when missing\n"
           "                     (default: ./EncryptedFiles or ./DecryptedFiles)\n"
           "  --password-stdin   read the password from the first line of standard input\n"
           "                     instead of asking on the terminal\n"
           "  --verify           read each result back from the disk before it gets its\n"
           "                     name, and fail the file unless it holds exactly what was\n"
           "                     read (slower; off by default)\n"
           "  -0, --null         end each path printed with a NUL byte instead of a line\n"
           "                     break, and print it exactly as it is\n"
           "  -h, --help         show this help\n"
           "  --version          show the version\n"
           "\n"
           "Encryption needs exactly 8 characters with at least one uppercase letter and one\n"
           "punctuation character; decryption needs at least 4 characters.\n"
           "\n"
           "Each file written is printed on standard output, one path per line, with control\n"
           "characters escaped (\\n, \\x1b, and \\\\ for a backslash); problems go to\n"
           "standard error, one line each, naming the file. Results go only to the output\n"
           "folder: a file that cannot be written there fails.\n"
           "Exit status: 0 all files done, 1 some file failed, 2 usage error or refused\n"
           "password.\n";
}

}  // namespace cloakwing::cli
