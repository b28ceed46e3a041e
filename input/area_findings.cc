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

// One line of the areas file, split once for every conference it is held
// against.
struct LineParts {
  int line;
  std::string_view text;  // without its line end
  AreaLine split;
  uint32_t key;     // of the code the reader takes
  uint32_t folded;  // of that code, case folded
  MeantLine meant;
  AreaCode padded;         // the first word as a code, where it can be one
  uint32_t padded_folded;  // 0 where it cannot
};

LineParts parts_of(int line, std::string_view raw) {
  LineParts parts{};
  parts.line = line;
  parts.text = raw;
  if (!parts.text.empty() && parts.text.back() == '\n') {
    parts.text.remove_suffix(1);
  }
  parts.split = split_area_line(raw.data(), raw.size());
  parts.key = key_of(parts.split.code);
  parts.folded = folded_key_of(parts.split.code);
  parts.meant = meant_line(parts.text);
  const std::string_view word = parts.meant.word;
  if (!word.empty() && word.size() <= kAreaCodeLength) {
    parts.padded = pad_area_code(word.data(), word.size());
    parts.padded_folded = folded_key_of(parts.padded.text);
  }
  return parts;
}

// A line that titles nothing, checked against the codes it may have been
// written for: whether it misses one of them, and why. False when it seems
// meant for none.
bool find_missed_line(const AreaTable& table, const CodeKeys& keys,
                      const LineParts& parts, AreaLineFinding* finding) {
  const MeantLine& meant = parts.meant;
  if (parts.padded_folded == 0 || !may_hold(keys, parts.padded_folded)) {
    return false;
  }
  int entry = find_key(keys.exact, keys.count, key_of(parts.padded.text));
  const bool case_differs = entry < 0;
  if (case_differs) {
    entry = find_key(keys.folded, keys.count, parts.padded_folded);
  }
  if (entry < 0) return false;
  const std::string_view text = parts.text;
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
  *finding = line_finding(kind, parts.line,
                          table.entries[static_cast<size_t>(entry)].code, text,
                          text.substr(text.size()));
  finding->read_code = pad_area_code(field.data(), field.size());
  return true;
}

struct LastTitle {
  int line;       // the areas-file line that titled the entry last, or 0
  size_t length;  // of the title that line holds, before the cut
};

// One conference's way through the areas file: its codes as keys, which
// line titled each entry last, and where its findings go.
struct LinePass {
  const AreaTable* table;
  AreaLineSink sink;
  CodeKeys keys;
  std::array<LastTitle, kMaxAreas> last_title;
  int count;
};

void begin_pass(LinePass* pass, const AreaTable& table,
                const AreaLineSink& sink) {
  pass->table = &table;
  pass->sink = sink;
  pass->keys = code_keys_of(table);
  pass->last_title.fill(LastTitle{0, 0});
  pass->count = 0;
}

void hand(LinePass* pass, const AreaLineFinding& finding) {
  ++pass->count;
  pass->sink.found(pass->sink.to, finding);
}

// What one line does to the pass's conference, as read_area_titles
// titles its table from it.
void pass_line(LinePass* pass, const LineParts& parts) {
  const CodeKeys& keys = pass->keys;
  const int first = may_hold(keys, parts.folded)
                        ? find_key(keys.exact, keys.count, parts.key)
                        : -1;
  if (first < 0) {
    AreaLineFinding finding;
    if (find_missed_line(*pass->table, keys, parts, &finding)) {
      hand(pass, finding);
    }
    return;
  }
  const int at = parts.line;
  const std::string_view text = parts.text;
  const char* code = parts.split.code;
  // The title as the reader takes it, which a line end never ends in.
  const std::string_view title(parts.split.title, parts.split.title_length);
  // A later line for a code replaces the title an earlier one gave it,
  // which the sysop rarely means: two lines for one area.
  const int earlier = pass->last_title[static_cast<size_t>(first)].line;
  if (earlier != 0) {
    AreaLineFinding finding =
        line_finding(AreaLineFinding::kTitledAgain, at, code, text, title);
    finding.earlier_line = earlier;
    hand(pass, finding);
  }
  for (int i = first; i >= 0; i = find_key(keys.exact, keys.count, parts.key,
                                           static_cast<size_t>(i) + 1)) {
    pass->last_title[static_cast<size_t>(i)] =
        LastTitle{at, parts.split.title_length};
  }
  if (text.size() > kAreaCodeLength && text[kAreaCodeLength] != ' ') {
    AreaLineFinding finding =
        line_finding(AreaLineFinding::kNoBlankAfterCode, at, code, text, title);
    finding.rewritable = finding.word.length < kAreaCodeLength;
    hand(pass, finding);
    return;
  }
  const auto control = std::find_if(title.begin(), title.end(), is_control);
  if (control != title.end()) {
    AreaLineFinding finding =
        line_finding(AreaLineFinding::kControlInTitle, at, code, text, title);
    finding.control = *control;
    hand(pass, finding);
  }
  if (reads_as_utf8(title)) {
    hand(pass,
         line_finding(AreaLineFinding::kUtf8Title, at, code, text, title));
  }
}

