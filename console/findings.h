#ifndef FYLOX_CONSOLE_FINDINGS_H_
#define FYLOX_CONSOLE_FINDINGS_H_

#include "console/words.h"

/// The words of what the inputs hold that a run warns of as much as the
/// check does, each without the mark before it ("! " on a run's console,
/// "warning: " in the check) and without a line end, so that both say the
/// same.

/// The areas file starts with a UTF-8 byte-order mark.
void areas_marked_words(const Words& out);

/// The separator is configuration line 3's line end (the line is empty).
void separator_line_end_words(const Words& out);

/// The separator is the control character `code`.
void separator_control_words(int code, const Words& out);

/// The separator is byte `code`, which starts a UTF-8 character of two or
/// more bytes.
void separator_utf8_lead_words(int code, const Words& out);

#endif  // FYLOX_CONSOLE_FINDINGS_H_
