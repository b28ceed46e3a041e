#ifndef FYLOX_CONSOLE_WORDS_H_
#define FYLOX_CONSOLE_WORDS_H_

#include <cstdarg>
#include <cstddef>

/// Text written in pieces as it is made, with no buffer of its own to
/// outgrow: a line that carries a path of any length reaches its end whole.
/// `write` takes each piece in turn; `to` is its own.
struct Words {
  void (*write)(void* to, const char* text, size_t length);
  void* to;
};

/// `text` whole.
void words_put(const Words& out, const char* text);
void words_put(const Words& out, const char* text, size_t length);

/// Formats as printf does, for the directives a message uses: %s (with
/// a width, "-" to the left, and a precision, "*" taking either from the
/// arguments), %c, %d and %i (with "l", "ll", "j", "z" or "I64"), %u, and "%%".
/// Strings go out as they are, however long; each number is made in a
/// buffer of its own size.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void words_format(const Words& out, const char* format, ...);
void words_vformat(const Words& out, const char* format, va_list arguments);

#endif  // FYLOX_CONSOLE_WORDS_H_
