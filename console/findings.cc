/*
 * Words each finding of a check and each planned outcome of a report, as text put piece by piece
 * to the Words writer that the caller hands in. The functions keep no state and decide nothing
 * about whether a finding applies: the caller has judged that and passes the numbers, codes and
 * texts to name. The pieces appear in the order they are put, so the order of calls in a function
 * is the order of the sentence. Bytes from the board's files mostly pass through cp437_words,
 * which turns them into UTF-8, while the program's own words go out as they are. No function ends
 * its line; that is left to the caller.
 */
#include "console/findings.h"

#include <cinttypes>

#include "console/messages.h"
#include "platform/text/cp437.h"

namespace {

// The advice that closes all three separator findings. It begins with a verb because each of them
// puts it after "; " through a "%s".
constexpr char kWriteASeparator[] =
    "write the character that groups digits, such as \",\"";

}  // namespace

// The mark is the three bytes EF BB BF, so of a four-character code only the last place is left
// for the line's real first character.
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

// The character is given as its number, a TAB as "code 9", since the byte itself could move the
// cursor instead of being seen.
void separator_control_words(int code, const Words& out) {
  words_format(out,
               "configuration line 3 starts with a control character (code "
               "%d), which the reports put between groups of digits; %s",
               code, kWriteASeparator);
}

// `code` is the value of the first byte alone. A no-break space in UTF-8 is the bytes 194 and 160,
// so the finding names 194, and the reports put 194 without the 160 that completes it.
void separator_utf8_lead_words(int code, const Words& out) {
  words_format(out,
               "configuration line 3 starts with byte %d, the first of a "
               "UTF-8 character of two or more bytes (a no-break space from "
               "a UTF-8 editor, say), of which the reports put only that "
               "byte between groups of digits; %s",
               code, kWriteASeparator);
}

namespace {

// The cast matters where char is signed: a code page 437 letter from 0x80 up would be negative
// there, compare below 0x20 and be taken for a control character.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// "areas file line <line>: " and the line's text, quoted.
void line_start_words(int line, std::string_view text, const Words& out) {
  // Ends right after the closing quote, so whatever follows must bring its own leading blank.
  words_format(out, "areas file line %d: ", line);
  quoted_cp437_words(text, out);
}

// `code` (four characters), one blank and `title` with every control
// character a blank: how a line is written so that it titles `code`.
void line_as_it_should_be_words(const char* code, std::string_view title,
                                const Words& out) {
  // With code "AB  " and title "Old games" this gives "AB   Old games" in quotes: four characters
  // of code, the skipped fifth, then the title.
  words_put(out, "write it as \"");
  cp437_words(code, out);
  words_put(out, " ");
  for (const char c : title) {
    // The view covers one character and needs no terminator. Each control character becomes
    // exactly one blank, so the title keeps its length.
    cp437_words(std::string_view(is_control(c) ? " " : &c, 1), out);
  }
  words_put(out, "\"");
}

// A line whose first word `word` is `code` but for what `how` says.
struct CodeDifference {
  // Brings its own punctuation and ends in a blank, as the quoted word comes directly after it;
  // the tail likewise ends in "; " for the advice that follows.
  const char* lead;  // after "titles nothing"
  const char* tail;  // after the conference's code
};

// For the line "ab   Games" with word "ab" and code "AB  ", the sentence runs: titles nothing, its
// code "ab" is this conference's "AB  ", then the tail, then the line written as "AB   Games".
void line_code_is_words(int line, std::string_view text, std::string_view word,
                        const char* code, std::string_view meant_title,
                        CodeDifference how, const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " titles nothing");
  words_put(out, how.lead);
  quoted_cp437_words(word, out);
  words_put(out, " is this conference's ");
  quoted_cp437_words(code, out);
  words_put(out, how.tail);
  line_as_it_should_be_words(code, meant_title, out);
}

}  // namespace

