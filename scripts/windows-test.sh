#!/usr/bin/env bash
# The Windows leg: builds the core and cloakwing-cli for 64-bit Windows with mingw-w64 into
# build-windows/, then runs the core suite and the command-line suite against the real
# cloakwing-cli.exe under Wine (a private prefix in build-windows/wine, no display needed).
# Needs a Linux build first (default build/): it supplies the Uppercase table and the
# command-line suite that drives the .exe.  Usage: scripts/windows-test.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
linux_build=${1:-build}
windows_build=build-windows

prefix=$(scripts/windows-toolchain.sh | tail -n1)
cmake --build "$linux_build" --target cloakwing_uppercase_table cloakwing-cli cloakwing-cli-tests \
  cloakwing-cli-verify-tests

export WINEPREFIX=$repo/$windows_build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps its server's socket folder, wine-<hash>, in TMPDIR and leaves it there: it goes in
# the build folder, so a run leaves /tmp as it found it.
export TMPDIR=$repo/$windows_build/tmp
mkdir -p "$TMPDIR"
unset DISPLAY
. scripts/cross-build-folder.sh
configure_against "$prefix" "$windows_build" -S . -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCLOAKWING_WINDOWS_PREFIX="$prefix" -DCLOAKWING_BUILD_UI=OFF -DCLOAKWING_BUILD_BENCH=OFF \
  -DCLOAKWING_UPPERCASE_TABLE="$repo/$linux_build/core/uppercase_ranges.inc" \
  -DOPENSSL_ROOT_DIR="$prefix/openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
  -DCMAKE_PREFIX_PATH="$prefix/googletest;$prefix/json"
# Test discovery runs the test program under Wine, which makes the prefix the first time.
cmake --build "$windows_build"
# One Wine process for each suite: ctest would start one per case.
/usr/lib/wine/wine64 "$windows_build/cloakwing-core-tests.exe"
/usr/lib/wine/wine64 "$windows_build/cloakwing-cli-lib-tests.exe"

# The command-line suite, driving cloakwing-cli.exe. Left out, with the reason:
skipped=(
  # Wine gives a program on a pseudo-terminal no console to prompt on.
  'CliTerminalTest.*'
  # Signals: Wine's programs get no SIGINT or file-size limit as Windows ones would get Ctrl-C;
  # the Windows form of Ctrl-C (SetConsoleCtrlHandler) needs a real console. The Linux kill case
  # looks for the program's open files in /proc, where the wrapper below stands in its place;
  # CliFileSafety.AKilledWindowsDecryptionLeavesItsTemporaryHiddenForTheNextRun kills Wine's.
  'CliFileSafety.ADecryptionKilledHalfwayLeavesNothingReadable'
  'CliFileSafety.AFileSizeLimitIsAFailureNotACrash'
  'CliProcess.*'
  # Unix permission bits, the umask and POSIX ACLs: Windows has access rules instead
  # (owner-only while written).
  'CliFileSafety.OutputsKeepTheirInputsReadAndWriteBitsBothWays'
  'CliFileSafety.OutputsAreNeverWiderThanTheUmaskNorWritableByGroupOrOthers'
  'CliFileSafety.AnAclsMaskIsNotWidenedIntoGroupBits'
  # Folders judged by their Unix owner and mode bits, and links refused as the last part of a
  # default folder: Windows keeps the path and judges neither (core/files/open_folder.h).
  'CliFileSafety.OutputFoldersOthersControlAreRefusedWithTheReason'
  'CliFileSafety.ALinkAsTheDefaultFolderIsRefusedButANamedOneIsFollowed'
  # Unix sockets and symbolic link loops, which Wine shows a Windows program as I/O errors.
  'CliTest.ASocketOrALoopOfLinksIsSaidForWhatItIs'
  # Names with control characters or backslashes, which no Windows file can have.
  'CliReporting.WrittenPathsKeepToOneLineAndCarryNoControlCharacters'
  'CliReporting.NullEndedOutputGivesTheExactBytes'
  'CliReporting.FailureLinesNameTheirFileEscaped'
  'CliReporting.FailureReasonsAreEscapedToo'
  # Escapes printed with a backslash ("\u202E"): the wrapper that turns Wine's paths back into
  # Unix ones turns that backslash into a slash as well. The escaping itself is the core's,
  # and the core suite runs it under Wine.
  'CliReporting.NamesThatReadAsOthersAreShownByTheirCharacters'
  # Standard output reaches /dev/full through the wrapper that turns Wine's paths back into
  # Unix ones, so the wrapper meets the full device, not the program.
  'CliReporting.AnOutputThatCannotBeWrittenFailsTheRunAndSaysSo'
  # The same wrapper keeps standard output open and read whatever the case does to it.
  'CliReporting.AStandardOutputThatIsGoneSpoilsNoFileAndFailsTheRun'
  # Linux's own files and links: /proc and /sys, and a symbolic link as the output folder.
  'CliFileSafety.KernelFilesWithoutAFixedSizeAreRefusedAsSuch'
  'CliTest.AnOutputFolderThatIsALinkToNothingIsNamedAsSuch'
  # A full disk made as a small Linux mount: under Wine the failure surfaces at the rename
  # as "File not found" rather than at the write. Not yet looked into on real Windows.
  'CliFileSafety.AFullDiskAndAWrongPasswordAreToldApart'
)
filter=$(IFS=:; echo "${skipped[*]}")
CLOAKWING_WINDOWS_CLI="$repo/$windows_build/cloakwing-cli.exe" \
  CLOAKWING_CLI="$repo/tests/cli/windows_program.sh" \
  "$linux_build/cloakwing-cli-tests" --gtest_filter="-$filter"
# --verify reads each result back before it is named, which the window always does. The other
# cases of that suite damage the read-back through a Linux preload, which a Windows program
# does not load.
CLOAKWING_WINDOWS_CLI="$repo/$windows_build/cloakwing-cli.exe" \
  CLOAKWING_CLI="$repo/tests/cli/windows_program.sh" \
  "$linux_build/cloakwing-cli-verify-tests" --gtest_filter='CliVerify.AVerifiedRoundTripGivesBackTheSameBytes'
/usr/lib/wine/wineserver -k 2>/dev/null || true
