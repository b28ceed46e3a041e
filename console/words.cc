/*
 * Turns a printf-style format and its arguments into a run of calls to the caller's `write`, so a
 * finished line is never held here. words_vformat walks the format once, handing on each stretch
 * of plain text and then each converted directive; words_format is the way in with a plain
 * argument list. Numbers are built in a small buffer on the stack and padded on their way out.
 * Nothing is kept between calls, and `write` is never given a piece of no length.
 */
#include "console/words.h"

#include <cstdint>
#include <cstring>

namespace {

// Blanks go out in runs of at most kRun, so a wide column may take several writes; a count of zero
// or less writes nothing.
void put_blanks(const Words& out, int count) {
  static const char kBlanks[] = "                                ";
  constexpr int kRun = static_cast<int>(sizeof kBlanks - 1);
  while (count > 0) {
    const int now = count < kRun ? count : kRun;
    out.write(out.to, kBlanks, static_cast<size_t>(now));
    count -= now;
  }
}

// `text` of `length` in `width` columns at least, to the right or left.
void put_padded(const Words& out, const char* text, size_t length, int width,
                bool left) {
  // Width is a minimum and never cuts: width 6 with 2 characters gives 4 blanks, width 2 with 6
  // gives none.
  const int pad =
      width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
  if (!left) put_blanks(out, pad);
  if (length > 0) out.write(out.to, text, length);
  if (left) put_blanks(out, pad);
}

// The decimal digits of `value`, a sign first when `negative`, at the end
// of `digits`; where they start.
char* decimal(uint64_t value, bool negative, char (&digits)[24]) {
  // Digits come out lowest first, so the buffer fills from its end: 42 stores '2', then '4' before
  // it. No NUL follows; callers get the length from the end of the array. The longest value has 20
  // digits, which leaves room for the sign.
  char* at = digits + sizeof digits;
  // The body runs before the test so that 0 still gives one digit.
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) *--at = '-';
  return at;
}

// Which argument type va_arg must fetch for a number; fetching another type than was passed is
// undefined.
enum class Length { kInt, kLong, kLongLong, kMax, kSize };

}  // namespace

// Adjacent directives, as in "%d%d", have an empty stretch between them, which is dropped here.
void words_put(const Words& out, const char* text, size_t length) {
  if (length > 0) out.write(out.to, text, length);
}

void words_put(const Words& out, const char* text) {
  words_put(out, text, std::strlen(text));
}

void words_format(const Words& out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  words_vformat(out, format, arguments);
  va_end(arguments);
}

// Arguments are taken strictly in order: a "*" width, a "*" precision, then the value.
void words_vformat(const Words& out, const char* format, va_list arguments) {
  const char* at = format;
  while (*at != '\0') {
    const char* plain = at;
    while (*at != '\0' && *at != '%') ++at;
    words_put(out, plain, static_cast<size_t>(at - plain));
    if (*at == '\0') break;
    ++at;  // the '%'
    bool left = false;
    while (*at == '-') {
      left = true;
      ++at;
    }
    int width = 0;
    if (*at == '*') {
      width = va_arg(arguments, int);
      // As in printf, a negative width from the arguments means left: -6 pads to 6 columns on the
      // right.
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++at;
    } else {
      while (*at >= '0' && *at <= '9') width = width * 10 + (*at++ - '0');
    }
    // -1 stands for no precision, and a negative one from "*" counts the same; a bare "." means 0,
    // which writes none of a string.
    int precision = -1;
    if (*at == '.') {
      ++at;
      precision = 0;
      if (*at == '*') {
        precision = va_arg(arguments, int);
        ++at;
      } else {
        while (*at >= '0' && *at <= '9') {
          precision = precision * 10 + (*at++ - '0');
        }
      }
    }
    Length length = Length::kInt;
    if (*at == 'l') {
      ++at;
      length = Length::kLong;
      if (*at == 'l') {
        ++at;
        length = Length::kLongLong;
      }
    } else if (at[0] == 'I' && at[1] == '6' && at[2] == '4') {
      // PRId64 where the C library is Windows' own.
      at += 3;
      length = Length::kLongLong;
    } else if (*at == 'j') {
      ++at;
      length = Length::kMax;
    } else if (*at == 'z') {
      ++at;
      length = Length::kSize;
    }
    const char conversion = *at;
    // A format that ends inside a directive writes nothing for it.
    if (conversion == '\0') break;
    ++at;
    char digits[24];
    switch (conversion) {
      case '%':
        words_put(out, "%", 1);
        break;
      case 'c': {
        // A char passed through "..." arrives as an int.
        const char c = static_cast<char>(va_arg(arguments, int));
        put_padded(out, &c, 1, width, left);
        break;
      }
      case 's': {
        const char* text = va_arg(arguments, const char*);
        if (text == nullptr) text = "(null)";
        size_t size = 0;
        if (precision < 0) {
          size = std::strlen(text);
        } else {
          // Looks at no more than `precision` bytes, so the text needs no NUL within them: 3 with
          // "abcdef" gives "abc".
          const void* end =
              std::memchr(text, '\0', static_cast<size_t>(precision));
          size =
              end == nullptr
                  ? static_cast<size_t>(precision)
                  : static_cast<size_t>(static_cast<const char*>(end) - text);
        }
        put_padded(out, text, size, width, left);
        break;
      }
      // Width applies to numbers, but a precision is read and has no effect on them.
      case 'd':
      case 'i': {
        int64_t value = 0;
        switch (length) {
          case Length::kInt:
            value = va_arg(arguments, int);
            break;
          case Length::kLong:
            value = va_arg(arguments, long);
            break;
          case Length::kLongLong:
            value = va_arg(arguments, long long);
            break;
          case Length::kMax:
            value = va_arg(arguments, intmax_t);
            break;
          case Length::kSize:
            value = static_cast<int64_t>(va_arg(arguments, size_t));
            break;
        }
        const bool negative = value < 0;
        // The magnitude of the most negative value too.
        const uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1
                                            : static_cast<uint64_t>(value);
        const char* text = decimal(magnitude, negative, digits);
        put_padded(out, text,
                   static_cast<size_t>(digits + sizeof digits - text), width,
                   left);
        break;
      }
      case 'u': {
        uint64_t value = 0;
        switch (length) {
          case Length::kInt:
            value = va_arg(arguments, unsigned);
            break;
          case Length::kLong:
            value = va_arg(arguments, unsigned long);
            break;
          case Length::kLongLong:
            value = va_arg(arguments, unsigned long long);
            break;
          case Length::kMax:
            value = va_arg(arguments, uintmax_t);
            break;
          case Length::kSize:
            value = va_arg(arguments, size_t);
            break;
        }
        const char* text = decimal(value, false, digits);
        put_padded(out, text,
                   static_cast<size_t>(digits + sizeof digits - text), width,
                   left);
        break;
      }
      // Takes no argument, so a directive after it would get the one meant for this; a new
      // conversion needs its own case with its va_arg.
      default:
        // Not one a message uses: shown as written, to be seen in a test.
        words_put(out, "%", 1);
        words_put(out, &conversion, 1);
        break;
    }
  }
}