// Converts byte by byte, as each code page 437 byte is one character of at most three bytes in
// UTF-8, which `glyph` holds. The byte 0x82, for example, goes out as C3 A9. The length is passed
// along, so no terminator is needed.
void cp437_words(std::string_view text, const Words& out) {
  for (const char c : text) {
    char glyph[4];
    words_put(out, glyph, cp437_to_utf8(static_cast<unsigned char>(c), glyph));
  }
}

// The quotes keep the blanks that pad a code visible, as in "A   ".
void quoted_cp437_words(std::string_view text, const Words& out) {
  words_put(out, "\"");
  cp437_words(text, out);
  words_put(out, "\"");
}

void configuration_marked_words(const Words& out) {
  words_put(out,
            "the configuration starts with a UTF-8 byte-order mark, which is "
            "read as the start of the filebase's path; save the file without "
            "it");
}

// Quotes the shared constant instead of repeating its text, so a change to that message carries
// over to this finding.
void filebase_empty_words(const Words& out) {
  words_format(out,
               "the filebase holds no record, so a run refuses it (\"%s\") "
               "rather than list every area as empty",
               kFilebaseEmptyText);
}

void areas_ended_early_words(int line, const Words& out) {
  words_format(out,
               "areas file line %d holds a Ctrl-Z, which ends the file for "
               "DOS and for a run, so the lines after it (added with >>, "
               "say) are never read; remove the Ctrl-Z",
               line);
}

// Does not test the size itself; the caller must have found a remainder. A file of 1200 bytes with
// 567-byte records, for instance, holds two records and 66 bytes more.
void filebase_partial_words(int64_t size, int record_size, const Words& out) {
  words_format(out,
               "the filebase holds %" PRId64
               " bytes, not a whole number of %d-byte records",
               size, record_size);
}

void conference_data_partial_words(int64_t size, int record_size,
                                   const Words& out) {
  words_format(out,
               "the conference data file holds %" PRId64
               " bytes, not a whole number of %d-byte records",
               size, record_size);
}

void data_files_swapped_words(const Words& out) {
  words_put(out,
            "configuration lines 1 and 2 may be swapped: line 1 names the "
            "filebase, line 2 the conference data file");
}

// `read_code` is what the line's first four characters give, `code` the one it was meant for: " AB
// Games" is read as " AB ", which differs from "AB  ".
void line_starts_with_blank_words(int line, std::string_view text,
                                  const char* read_code, const char* code,
                                  std::string_view meant_title,
                                  const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " titles nothing: it starts with a blank, so its code is ");
  quoted_cp437_words(read_code, out);
  words_put(out, " and not this conference's ");
  quoted_cp437_words(code, out);
  words_put(out, "; ");
  line_as_it_should_be_words(code, meant_title, out);
}

// `word` is the part before the control character. In "AB", TAB, "Games" the four characters read
// are "AB", the TAB and "G", which cannot equal "AB  ".
void line_code_ends_in_control_words(int line, std::string_view text,
                                     std::string_view word, const char* code,
                                     std::string_view meant_title,
                                     const Words& out) {
  line_start_words(line, text, out);
  words_put(out,
            " titles nothing: a control character (a TAB, say) follows its "
            "code ");
  quoted_cp437_words(word, out);
  words_put(out, ", where blanks must fill the code to four characters; ");
  line_as_it_should_be_words(code, meant_title, out);
}

void line_code_case_words(int line, std::string_view text,
                          std::string_view word, const char* code,
                          std::string_view meant_title, const Words& out) {
  line_code_is_words(line, text, word, code, meant_title,
                     {": its code ",
                      " only when case is ignored, and codes must match "
                      "exactly; "},
                     out);
}

// For the line "A Games" the word is "A" and the code "A   "; the corrected line restores the
// three missing blanks before the fifth.
void line_code_unpadded_words(int line, std::string_view text,
                              std::string_view word, const char* code,
                              std::string_view meant_title, const Words& out) {
  line_code_is_words(line, text, word, code, meant_title,
                     {"; its code ", " without its blanks; "}, out);
}

