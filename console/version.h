#ifndef FYLOX_CONSOLE_VERSION_H_
#define FYLOX_CONSOLE_VERSION_H_

/// The program's name and version, written the same way wherever it shows:
/// the title box, the identification line, --version, --help and the
/// reports' footer. A new version is this one edit.
constexpr char kProgramVersion[] = "Fylox v1.1";
constexpr int kProgramVersionLength = sizeof kProgramVersion - 1;

#endif  // FYLOX_CONSOLE_VERSION_H_
