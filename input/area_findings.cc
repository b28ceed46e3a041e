#include "input/area_findings.h"

#include <algorithm>
#include <cstring>

#include "platform/text/ascii.h"
#include "stats/record_fields.h"

namespace {

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Where `part`, which starts in the line or just past its end, is in
// `text`, the line without its line end: a title that would start past a
// short line's end is empty at that end.
TextSpan span_in(std::string_view text, const char* part, size_t length) {
  const size_t at = static_cast<size_t>(part - text.data());
  if (at >= text.size()) return {static_cast<uint16_t>(text.size()), 0};
  return {static_cast<uint16_t>(at), static_cast<uint16_t>(length)};
}

TextSpan span_in(std::string_view text, std::string_view part) {
  return span_in(text, part.data(), part.size());
}

// What a line's text means when it is written for a person: the code is its
// first word, after any blanks, up to a blank or a control character (a
// TAB); the title is the rest after those.
struct MeantLine {
  std::string_view word;
  std::string_view title;
};

MeantLine meant_line(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || is_control(text[at]))) ++at;
  size_t end = at;
  while (end < text.size() && text[end] != ' ' && !is_control(text[end])) {
    ++end;
  }
  size_t title = end;
  while (title < text.size() &&
         (text[title] == ' ' || is_control(text[title]))) {
    ++title;
  }
  return {text.substr(at, end - at), text.substr(title)};
}

// Whether `title` is text in UTF-8 that is not plain ASCII: then it was
// written by an editor of today, and its letters show as other ones in code
// page 437.
bool reads_as_utf8(std::string_view title) {
  bool beyond_ascii = false;
  for (size_t i = 0; i < title.size();) {
    const auto byte = static_cast<unsigned char>(title[i]);
    size_t length = 1;
    if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0x80) {
      return false;
    }
    if (length > 1) {
      if (i + length > title.size()) return false;
      for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(title[i + k]);
        if ((next & 0xC0) != 0x80) return false;
      }
      beyond_ascii = true;
    }
    i += length;
  }
  return beyond_ascii;
}

// The four bytes of a code as one number, as they are or with their letters
// upper-cased. Two codes of four characters are equal exactly when their
// keys are, and equal when case is ignored when their folded keys are.
uint32_t key_of(const char* code) {
  return read_u32(reinterpret_cast<const unsigned char*>(code));
}

uint32_t folded_key_of(const char* code) {
  const char upper[kAreaCodeLength] = {
      ascii_upper(code[0]), ascii_upper(code[1]), ascii_upper(code[2]),
      ascii_upper(code[3])};
  return key_of(upper);
}

// The conference's codes as keys, in slot order: each of the areas file's
// lines is looked up in them, and a short array of numbers is gone through
// many times faster than the table's entries. Most lines are of other
// conferences' codes; one bit of 256 for each folded key, which a code
// equal to one of them (as it is or when case is ignored) also has, passes
// over most of those without a look at the keys.
struct CodeKeys {
  std::array<uint32_t, kMaxAreas> exact;
  std::array<uint32_t, kMaxAreas> folded;
  size_t count;
  std::array<uint64_t, 4> bits;
};

unsigned bit_of(uint32_t folded) { return (folded * 0x9E3779B1u) >> 24; }