// `line` is the later of the two and its title is the one that holds; `earlier` is the line whose
// title was lost.
void line_titles_again_words(int line, std::string_view text, const char* code,
                             int earlier, const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " titles ");
  quoted_cp437_words(code, out);
  words_format(out,
               " again, replacing the title line %d gave it; remove one of "
               "the two lines",
               earlier);
}

// The line "GAMEWorld" has code "GAME" and, with its fifth character skipped, title "orld". If
// `meant_title` points to "World", the advice is "GAME World"; if it is null, no corrected line is
// offered and the rule is stated instead.
void line_without_fifth_blank_words(int line, std::string_view text,
                                    const char* code, std::string_view title,
                                    const std::string_view* meant_title,
                                    const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " has no blank after its code ");
  quoted_cp437_words(code, out);
  words_put(out, ", so its title is ");
  quoted_cp437_words(title, out);
  if (meant_title != nullptr) {
    words_put(out, "; ");
    line_as_it_should_be_words(code, *meant_title, out);
  } else {
    words_put(out, "; the fifth character is always skipped");
  }
}

// `title` may still hold its control characters, as line_as_it_should_be_words blanks them. The
// view of `control` points at the parameter itself, which lives until this function returns.
void title_control_words(int line, std::string_view text, const char* code,
                         std::string_view title, char control,
                         const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " holds a control character (a TAB, say) in the title of ");
  quoted_cp437_words(code, out);
  words_put(out, ", which the reports show as ");
  quoted_cp437_words(std::string_view(&control, 1), out);
  words_put(out, "; ");
  line_as_it_should_be_words(code, title, out);
}

// The same title goes out twice: raw, as it was meant, and through cp437_words, as the reports
// show it. A title holding C3 A9 reads as "é" the first time and as "├⌐" the second.
void title_utf8_words(int line, std::string_view text, const char* code,
                      std::string_view title, const Words& out) {
  line_start_words(line, text, out);
  words_put(out, " is UTF-8: the title of ");
  quoted_cp437_words(code, out);
  // As it was meant, its bytes as they are: they are UTF-8 already.
  words_put(out, " is meant as \"");
  words_put(out, title.data(), title.size());
  words_put(out, "\", but the reports are code page 437 and show ");
  quoted_cp437_words(title, out);
  words_put(out, "; convert the areas file with iconv -f UTF-8 -t CP437");
}

// The 35 is part of the text, so it has to be changed together with the length titles are cut to.
void title_cut_words(int line, const char* code, int length,
                     std::string_view title, const Words& out) {
  words_format(out, "areas file line %d: the title of ", line);
  quoted_cp437_words(code, out);
  words_format(out, " has %d characters and is cut to 35: ", length);
  quoted_cp437_words(title, out);
  words_put(out, "; shorten it");
}

// Needs a count of at least 1. `count` is the full number, but at most the first three entries of
// `named` are read: 5 conferences starting 1, 4, 7 give "conferences 1, 4, 7 and 2 more, ". Each
// form ends in ", " so that a sentence can go on after it.
void conferences_words(const int16_t* named, int count, const Words& out) {
  if (count == 1) {
    words_format(out, "conference %d, ", named[0]);
    return;
  }
  words_format(out, "conferences %d", named[0]);
  if (count == 2) {
    words_format(out, " and %d, ", named[1]);
  } else if (count == 3) {
    words_format(out, ", %d and %d, ", named[1], named[2]);
  } else {
    words_format(out, ", %d, %d and %d more, ", named[1], named[2], count - 3);
  }
}

// `stored` is the code as the conference has it and `code` what is left of it: "GAMES" against
// "GAME".
void slot_code_long_words(int slot, std::string_view stored, const char* code,
                          const Words& out) {
  words_format(out, "slot %d: code ", slot);
  quoted_cp437_words(stored, out);
  words_put(out, " has more than four characters; only ");
  quoted_cp437_words(code, out);
  words_put(out,
            " is kept, and no filebase record can match it; give the area a "
            "code of at most four characters");
}

void slot_code_repeated_words(int slot, const char* code, int first,
                              const Words& out) {
  words_format(out, "slot %d: code ", slot);
  quoted_cp437_words(code, out);
  words_format(out,
               " is also in slot %d; only slot %d counts files; remove one of "
               "them from the conference's list",
               first, first);
}

