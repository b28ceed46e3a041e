#include "console/findings.h"

namespace {

constexpr char kWriteASeparator[] =
    "write the character that groups digits, such as \",\"";

}  // namespace

void areas_marked_words(const Words& out) {
  words_put(out,
            "the areas file starts with a UTF-8 byte-order mark, which is "
            "read as part of its first line's code, so that line titles "
            "nothing; save the file without it");
}

void separator_line_end_words(const Words& out) {
  words_format(out,
               "configuration line 3 is empty, so the separator is its line "
               "end and every grouped number in the reports breaks across "
               "lines; %s",
               kWriteASeparator);
}

void separator_control_words(int code, const Words& out) {
  words_format(out,
               "configuration line 3 starts with a control character (code "
               "%d), which the reports put between groups of digits; %s",
               code, kWriteASeparator);
}

void separator_utf8_lead_words(int code, const Words& out) {
  words_format(out,
               "configuration line 3 starts with byte %d, the first of a "
               "UTF-8 character of two or more bytes (a no-break space from "
               "a UTF-8 editor, say), of which the reports put only that "
               "byte between groups of digits; %s",
               code, kWriteASeparator);
}