CodeKeys code_keys_of(const AreaTable& table) {
  CodeKeys keys{};
  keys.count = table.count;
  for (size_t i = 0; i < table.count; ++i) {
    keys.exact[i] = key_of(table.entries[i].code);
    keys.folded[i] = folded_key_of(table.entries[i].code);
    const unsigned bit = bit_of(keys.folded[i]);
    keys.bits[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  return keys;
}

// False when no code of the table folds to `folded`: then none is equal to
// the code it is of, as it is or when case is ignored.
bool may_hold(const CodeKeys& keys, uint32_t folded) {
  const unsigned bit = bit_of(folded);
  return (keys.bits[bit / 64] >> (bit % 64) & 1) != 0;
}

// The first slot at `from` or after whose key is `key`, or -1: for the exact
// keys, what area_table_find_exact finds.
int find_key(const std::array<uint32_t, kMaxAreas>& keys, size_t count,
             uint32_t key, size_t from = 0) {
  for (size_t i = from; i < count; ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// A finding about `text`, areas-file line `line`, for `code`, with the
// parts every kind may word.
AreaLineFinding line_finding(AreaLineFinding::Kind kind, int line,
                             const char* code, std::string_view text,
                             std::string_view title) {
  AreaLineFinding finding{};
  finding.kind = kind;
  finding.line = line;
  finding.code = pad_area_code(code, kAreaCodeLength);
  finding.text = text;
  finding.title = span_in(text, title);
  const MeantLine meant = meant_line(text);
  finding.word = span_in(text, meant.word);
  finding.meant_title = span_in(text, meant.title);
  return finding;
}

// A line that titles nothing, checked against the codes it may have been
// written for: whether it misses one of them, and why. False when it seems
// meant for none.
bool find_missed_line(const AreaTable& table, const CodeKeys& keys, int line,
                      std::string_view text, AreaLineFinding* finding) {
  const MeantLine meant = meant_line(text);
  if (meant.word.empty() || meant.word.size() > kAreaCodeLength) return false;
  const AreaCode padded = pad_area_code(meant.word.data(), meant.word.size());
  const uint32_t folded = folded_key_of(padded.text);
  if (!may_hold(keys, folded)) return false;
  int entry = find_key(keys.exact, keys.count, key_of(padded.text));
  const bool case_differs = entry < 0;
  if (case_differs) entry = find_key(keys.folded, keys.count, folded);
  if (entry < 0) return false;
  const std::string_view field = text.substr(0, kAreaCodeLength);
  AreaLineFinding::Kind kind = AreaLineFinding::kCodeUnpadded;
  if (!text.empty() && text[0] == ' ') {
    kind = AreaLineFinding::kLeadingBlank;
  } else if (std::any_of(field.begin(), field.end(), is_control) ||
             (meant.word.size() < text.size() &&
              is_control(text[meant.word.size()]))) {
    kind = AreaLineFinding::kControlAfterCode;
  } else if (case_differs) {
    kind = AreaLineFinding::kCaseDiffers;
  }
  *finding =
      line_finding(kind, line, table.entries[static_cast<size_t>(entry)].code,
                   text, text.substr(text.size()));
  finding->read_code = pad_area_code(field.data(), field.size());
  return true;
}

struct LastTitle {
  int line;       // the areas-file line that titled the entry last, or 0
  size_t length;  // of the title that line holds, before the cut
};

}  // namespace

SlotFindings find_slot_findings(const ConferenceRecord& record,
                                const AreaTable& table) {
  SlotFindings found{};
  for (size_t i = 0; i < table.count; ++i) {
    const std::string_view slot = conference_slot(record, i);
    SlotFinding finding{};
    finding.slot = static_cast<int>(i);
    std::memcpy(finding.stored, slot.data(), slot.size());
    finding.code = pad_area_code(table.entries[i].code, kAreaCodeLength);
    if (slot.size() > kAreaCodeLength) {
      finding.kind = SlotFinding::kLongCode;
      found.findings[found.count++] = finding;
    }
    const int first = area_table_find_exact(table, table.entries[i].code);
    if (first >= 0 && static_cast<size_t>(first) < i) {
      finding.kind = SlotFinding::kRepeated;
      finding.first_slot = first;
      found.findings[found.count++] = finding;
    }
  }
  return found;
}

int find_area_line_findings(DosText* areas, const AreaTable& table,
                            const AreaLineSink& sink) {
  int count = 0;
  const auto hand = [&](const AreaLineFinding& finding) {
    ++count;
    sink.found(sink.to, finding);
  };
  std::array<LastTitle, kMaxAreas> last_title{};
  const CodeKeys keys = code_keys_of(table);
  dos_text_rewind(areas);
  char line[kAreasLineSize];
  int number = 1;  // of the line in the file, a long line counted once
  for (; dos_text_read_line(areas, line, sizeof line);) {
    const int at = number;
    const std::string_view raw(line, std::strlen(line));
    if (!raw.empty() && raw.back() == '\n') ++number;
    std::string_view text = raw;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const AreaLine split = split_area_line(raw.data(), raw.size());
    const char* code = split.code;
    const uint32_t key = key_of(code);
    const int first = may_hold(keys, folded_key_of(code))
                          ? find_key(keys.exact, keys.count, key)
                          : -1;
    if (first < 0) {
      AreaLineFinding finding;
      if (find_missed_line(table, keys, at, text, &finding)) hand(finding);
      continue;
    }
    // The title as the reader takes it, which a line end never ends in.
    const std::string_view title(split.title, split.title_length);
    // A later line for a code replaces the title an earlier one gave it,
    // which the sysop rarely means: two lines for one area.
    const int earlier = last_title[static_cast<size_t>(first)].line;
    if (earlier != 0) {
      AreaLineFinding finding =
          line_finding(AreaLineFinding::kTitledAgain, at, code, text, title);
      finding.earlier_line = earlier;
      hand(finding);
    }
    for (int i = first; i >= 0; i = find_key(keys.exact, keys.count, key,
                                             static_cast<size_t>(i) + 1)) {
      last_title[static_cast<size_t>(i)] = LastTitle{at, split.title_length};
    }
    if (text.size() > kAreaCodeLength && text[kAreaCodeLength] != ' ') {
      AreaLineFinding finding = line_finding(AreaLineFinding::kNoBlankAfterCode,
                                             at, code, text, title);
      finding.rewritable = finding.word.length < kAreaCodeLength;
      hand(finding);
      continue;
    }
    const auto control = std::find_if(title.begin(), title.end(), is_control);
    if (control != title.end()) {
      AreaLineFinding finding =
          line_finding(AreaLineFinding::kControlInTitle, at, code, text, title);
      finding.control = *control;
      hand(finding);
    }
    if (reads_as_utf8(title)) {
      hand(line_finding(AreaLineFinding::kUtf8Title, at, code, text, title));
    }
  }
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    if (!area_is_titled(entry) || last_title[i].length <= kAreaTitleLength ||
        area_table_find_exact(table, entry.code) != static_cast<int>(i)) {
      continue;
    }
    const std::string_view title(entry.title, std::strlen(entry.title));
    AreaLineFinding finding =
        line_finding(AreaLineFinding::kTitleCut, last_title[i].line, entry.code,
                     title, title);
    finding.title_length = static_cast<int>(last_title[i].length);
    hand(finding);
  }
  return count;
}

bool same_area_line_finding(const AreaLineFinding& a,
                            const AreaLineFinding& b) {
  const auto same_span = [](TextSpan x, TextSpan y) {
    return x.at == y.at && x.length == y.length;
  };
  return a.kind == b.kind && a.line == b.line &&
         std::strcmp(a.code.text, b.code.text) == 0 && a.text == b.text &&
         same_span(a.title, b.title) && same_span(a.word, b.word) &&
         same_span(a.meant_title, b.meant_title) &&
         std::strcmp(a.read_code.text, b.read_code.text) == 0 &&
         a.earlier_line == b.earlier_line && a.title_length == b.title_length &&
         a.control == b.control && a.rewritable == b.rewritable;
}

namespace {

uint32_t finding_hash(const AreaLineFinding& finding) {
  uint32_t hash = 2166136261u;
  const auto mix = [&](unsigned char byte) {
    hash = (hash ^ byte) * 16777619u;
  };
  mix(finding.kind);
  for (int shift = 0; shift < 32; shift += 8) {
    mix(static_cast<unsigned char>(static_cast<uint32_t>(finding.line) >>
                                   shift));
  }
  for (const char c : finding.code.text) mix(static_cast<unsigned char>(c));
  for (const char c : finding.text) mix(static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

void area_line_notes_reset(AreaLineNotes* notes) {
  notes->count = 0;
  notes->not_kept = 0;
  notes->slots.fill(0);
  notes->pool_used = 0;
}

void area_line_notes_add(AreaLineNotes* notes, const AreaLineFinding& finding,
                         int16_t conference) {
  constexpr size_t kMask = AreaLineNotes::kSlots - 1;
  size_t slot = finding_hash(finding) & kMask;
  for (; notes->slots[slot] != 0; slot = (slot + 1) & kMask) {
    AreaLineNotes::Note& note =
        notes->notes[static_cast<size_t>(notes->slots[slot] - 1)];
    if (same_area_line_finding(note.finding, finding)) {
      if (note.conferences < 3) note.named[note.conferences] = conference;
      ++note.conferences;
      return;
    }
  }
  const size_t length = finding.text.size();
  if (notes->count == AreaLineNotes::kMost ||
      notes->pool_used + length > notes->pool.size()) {
    ++notes->not_kept;
    return;
  }
  char* text = notes->pool.data() + notes->pool_used;
  std::memcpy(text, finding.text.data(), length);
  notes->pool_used += length;
  AreaLineNotes::Note& note = notes->notes[notes->count++];
  note = AreaLineNotes::Note{finding, 1, {conference, 0, 0}};
  note.finding.text = std::string_view(text, length);
  notes->slots[slot] = static_cast<int32_t>(notes->count);
}

void area_line_notes_sort(AreaLineNotes* notes) {
  for (size_t i = 0; i < notes->count; ++i) {
    notes->order[i] = static_cast<uint16_t>(i);
  }
  std::stable_sort(notes->order.begin(), notes->order.begin() + notes->count,
                   [&](uint16_t a, uint16_t b) {
                     return notes->notes[a].finding.line <
                            notes->notes[b].finding.line;
                   });
}