// Only for 0 or 1 areas: any count other than 0 is worded as 1.
void too_few_areas_words(int conference, size_t areas, const Words& out) {
  if (areas == 0) {
    words_format(out,
                 "conference %d lists no area code, so a run refuses it "
                 "(\"%s\") and --all leaves it out; give the conference its "
                 "file areas in the board's setup",
                 conference, kTooFewAreasText);
  } else {
    words_format(out,
                 "conference %d lists only 1 area code, so a run refuses it "
                 "(\"%s\") and --all leaves it out; a conference is listed "
                 "with two or more areas",
                 conference, kTooFewAreasText);
  }
}

// A negative `conference` means there is no number to name. Conference 0 is a real one, hence the
// test for zero or more.
void nothing_titled_words(int conference, const Words& out) {
  constexpr char kGiveTitles[] = "give the areas titles in the areas file";
  if (conference >= 0) {
    words_format(out,
                 "conference %d has no area titled, so its reports would "
                 "have no rows; %s",
                 conference, kGiveTitles);
  } else {
    words_format(out,
                 "no area is listed, so the reports would have no rows; %s",
                 kGiveTitles);
  }
}

void untitled_codes_heading_words(const Words& out) {
  words_put(out,
            "Untitled codes, as areas-file lines to complete with a title:");
}

// Put without quotes, so the line can be copied into the areas file as it is: the four-character
// code and the blank fill five places, and the title is typed right after.
void untitled_code_line_words(const char* code, const Words& out) {
  cp437_words(code, out);
  words_put(out, " ");
}

void unclaimed_codes_heading_words(const Words& out) {
  words_put(out,
            "Filebase codes of no conference, whose files no report shows:");
}

// A null `code` stands for the records whose codes are too long to be told apart here; the words
// in brackets carry no quotes, so they are not mistaken for a code.
void unclaimed_code_words(const char* code, int64_t files, const Words& out) {
  if (code != nullptr) {
    quoted_cp437_words(code, out);
  } else {
    words_put(out, "(five or more characters)");
  }
  words_format(out, "  %" PRId64 " records", files);
}

void more_unclaimed_codes_words(int more, const Words& out) {
  words_format(out, "and %d more codes", more);
}

void records_not_held_words(int64_t records, int held, const Words& out) {
  words_format(out,
               "and %" PRId64
               " records of further codes, past the %d codes the check counts",
               records, held);
}

// Has no subject of its own, so it can follow a colon, as in reports_not_opened_words.
void open_files_short_words(long needed, long limit, const Words& out) {
  words_format(out,
               "too many open files (the run holds up to %ld files open at "
               "once, and the open-file limit is %ld, ulimit -n)",
               needed, limit);
}

// Starts from the general wording for the reason, then the switch keeps it, replaces it with a
// closer one, or sets `error`. A nonzero `error` wins over `why` at the end, so a case must set it
// only when the system's words are to be shown.
void plan_reason_words(const ReplacementPlan& plan, const Words& out) {
  const char* why = in_place_reason(plan.reason);
  int error = 0;  // the system's words for it, where they are the reason
  switch (plan.reason) {
    case ReplacementReason::kOtherLinks:
    case ReplacementReason::kOwnerNotGiven:
    case ReplacementReason::kHeldByAnother:
      break;
    case ReplacementReason::kAttributesUnknown:
      // The plan reads them only; whether each can be given is known when
      // a run tries.
      why = "its attributes could not be read";
      break;
    case ReplacementReason::kDirectoryNotWritable:
      // No user may write a read-only file system: the run's own words,
      // not the user's rights.
      if (plan.error == kFileReadOnlySystem) {
        error = plan.error;
        break;
      }
      // Written out and returned from here, because this sentence carries two arguments and cannot
      // be held in `why`.
      words_format(out, "its directory %s may not be written by %s",
                   plan.directory, plan.user);
      return;
    case ReplacementReason::kKept:
    case ReplacementReason::kLinkNotFollowed:
      // The plan's own text is closer to the case than the general wording, which stays when there
      // is none.
      if (plan.refusal != nullptr) why = plan.refusal;
      break;
    case ReplacementReason::kFileError:
    case ReplacementReason::kNone:
      // For an outcome other than refused the general wording stands.
      if (plan.outcome == ReplacementOutcome::kRefused) {
        if (plan.refusal != nullptr) {
          why = plan.refusal;
        } else {
          // A plan without an error number falls back to the input/output error; with 0 the block
          // below would be skipped and the general wording shown for a refusal.
          error = plan.error != 0 ? plan.error : kFileInputOutputError;
        }
      }
      break;
  }
  if (error != 0) {
    // The system's words for an error, which name no path.
    char reason[256];
    file_error_reason(error, reason, sizeof reason);
    words_put(out, reason);
    return;
  }
  words_put(out, why);
}

