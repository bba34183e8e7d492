// Writes ICU's Uppercase property as "{first, last}," ranges to the file named by its
// argument, for builds that have no ICU to link.

#include <unicode/uchar.h>
#include <unicode/uvernum.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_uppercase_table OUTPUT\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Unicode %s's Uppercase property, from ICU %s.\n", U_UNICODE_VERSION,
                 U_ICU_VERSION);
    int first = -1;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE + 1; ++c) {
        const bool upper = c <= UCHAR_MAX_VALUE && u_hasBinaryProperty(c, UCHAR_UPPERCASE);
        if (upper && first < 0) first = c;
        if (!upper && first >= 0) {
            std::fprintf(out, "{0x%04X, 0x%04X},\n", first, c - 1);
            first = -1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