// Once every line is read: the titles cut to 35 characters, in slot order.
void end_pass(LinePass* pass) {
  const AreaTable& table = *pass->table;
  for (size_t i = 0; i < table.count; ++i) {
    const AreaEntry& entry = table.entries[i];
    const LastTitle& last = pass->last_title[i];
    if (!area_is_titled(entry) || last.length <= kAreaTitleLength ||
        area_table_find_exact(table, entry.code) != static_cast<int>(i)) {
      continue;
    }
    const std::string_view title(entry.title, std::strlen(entry.title));
    AreaLineFinding finding = line_finding(AreaLineFinding::kTitleCut,
                                           last.line, entry.code, title, title);
    finding.title_length = static_cast<int>(last.length);
    hand(pass, finding);
  }
}

// Reads the areas file from its start once, handing each line to every one
// of `count` passes in turn, then ends them.
void read_for_passes(DosText* areas, LinePass* passes, size_t count) {
  dos_text_rewind(areas);
  char line[kAreasLineSize];
  int number = 1;  // of the line in the file, a long line counted once
  for (; dos_text_read_line(areas, line, sizeof line);) {
    const std::string_view raw(line, std::strlen(line));
    const LineParts parts = parts_of(number, raw);
    if (!raw.empty() && raw.back() == '\n') ++number;
    for (size_t i = 0; i < count; ++i) pass_line(&passes[i], parts);
  }
  for (size_t i = 0; i < count; ++i) end_pass(&passes[i]);
}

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
  LinePass pass;
  begin_pass(&pass, table, sink);
  read_for_passes(areas, &pass, 1);
  return pass.count;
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
  notes->waiting_count = 0;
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

namespace {

struct Gathering {
  AreaLineNotes* notes;
  int16_t conference;
};

void gather_note(void* to, const AreaLineFinding& finding) {
  const auto& gathering = *static_cast<const Gathering*>(to);
  area_line_notes_add(gathering.notes, finding, gathering.conference);
}

// The ways of the conferences that wait, kept while the file is read for
// them: too large for a stack.
std::array<LinePass, AreaLineNotes::kBatch> g_passes;

}  // namespace

void area_line_notes_finish(AreaLineNotes* notes, DosText* areas) {
  const size_t count = notes->waiting_count;
  if (count == 0) return;
  std::array<Gathering, AreaLineNotes::kBatch> gatherings;
  for (size_t i = 0; i < count; ++i) {
    gatherings[i] = Gathering{notes, notes->waiting_conference[i]};
    begin_pass(&g_passes[i], notes->waiting[i],
               AreaLineSink{gather_note, &gatherings[i]});
  }
  // Each line is gone through for one conference after another, so a
  // finding of several is first kept for the first of them.
  read_for_passes(areas, g_passes.data(), count);
  notes->waiting_count = 0;
}

void area_line_notes_gather(AreaLineNotes* notes, DosText* areas,
                            const AreaTable& table, int16_t conference) {
  notes->waiting[notes->waiting_count] = table;
  notes->waiting_conference[notes->waiting_count] = conference;
  if (++notes->waiting_count == AreaLineNotes::kBatch) {
    area_line_notes_finish(notes, areas);
  }
}

void area_line_notes_sort(AreaLineNotes* notes) {
  for (size_t i = 0; i < notes->count; ++i) {
    notes->order[i] = static_cast<uint16_t>(i);
  }
  // The notes were kept line by line for the conferences of a reading in
  // turn, a reading's after the one before; one conference alone would
  // have found them line by line, its cut titles last, so a line's notes
  // go by the first conference they concern and then as they came.
  std::stable_sort(notes->order.begin(), notes->order.begin() + notes->count,
                   [&](uint16_t a, uint16_t b) {
                     const AreaLineNotes::Note& x = notes->notes[a];
                     const AreaLineNotes::Note& y = notes->notes[b];
                     if (x.finding.line != y.finding.line) {
                       return x.finding.line < y.finding.line;
                     }
                     return x.named[0] < y.named[0];
                   });
}