// A reason follows only where the report is not simply replaced or created; `replaces` alone tells
// those two apart.
void report_plan_words(const ReplacementPlan& plan, const Words& out) {
  switch (plan.outcome) {
    case ReplacementOutcome::kReplaced:
      words_put(out, plan.replaces ? "replaced" : "created");
      break;
    case ReplacementOutcome::kInPlace:
      words_put(out, "rewritten in place: ");
      plan_reason_words(plan, out);
      break;
    case ReplacementOutcome::kRefused:
      words_put(out, "refused: ");
      plan_reason_words(plan, out);
      break;
  }
}

// `count` includes the report named first: "DIR1" with a count of 3 gives "DIR1 and 2 more".
void reports_named_words(const char* first, int count, const Words& out) {
  words_put(out, first);
  if (count > 1) words_format(out, " and %d more", count - 1);
}

// `run` names what fails and must fit before "fails", such as "the run". One plan's reason speaks
// for all `count` reports, so they should share it.
void reports_refused_words(const char* first, int count, const char* run,
                           const ReplacementPlan& plan, const Words& out) {
  reports_named_words(first, count, out);
  words_format(out, " would be refused, so %s fails: ", run);
  plan_reason_words(plan, out);
}

// The phrase has no verb of its own, so it suits one report as well as several.
void reports_in_place_words(const char* first, int count,
                            const ReplacementPlan& plan, const Words& out) {
  reports_named_words(first, count, out);
  words_put(out, " rewritten in place: ");
  plan_reason_words(plan, out);
}

// All four numbers are ints, so the compiler cannot notice two of them swapped; their order is
// that of the sentence.
void planned_totals_words(int created, int replaced, int in_place, int refused,
                          const Words& out) {
  words_format(out,
               "%d created, %d replaced, %d rewritten in place, %d refused",
               created, replaced, in_place, refused);
}

void reports_not_opened_words(const char* run, long needed, long limit,
                              const Words& out) {
  words_format(out, "the reports could not be opened, so %s fails: ", run);
  open_files_short_words(needed, limit, out);
}

void reports_too_large_words(const char* first, int count, const char* run,
                             int64_t size, int64_t limit, const Words& out) {
  reports_named_words(first, count, out);
  words_format(out,
               " could not be written, so %s fails: file too large (%" PRId64
               " bytes, past the file-size limit of %" PRId64 ", ulimit -f)",
               run, size, limit);
}

void files_past_free_bytes_words(const char* run, int64_t bytes, int64_t free,
                                 const Words& out) {
  words_format(out,
               "the new files would not fit, so %s fails: disk full (they "
               "take %" PRId64
               " bytes at the least, and the current directory's "
               "file system has %" PRId64 " left)",
               run, bytes, free);
}

// A file system can run out of room for new files while bytes are still free, and the system calls
// that a full disk too, hence the same words with a count of files in place of bytes.
void files_past_free_files_words(const char* run, int files, int64_t free,
                                 const Words& out) {
  words_format(out,
               "the new files would not fit, so %s fails: disk full (%d "
               "new files, and the current directory's file system has room "
               "for %" PRId64 " more)",
               run, files, free);
}
